/*
 * Shares one serial port per port number among clients and runs register commands over it. A
 * TPrinterPortLink finds or adds the port in the process-wide list, and dropping the last link
 * destroys the port. Client commands enter through SendData, the idle timer's own through
 * SendServiceCommand; both fill FCommand and meet in SendCommand, which bounds the call. Results
 * stay in FCommand until the next command, so the command lock must cover both sending and
 * reading. Lock holder, receipt flag, password and status sit behind the separate FStateLock.
 */
#include "PrinterPort.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"
#include "TextFormat.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr uint8_t kStatusCommand = 0x11;
constexpr uint8_t kCancelReceiptCommand = 0x88;
constexpr uint8_t kModeReceiptOpen = 8;
constexpr size_t kStatusSize = 50;

std::atomic<int32_t> GPortCounter{0};

// The longest time one call may wait on the line, ms.
int32_t MaxCallTime() { return std::max(1, ServerSettings.MaxCallTime); }

std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

TPrinterPorts* GInstance = nullptr;

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

TComPortFactory& ComPortFactory()
{
    static TComPortFactory factory;
    return factory;
}

// The factory is copied under the lock and called outside it, so a slow factory blocks nobody and
// one that calls SetComPortFactory does not deadlock.
TSerialPortPtr MakeComPort(TConnectionParams& Params)
{
    TComPortFactory factory;
    {
        std::lock_guard<std::mutex> guard(FactoryLock());
        factory = ComPortFactory();
    }
    return factory ? factory(Params) : CreateComPort(Params);
}

// Little-endian field reader over a byte string; bytes past the end read as 0.
class TFieldReader
{
public:
    explicit TFieldReader(const std::string& AData) : FData(AData) {}
    uint8_t Byte() { return FPos < FData.size() ? static_cast<uint8_t>(FData[FPos++]) : (FPos++, 0); }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t DWord() { return Word() | (static_cast<uint32_t>(Word()) << 16); }
    std::string Chars(size_t Count)
    {
        std::string s = FPos < FData.size() ? FData.substr(FPos, Count) : std::string();
        FPos += Count;
        return s;
    }

private:
    const std::string& FData;
    size_t FPos = 0;
};

} // namespace

// The reads must stay in wire order, since each one moves the reader on. ModeFr follows 13 bytes
// of earlier fields, which, with the two leading bytes already cut off, makes it answer byte 15. A
// full record takes 46 bytes.
TStatusRec ParseStatusRec(const std::string& Data)
{
    TFieldReader r(Data);
    TStatusRec s;
    s.OperatorNumber = r.Byte();
    s.VersionFR = r.Chars(2);
    s.BuildFR = r.Word();
    s.DayFR = r.Byte();
    s.MonthFR = r.Byte();
    s.YearFR = r.Byte();
    s.LogicalNumber = r.Byte();
    s.DocNumber = r.Word();
    s.FlagsFR = r.Word();
    s.ModeFr = r.Byte();
    s.AdvansedModeFR = r.Byte();
    s.PortFR = r.Byte();
    s.VersionFP = r.Chars(2);
    s.BuildFP = r.Word();
    s.DayFP = r.Byte();
    s.MonthFP = r.Byte();
    s.YearFP = r.Byte();
    s.Day = r.Byte();
    s.Month = r.Byte();
    s.Year = r.Byte();
    s.Hour = r.Byte();
    s.Minute = r.Byte();
    s.Second = r.Byte();
    s.FlagsFP = r.Byte();
    s.SerialNumber = r.DWord();
    s.SessionNumber = r.Word();
    s.FreeRecordInCM = r.Word();
    s.RegistrationNumber = r.Byte();
    s.FreeRegistration = r.Byte();
    s.INN = r.Chars(6);
    return s;
}

void SetComPortFactory(TComPortFactory Factory)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    ComPortFactory() = std::move(Factory);
}

// Adds no link, so the reference does not keep the list alive; the last TPrinterPortsLink to go
// may delete it.
TPrinterPorts& GetPrinterPorts()
{
    std::lock_guard<std::mutex> guard(InstanceLock());
    if (!GInstance)
        GInstance = new TPrinterPorts();
    return *GInstance;
}

// ---- TPrinterPorts

void TPrinterPorts::UpdateTimers()
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (auto& port : FList)
        port->UpdateTimer();
}

TPrinterPort* TPrinterPorts::ItemByID(int32_t ID) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (auto& port : FList)
        if (port->ID() == ID)
            return port.get();
    return nullptr;
}

TPrinterPort* TPrinterPorts::ItemByPortNumber(int32_t Value) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (auto& port : FList)
        if (port->PortNumber() == Value)
            return port.get();
    return nullptr;
}

