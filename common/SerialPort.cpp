/*
 * Runs a serial line on a Linux terminal device through a non-blocking descriptor, so that poll
 * and the deadlines computed here decide how long a call waits. Open resolves the COM number to a
 * path, claims the device and then sets raw mode and speed; the time-outs are kept in the object
 * and take effect in later reads and writes. Reads go through ReadBlock and writes through
 * WriteAll, which leave the system error in FLastError for HandleLastError to log and turn into an
 * exception. The path map is shared by the whole process under one mutex.
 */
#include "SerialPort.h"

#include "BaudRates.h"
#include "LangUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// DeviceChanged closes the port on this code; the read and write loops pass it when an error or
// hang-up shows that the device is gone.
constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr int kOpenAttempts = 3;
constexpr int kPurgeAttempts = 3;
constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit

// Guards each access to PathMap. Both are function-local statics, built on first use, so they also
// work when called during static initialisation elsewhere.
std::mutex& PathMapLock()
{
    static std::mutex lock;
    return lock;
}

std::map<int32_t, std::string>& PathMap()
{
    static std::map<int32_t, std::string> map;
    return map;
}

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Milliseconds from now to until, rounded up, at least 0.
int MsUntil(Clock::time_point until)
{
    // Rounding down would turn the last fraction of a millisecond into 0, and a wait would end
    // before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0)
        return 0;
    // The cap keeps the value within poll's int argument when the deadline is time_point::max().
    return static_cast<int>(std::min<int64_t>(left, 1 << 30));
}

std::string Hex8(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%.8x", value);
    return buf;
}

// Maps a rate in bits per second to the termios constant, which need not equal the number. A rate
// not listed gets B4800.
speed_t ToSpeed(int baudRate)
{
    switch (baudRate) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B4800;
    }
}

} // namespace

EDriverError::EDriverError(int32_t Code, const std::string& Msg) : std::runtime_error(Msg), FErrorCode(Code) {}

void RaiseDriverError(int32_t Code, const std::string& Msg) { throw EDriverError(Code, GetRes(Msg)); }

// Any failure on the way, from stat to the group lookup, leaves "dialout" in the text, so this
// never fails for an unknown group.
std::string PortAccessDeniedText(const std::string& Path)
{
    std::string group = "dialout";
    struct stat info
    {};
    if (::stat(Path.c_str(), &info) == 0) {
        std::vector<char> buffer(4096);
        struct group entry
        {};
        struct group* found = nullptr;
        if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
            group = found->gr_name;
    }
    std::string text = GetRes(SPortAccessDenied);
    const auto put = [&text](const char* mark, const std::string& value) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, value);
    };
    // The group goes in before the path, so a "%2" inside the path cannot be taken for the group's
    // mark.
    put("%2", group);
    put("%1", Path);
    return text;
}

// An empty path removes the entry, which brings back the default name for that number.
void SetSerialPortPath(int32_t ComNumber, const std::string& Path)
{
    std::lock_guard<std::mutex> guard(PathMapLock());
    if (Path.empty())
        PathMap().erase(ComNumber);
    else
        PathMap()[ComNumber] = Path;
}

void SetSerialPortMap(const std::map<int32_t, std::string>& Map)
{
    std::lock_guard<std::mutex> guard(PathMapLock());
    PathMap() = Map;
}

void ClearSerialPortMap()
{
    std::lock_guard<std::mutex> guard(PathMapLock());
    PathMap().clear();
}

std::string ResolveSerialPortPath(int32_t ComNumber)
{
    {
        // A mapped path wins for any number, even one below 1. It is returned as a copy, so the
        // map may change once the lock is released.
        std::lock_guard<std::mutex> guard(PathMapLock());
        auto it = PathMap().find(ComNumber);
        if (it != PathMap().end())
            return it->second;
    }
    if (ComNumber < 1)
        return {};
    return "/dev/ttyS" + std::to_string(ComNumber - 1);
}

std::shared_ptr<ISerialPort> CreateComPort(TConnectionParams& AParams) { return std::make_shared<TComPort>(AParams); }

// Keeps a reference to AParams, not a copy: the caller's object must outlive the port, and its
// changes are seen by later calls.
TComPort::TComPort(TConnectionParams& AParams) : FLogger("TComPort"), FParams(AParams) {}

TComPort::~TComPort() { Close(); }

std::string TComPort::GetDeviceName() const { return "COM" + std::to_string(FParams.ComNumber); }

bool TComPort::GetOpened() const { return FHandle >= 0; }

