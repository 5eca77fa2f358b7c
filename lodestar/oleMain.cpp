/*
 * Implements the object each client works through and the process-wide list of connected clients.
 * A TLodestar is linked to one port at a time by SelectPort and acts on it under its own ID, while
 * result texts are kept for a later call to fetch. Connect records who the client is and enters it
 * in the TClients list, whose hook reports changes. That list is created on first use and counted
 * by TClientsLink objects, with InstanceLock guarding both the pointer and the count.
 */
#include "oleMain.h"

#include "BinUtils.h"

#include "LangUtils.h"
#include "ScopeGuard.h"
#include "TextFormat.h"
#include "VersionInfo.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace {

// Atomic, so objects created on different threads get different IDs. The increment comes before
// the read, so the first ID is 1 and 0 stays free for administrative unlocks.
std::atomic<int32_t> GClientCounter{0};

// Guards GInstance and GLinks. It is not recursive, so code that runs under it must not call
// GetClientList or create or destroy a TClientsLink.
std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

TClients* GInstance = nullptr;
int GLinks = 0;

[[noreturn]] void RaiseInvalidData() { RaiseDriverError(E_INVALIDDATA, SInvalidDataFormat); }

} // namespace

// Two digits make one byte: "1F" gives 1 * 16 + 15 = 31. A character that is not a hex digit
// raises E_INVALIDDATA, and an unpaired last character is not read.
std::string HexToData(const std::string& Text)
{
    std::string data;
    data.reserve(Text.size() / 2);
    for (size_t i = 0; i + 1 < Text.size(); i += 2) {
        const int hi = HexDigitValue(Text[i]);
        const int lo = HexDigitValue(Text[i + 1]);
        if (hi < 0 || lo < 0)
            RaiseInvalidData();
        data.push_back(static_cast<char>(hi * 16 + lo));
    }
    return data;
}

std::string DataToHex(const std::string& Data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(Data.size() * 2);
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes: 0xA5 gives
    // digits[10] and digits[5], "a5".
    for (unsigned char c : Data) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 0x0F]);
    }
    return text;
}

