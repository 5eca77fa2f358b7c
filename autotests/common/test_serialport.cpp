#include "SerialPort.h"

#include "PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kCom = 41;

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs fn, expects EDriverError, gives its code.
int32_t ErrorCodeOf(const std::function<void()>& fn, std::string* message = nullptr)
{
    try {
        fn();
    } catch (const EDriverError& e) {
        if (message)
            *message = e.what();
        return e.ErrorCode();
    }
    return 0;
}

class SerialPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.Valid());
        SetSerialPortPath(kCom, line.DevicePath());
        params.ComNumber = kCom;
        params.BaudRate = 6;
    }
    void TearDown() override { ClearSerialPortMap(); }

    // Puts bytes on the line after a delay, from another thread.
    std::jthread SendLater(TPtyPair& pty, int delayMs, std::string data)
    {
        return std::jthread([&pty, delayMs, data] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            pty.Write(data);
        });
    }

    TPtyPair line;
    TConnectionParams params;
};

TEST(SerialPortPathTest, MapFirstThenTtyS)
{
    ClearSerialPortMap();
    EXPECT_EQ(ResolveSerialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(ResolveSerialPortPath(12), "/dev/ttyS11");
    EXPECT_EQ(ResolveSerialPortPath(0), "");
    SetSerialPortMap({{3, "/dev/pts/99"}});
    EXPECT_EQ(ResolveSerialPortPath(3), "/dev/pts/99");
    SetSerialPortPath(3, "");
    EXPECT_EQ(ResolveSerialPortPath(3), "/dev/ttyS2");
}

TEST_F(SerialPortTest, OpenFailuresGiveTheirCodes)
{
    TComPort port(params);
    EXPECT_EQ(port.GetDeviceName(), "COM41");
    port.Open();
    EXPECT_TRUE(port.Opened());

    // Another program holds the line.
    TConnectionParams otherParams = params;
    TComPort other(otherParams);
    std::string message;
    EXPECT_EQ(ErrorCodeOf([&] { other.Open(); }, &message), E_PORTBUSY);
    EXPECT_EQ(message, "\xD0\xA1OM порт занят другим приложением");
    EXPECT_FALSE(other.Opened());

    // A line that does not exist.
    SetSerialPortPath(kCom + 1, "/dev/nonexistent-tty");
    otherParams.ComNumber = kCom + 1;
    EXPECT_EQ(ErrorCodeOf([&] { other.Open(); }, &message), E_PORTUNAVAILABLE);
    EXPECT_EQ(message, "\xD0\xA1OM порт недоступен");

    // Closing releases the line for the next program.
    port.Close();
    EXPECT_FALSE(port.Opened());
    otherParams.ComNumber = kCom;
    other.Open();
    EXPECT_TRUE(other.Opened());
}

// A line the user may not open (not in its group) keeps the busy code that clients rely on,
// with a text that says access was refused and names the group to join.
TEST_F(SerialPortTest, RefusedAccessKeepsTheBusyCodeAndNamesTheGroup)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Root opens any device: the child drops to nobody; anyone else takes the rights away.
        const bool dropped =
            ::getuid() == 0 ? ::setgid(65534) == 0 && ::setuid(65534) == 0 : ::chmod(line.DevicePath().c_str(), 0) == 0;
        std::string message;
        int32_t code = 1;
        if (dropped) {
            TComPort port(params);
            code = ErrorCodeOf([&] { port.Open(); }, &message);
        }
        const std::string out = std::to_string(code) + "\n" + message;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    const size_t newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos) << out;
    EXPECT_EQ(std::stoi(out.substr(0, newline)), E_PORTBUSY);
    const std::string message = out.substr(newline + 1);
    EXPECT_EQ(
        message.rfind("Нет доступа к \xD0\xA1OM порту " + line.DevicePath() + ": добавьте пользователя в группу ", 0),
        0u)
        << message;
}

TEST_F(SerialPortTest, BaudRateCodeOutsideTheTableOpensAt4800)
{
    for (int code : {10, -1}) {
        params.BaudRate = code;
        TComPort port(params);
        port.Open();
        EXPECT_EQ(line.Speed(), 4800) << code;
    }
    params.BaudRate = 6;
    TComPort port(params);
    port.Open();
    EXPECT_EQ(line.Speed(), 115200);
}

TEST_F(SerialPortTest, WritesAndReadsBytes)
{
    TComPort port(params);
    EXPECT_EQ(port.Read(0), ""); // does not touch the port, even closed
    port.Open();
    port.SetCmdTimeout(200);
    port.Write("");
    port.Write(std::string("\x02\x01\xFC\x00", 4));
    EXPECT_EQ(line.Read(4, 200), std::string("\x02\x01\xFC\x00", 4));

    line.Write(std::string("\x06\x00\x8F\x9F", 4));
    uint8_t c = 0;
    EXPECT_TRUE(port.ReadChar(c));
    EXPECT_EQ(c, 0x06);
    EXPECT_EQ(port.Read(3), std::string("\x00\x8F\x9F", 3));
}

// Past the call's deadline the port waits no more: what is there is still read, a read that
// finds nothing fails with -1 (noted in CallTimeUp) whatever its own time-out, and a short
// write (an ACK) still goes out.
TEST_F(SerialPortTest, NoWaitGoesPastTheCallsDeadline)
{
    TComPort port(params);
    port.Open();
    port.SetCmdTimeout(INT32_MAX);
    line.Write("AB"); // one write: the bytes come in together
    uint8_t c = 0;
    EXPECT_TRUE(port.ReadChar(c));
    params.CallDeadline = Clock::now();
    EXPECT_EQ(port.ReadEx(1, INT32_MAX), "B");
    EXPECT_FALSE(params.CallTimeUp);
    EXPECT_EQ(ErrorCodeOf([&] { port.ReadChar(c); }), E_NOCONNECTION);
    EXPECT_TRUE(params.CallTimeUp);
    params.CallTimeUp = false;
    EXPECT_EQ(ErrorCodeOf([&] { port.ReadEx(2, INT32_MAX); }), E_NOCONNECTION);
    EXPECT_TRUE(params.CallTimeUp);
    port.Write("\x06");
    EXPECT_EQ(line.Read(1, 200), "\x06");
}