// An open port is left as it is, so a changed ComNumber or BaudRate takes effect only after Close.
void TComPort::Open()
{
    FLogger.Debug("Open COM" + std::to_string(FParams.ComNumber));
    if (GetOpened())
        return;
    CreateHandle();
    UpdateDCB(IntToBaudRate(FParams.BaudRate));
    SetSignals();
}

void TComPort::Close()
{
    LogDebug("Close");
    FLogger.Debug("Close.1");
    if (!GetOpened())
        return;
    FLogger.Debug("Close.2");
    // Exclusive mode belongs to the terminal rather than to the descriptor, so it is dropped while
    // the descriptor is still valid. Closing then releases the flock.
    ioctl(FHandle, TIOCNXCL);
    ::close(FHandle);
    FLogger.Debug("Close.3");
    FHandle = -1;
    FHandleStr = "Invalid Handle";
}

// Missing rights and a busy line end the loop at once. Other errors are tried up to kOpenAttempts
// times, without a pause, if ReconnectPort is set, and otherwise once.
void TComPort::CreateHandle()
{
    const std::string path = ResolveSerialPortPath(FParams.ComNumber);
    FLogger.Debug("CreateHandle " + path);
    for (int attempt = 1;; ++attempt) {
        // Stands as the error when the number has no path, so that case is reported as an
        // unavailable port.
        int error = ENOENT;
        if (!path.empty()) {
            // O_NONBLOCK keeps open from waiting for a carrier and makes later reads and writes
            // return at once. O_NOCTTY keeps the line from becoming the process's controlling
            // terminal, and O_CLOEXEC keeps it out of programs started later.
            int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && !isatty(fd)) {
                ::close(fd);
                fd = -1;
                // Set after close, which may change errno itself.
                errno = ENOTTY;
            }
            // This lock keeps out only programs that also use flock, including another TComPort on
            // the same device. Any failure to get it counts as busy.
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                fd = -1;
                errno = EBUSY;
            }
            if (fd >= 0) {
                // Other programs that honour it cannot open the line while we hold it.
                ioctl(fd, TIOCEXCL);
                FHandle = fd;
                FHandleStr = std::to_string(fd);
                // The driver's counters run on from before this open; taking them as the baseline
                // keeps old line errors out of the first ClearPortError report.
                FCounters = {};
                serial_icounter_struct counts{};
                if (ioctl(fd, TIOCGICOUNT, &counts) == 0)
                    FCounters = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
                return;
            }
            error = errno;
        }
        FHandleStr = "InvalidHandle";
        LogError("CreateFile ERROR: " + Hex8(static_cast<uint32_t>(error)) + ", " + std::strerror(error));
        // Thrown directly because the text is already translated and filled in; RaiseDriverError
        // would send it through GetRes again.
        if (error == EACCES || error == EPERM)
            throw EDriverError(E_PORTBUSY, PortAccessDeniedText(path));
        if (error == EBUSY)
            RaiseDriverError(E_PORTBUSY, SPortBusy);
        if (attempt >= kOpenAttempts || !FParams.ReconnectPort)
            RaiseDriverError(E_PORTUNAVAILABLE, SPortUnavailable);
    }
}

// Takes the rate in bits per second, not the 0..9 code, and changes the terminal's current
// settings rather than building them from nothing.
void TComPort::UpdateDCB(int ABaudRate)
{
    termios tio{};
    if (tcgetattr(FHandle, &tio) != 0) {
        FLastError = errno;
        HandleLastError("SetCommState");
    }
    // 8 data bits, no parity, one stop bit, raw bytes, no flow control.
    cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines, so a device that drives no carrier still works; CREAD
    // turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // Clearing HUPCL keeps the last close from dropping the modem control lines.
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | HUPCL);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read never waits in the driver and may return 0 for "nothing yet", which
    // ReadBlock therefore does not take for the end of the stream.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = ToSpeed(ABaudRate);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(FHandle, TCSANOW, &tio) != 0) {
        FLastError = errno;
        HandleLastError("SetCommState");
    }
    // DTR and RTS held off; lines without modem signals refuse this, which is harmless.
    int signals = TIOCM_DTR | TIOCM_RTS;
    ioctl(FHandle, TIOCMBIC, &signals);
}

