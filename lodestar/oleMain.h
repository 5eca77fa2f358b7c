#pragma once

#include "LodestarLib.h"
#include "PrinterPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TClients;
class TClientsLink;

// Caps on what a client may hand in (longer input is refused as invalid data).
inline constexpr size_t kMaxTxDataHexChars = 2 * 65535;
inline constexpr size_t kMaxClientNameChars = 256;

// One client session of the server: who the client is, the shared port it works with and
// the result of its last call. Every call runs on the main thread.
class TLodestar : public ILodestar
{
public:
    TLodestar();
    ~TLodestar() override;
    TLodestar(const TLodestar&) = delete;
    TLodestar& operator=(const TLodestar&) = delete;

    int32_t OpenPort(int32_t PortNumber, int32_t BaudRate, int32_t Timeout) override;
    int32_t ClosePort() override;
    std::string SendData(int32_t CmdTimeout, const std::string& TxData, int32_t& ResultCode) override;
    std::string FileVersion() override;
    std::string ResultDescription() override;
    int32_t OpenCheck(int32_t PortNumber, int32_t Password) override;
    int32_t CloseCheck(int32_t PortNumber) override;
    int32_t Connect(int32_t AAppPID, const std::string& AAppName, const std::string& ACompName) override;
    std::string GetComputerName() override;
    int32_t ResultCode() override;
    int32_t LockPort(int32_t PortNumber) override;
    int32_t UnlockPort() override;
    int32_t AdminUnlockPort(int32_t PortNumber) override;
    int32_t AdminUnlockPorts() override;
    int32_t ProtocolType() override;
    void setProtocolType(int32_t value) override;
    std::string RawAnswer() override;
    std::string RawTxData() override;

    int32_t ID() const { return FID; }
    uint32_t AppPID() const { return FAppPID; }
    const std::string& AppName() const { return FAppName; }
    const std::string& CompName() const { return FCompName; }

private:
    int32_t Success();
    int32_t HandleException(const std::exception& E);
    int32_t LockedError(const TPrinterPort& Port);
    TPrinterPort& SelectPort(int32_t PortNumber);
    TPrinterPort* LinkedPort() const;

    int32_t FID;
    uint32_t FAppPID = 0;
    std::string FAppName;
    std::string FCompName;
    std::unique_ptr<TPrinterPortsLink> FPortsLink;
    std::unique_ptr<TPrinterPortLink> FPortLink;
    int32_t FResultCode = 0;
    std::string FResultDescription;
    std::unique_ptr<TClientsLink> FClientsLink;
    int32_t FProtocolType = 0;
    std::string FRawAnswer;
    std::string FRawTxData;
    bool FConnected = false;
};

// Bytes of a hex text: two digits a byte, high half first; a last odd digit is ignored; any
// other character raises the invalid-data error.
std::string HexToData(const std::string& Text);
// Each byte as two lower-case hex digits, no separators.
std::string DataToHex(const std::string& Data);
// The computer's short name (at most 15 characters, upper case); empty when unknown.
std::string GetNetBIOSComputerName();

// The connected clients (those that called Connect). One process-wide instance, kept alive
// by its links.
class TClients
{
public:
    using TChangeEvent = std::function<void(TLodestar* Client, TChangeType Change)>;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    int Count() const { return static_cast<int>(FList.size()); }
    TLodestar* GetItem(int Index) const { return FList.at(static_cast<size_t>(Index)); }
    TLodestar* ItemByID(int32_t ID) const;
    int IndexOf(const TLodestar* Client) const;

    void Add(TLodestar* Client);
    void Remove(TLodestar* Client);

    // Raised on the thread that changed the list.
    void SetOnChange(TChangeEvent Event) { FOnChange = std::move(Event); }

private:
    friend class TClientsLink;
    std::vector<TLodestar*> FList;
    std::vector<TClientsLink*> FLinks;
    std::recursive_mutex FCS;
    TChangeEvent FOnChange;
};

class TClientsLink
{
public:
    TClientsLink();
    ~TClientsLink();
    TClientsLink(const TClientsLink&) = delete;
    TClientsLink& operator=(const TClientsLink&) = delete;
    TClients& Owner() const { return *FOwner; }

private:
    TClients* FOwner;
};

// The instance, created on first use.
TClients& GetClientList();
