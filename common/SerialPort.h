#pragma once

#include "LangUtils.h"
#include "Logger.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// Error codes of the serial layer and the link protocols, and the server's own.
inline constexpr int32_t E_NOCONNECTION = -1;    // "Нет связи"
inline constexpr int32_t E_PORTUNAVAILABLE = -2; // "СOM порт недоступен"
inline constexpr int32_t E_PORTBUSY = -3;        // "СOM порт занят другим приложением"
inline constexpr int32_t E_INVALIDDATA = -8;     // "Неверный формат данных"
inline constexpr int32_t E_PORTLOCKED = -18;     // "Порт заблокирован": another client holds the lock

// Message texts (the first letter of both port texts is the Cyrillic С).
inline constexpr const char* SNoConnection = N_("Нет связи");
inline constexpr const char* SPortUnavailable = N_("СOM порт недоступен");
inline constexpr const char* SPortBusy = N_("СOM порт занят другим приложением");
// Open refused by the device's permissions (the same code as a busy port): %1 the device, %2 its group.
inline constexpr const char* SPortAccessDenied =
    N_("Нет доступа к СOM порту %1: добавьте пользователя в группу %2 и войдите в систему заново");
// The access-denied text for a device (its group read from the device file, "dialout" when unknown).
std::string PortAccessDeniedText(const std::string& Path);
inline constexpr const char* SInvalidDataFormat = N_("Неверный формат данных");

// A failure with a numeric code that the automation object returns to its client.
class EDriverError : public std::runtime_error
{
public:
    EDriverError(int32_t Code, const std::string& Msg);
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Raises EDriverError with the message passed through the translation layer.
[[noreturn]] void RaiseDriverError(int32_t Code, const std::string& Msg);

// Connection parameters shared by a port and its link protocol (time-outs in ms).
struct TConnectionParams
{
    int32_t Timeout = 0;
    bool ReconnectPort = false;
    int32_t CommandRetryCount = 4;
    bool AdjustRITimeout = false;
    bool DoNotSendENQ = false;
    int32_t MaxCmdCount = 5;
    int32_t MaxAnsCount = 4;
    int32_t MaxENQCount = 4;
    bool ENQSent = false;
    int32_t NakCount = 0;
    int32_t ProtocolType = 0;
    int32_t BaudRate = 0;  // code 0..9
    int32_t ComNumber = 0; // n of COMn
    std::string ComputerName;
    int32_t TCPPort = 0;
    int32_t BufferingType = 0;
    bool UseIPAddress = false;
    std::string IPAddress;
    int32_t TCPConnectionTimeout = 0;
    int32_t SyncTimeout = 0;
    bool UseTCP = false;
    int32_t PlainTransferMode = 0;
    int32_t TLSMode = 0;
    // The end of the call in progress: the port waits for the line no longer (max: no end),
    // and notes in CallTimeUp that a wait ended there.
    std::chrono::steady_clock::time_point CallDeadline = std::chrono::steady_clock::time_point::max();
    bool CallTimeUp = false;
};

// The byte-level port the link protocols use. Every failure raises EDriverError.
class ISerialPort
{
public:
    virtual ~ISerialPort() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Discards what has been received and not read.
    virtual void Purge() = 0;
    virtual void Write(const std::string& Data) = 0;
    // Total time a read may wait, ms; a negative value counts as 0, and 0 means that a read
    // takes only what has already arrived.
    virtual void SetCmdTimeout(int32_t Value) = 0;
    virtual bool GetOpened() const = 0;
    bool Opened() const { return GetOpened(); }
    // One read that must deliver Count bytes.
    virtual std::string Read(uint32_t Count) = 0;
    // Exactly Count bytes, collected within ATimeout ms.
    virtual std::string ReadEx(uint32_t Count, int32_t ATimeout) = 0;
    // One byte: false on time-out.
    virtual bool ReadChar(uint8_t& C) = 0;
    virtual bool ReadChar2(uint8_t& C) = 0;
};

// "COMn" to device path: the map set here first, else /dev/ttyS<n-1>; empty for n < 1.
void SetSerialPortPath(int32_t ComNumber, const std::string& Path);
void SetSerialPortMap(const std::map<int32_t, std::string>& Map);
void ClearSerialPortMap();
std::string ResolveSerialPortPath(int32_t ComNumber);

// Serial port over termios and poll, with the time-out rules of the Windows port the link
// protocols were written for:
// - a read waits at most the total time-out for all its bytes, and, once bytes came, at most
//   the interval time-out between two bytes; it then returns what arrived;
// - a write of n bytes ends when the bytes have left the port, and fails when that takes
//   more than Timeout * n ms (the line time of the bytes plus one second when Timeout is 0).
// A hang-up or an I/O error of the device (an adapter pulled out) closes the port: the
// call fails with -1 and the next Open opens the device afresh.
// No wait goes past the parameters' CallDeadline: a read that has nothing by then fails with
// -1 (also ReadChar), and a write keeps only the line time of its bytes and a second.
class TComPort : public ISerialPort
{
public:
    explicit TComPort(TConnectionParams& AParams);
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    void Open() override;
    void Close() override;
    void Purge() override;
    void Write(const std::string& Data) override;
    void SetCmdTimeout(int32_t Value) override;
    bool GetOpened() const override;
    std::string Read(uint32_t Count) override;
    std::string ReadEx(uint32_t Count, int32_t ATimeout) override;
    bool ReadChar(uint8_t& C) override;
    bool ReadChar2(uint8_t& C) override;

    // "COM" + ComNumber.
    std::string GetDeviceName() const;

private:
    struct TReadResult
    {
        bool Ok = true; // false: the call failed (error in FLastError)
        std::string Data;
        bool CallTimeUp = false; // the read ended short at the call's deadline
    };

    void CreateHandle();
    void UpdateDCB(int ABaudRate);
    void SetSignals() {}
    void ClearPortError();
    [[noreturn]] void HandleLastError(const std::string& Name);
    void DeviceChanged(uint32_t Code);
    void LogError(const std::string& Text) const { FLogger.Error(Text); }
    void LogDebug(const std::string& Text) const { FLogger.Debug(Text); }
    // One read of up to Count bytes under the port time-outs.
    TReadResult ReadBlock(uint32_t Count, int32_t TotalTimeout);
    // One byte or none; -1 raised for a failure or the call's deadline.
    TReadResult ReadOneChar();
    // Whole Data within the write time-out; false on failure.
    bool WriteAll(const std::string& Data);
    bool IsRemovalError(int Error) const;

    TLogger FLogger;
    int FHandle = -1;
    std::string FHandleStr;
    TConnectionParams& FParams;
    int32_t FReadIntervalTimeout = 0;
    int32_t FReadTotalTimeout = 0;
    int32_t FWriteTotalMultiplier = 0;
    int FLastError = 0;
    // Error counters of the line at the last check (frame, overrun, parity, break, buffer).
    struct TLineCounters
    {
        int Frame = 0, Overrun = 0, Parity = 0, Brk = 0, BufOverrun = 0;
    } FCounters;
};

std::shared_ptr<ISerialPort> CreateComPort(TConnectionParams& AParams);