TPrinterPort* TPrinterPorts::GetItem(int Index) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and
    // fails likewise.
    return FList.at(static_cast<size_t>(Index)).get();
}

int TPrinterPorts::Count() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return static_cast<int>(FList.size());
}

// Does not look for an existing port of that number; TPrinterPortLink does so first. ctInsert is
// raised after this function's own guard ends, but a link calling here still holds the recursive
// list lock while the handler runs.
TPrinterPort* TPrinterPorts::Add(int32_t PortNumber, int32_t AProtocolType)
{
    auto port = std::make_unique<TPrinterPort>(*this, PortNumber, AProtocolType);
    TPrinterPort* result = port.get();
    {
        std::lock_guard<std::recursive_mutex> guard(FCS);
        FList.push_back(std::move(port));
    }
    DoChange(result, ctInsert);
    return result;
}

void TPrinterPorts::Remove(TPrinterPort* Port)
{
    std::unique_ptr<TPrinterPort> removed;
    {
        std::lock_guard<std::recursive_mutex> guard(FCS);
        auto it = std::find_if(FList.begin(), FList.end(), [&](auto& p) { return p.get() == Port; });
        if (it == FList.end())
            return;
        // Leaves the list before it is destroyed, so a ctRemove handler no longer finds the port
        // there.
        removed = std::move(*it);
        FList.erase(it);
    }
    removed.reset();
}

void TPrinterPorts::SetOnChange(TListEvent Value)
{
    std::lock_guard<std::mutex> guard(FEventLock);
    FOnChange = std::move(Value);
}

void TPrinterPorts::DoChange(TPrinterPort* Port, TChangeType Change)
{
    TListEvent handler;
    {
        // The handler runs from a copy, so it may call SetOnChange itself without locking
        // FEventLock twice.
        std::lock_guard<std::mutex> guard(FEventLock);
        handler = FOnChange;
    }
    if (handler)
        handler(Port, Change);
}

// ---- links

TPrinterPortsLink::TPrinterPortsLink()
{
    std::lock_guard<std::mutex> guard(InstanceLock());
    if (!GInstance)
        GInstance = new TPrinterPorts();
    FOwner = GInstance;
    ++FOwner->FLinks;
}

TPrinterPortsLink::~TPrinterPortsLink()
{
    std::lock_guard<std::mutex> guard(InstanceLock());
    // A list that still has ports, such as one put in through Add without a link, survives its
    // last link and serves the next one. InstanceLock is taken before the list lock here.
    if (--FOwner->FLinks == 0 && FOwner->Count() == 0) {
        if (GInstance == FOwner)
            GInstance = nullptr;
        delete FOwner;
    }
}

TPrinterPortLink::TPrinterPortLink(int32_t PortNumber, int32_t AProtocolType)
    : FPortsLink(std::make_unique<TPrinterPortsLink>())
{
    TPrinterPorts& ports = FPortsLink->Owner();
    // Held from lookup to registration: two clients asking for port 3 at once get the same object,
    // and the last link cannot remove it in between. The protocol type of the second client is
    // ignored.
    std::lock_guard<std::recursive_mutex> guard(ports.FCS);
    FOwner = ports.ItemByPortNumber(PortNumber);
    if (!FOwner)
        FOwner = ports.Add(PortNumber, AProtocolType);
    FOwner->FLinks.push_back(this);
}

TPrinterPortLink::~TPrinterPortLink()
{
    TPrinterPorts& ports = FPortsLink->Owner();
    {
        // The guard must end before FPortsLink is reset, because that reset may delete the list
        // together with the mutex being held. FLinks is also changed only under this lock.
        std::lock_guard<std::recursive_mutex> guard(ports.FCS);
        auto& links = FOwner->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        if (links.empty())
            ports.Remove(FOwner);
    }
    FPortsLink.reset();
}

// ---- TPrinterPort

TPrinterPort::TPrinterPort(TPrinterPorts& AOwner, int32_t PortNumber, int32_t AProtocolType)
    : FID(++GPortCounter), FOwner(&AOwner), FPortNumber(PortNumber), FParams(std::make_unique<TConnectionParams>())
{
    FParams->ComNumber = PortNumber;
    FParams->ProtocolType = AProtocolType;
    FPort = MakeComPort(*FParams);
    FProtocol = GetProtocolFactory(AProtocolType).Instance(FPort, *FParams);
    UpdateTimer();
}

// The event comes last, so a ctRemove handler receives a port whose timer, protocol and serial
// port are already released: ID and PortNumber still work, GetOpened does not.
TPrinterPort::~TPrinterPort()
{
    FPort->Close();
    if (FTimer)
        FTimer->SetEnabled(false);
    FTimer.reset();
    FProtocol.reset();
    FPort.reset();
    FOwner->DoChange(this, ctRemove);
}