// Only stores limits for later calls. With Timeout 50, AdjustRITimeout off and Value 1000, a read
// may take 1000 ms in all and 50 ms between bytes, and a 20-byte write gets 20 * 50 = 1000 ms. A
// later change of FParams.Timeout counts only after the next call.
void TComPort::SetCmdTimeout(int32_t Value)
{
    FLogger.Debug("SetCmdTimeout " + std::to_string(Value));
    if (!GetOpened()) {
        FLastError = EBADF;
        HandleLastError("SetCommTimeOuts");
    }
    const int32_t value = std::max<int32_t>(Value, 0);
    const int32_t timeout = std::max<int32_t>(FParams.Timeout, 0);
    FReadIntervalTimeout = FParams.AdjustRITimeout ? value : timeout;
    FReadTotalTimeout = value;
    FWriteTotalMultiplier = timeout;
}

void TComPort::Purge()
{
    LogDebug("Purge");
    for (int attempt = 1;; ++attempt) {
        // Received bytes only: what Write wrote has left the port already (flushing the
        // output would drop the tail of the last frame, or on a pseudo-terminal the bytes
        // the peer has not read yet).
        if (GetOpened() && tcflush(FHandle, TCIFLUSH) == 0)
            return;
        // Saved before ClearPortError and Close, whose own system calls can overwrite errno.
        FLastError = GetOpened() ? errno : EBADF;
        // The first two failures lead to a reopen and another try; the third raises here, as
        // HandleLastError does not return. Open may also raise on the way.
        if (attempt >= kPurgeAttempts)
            HandleLastError("PurgeComm");
        // The time-outs live in this object, so they survive the reopen.
        ClearPortError();
        Close();
        Open();
    }
}

// One failure is answered by a reopen and a second try that starts again from the first byte of
// Data. A closed port is opened the same way, since WriteAll fails on it.
void TComPort::Write(const std::string& Data)
{
    LogDebug("Write");
    if (Data.empty())
        return;
    if (WriteAll(Data))
        return;
    Close();
    Open();
    if (!WriteAll(Data))
        HandleLastError("WriteFile");
}

bool TComPort::WriteAll(const std::string& Data)
{
    if (!GetOpened()) {
        FLastError = EBADF;
        return false;
    }
    const int64_t baud = IntToBaudRate(FParams.BaudRate);
    // 96 bytes at 9600 baud give 96 * 10 * 1000 / 9600 = 100 ms on the line, plus the spare
    // second: 1100 ms.
    const int64_t lineMs = static_cast<int64_t>(Data.size()) * kBitsPerByte * 1000 / baud + 1000;
    int64_t limitMs = static_cast<int64_t>(FWriteTotalMultiplier) * static_cast<int64_t>(Data.size());
    if (limitMs == 0)
        limitMs = lineMs;
    const auto now = Clock::now();
    // The call's deadline cuts a longer wait down to the line time (an ACK after an answer
    // that came at the deadline still goes out).
    const auto ownDeadline = now + std::chrono::milliseconds(limitMs);
    // Suppose the own limit is 4800 ms and the line time 1100 ms. A call ending in 3000 ms cuts
    // the wait to 3000; one ending in 200 ms cuts it to 1100, not 200; one without an end leaves
    // 4800.
    const auto deadline =
        std::min(ownDeadline, std::max(FParams.CallDeadline, now + std::chrono::milliseconds(lineMs)));
    // CallTimeUp is set only if the call's deadline shortened the wait, and a value already true
    // is kept.
    const auto timedOut = [&] {
        FLastError = ETIMEDOUT;
        FParams.CallTimeUp = FParams.CallTimeUp || deadline < ownDeadline;
        return false;
    };
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(FHandle, Data.data() + done, Data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            FLastError = errno;
            // FLastError is stored first because closing the port can change errno. The closed
            // port then makes the retry in Write open the device afresh.
            if (IsRemovalError(FLastError))
                DeviceChanged(DBT_DEVICEREMOVECOMPLETE);
            return false;
        }
        // Tested after a write attempt, so bytes the driver can take at once go out even when the
        // deadline has passed.
        const int wait = MsUntil(deadline);
        if (wait == 0)
            return timedOut();
        pollfd pfd{FHandle, POLLOUT, 0};
        const int rc = poll(&pfd, 1, wait);
        if (rc < 0 && errno != EINTR) {
            FLastError = errno;
            return false;
        }
        if (rc > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            FLastError = EIO;
            DeviceChanged(DBT_DEVICEREMOVECOMPLETE);
            return false;
        }
    }
    // As on Windows, the write ends when the bytes are on the line, within the same limit.
    for (int queued = 0; ioctl(FHandle, TIOCOUTQ, &queued) == 0 && queued > 0;) {
        const int wait = MsUntil(deadline);
        if (wait == 0)
            return timedOut();
        // 48 queued bytes at 9600 baud give 50 + 1 = 51 ms. The extra millisecond keeps a short
        // queue from becoming a sleep of 0 and a busy loop.
        const int64_t queuedMs = queued * kBitsPerByte * 1000 / baud + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(queuedMs, wait)));
    }
    return true;
}