TEST_F(SerialPortTest, ZeroOrNegativeTimeoutTakesOnlyWhatIsBuffered)
{
    TComPort port(params);
    port.Open();
    for (int32_t timeout : {0, -5, INT32_MIN}) {
        port.SetCmdTimeout(timeout);
        uint8_t c = 0;
        const auto start = Clock::now();
        EXPECT_FALSE(port.ReadChar(c)) << timeout;
        EXPECT_LT(MsSince(start), 50) << timeout;
    }
    line.Write("AB");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint8_t c = 0;
    EXPECT_TRUE(port.ReadChar(c));
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(ErrorCodeOf([&] { port.Read(2); }), E_NOCONNECTION); // one byte is there, not two
}

TEST_F(SerialPortTest, ReadWaitsTheTotalAndTheIntervalTimeouts)
{
    params.Timeout = 30; // interval between bytes
    TComPort port(params);
    port.Open();
    port.SetCmdTimeout(150);

    uint8_t c = 0;
    auto start = Clock::now();
    EXPECT_FALSE(port.ReadChar(c));
    EXPECT_GE(MsSince(start), 140);
    EXPECT_LT(MsSince(start), 1000);

    // Bytes stop coming: the read ends after the interval, not the total.
    port.SetCmdTimeout(2000);
    line.Write("A");
    start = Clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { port.Read(3); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 1000);

    // A byte arriving late within the total is waited for.
    auto sender = SendLater(line, 60, "B");
    EXPECT_TRUE(port.ReadChar(c));
    EXPECT_EQ(c, 'B');
    sender.join();
}

TEST_F(SerialPortTest, ReadExCollectsPiecesAndCompleteDataWinsOverTheDeadline)
{
    params.Timeout = 500;
    TComPort port(params);
    port.Open();
    port.SetCmdTimeout(400);

    // ATimeout 0 raises before anything is read.
    line.Write("X");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ErrorCodeOf([&] { port.ReadEx(1, 0); }), E_NOCONNECTION);
    EXPECT_EQ(port.ReadEx(0, 0), "");
    EXPECT_EQ(port.ReadEx(1, 100), "X");

    // The bytes arrive in one read that outlasts ATimeout: the data counts.
    auto sender = SendLater(line, 150, "abc");
    EXPECT_EQ(port.ReadEx(3, 50), "abc");
    sender.join();

    // Pieces with gaps.
    std::jthread pieces([&] {
        for (const char* piece : {"12", "3", "45"}) {
            line.Write(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    port.SetCmdTimeout(30);
    EXPECT_EQ(port.ReadEx(5, 1000), "12345");
    pieces.join();

    // Silence: -1 after ATimeout plus at most one read's time-out.
    const auto start = Clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { port.ReadEx(2, 100); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 500);
}

TEST_F(SerialPortTest, PurgeDiscardsWhatArrived)
{
    TComPort port(params);
    port.Open();
    line.Write("garbage");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Purge();
    port.SetCmdTimeout(0);
    uint8_t c = 0;
    EXPECT_FALSE(port.ReadChar(c));

    // What was written is not taken back by the next purge.
    for (int i = 0; i < 20; ++i) {
        port.Write("\x06");
        port.Purge();
        ASSERT_EQ(line.Read(1, 200), "\x06") << i;
    }
}

TEST_F(SerialPortTest, HangUpClosesThePortAndTheNextOpenTakesTheNewDevice)
{
    TComPort port(params);
    port.Open();
    port.SetCmdTimeout(1000);
    std::jthread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.Hangup();
    });
    uint8_t c = 0;
    const auto start = Clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { port.ReadChar(c); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 500); // the hang-up ends the wait, not the time-out
    unplug.join();
    EXPECT_FALSE(port.Opened());
    EXPECT_EQ(ErrorCodeOf([&] { port.SetCmdTimeout(10); }), E_NOCONNECTION);

    // While the device is gone the port cannot open.
    EXPECT_EQ(ErrorCodeOf([&] { port.Open(); }), E_PORTUNAVAILABLE);

    TPtyPair replugged;
    SetSerialPortPath(kCom, replugged.DevicePath());
    port.Open();
    port.Write("ok");
    EXPECT_EQ(replugged.Read(2, 200), "ok");
}

TEST_F(SerialPortTest, WriteAfterRemovalReopensAndKeepsTheTimeouts)
{
    TComPort port(params);
    port.Open();
    port.SetCmdTimeout(120);
    line.Hangup();
    TPtyPair replugged;
    SetSerialPortPath(kCom, replugged.DevicePath());

    port.Write("again"); // fails once on the old device, then goes out on the new one
    EXPECT_TRUE(port.Opened());
    EXPECT_EQ(replugged.Read(5, 200), "again");
    uint8_t c = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(port.ReadChar(c));
    EXPECT_GE(MsSince(start), 110); // still the 120 ms set before the reopen

    // A second failure is -1.
    replugged.Hangup();
    SetSerialPortPath(kCom, "/dev/nonexistent-tty");
    EXPECT_NE(ErrorCodeOf([&] { port.Write("x"); }), 0);
}

} // namespace