TTimer& TPrinterPort::GetTimer()
{
    if (!FTimer) {
        FTimer = std::make_unique<TTimer>();
        FTimer->SetOnTimer([this](TTimer*) { TimerExpired(); });
    }
    return *FTimer;
}

void TPrinterPort::UpdateTimer()
{
    TTimer& timer = GetTimer();
    timer.SetEnabled(ServerSettings.AutoPortClose);
    timer.SetInterval(static_cast<uint32_t>(std::max<int32_t>(ServerSettings.CloseTimeout, 0)));
}

void TPrinterPort::RestartTimer()
{
    GetTimer().SetEnabled(false);
    UpdateTimer();
}

// Only the lock holder's activity restarts the idle period; another client opening or closing the
// port does not prolong it.
void TPrinterPort::RestartTimerIfLockedBy(int32_t ID)
{
    bool lockedBy;
    {
        std::lock_guard<std::mutex> guard(FStateLock);
        lockedBy = FLocked && FLockerID == ID;
    }
    if (lockedBy)
        RestartTimer();
}

void TPrinterPort::OpenPort(int32_t ClientID)
{
    RestartTimerIfLockedBy(ClientID);
    {
        std::lock_guard<std::recursive_mutex> guard(FCS);
        FPort->Open();
    }
    GetTimer().SetEnabled(ServerSettings.AutoPortClose);
}

void TPrinterPort::ClosePort(int32_t ClientID)
{
    RestartTimerIfLockedBy(ClientID);
    {
        std::lock_guard<std::recursive_mutex> guard(FCS);
        FPort->Close();
    }
    GetTimer().SetEnabled(false);
}

// Locking again under the same ID succeeds and replaces the application details. With the lock
// held by 7, a request from 7 returns true and one from 9 returns false.
bool TPrinterPort::LockPort(const TLockerRec& ALocker)
{
    {
        std::lock_guard<std::mutex> guard(FStateLock);
        if (FLocked && FLockerID != ALocker.ID)
            return false;
    }
    RestartTimer();
    {
        std::lock_guard<std::mutex> guard(FStateLock);
        FLocked = true;
        FLockerID = ALocker.ID;
        FAppPID = ALocker.AppPID;
        FAppName = ALocker.AppName;
        FCompName = ALocker.CompName;
    }
    // Raised with FStateLock released, since a handler that calls Locker() would otherwise block
    // on this non-recursive mutex.
    FOwner->DoChange(this, ctChange);
    return true;
}

bool TPrinterPort::UnlockPort(int32_t AID)
{
    {
        std::lock_guard<std::mutex> guard(FStateLock);
        // A free port has FLockerID 0, so unlocking it with ID 5 fails, while ID 0 succeeds and
        // still raises ctChange. The application details are not cleared, so Locker() keeps
        // returning the last ones with ID 0.
        if (AID != 0 && AID != FLockerID)
            return false;
        FLockerID = 0;
        FLocked = false;
    }
    FOwner->DoChange(this, ctChange);
    return true;
}

void TPrinterPort::OpenCheck(int32_t APassword)
{
    std::lock_guard<std::mutex> guard(FStateLock);
    FCheckOpened = true;
    FPassword = APassword;
}

void TPrinterPort::CloseCheck()
{
    std::lock_guard<std::mutex> guard(FStateLock);
    FCheckOpened = false;
}

void TPrinterPort::SendData(int32_t CmdTimeout, const std::string& Data)
{
    RestartTimer();
    // A client command carries no code: the answer of the server's own last command must not
    // turn on protocol 1's special cases for it.
    FCommand.Code = 0;
    FCommand.Timeout = std::min(CmdTimeout, MaxCallTime());
    FCommand.Command = Data;
    SendCommand();
}

void TPrinterPort::SendCommand()
{
    const int32_t limit = MaxCallTime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    FParams->CallDeadline = deadline;
    FParams->CallTimeUp = false;
    // Runs on return and on exception alike, so an expired deadline never carries over to port
    // activity outside a call.
    TScopeExit clear([this] { FParams->CallDeadline = std::chrono::steady_clock::time_point::max(); });
    try {
        FProtocol->Send(FCommand);
    } catch (const EDriverError& e) {
        // Only a lost connection that coincides with the expired bound gets the extra text; other
        // errors pass unchanged. CallTimeUp was cleared above, so an earlier call cannot cause it.
        if (e.ErrorCode() != E_NOCONNECTION || !FParams->CallTimeUp)
            throw;
        throw EDriverError(e.ErrorCode(), std::string(e.what()) + ": " +
                                              Format(GetRes(SCallTimeLimited), {static_cast<int64_t>(limit)}));
    }
}

