// What a client pays a command to share one register, Lodestar against ser2net, the tool people
// use today to put a serial port on the network. One zero-delay fake register on a
// pseudo-terminal, protocol 1, one client a row, command FC (answer FC 00 11 22):
//   pty           a protocol-1 client of our own (the server's protocol object) on the pty itself
//   ser2net       the same client through ser2net, tuned (chardelay false, TCP nodelay): every
//                 ENQ/ACK exchange of the link protocol crosses the network
//   in-process    the automation object called on the main thread (the server without a socket)
//   lodestar unix the data-block client through Lodestar's Unix socket
//   lodestar tcp  the same over loopback TCP: one round trip a command
// and ser2net and lodestar tcp again through a relay of this benchmark that delays each
// direction by 0.5 ms and by 2 ms, as a client on a real network pays.
// Rows run in turns, a round at a time, so that a change of the machine's load meets every row.
// It prints commands per second and p50 (the medians of the rounds), p99, the wake-ups a
// command costs (a thread that had to sleep and be woken: on a virtual machine each costs tens
// of microseconds, and they, not the codec, make up the time of a command here), the ratios,
// and the steps of the socket path (a bare loopback round trip, the codec).
//
// ser2net is not a dependency of the programs: install it for this benchmark only
// (apt install ser2net); without it the ser2net rows are skipped.
//
// Usage: bench_lodestar_net [seconds a row a round (default 0.5)] [rounds (default 10)]
//                           [delays in ms, comma-separated (default 0.5,2)]

#include "PrinterProtocol1.h"
#include "SocketDispatcher.h"
#include "oleMain.h"

#include "autotests/common/TempDir.h"
#include "autotests/lodestar/FakeRegister.h"
#include "autotests/lodestar/LodestarTestClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kCom = 73;
const std::string kCommand = "\xFC";
const std::string kCommandHex = "fc";
const std::string kAnswer("\xFC\x00\x11\x22", 4);
const std::string kAnswerHex = "fc001122";

