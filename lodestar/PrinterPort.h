#pragma once

#include "PrinterProtocol.h"
#include "SerialPort.h"
#include "untTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum TChangeType : int32_t
{
    ctInsert = 0,
    ctRemove = 1,
    ctChange = 2
};

class TPrinterPort;
class TPrinterPorts;
class TPrinterPortLink;

// Raised on the thread that made the change, with the port as sender.
using TListEvent = std::function<void(TPrinterPort* Sender, TChangeType Change)>;

// Who holds a port's lock.
struct TLockerRec
{
    int32_t ID = 0; // client identifier
    uint32_t AppPID = 0;
    std::string AppName;
    std::string CompName;
};

// Fields of the status answer (command 0x11), read from its third byte on; fields the answer
// does not reach stay 0 or empty.
struct TStatusRec
{
    uint8_t OperatorNumber = 0;
    std::string VersionFR; // two characters
    uint16_t BuildFR = 0;
    uint8_t DayFR = 0, MonthFR = 0, YearFR = 0;
    uint8_t LogicalNumber = 0;
    uint16_t DocNumber = 0;
    uint16_t FlagsFR = 0;
    uint8_t ModeFr = 0; // answer byte 15
    uint8_t AdvansedModeFR = 0;
    uint8_t PortFR = 0;    // answer byte 17
    std::string VersionFP; // two characters
    uint16_t BuildFP = 0;
    uint8_t DayFP = 0, MonthFP = 0, YearFP = 0;
    uint8_t Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
    uint8_t FlagsFP = 0;
    uint32_t SerialNumber = 0;
    uint16_t SessionNumber = 0;
    uint16_t FreeRecordInCM = 0;
    uint8_t RegistrationNumber = 0;
    uint8_t FreeRegistration = 0;
    std::string INN; // 6 bytes
};

// Data: the status answer from its third byte on.
TStatusRec ParseStatusRec(const std::string& Data);

// Time allowed for the server's own status and cancel commands.
inline constexpr int32_t kServiceCommandTimeoutMs = 10000;
// Added to the failure of a call that the server's bound ended (ServerSettings.MaxCallTime).
inline constexpr const char* SCallTimeLimited = N_("время вызова ограничено сервером (%d мс)");

// Makes the serial port of a new shared port (CreateComPort unless set otherwise).
using TComPortFactory = std::function<TSerialPortPtr(TConnectionParams& Params)>;
// Sets the factory for ports made from now on; an empty one restores CreateComPort.
void SetComPortFactory(TComPortFactory Factory);

// The process-wide list of shared ports, alive while a link to it exists.
class TPrinterPorts
{
public:
    // The list lock, for readers of the list.
    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    // Every port's idle timer takes the current settings.
    void UpdateTimers();
    TPrinterPort* ItemByID(int32_t ID) const;
    TPrinterPort* ItemByPortNumber(int32_t Value) const;
    TPrinterPort* GetItem(int Index) const;
    int Count() const;
    TPrinterPort* Add(int32_t PortNumber, int32_t AProtocolType);
    void SetOnChange(TListEvent Value);

private:
    friend class TPrinterPort;
    friend class TPrinterPortsLink;
    friend class TPrinterPortLink;
    void DoChange(TPrinterPort* Port, TChangeType Change);
    void Remove(TPrinterPort* Port);

    std::vector<std::unique_ptr<TPrinterPort>> FList;
    int FLinks = 0;
    mutable std::recursive_mutex FCS;
    std::mutex FEventLock;
    TListEvent FOnChange;
};

// Keeps the shared port list alive.
class TPrinterPortsLink
{
public:
    TPrinterPortsLink();
    ~TPrinterPortsLink();
    TPrinterPortsLink(const TPrinterPortsLink&) = delete;
    TPrinterPortsLink& operator=(const TPrinterPortsLink&) = delete;
    TPrinterPorts& Owner() const { return *FOwner; }

private:
    TPrinterPorts* FOwner;
};