// Keeps the host name up to the first dot, at most 15 characters, in upper case:
// "pos-terminal-0001.shop" becomes "POS-TERMINAL-00". Empty when the host name cannot be read.
std::string GetNetBIOSComputerName()
{
    char buffer[256] = {};
    // One byte less than the zeroed buffer is offered, so the name ends in a null even if it is
    // cut.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    std::string name(buffer);
    name = name.substr(0, name.find('.'));
    if (name.size() > 15)
        name.resize(15);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// TLodestar ----------------------------------------------------------------------------------

TLodestar::TLodestar()
    : FID(++GClientCounter), FPortsLink(std::make_unique<TPrinterPortsLink>()),
      FClientsLink(std::make_unique<TClientsLink>())
{}

// The port is released while its link still exists, and the client leaves the list before the link
// that keeps the list alive is dropped. Exceptions from the port are swallowed, as one leaving a
// destructor would end the process.
TLodestar::~TLodestar()
{
    try {
        UnlockPort();
        ClosePort();
    } catch (const std::exception&) {}
    if (FConnected)
        FClientsLink->Owner().Remove(this);
    FPortLink.reset();
    FPortsLink.reset();
    FClientsLink.reset();
}

int32_t TLodestar::Success()
{
    FResultDescription = GetRes("Ошибок нет");
    return 0;
}

// Driver errors keep their own code; any other exception is reported as E_INVALIDDATA. The text is
// stored for ResultDescription.
int32_t TLodestar::HandleException(const std::exception& E)
{
    const auto* driverError = dynamic_cast<const EDriverError*>(&E);
    const int32_t code = driverError ? driverError->ErrorCode() : E_INVALIDDATA;
    FResultCode = code;
    FResultDescription = E.what();
    return code;
}

// Names the current holder as computer, process ID and application, for example "
// SHOP1.1200.'Till'" after the message.
int32_t TLodestar::LockedError(const TPrinterPort& Port)
{
    const TLockerRec locker = Port.Locker();
    FResultDescription = GetRes("Порт заблокирован") +
                         Format(" %s.%d.'%s'", {locker.CompName, static_cast<int64_t>(locker.AppPID), locker.AppName});
    return E_PORTLOCKED;
}

TPrinterPort* TLodestar::LinkedPort() const { return FPortLink ? &FPortLink->Owner() : nullptr; }

// Asking for the linked port again keeps the link. Going from port 1 to port 2 unlocks port 1,
// drops its link and then links port 2, so a client holds one port at most.
TPrinterPort& TLodestar::SelectPort(int32_t PortNumber)
{
    if (FPortLink && FPortLink->Owner().PortNumber() != PortNumber) {
        // A lock this client holds does not stay behind on the port it leaves.
        FPortLink->Owner().UnlockPort(FID);
        FPortLink.reset();
    }
    if (!FPortLink)
        FPortLink = std::make_unique<TPrinterPortLink>(PortNumber, FProtocolType);
    return FPortLink->Owner();
}

int32_t TLodestar::OpenPort(int32_t PortNumber, int32_t BaudRate, int32_t Timeout)
{
    try {
        TPrinterPort& port = SelectPort(PortNumber);
        // A port that is already open keeps its baud rate and time-out; the arguments are not
        // applied to it.
        if (!port.GetOpened()) {
            port.SetBaudRate(BaudRate);
            port.SetTimeout(Timeout);
            port.OpenPort(FID);
        }
        return Success();
    } catch (const std::exception& e) {
        // The inner try keeps a failure while closing from replacing the error that is to be
        // reported.
        try {
            if (TPrinterPort* port = LinkedPort())
                port->ClosePort(FID);
        } catch (const std::exception&) {}
        return HandleException(e);
    }
}

int32_t TLodestar::ClosePort()
{
    try {
        if (TPrinterPort* port = LinkedPort())
            port->ClosePort(FID);
        return Success();
    } catch (const std::exception& e) {
        return HandleException(e);
    }
}

std::string TLodestar::SendData(int32_t CmdTimeout, const std::string& TxData, int32_t& ResultCode)
{
    std::string answer;
    ResultCode = Success();
    TPrinterPort* port = LinkedPort();
    if (!port)
        return answer;
    try {
        // Checked before decoding, so oversized text is refused without being converted.
        if (TxData.size() > kMaxTxDataHexChars)
            RaiseInvalidData();
        const std::string bytes = HexToData(TxData);
        port->OpenPort(FID);
        // The lock covers the exchange and the reads after it, so the answer, the raw data and the
        // result code belong to the same command.
        TLockGuard lock(*port);
        port->SendData(CmdTimeout, bytes);
        answer = DataToHex(port->GetAnswer());
        FRawAnswer = DataToHex(port->GetRawAnswer());
        FRawTxData = DataToHex(port->GetRawTxData());
        ResultCode = port->GetResultCode();
        FResultCode = ResultCode;
        FResultDescription = port->GetResultDescription();
    } catch (const std::exception& e) {
        ResultCode = HandleException(e);
        answer.clear();
    }
    return answer;
}

std::string TLodestar::FileVersion() { return GetFileVersionInfoStr(); }

std::string TLodestar::ResultDescription() { return FResultDescription; }

int32_t TLodestar::OpenCheck(int32_t PortNumber, int32_t Password)
{
    SelectPort(PortNumber).OpenCheck(Password);
    return Success();
}

int32_t TLodestar::CloseCheck(int32_t PortNumber)
{
    SelectPort(PortNumber).CloseCheck();
    return Success();
}

int32_t TLodestar::Connect(int32_t AAppPID, const std::string& AAppName, const std::string& ACompName)
{
    // Refused before any field changes. The limit is counted in characters, not bytes, so Cyrillic
    // names get the same length as Latin ones.
    if (Utf8Length(AAppName) > kMaxClientNameChars || Utf8Length(ACompName) > kMaxClientNameChars)
        return HandleException(EDriverError(E_INVALIDDATA, GetRes(SInvalidDataFormat)));
    FAppPID = static_cast<uint32_t>(AAppPID);
    FAppName = AAppName;
    FCompName = ACompName;
    // A repeated Connect updates the names but does not enter the object in the list twice.
    if (!FConnected) {
        FClientsLink->Owner().Add(this);
        FConnected = true;
    }
    return Success();
}

std::string TLodestar::GetComputerName() { return GetNetBIOSComputerName(); }

int32_t TLodestar::ResultCode() { return FResultCode; }

int32_t TLodestar::LockPort(int32_t PortNumber)
{
    const TLockerRec locker{FID, FAppPID, FAppName, FCompName};
    TPrinterPort& port = SelectPort(PortNumber);
    return port.LockPort(locker) ? Success() : LockedError(port);
}

// An unlocked port or no port at all counts as success; a lock held by another client is left in
// place and reported.
int32_t TLodestar::UnlockPort()
{
    int32_t result = Success();
    if (TPrinterPort* port = LinkedPort())
        if (port->Locked() && !port->UnlockPort(FID))
            result = LockedError(*port);
    return result;
}

// Looks among the existing ports without SelectPort, so the caller's own link does not move. A
// number not in the list also succeeds.
int32_t TLodestar::AdminUnlockPort(int32_t PortNumber)
{
    TPrinterPorts& ports = FPortsLink->Owner();
    TLockGuard lock(ports);
    if (TPrinterPort* port = ports.ItemByPortNumber(PortNumber))
        port->UnlockPort(0);
    return Success();
}

int32_t TLodestar::AdminUnlockPorts()
{
    TPrinterPorts& ports = FPortsLink->Owner();
    TLockGuard lock(ports);
    for (int i = 0; i < ports.Count(); ++i)
        ports.GetItem(i)->UnlockPort(0);
    return Success();
}

int32_t TLodestar::ProtocolType() { return FProtocolType; }

// Takes effect when SelectPort next creates a link; a link that already exists is not changed.
void TLodestar::setProtocolType(int32_t value) { FProtocolType = value; }

std::string TLodestar::RawAnswer() { return FRawAnswer; }

std::string TLodestar::RawTxData() { return FRawTxData; }

// TClients -----------------------------------------------------------------------------------

TLodestar* TClients::ItemByID(int32_t ID) const
{
    // Takes no lock itself, so the caller must hold the list's lock for the search and for as long
    // as it uses the pointer.
    for (TLodestar* c : FList)
        if (c->ID() == ID)
            return c;
    return nullptr;
}

// Zero-based, or -1 when the client is not in the list.
int TClients::IndexOf(const TLodestar* Client) const
{
    const auto it = std::find(FList.begin(), FList.end(), Client);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TClients::Add(TLodestar* Client)
{
    {
        std::lock_guard lock(FCS);
        FList.push_back(Client);
    }
    // Called after FCS is released, so the hook does not run inside the guarded section.
    if (FOnChange)
        FOnChange(Client, ctInsert);
}

void TClients::Remove(TLodestar* Client)
{
    {
        std::lock_guard lock(FCS);
        FList.erase(std::remove(FList.begin(), FList.end(), Client), FList.end());
    }
    if (FOnChange)
        FOnChange(Client, ctRemove);
}

// Does not count as a link, so the reference is good only while some TClientsLink keeps the list
// alive.
TClients& GetClientList()
{
    std::lock_guard lock(InstanceLock());
    if (!GInstance)
        GInstance = new TClients();
    return *GInstance;
}

TClientsLink::TClientsLink()
{
    std::lock_guard lock(InstanceLock());
    if (!GInstance)
        GInstance = new TClients();
    FOwner = GInstance;
    ++GLinks;
}

TClientsLink::~TClientsLink()
{
    std::lock_guard lock(InstanceLock());
    // The last link deletes the list only if it is empty. The global pointer is cleared first, so
    // that the next user creates a new list.
    if (--GLinks == 0 && FOwner->Count() == 0) {
        if (GInstance == FOwner)
            GInstance = nullptr;
        delete FOwner;
    }
}