double UsSince(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// Sockets ------------------------------------------------------------------------------------

int ConnectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A listening loopback socket on a free port.
int ListenLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A free TCP port a moment ago.
uint16_t FreePort()
{
    uint16_t port = 0;
    const int fd = ListenLoopback(port);
    ::close(fd);
    return port;
}

// The line of the protocol-1 client through ser2net: a TCP connection behaving as a serial
// port (reads wait for bytes within the time-out, a purge drops what has come).
class TSocketLinePort : public ISerialPort
{
public:
    explicit TSocketLinePort(uint16_t port) : FTcpPort(port) {}
    ~TSocketLinePort() override { Close(); }

    void Open() override
    {
        if (FSocket >= 0)
            return;
        FSocket = ConnectLoopback(FTcpPort);
        if (FSocket < 0)
            RaiseDriverError(E_PORTUNAVAILABLE, SPortUnavailable);
    }
    void Close() override
    {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        FPending.clear();
    }
    void Purge() override
    {
        FPending.clear();
        char buf[4096];
        while (FSocket >= 0 && ::recv(FSocket, buf, sizeof buf, MSG_DONTWAIT) > 0) {}
    }
    void Write(const std::string& Data) override
    {
        if (FSocket < 0 || !SendAll(FSocket, Data.data(), Data.size()))
            RaiseDriverError(E_NOCONNECTION, SNoConnection);
    }
    void SetCmdTimeout(int32_t Value) override { FTimeoutMs = std::max(0, Value); }
    bool GetOpened() const override { return FSocket >= 0; }
    std::string Read(uint32_t Count) override { return readExactly(Count, FTimeoutMs); }
    std::string ReadEx(uint32_t Count, int32_t ATimeout) override { return readExactly(Count, ATimeout); }
    bool ReadChar(uint8_t& C) override
    {
        const std::string s = readUpTo(1, FTimeoutMs);
        if (s.empty())
            return false;
        C = static_cast<uint8_t>(s[0]);
        return true;
    }
    bool ReadChar2(uint8_t& C) override { return ReadChar(C); }

private:
    std::string readExactly(uint32_t count, int32_t timeoutMs)
    {
        std::string s = readUpTo(count, timeoutMs);
        if (s.size() < count)
            RaiseDriverError(E_NOCONNECTION, SNoConnection);
        return s;
    }
    std::string readUpTo(size_t count, int32_t timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
        while (FPending.size() < count && FSocket >= 0) {
            char buf[4096];
            const ssize_t n = ::recv(FSocket, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                FPending.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                RaiseDriverError(E_NOCONNECTION, SNoConnection);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd pfd{FSocket, POLLIN, 0};
            ::poll(&pfd, 1, static_cast<int>(left));
        }
        std::string s = FPending.substr(0, std::min(count, FPending.size()));
        FPending.erase(0, s.size());
        return s;
    }

    uint16_t FTcpPort;
    int FSocket = -1;
    int32_t FTimeoutMs = 0;
    std::string FPending;
};

// A TCP relay that holds every piece of data for a fixed time in each direction, as a
// network with that one-way delay does (no loss, no limit on the rate).
class TDelayRelay
{
public:
    TDelayRelay(uint16_t target, double delayMs)
        : FTarget(target), FDelay(std::chrono::nanoseconds(static_cast<long long>(delayMs * 1e6)))
    {
        FListen = ListenLoopback(FPort);
        FAcceptor = std::thread([this] { acceptLoop(); });
    }
    ~TDelayRelay()
    {
        FStop = true;
        FAcceptor.join();
        for (auto& t : FPumps)
            t.join();
        for (int fd : FSockets)
            ::close(fd);
        ::close(FListen);
    }
    uint16_t Port() const { return FPort; }

private:
    void acceptLoop()
    {
        while (!FStop) {
            pollfd pfd{FListen, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const int server = ConnectLoopback(FTarget);
            if (server < 0) {
                ::close(client);
                continue;
            }
            FSockets.push_back(client);
            FSockets.push_back(server);
            FPumps.emplace_back([this, client, server] { pump(client, server); });
            FPumps.emplace_back([this, client, server] { pump(server, client); });
        }
    }

    void pump(int from, int to)
    {
        ::prctl(PR_SET_TIMERSLACK, 1UL); // wake on time, not up to 50 us late
        std::deque<std::pair<Clock::time_point, std::string>> queue;
        bool open = true;
        while (!FStop && (open || !queue.empty())) {
            timespec wait{0, 20'000'000};
            if (!queue.empty()) {
                const auto left =
                    std::max<Clock::duration>(queue.front().first - Clock::now(), Clock::duration::zero());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                wait = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
            }
            pollfd pfd{from, static_cast<short>(open ? POLLIN : 0), 0};
            if (::ppoll(&pfd, 1, &wait, nullptr) > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[16384];
                const ssize_t n = ::recv(from, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0)
                    queue.emplace_back(Clock::now() + FDelay, std::string(buf, static_cast<size_t>(n)));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    open = false;
            }
            const auto now = Clock::now();
            while (!queue.empty() && queue.front().first <= now) {
                SendAll(to, queue.front().second.data(), queue.front().second.size());
                queue.pop_front();
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    uint16_t FTarget;
    Clock::duration FDelay;
    uint16_t FPort = 0;
    int FListen = -1;
    std::atomic<bool> FStop{false};
    std::thread FAcceptor;
    std::vector<std::thread> FPumps;
    std::vector<int> FSockets;
};

// ser2net on the fake register's line, tuned for latency.
class TSer2net
{
public:
    static std::string Find()
    {
        for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
            if (::access(path, X_OK) == 0)
                return path;
        return {};
    }

    TSer2net(const std::string& binary, const std::string& device, const std::string& folder)
    {
        FPort = FreePort();
        const std::string config = folder + "/ser2net.yaml";
        std::ofstream(config) << "%YAML 1.1\n---\n"
                              << "connection: &bench\n"
                              << "  accepter: tcp(nodelay=true),127.0.0.1," << FPort << "\n"
                              << "  connector: serialdev," << device << ",115200n81,local\n"
                              << "  options:\n"
                              << "    chardelay: false\n"
                              << "    kickolduser: true\n";
        const std::string log = folder + "/ser2net.log";
        FPid = ::fork();
        if (FPid == 0) {
            ::setpgid(0, 0);
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl(binary.c_str(), binary.c_str(), "-n", "-u", "-c", config.c_str(), "-P",
                    (folder + "/ser2net.pid").c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        // Ready when it accepts.
        for (int i = 0; i < 200 && FPid > 0; ++i) {
            const int fd = ConnectLoopback(FPort);
            if (fd >= 0) {
                ::close(fd);
                FReady = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the probe's session ends
    }
    ~TSer2net()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(FPid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(FPid, &status, WNOHANG) == 0) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, &status, 0);
            }
        }
    }
    bool Ready() const { return FReady; }
    uint16_t Port() const { return FPort; }
    pid_t Pid() const { return FPid; }
    // Whether ser2net has the device open now (it opens it for a session and closes it after).
    bool HoldsDevice(const std::string& device) const
    {
        char target[PATH_MAX];
        if (!::realpath(device.c_str(), target))
            return false;
        const std::string folder = "/proc/" + std::to_string(FPid) + "/fd";
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return false;
        bool held = false;
        while (const dirent* e = ::readdir(dir)) {
            char link[PATH_MAX];
            const ssize_t n = ::readlink((folder + "/" + e->d_name).c_str(), link, sizeof link - 1);
            if (n > 0 && std::string(link, static_cast<size_t>(n)) == target)
                held = true;
        }
        ::closedir(dir);
        return held;
    }

private:
    pid_t FPid = -1;
    uint16_t FPort = 0;
    bool FReady = false;
};

// Rows ---------------------------------------------------------------------------------------

struct TSamples
{
    std::vector<double> RoundRates; // commands per second of each round
    std::vector<double> RoundP50;   // p50 of each round, us
    std::vector<float> LatencyUs;   // every command
    long Count = 0;
    long Waits = 0; // times a thread went to sleep while these commands ran
    long Errors = 0;
    bool Skipped = false;
};

pid_t gSer2netPid = -1;

// Voluntary context switches of this process (every thread, ended ones too) and of ser2net:
// each is a thread that had to wait and be woken, the cost that dominates a command here.
long Waits()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    long waits = usage.ru_nvcsw;
    if (gSer2netPid > 0) {
        const std::string folder = "/proc/" + std::to_string(gSer2netPid) + "/task";
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                std::ifstream status(folder + "/" + e->d_name + "/status");
                for (std::string line; std::getline(status, line);)
                    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                        waits += std::strtol(line.c_str() + 24, nullptr, 10);
            }
            ::closedir(dir);
        }
    }
    return waits;
}

double Pick(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

float PickF(std::vector<float>& v, double q)
{
    if (v.empty())
        return 0;
    auto it = v.begin() + static_cast<long>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), it, v.end());
    return *it;
}

// Runs body on a thread of its own while the main thread serves the event loop.
void RunBeside(const std::function<void()>& body)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread t([&] {
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "client: %s\n", e.what());
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    t.join();
    QCoreApplication::processEvents();
}

// Sends commands for the given time; one() sends one and tells whether its answer was right.
// between() runs after each command, outside its time.
void Measure(double seconds, TSamples& s, const std::function<bool()>& one,
             const std::function<void()>& between = nullptr)
{
    std::vector<double> round;
    const long waits = Waits();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto t0 = start; t0 < end; t0 = Clock::now()) {
        const bool ok = one();
        round.push_back(UsSince(t0));
        if (!ok)
            ++s.Errors;
        if (between)
            between();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    s.Waits += Waits() - waits;
    s.Count += static_cast<long>(round.size());
    s.RoundRates.push_back(static_cast<double>(round.size()) / elapsed);
    s.LatencyUs.insert(s.LatencyUs.end(), round.begin(), round.end());
    s.RoundP50.push_back(Pick(round, 0.5));
}

// Our protocol-1 client on a line: the server's own protocol object.
void ProtocolRow(const TSerialPortPtr& line, TConnectionParams& params, double seconds, TSamples& s)
{
    TPrinterProtocol protocol(line, params);
    TCommandRec command;
    command.Command = kCommand;
    command.Timeout = 1000;
    for (int attempt = 0; !line->GetOpened(); ++attempt) {
        try {
            line->Open();
        } catch (const EDriverError&) {
            if (attempt > 100)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the last user still lets go
        }
    }
    protocol.Send(command); // the first exchange opens ser2net's device
    Measure(seconds, s, [&] {
        try {
            protocol.Send(command);
            return command.Answer == kAnswer;
        } catch (const EDriverError&) {
            return false;
        }
    });
    line->Close();
}

void PtyRow(double seconds, TSamples& s)
{
    TConnectionParams params;
    params.ComNumber = kCom;
    params.BaudRate = 6;
    params.Timeout = 1000;
    auto line = CreateComPort(params);
    RunBeside([&] { ProtocolRow(line, params, seconds, s); });
}

void Ser2netRow(uint16_t port, double seconds, TSamples& s)
{
    TConnectionParams params;
    params.Timeout = 1000;
    auto line = std::make_shared<TSocketLinePort>(port);
    RunBeside([&] { ProtocolRow(line, params, seconds, s); });
}

bool SendOne(ILodestar& o)
{
    int32_t code = -1;
    const std::string answer = o.SendData(1000, kCommandHex, code);
    return code == 0 && answer == kAnswerHex;
}

void OpenPortRetrying(ILodestar& o)
{
    if (o.Connect(4242, "bench", "PC") != 0)
        throw std::runtime_error("Connect failed: " + o.ResultDescription());
    for (int attempt = 0; o.OpenPort(kCom, 6, 1000) != 0; ++attempt) {
        if (attempt > 100)
            throw std::runtime_error("OpenPort failed: " + o.ResultDescription());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SendOne(o);
}

void InProcessRow(double seconds, TSamples& s)
{
    TLodestar o;
    OpenPortRetrying(o);
    // The main loop turns once a call, as it does between two calls in the server.
    Measure(
        seconds, s, [&] { return SendOne(o); }, [] { QCoreApplication::processEvents(); });
}

void LodestarRow(const std::function<bool(TBlockConnection&)>& connect, double seconds, TSamples& s)
{
    RunBeside([&] {
        TBlockConnection c;
        if (!connect(c))
            throw std::runtime_error("cannot connect to the server");
        TRemoteLodestar o(c, c.CreateObject());
        OpenPortRetrying(o);
        Measure(seconds, s, [&] { return SendOne(o); });
    });
}

// The steps of the socket path -------------------------------------------------------------

// Round trip of a block of a SendData's size through a bare echo thread: the socket path's
// floor (two wake-ups of a thread on another processor and four system calls).
double EchoRoundTripUs(bool unixSocket, int count)
{
    int pair[2] = {-1, -1};
    uint16_t port = 0;
    int listener = -1;
    if (unixSocket) {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    } else {
        listener = ListenLoopback(port);
        pair[0] = ConnectLoopback(port);
        pair[1] = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        int one = 1;
        ::setsockopt(pair[1], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    const std::string call = EncodeBlock(DataBlock::EncodeInvoke({1, 5, 1, {int32_t(1000), kCommandHex, int32_t(0)}}));
    const std::string result = EncodeBlock(DataBlock::EncodeInvokeResult({kAnswerHex, {int32_t(0)}}));
    std::thread echo([&] {
        std::vector<char> buf(4096);
        for (int i = 0; i < count; ++i) {
            size_t got = 0;
            while (got < call.size()) {
                const ssize_t n = ::recv(pair[1], buf.data(), buf.size(), 0);
                if (n <= 0)
                    return;
                got += static_cast<size_t>(n);
            }
            SendAll(pair[1], result.data(), result.size());
        }
    });
    std::vector<double> times;
    std::vector<char> buf(4096);
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        SendAll(pair[0], call.data(), call.size());
        size_t got = 0;
        while (got < result.size()) {
            const ssize_t n = ::recv(pair[0], buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        times.push_back(UsSince(t0));
    }
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
    if (listener >= 0)
        ::close(listener);
    return Pick(times, 0.5);
}

// CPU time of the data-block work of one SendData: the client's call block, the server's
// decoding, its result block and the client's decoding.
double CodecUs(int count)
{
    const auto start = Clock::now();
    size_t sink = 0;
    for (int i = 0; i < count; ++i) {
        const std::string call =
            EncodeBlock(DataBlock::EncodeInvoke({1, 5, 1, {int32_t(1000), kCommandHex, int32_t(0)}}));
        const DataBlock::TBlockHeader h = DataBlock::DecodeHeader(call.data());
        const DataBlock::TInvokeCall decoded = DataBlock::DecodeInvoke(call.substr(DataBlock::kHeaderSize, h.Length));
        const std::string result = EncodeBlock(DataBlock::EncodeInvokeResult({kAnswerHex, {int32_t(0)}}));
        const DataBlock::TInvokeResult back = DataBlock::DecodeInvokeResult(result.substr(DataBlock::kHeaderSize));
        sink += decoded.Args.size() + back.Outs.size();
    }
    const double us = UsSince(start) / count;
    return sink ? us : 0;
}

// Output -------------------------------------------------------------------------------------

struct TRow
{
    std::string Name;
    TSamples S;
};

void PrintTable(std::vector<TRow>& rows)
{
    std::printf("%-24s %9s %9s %9s %10s %7s\n", "path", "calls/s", "p50 us", "p99 us", "waits/cmd", "errors");
    for (auto& r : rows) {
        if (r.S.Skipped) {
            std::printf("%-24s   skipped: ser2net is not installed (apt install ser2net)\n", r.Name.c_str());
            continue;
        }
        std::printf("%-24s %9.0f %9.1f %9.1f %10.2f %7ld\n", r.Name.c_str(), Pick(r.S.RoundRates, 0.5),
                    Pick(r.S.RoundP50, 0.5), PickF(r.S.LatencyUs, 0.99),
                    r.S.Count ? static_cast<double>(r.S.Waits) / static_cast<double>(r.S.Count) : 0.0, r.S.Errors);
    }
}

// The median over the rounds of a quotient of two rows' figures of the same round.
double RoundRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> q;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (b[i] > 0)
            q.push_back(a[i] / b[i]);
    return Pick(q, 0.5);
}

double P50(const TRow& r) { return Pick(r.S.RoundP50, 0.5); }

} // namespace

int main(int argc, char** argv)
{
    TTempDir home;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::clamp(std::atof(argv[1]), 0.05, 60.0) : 0.5;
    const int rounds = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100) : 10;
    std::vector<double> delays = {0.5, 2};
    if (argc > 3) {
        delays.clear();
        std::stringstream list(argv[3]);
        for (std::string item; std::getline(list, item, ',');)
            if (const double d = std::atof(item.c_str()); d > 0)
                delays.push_back(d);
    }

    TFakeRegister reg(TFakeProtocol::Std);
    reg.SetRecording(false);
    reg.BindTo(kCom);

    TSocketDispatcher tcp;
    QString error;
    if (!tcp.ListenTcp(0, &error)) {
        std::fprintf(stderr, "TCP listener: %s\n", qPrintable(error));
        return 1;
    }
    const auto tcpPort = static_cast<uint16_t>(tcp.ServerPort());
    TSocketDispatcher local;
    const std::string path = home / "Lodestar.sock";
    if (!local.ListenLocal(QString::fromStdString(path), &error)) {
        std::fprintf(stderr, "Unix listener: %s\n", qPrintable(error));
        return 1;
    }
    const std::string ser2netBinary = TSer2net::Find();
    std::unique_ptr<TSer2net> ser2net;
    if (!ser2netBinary.empty()) {
        ser2net = std::make_unique<TSer2net>(ser2netBinary, reg.DevicePath(), home.path());
        if (!ser2net->Ready()) {
            std::fprintf(stderr, "ser2net did not start (see its log in the temporary folder); its rows are skipped\n");
            ser2net.reset();
        }
    }
    if (ser2net)
        gSer2netPid = ser2net->Pid();
    else
        std::printf("ser2net is not installed: its rows are skipped. It is no dependency of the programs; "
                    "install it for this benchmark only (apt install ser2net).\n");

    auto tcpConnect = [&](uint16_t port) { return [port](TBlockConnection& c) { return c.ConnectTcp(port); }; };
    std::vector<TRow> loopback = {{"pty, own client", {}},
                                  {"ser2net tuned", {}},
                                  {"in-process", {}},
                                  {"lodestar unix socket", {}},
                                  {"lodestar tcp", {}}};
    std::vector<std::vector<TRow>> delayed;
    for (double d : delays) {
        char name[2][64];
        std::snprintf(name[0], sizeof name[0], "ser2net +%.1f ms", d);
        std::snprintf(name[1], sizeof name[1], "lodestar tcp +%.1f ms", d);
        delayed.push_back({{name[0], {}}, {name[1], {}}});
    }
    // One user of the line at a time: the server's sessions have ended and ser2net has let the
    // device go before the next row starts.
    auto settle = [&] {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && (tcp.ActiveConnections() > 0 || local.ActiveConnections() > 0 ||
                                           (ser2net && ser2net->HoldsDevice(reg.DevicePath())))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QCoreApplication::processEvents();
    };
    for (int round = 0; round < rounds; ++round) {
        settle();
        PtyRow(seconds, loopback[0].S);
        settle();
        if (ser2net) {
            Ser2netRow(ser2net->Port(), seconds, loopback[1].S);
            settle();
        }
        InProcessRow(seconds, loopback[2].S);
        settle();
        LodestarRow([&](TBlockConnection& c) { return c.ConnectUnix(path); }, seconds, loopback[3].S);
        settle();
        LodestarRow(tcpConnect(tcpPort), seconds, loopback[4].S);
        settle();
        for (size_t i = 0; i < delays.size(); ++i) {
            if (ser2net) {
                TDelayRelay relay(ser2net->Port(), delays[i]);
                Ser2netRow(relay.Port(), seconds, delayed[i][0].S);
            }
            settle();
            TDelayRelay relay(tcpPort, delays[i]);
            LodestarRow(tcpConnect(relay.Port()), seconds, delayed[i][1].S);
            settle();
        }
    }
    if (!ser2net) {
        loopback[1].S.Skipped = true;
        for (auto& d : delayed)
            d[0].S.Skipped = true;
    }

    std::printf("\nOne client, protocol 1, zero-delay fake register on a pty, command FC; %d rounds of %.2f s a row\n"
                "(calls/s and p50: the median of the rounds; p99: all commands; waits/cmd: the times a thread of\n"
                "this process or of ser2net went to sleep for a command, each a wake-up to pay)\n\n",
                rounds, seconds);
    PrintTable(loopback);
    for (size_t i = 0; i < delays.size(); ++i) {
        std::printf("\nEach direction delayed by %.1f ms (a relay of this benchmark, used by both rows):\n", delays[i]);
        PrintTable(delayed[i]);
    }

    std::printf("\nRatios, the median over the rounds of each round's quotient:\n");
    if (ser2net) {
        std::printf("  commands per second, lodestar tcp / ser2net tuned, loopback: %.2f (aim >= 1.5)\n",
                    RoundRatio(loopback[4].S.RoundRates, loopback[1].S.RoundRates));
        for (size_t i = 0; i < delays.size(); ++i)
            std::printf("  commands per second, lodestar tcp / ser2net tuned, +%.1f ms: %.2f (aim close to 3)\n",
                        delays[i], RoundRatio(delayed[i][1].S.RoundRates, delayed[i][0].S.RoundRates));
        std::printf("  commands per second, ser2net tuned / pty, own client: %.2f\n",
                    RoundRatio(loopback[1].S.RoundRates, loopback[0].S.RoundRates));
    }
    const double unixRatio = RoundRatio(loopback[3].S.RoundP50, loopback[2].S.RoundP50);
    const double tcpRatio = RoundRatio(loopback[4].S.RoundP50, loopback[2].S.RoundP50);
    std::printf("  time of a command (p50), lodestar unix socket / in-process: %.2f (aim <= 1.15)\n", unixRatio);
    std::printf("  time of a command (p50), lodestar tcp / in-process: %.2f (aim <= 1.15)\n", tcpRatio);

    const double inProcess = P50(loopback[2]);
    const double echoUnix = EchoRoundTripUs(true, 20000), echoTcp = EchoRoundTripUs(false, 20000);
    const double codec = CodecUs(200000);
    std::printf("\nSteps of the socket path (p50): in-process call %.1f us; the socket adds %.1f us (unix), %.1f us "
                "(tcp);\n  a bare round trip of the same blocks through an echo thread: %.1f us (unix), %.1f us (tcp);"
                "\n  the data-block codec, both ends: %.2f us\n",
                inProcess, P50(loopback[3]) - inProcess, P50(loopback[4]) - inProcess, echoUnix, echoTcp, codec);
    return 0;
}