std::string TPrinterPort::GetAnswer() const { return FCommand.Answer; }

int32_t TPrinterPort::GetResultCode() const
{
    const std::string& a = FCommand.Answer;
    // FF 45 33 gives 0x33 and 11 00 gives 0. A lone FF 45 matches neither test and also gives 0.
    if (a.size() >= 3 && static_cast<uint8_t>(a[0]) == 0xFF)
        return static_cast<uint8_t>(a[2]);
    if (a.size() >= 2 && static_cast<uint8_t>(a[0]) != 0xFF)
        return static_cast<uint8_t>(a[1]);
    return 0;
}

std::string TPrinterPort::GetRawAnswer() const { return FCommand.RxData; }

std::string TPrinterPort::GetRawTxData() const { return FCommand.TxData; }

bool TPrinterPort::GetOpened() const { return FPort->GetOpened(); }

int32_t TPrinterPort::Timeout() const { return FParams->Timeout; }

void TPrinterPort::SetTimeout(int32_t Value) { FParams->Timeout = std::min(Value, MaxCallTime()); }

int32_t TPrinterPort::BaudRate() const { return FParams->BaudRate; }

void TPrinterPort::SetBaudRate(int32_t Value) { FParams->BaudRate = Value; }

bool TPrinterPort::Locked() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return FLocked;
}

int32_t TPrinterPort::LockerID() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return FLockerID;
}

TLockerRec TPrinterPort::Locker() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return {FLockerID, FAppPID, FAppName, FCompName};
}

bool TPrinterPort::CheckOpened() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return FCheckOpened;
}

TStatusRec TPrinterPort::Status() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return FStatus;
}

// The receipt is cancelled before the lock is freed. CancelOpenReceipt swallows its exceptions, so
// a dead line does not keep the lock held. Unlocking does not itself close the serial port.
void TPrinterPort::TimerExpired()
{
    if (ServerSettings.AutoRecCancel)
        CancelOpenReceipt();
    if (ServerSettings.AutoPortClose)
        UnlockPort(0);
}

std::string TPrinterPort::PasswordBytes() const
{
    std::lock_guard<std::mutex> guard(FStateLock);
    return IntToBin(static_cast<uint32_t>(FPassword), 4);
}

void TPrinterPort::CancelOpenReceipt()
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    if (!FPort->GetOpened() || !CheckOpened())
        return;
    try {
        if (!ReadStatus())
            return;
        // Only the low four bits are compared, so 0x08 and 0x18 both count as an open receipt. In
        // another mode nothing is sent and FCheckOpened stays set, so the next tick asks again.
        if ((Status().ModeFr & 0x0F) != kModeReceiptOpen)
            return;
        // The flag clears whatever the cancel's error byte.
        CancelReceipt();
        // Taken only after CancelReceipt returns, because PasswordBytes locks the same
        // non-recursive mutex while building the command.
        std::lock_guard<std::mutex> state(FStateLock);
        FCheckOpened = false;
    } catch (...) {
        // A failed exchange leaves the flag for the next tick.
    }
}

bool TPrinterPort::ReadStatus() { return SendServiceCommand(static_cast<char>(kStatusCommand) + PasswordBytes()); }

bool TPrinterPort::CancelReceipt()
{
    return SendServiceCommand(static_cast<char>(kCancelReceiptCommand) + PasswordBytes());
}

// Needs the command lock, which CancelOpenReceipt holds, because it overwrites the shared
// FCommand. Unlike SendData it leaves the idle timer alone. True means the register answered with
// error byte 0.
bool TPrinterPort::SendServiceCommand(const std::string& Data)
{
    FCommand.Code = 0;
    FCommand.Command = Data;
    FCommand.Timeout = FServiceCommandTimeoutMs;
    SendCommand();
    const std::string& a = FCommand.Answer;
    if (a.size() < 2)
        return false;
    uint8_t error;
    if (static_cast<uint8_t>(a[0]) == 0xFF) {
        if (a.size() < 3)
            return false;
        FCommand.Code = static_cast<uint16_t>(BinToInt(a, 1, 2));
        error = static_cast<uint8_t>(a[2]);
    } else {
        FCommand.Code = static_cast<uint8_t>(a[0]);
        error = static_cast<uint8_t>(a[1]);
    }
    if (error != 0)
        return false;
    if (FCommand.Code == kStatusCommand) {
        // The answer has at least two bytes here, so substr cannot throw; a bare 11 00 yields an
        // empty record with zero fields. A refused command leaves the previous status in place.
        TStatusRec status = ParseStatusRec(a.substr(2, kStatusSize));
        std::lock_guard<std::mutex> guard(FStateLock);
        FStatus = std::move(status);
    }
    return true;
}