// A client's hold on the shared port of one number; the port ends with its last link.
class TPrinterPortLink
{
public:
    // Takes the port of that number, or adds one with the given protocol type.
    TPrinterPortLink(int32_t PortNumber, int32_t AProtocolType);
    ~TPrinterPortLink();
    TPrinterPortLink(const TPrinterPortLink&) = delete;
    TPrinterPortLink& operator=(const TPrinterPortLink&) = delete;
    TPrinterPort& Owner() const { return *FOwner; }

private:
    TPrinterPort* FOwner = nullptr;
    std::unique_ptr<TPrinterPortsLink> FPortsLink;
};

// One register's serial port shared by clients: the port, its link protocol, the command
// record, the advisory lock and the idle timer.
class TPrinterPort
{
public:
    TPrinterPort(TPrinterPorts& AOwner, int32_t PortNumber, int32_t AProtocolType);
    virtual ~TPrinterPort();
    TPrinterPort(const TPrinterPort&) = delete;
    TPrinterPort& operator=(const TPrinterPort&) = delete;

    int32_t ID() const { return FID; }
    int32_t PortNumber() const { return FPortNumber; }
    int32_t ProtocolType() const { return FParams->ProtocolType; }

    // The command lock: held around SendData and the reads of its results.
    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }

    void OpenPort(int32_t ClientID);
    void ClosePort(int32_t ClientID);
    // False when another client holds the lock.
    bool LockPort(const TLockerRec& ALocker);
    // AID 0 releases whoever holds the lock.
    bool UnlockPort(int32_t AID);
    void OpenCheck(int32_t APassword);
    void CloseCheck();

    // The caller holds the command lock. The call waits on the line at most
    // ServerSettings.MaxCallTime ms in all (a longer CmdTimeout is cut); a call that this
    // bound ends fails with -1 and a message that names the bound.
    virtual void SendData(int32_t CmdTimeout, const std::string& Data);
    virtual std::string GetAnswer() const;
    // The answer's error byte: byte 2 of an answer FF xx ee..., byte 1 of any other answer
    // of two bytes or more; 0 otherwise.
    int32_t GetResultCode() const;
    std::string GetResultDescription() const { return {}; }
    std::string GetRawAnswer() const;
    std::string GetRawTxData() const;
    bool GetOpened() const;

    int32_t Timeout() const;
    // Per-byte time-out, ms; cut to ServerSettings.MaxCallTime.
    void SetTimeout(int32_t Value);
    int32_t BaudRate() const;
    void SetBaudRate(int32_t Value);

    bool Locked() const;
    int32_t LockerID() const;
    TLockerRec Locker() const;
    bool CheckOpened() const;
    TStatusRec Status() const;

    // Time allowed for the server's own status and cancel commands.
    void SetServiceCommandTimeoutMs(int32_t Value) { FServiceCommandTimeoutMs = Value; }
    // Idle timer: takes ServerSettings' AutoPortClose and CloseTimeout.
    void UpdateTimer();
    // One idle-timer tick.
    void TimerExpired();

private:
    friend class TPrinterPortLink;
    TTimer& GetTimer();
    void RestartTimer();
    void RestartTimerIfLockedBy(int32_t ID);
    void CancelOpenReceipt();
    bool ReadStatus();
    bool CancelReceipt();
    bool SendServiceCommand(const std::string& Data);
    // FCommand through the protocol, within the call bound.
    void SendCommand();
    std::string PasswordBytes() const;

    const int32_t FID;
    std::vector<TPrinterPortLink*> FLinks;
    std::unique_ptr<TTimer> FTimer;
    TPrinterPorts* FOwner;
    mutable std::mutex FStateLock; // lock holder, receipt flag, password, status
    uint32_t FAppPID = 0;
    std::string FAppName;
    bool FLocked = false;
    std::string FCompName;
    int32_t FLockerID = 0;
    int32_t FPassword = 0;
    TStatusRec FStatus;
    const int32_t FPortNumber;
    bool FCheckOpened = false;
    std::recursive_mutex FCS;
    std::unique_ptr<TConnectionParams> FParams;
    TSerialPortPtr FPort;
    TCommandRec FCommand;
    TPrinterProtocolPtr FProtocol;
    int32_t FServiceCommandTimeoutMs = kServiceCommandTimeoutMs;
};

// The list instance, created on first use.
TPrinterPorts& GetPrinterPorts();