bool TComPort::IsRemovalError(int Error) const { return Error == EIO || Error == ENXIO || Error == ENODEV; }

// A time-out is not a failure: Ok stays true and Data is short or empty. On an error Ok is false,
// but Data still holds the bytes read before it.
TComPort::TReadResult TComPort::ReadBlock(uint32_t Count, int32_t TotalTimeout)
{
    TReadResult result;
    if (!GetOpened()) {
        FLastError = EBADF;
        result.Ok = false;
        return result;
    }
    const auto start = Clock::now();
    const auto ownDeadline = start + std::chrono::milliseconds(std::max<int32_t>(TotalTimeout, 0));
    const auto deadline = std::min(ownDeadline, FParams.CallDeadline);
    Clock::time_point lastByte{};
    bool hangup = false;
    char buf[4096];
    // Each pass reads before it polls, so a time-out of 0 still collects what has already arrived.
    while (result.Data.size() < Count) {
        const size_t want = std::min<size_t>(Count - result.Data.size(), sizeof buf);
        const ssize_t n = ::read(FHandle, buf, want);
        if (n > 0) {
            result.Data.append(buf, static_cast<size_t>(n));
            lastByte = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // After a hang-up was seen, the loop keeps reading until a read brings nothing, and only
        // then reports the loss.
        if ((n < 0 && errno != EAGAIN) || hangup) {
            // A hang-up reads as "no data" (or EIO) and polls as POLLHUP: the device is gone.
            FLastError = n < 0 && errno != EAGAIN ? errno : EIO;
            if (hangup || IsRemovalError(FLastError))
                DeviceChanged(DBT_DEVICEREMOVECOMPLETE);
            result.Ok = false;
            return result;
        }
        auto until = deadline;
        // With 1000 ms in all and 50 ms between bytes, a last byte at 200 ms ends the wait at 250,
        // and one at 980 ms ends it at 1000. The gap limit does not apply before the first byte.
        if (FReadIntervalTimeout > 0 && !result.Data.empty())
            until = std::min(until, lastByte + std::chrono::milliseconds(FReadIntervalTimeout));
        pollfd pfd{FHandle, POLLIN, 0};
        const int rc = poll(&pfd, 1, MsUntil(until));
        if (rc < 0 && errno != EINTR) {
            FLastError = errno;
            result.Ok = false;
            return result;
        }
        if (rc == 0) {
            // True only when the call's deadline was what ended the wait, not the total or the
            // interval time-out; callers use it to tell "give up" from "no byte yet".
            result.CallTimeUp = until == FParams.CallDeadline && until < ownDeadline;
            FParams.CallTimeUp = FParams.CallTimeUp || result.CallTimeUp;
            break;
        }
        // Bytes queued before a hang-up are still read first.
        if (rc > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            hangup = true;
    }
    FLastError = 0;
    return result;
}

std::string TComPort::Read(uint32_t Count)
{
    LogDebug("Read");
    if (Count == 0)
        return {};
    TReadResult r = ReadBlock(Count, FReadTotalTimeout);
    // A short read raises too, and its bytes are lost to the caller. FLastError is 0 then, so the
    // log shows code 0.
    if (!r.Ok || r.Data.size() < Count)
        HandleLastError("ReadFile");
    return r.Data;
}

// Joins as many ReadBlock results as it takes, so a pause that ends one block does not end the
// call. ATimeout is tested between blocks; with 0 and a nonzero Count it raises without reading.
std::string TComPort::ReadEx(uint32_t Count, int32_t ATimeout)
{
    LogDebug("Read");
    const int64_t timeout = std::max<int32_t>(ATimeout, 0);
    const auto start = Clock::now();
    std::string result;
    result.reserve(Count);
    for (;;) {
        // Complete data wins over the deadline.
        if (result.size() >= Count)
            return result;
        const int64_t elapsed = MsSince(start);
        if (elapsed >= timeout)
            RaiseDriverError(E_NOCONNECTION, SNoConnection);
        // Without a port time-out a read takes what is there; wait out the rest of ATimeout
        // in one poll then, instead of spinning.
        const int32_t wait = FReadTotalTimeout > 0 ? FReadTotalTimeout : static_cast<int32_t>(timeout - elapsed);
        TReadResult r = ReadBlock(Count - static_cast<uint32_t>(result.size()), wait);
        // Bytes that came before an error are kept, and the next pass reads again; if the error
        // closed the port, that pass raises.
        if (!r.Ok && r.Data.empty())
            HandleLastError("ReadFile");
        result += r.Data;
        // Past the call's deadline further blocks would return without waiting, so the loop stops
        // here instead of spinning.
        if (r.CallTimeUp && result.size() < Count)
            RaiseDriverError(E_NOCONNECTION, SNoConnection);
    }
}

TComPort::TReadResult TComPort::ReadOneChar()
{
    TReadResult r = ReadBlock(1, FReadTotalTimeout);
    if (!r.Ok)
        HandleLastError("ReadFile");
    if (r.CallTimeUp && r.Data.empty())
        RaiseDriverError(E_NOCONNECTION, SNoConnection);
    return r;
}

// On a time-out C is left unchanged, and line errors since the last check are logged, which
// ReadChar2 does not do.
bool TComPort::ReadChar(uint8_t& C)
{
    LogDebug("ReadChar");
    TReadResult r = ReadOneChar();
    if (r.Data.empty()) {
        ClearPortError();
        return false;
    }
    C = static_cast<uint8_t>(r.Data[0]);
    return true;
}

bool TComPort::ReadChar2(uint8_t& C)
{
    LogDebug("ReadChar2");
    TReadResult r = ReadOneChar();
    if (r.Data.size() != 1)
        return false;
    C = static_cast<uint8_t>(r.Data[0]);
    return true;
}

// The system error goes to the log only; the caller gets E_NOCONNECTION whatever the cause.
void TComPort::HandleLastError(const std::string& Name)
{
    const int code = FLastError;
    LogError(Name + " ERROR: " + Hex8(static_cast<uint32_t>(code)) + ", " + std::strerror(code));
    ClearPortError();
    RaiseDriverError(E_NOCONNECTION, SNoConnection);
}

// Compares the driver's running counters with the last snapshot and logs the kinds that changed
// under their Windows names. New framing and parity errors give 0x8 | 0x4 = 0xc, logged as
// CE_FRAME and CE_RXPARITY.
void TComPort::ClearPortError()
{
    if (!GetOpened()) {
        LogError("ClearCommError function failed");
        return;
    }
    // Lines whose driver keeps no error counters (pseudo-terminals) have nothing to report.
    serial_icounter_struct counts{};
    if (ioctl(FHandle, TIOCGICOUNT, &counts) != 0)
        return;
    uint32_t flags = 0;
    if (counts.brk != FCounters.Brk)
        flags |= 0x10;
    if (counts.frame != FCounters.Frame)
        flags |= 0x8;
    if (counts.overrun != FCounters.Overrun)
        flags |= 0x2;
    if (counts.buf_overrun != FCounters.BufOverrun)
        flags |= 0x1;
    if (counts.parity != FCounters.Parity)
        flags |= 0x4;
    // Moving the baseline on here means that each error is reported once.
    FCounters = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
    if (flags == 0)
        return;
    static const struct
    {
        uint32_t Flag;
        const char* Name;
    } kFlags[] = {
        {0x10, " CE_BREAK"},  {0x800, " CE_DNS"},    {0x8, " CE_FRAME"},    {0x400, " CE_IOE"},
        {0x8000, " CE_MODE"}, {0x1000, " CE_OOP"},   {0x2, " CE_OVERRUN"},  {0x200, " CE_PTO"},
        {0x1, " CE_RXOVER"},  {0x4, " CE_RXPARITY"}, {0x100, " CE_TXFULL"},
    };
    std::string names;
    for (const auto& f : kFlags)
        if (flags & f.Flag)
            names += f.Name;
    LogError("ClearCommError.Errors: " + Hex8(flags) + ", " + names);
}

// Codes other than the removal code are only logged. Callers must save errno first, as Close makes
// system calls.
void TComPort::DeviceChanged(uint32_t Code)
{
    FLogger.Debug("DeviceChanged: " + std::to_string(Code));
    if (Code == DBT_DEVICEREMOVECOMPLETE) {
        FLogger.Debug("Device closed by deviceremovecomplete");
        Close();
    }
}
