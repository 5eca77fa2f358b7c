// Benchmark of the client sessions against a zero-delay fake register on a pseudo-terminal:
// 1. SendData round trips per second and p50/p99 latency in process (TLodestar called on the
//    main thread), over the Unix socket and over loopback TCP with 1, 4, 16 and 64 clients,
//    each client on a thread of its own (Connect, OpenPort, then SendData for a fixed time);
// 2. the TCP/in-process time ratio at one client and each client's share of the commands;
// 3. resident memory before and after 64 idle TCP connections.
// Usage: bench_lodestar [seconds a row (default 2)] [commands a client a row at most (default 1000000)]

#include "SocketDispatcher.h"
#include "oleMain.h"

#include "autotests/common/TempDir.h"
#include "autotests/lodestar/FakeRegister.h"
#include "autotests/lodestar/LodestarTestClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The fake register is bound to this number and every client opens it, so all the clients of a row
// share one port.
constexpr int32_t kCom = 71;
const std::string kCommandHex = "fc";
const std::string kAnswerHex = "fc001122"; // the fake's default answer to 0xFC

struct TParams
{
    double Seconds = 2;
    long MaxCommands = 1000000;
};

// One client's tally. Only that client's thread writes it, and the main thread reads it after
// RunThreads has joined the threads, so it needs no lock.
struct TClientResult
{
    long Count = 0;
    int Errors = 0;
    std::vector<float> LatencyUs;
    Clock::time_point Start{}, End{};
};

struct TRowResult
{
    double Rate = 0;   // round trips per second, all clients
    double MeanUs = 0; // wall time per round trip of one client
};

// Looks for the line that starts with the field name and a colon; strtol skips the padding after
// it and stops at the unit. Returns -1 if the file can't be read or has no such field.
long StatusKb(const char* field)
{
    std::ifstream f("/proc/self/status");
    const std::string key = std::string(field) + ":";
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Turns the event loop until done() holds or timeoutMs passed.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The condition is tested before each turn and once more at the end, so a condition met during
    // the last turn still counts. With a condition that is always false this is a plain wait that
    // keeps serving events.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs each body on a thread of its own while the main thread serves the calls.
void RunThreads(const std::vector<std::function<void()>>& bodies, int timeoutMs)
{
    // The loop, the counter and the caller's data are captured by reference; this holds because
    // every thread is joined before the function returns.
    QEventLoop loop;
    std::atomic<int> left{static_cast<int>(bodies.size())};
    std::vector<std::thread> threads;
    for (const auto& body : bodies)
        threads.emplace_back([&, body] {
            body();
            // Only the last body to finish sees zero. It posts quit to the loop's own thread
            // instead of calling it here, so if that happens between the check of left and exec(),
            // the queued call still ends the loop once it runs.
            if (--left == 0)
                QMetaObject::invokeMethod(
                    &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    // Ends exec() if some client hangs; it doesn't stop the threads themselves.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (left > 0)
        loop.exec();
    // The clients' own deadlines and read time-outs end them; keep serving until they do.
    PumpUntil([&] { return left == 0; }, 60000);
    // join() blocks the main thread, so from here on no client call is served. That is why the
    // loop is pumped first until the counter reaches zero.
    for (auto& t : threads)
        t.join();
    QCoreApplication::processEvents();
}

// One client: Connect and OpenPort, the start signal, then SendData until the time or the
// count runs out. between() runs after each call, outside its latency.
void ClientLoop(ILodestar& o, int index, const TParams& p, const std::function<void()>& start,
                const std::function<void()>& between, TClientResult& r)
{
    // The index gives each client its own first argument to Connect. A failure throws before
    // start() is called, which RemoteRow relies on to release the other clients.
    if (o.Connect(5000 + index, "bench", "PC") != 0 || o.OpenPort(kCom, 6, 1000) != 0)
        throw std::runtime_error("Connect/OpenPort failed: " + o.ResultDescription());
    start();
    // Taken after start() returns, so time spent waiting for the other clients is not part of the
    // measured span.
    r.Start = Clock::now();
    const auto deadline =
        r.Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(p.Seconds));
    while (r.Count < p.MaxCommands) {
        const auto t0 = Clock::now();
        // The deadline is checked only before a call, so the last one may end after it and is
        // still counted.
        if (t0 >= deadline)
            break;
        // Starts as a failure value, so a call that leaves the code untouched counts as an error.
        int32_t code = -1;
        const std::string answer = o.SendData(1000, kCommandHex, code);
        const auto t1 = Clock::now();
        if (code != 0 || answer != kAnswerHex)
            ++r.Errors;
        // Failed or wrong answers are timed and counted too; Errors tells how many of the samples
        // they are.
        r.LatencyUs.push_back(std::chrono::duration<float, std::micro>(t1 - t0).count());
        ++r.Count;
        if (between)
            between();
    }
    r.End = Clock::now();
}

// Merges the clients' tallies into one printed line. With no commands at all, the rates,
// percentiles and shares stay zero, which avoids dividing by zero.
TRowResult PrintRow(const char* name, std::vector<TClientResult>& results)
{
    long total = 0;
    int errors = 0;
    std::vector<float> all;
    auto first = Clock::time_point::max(), last = Clock::time_point::min();
    for (auto& r : results) {
        total += r.Count;
        errors += r.Errors;
        all.insert(all.end(), r.LatencyUs.begin(), r.LatencyUs.end());
        // A client that made no command still has default time points, which would stretch the
        // span, so it is left out of first and last.
        if (r.Count > 0) {
            first = std::min(first, r.Start);
            last = std::max(last, r.End);
        }
    }
    TRowResult row;
    double p50 = 0, p99 = 0, lo = 0, hi = 0;
    if (total > 0) {
        const double seconds = std::chrono::duration<double>(last - first).count();
        row.Rate = total / seconds;
        // Wall time multiplied by the clients and divided by all commands: 2 s, 4 clients and
        // 40000 commands give a rate of 20000/s but 200 us per round trip of one client. Work done
        // in between() is included here, though not in the latencies.
        row.MeanUs = seconds * 1e6 * static_cast<double>(results.size()) / total;
        // Picks the sample at rank q * (n - 1), rounded down: with 4 samples, 0.50 gives 1.5, so
        // index 1, the second smallest. nth_element reorders the samples without losing any, so it
        // can be called again for the next percentile.
        auto pick = [&](double q) {
            auto it = all.begin() + static_cast<long>(q * static_cast<double>(all.size() - 1));
            std::nth_element(all.begin(), it, all.end());
            return static_cast<double>(*it);
        };
        p50 = pick(0.50);
        p99 = pick(0.99);
        const double mean = static_cast<double>(total) / static_cast<double>(results.size());
        // A share is a client's count over the mean: counts of 95 and 105 give 0.95 and 1.05,
        // which is within the limits. A client that failed early has a share near 0 and pulls the
        // minimum down.
        lo = hi = results[0].Count / mean;
        for (const auto& r : results) {
            lo = std::min(lo, r.Count / mean);
            hi = std::max(hi, r.Count / mean);
        }
    }
    const bool fair = lo >= 0.9 && hi <= 1.1;
    std::printf("%-11s %7zu %10.0f %9.1f %9.1f %8.3f %8.3f %-5s %7d\n", name, results.size(), row.Rate, p50, p99, lo,
                hi, results.size() > 1 ? (fair ? "ok" : "OVER") : "-", errors);
    return row;
}

// Runs on the main thread with no RunThreads, so the loop turns only through the between callback.
// An exception adds one error, and the row is still printed with what was measured so far.
TRowResult InProcessRow(const TParams& p)
{
    std::vector<TClientResult> results(1);
    try {
        TLodestar a;
        // The main loop turns once a call, as it does between two calls in the server.
        ClientLoop(
            a, 0, p, [] {}, [] { QCoreApplication::processEvents(); }, results[0]);
        a.ClosePort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "in process: %s\n", e.what());
        ++results[0].Errors;
    }
    return PrintRow("in-process", results);
}

// Each client connects on its own thread, then waits at the latch, so the timed parts start
// together once all have opened the port. The server runs in the main thread's loop, which
// RunThreads keeps turning meanwhile.
TRowResult RemoteRow(const char* name, int clients, const std::function<bool(TBlockConnection&)>& connect,
                     TSocketDispatcher& server, const TParams& p)
{
    std::vector<TClientResult> results(static_cast<size_t>(clients));
    std::latch ready(clients);
    std::vector<std::function<void()>> bodies;
    for (int i = 0; i < clients; ++i)
        bodies.push_back([&, i] {
            TClientResult& r = results[static_cast<size_t>(i)];
            // Tells whether this client has already counted itself at the latch, since each may do
            // so only once.
            bool arrived = false;
            try {
                TBlockConnection c;
                if (!connect(c))
                    throw std::runtime_error("cannot connect");
                TRemoteLodestar o(c, c.CreateObject());
                ClientLoop(
                    o, i, p,
                    [&] {
                        // Set before the wait, so an exception later in the loop can't count this
                        // client down a second time.
                        arrived = true;
                        ready.arrive_and_wait();
                    },
                    nullptr, r);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s client %d: %s\n", name, i, e.what());
                ++r.Errors;
            }
            // A client that failed before the start signal still counts itself off; otherwise the
            // others would wait at the latch for ever.
            if (!arrived)
                ready.count_down();
        });
    // The limit is the measured time plus a minute for connecting and finishing: 62000 ms for a 2
    // s row.
    RunThreads(bodies, static_cast<int>(p.Seconds * 1000) + 60000);
    // Waits for the server to notice the closed connections, so the next row doesn't begin with
    // leftovers from this one.
    PumpUntil([&] { return server.ActiveConnections() == 0; }, 5000);
    return PrintRow(name, results);
}

void IdleMemory(TSocketDispatcher& server, uint16_t port, int count)
{
    PumpUntil([] { return false; }, 100);
    const long rssBefore = StatusKb("VmRSS"), hwmBefore = StatusKb("VmHWM");
    // Kept outside the thread body, so the connections stay open after the thread ends and while
    // memory is read.
    std::vector<std::unique_ptr<TBlockConnection>> connections;
    RunThreads({[&] {
                   try {
                       for (int i = 0; i < count; ++i) {
                           auto c = std::make_unique<TBlockConnection>();
                           // Stops at the first refused connection; the report then divides by the
                           // number the server really has open, not by count.
                           if (!c->ConnectTcp(port))
                               break;
                           TRemoteLodestar o(*c, c->CreateObject());
                           o.Connect(9000 + i, "idle", "PC");
                           o.OpenPort(kCom, 6, 1000);
                           connections.push_back(std::move(c));
                       }
                   } catch (const std::exception& e) {
                       std::fprintf(stderr, "idle connections: %s\n", e.what());
                   }
               }},
               30000);
    // Gives the server time to handle what is still queued before the second reading.
    PumpUntil([] { return false; }, 200);
    const int active = server.ActiveConnections();
    const long rssAfter = StatusKb("VmRSS"), hwmAfter = StatusKb("VmHWM");
    std::printf("Memory, %d idle TCP connections (%d open on the server, each with an object, Connect and OpenPort):\n"
                "  VmRSS %ld -> %ld KiB (+%ld), VmHWM %ld -> %ld KiB (+%ld); %.1f KiB a connection\n",
                count, active, rssBefore, rssAfter, rssAfter - rssBefore, hwmBefore, hwmAfter, hwmAfter - hwmBefore,
                active ? static_cast<double>(rssAfter - rssBefore) / active : 0.0);
    connections.clear();
    PumpUntil([&] { return server.ActiveConnections() == 0; }, 5000);
}

} // namespace

int main(int argc, char** argv)
{
    // Private settings and data folders: nothing of the user's is touched.
    TTempDir home;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // Created only after both variables are set, so the Qt application starts with the private
    // folders already in its environment.
    QCoreApplication app(argc, argv);
    TParams p;
    // Text that isn't a number reads as 0 and is raised to the lower bound, 0.05 s; the command
    // limit below likewise becomes 1.
    if (argc > 1)
        p.Seconds = std::clamp(std::atof(argv[1]), 0.05, 60.0);
    if (argc > 2)
        p.MaxCommands = std::clamp(std::atol(argv[2]), 1L, 10000000L);

    TFakeRegister reg(TFakeProtocol::Std);
    // The fake lives in this process, so records kept for every command would grow the memory
    // figures printed here.
    reg.SetRecording(false);
    reg.BindTo(kCom);

    TSocketLimits limits;
    limits.MaxConnectionsPerPeer = 0; // the 64 clients all come from the loopback address
    TSocketDispatcher tcp(limits);
    QString error;
    if (!tcp.ListenTcp(0, &error) || tcp.ServerPort() == 211) {
        std::fprintf(stderr, "TCP listener: %s\n", qPrintable(error));
        return 1;
    }
    // The listener was given 0 as its port, so the one the clients need is read back from it.
    const auto tcpPort = static_cast<uint16_t>(tcp.ServerPort());
    TSocketDispatcher local;
    const std::string path = home / "Lodestar.sock";
    if (!local.ListenLocal(QString::fromStdString(path), &error)) {
        std::fprintf(stderr, "Unix listener: %s\n", qPrintable(error));
        return 1;
    }

    // Done before the rows under load, so memory they leave in the heap can't hide the growth
    // caused by the idle connections.
    IdleMemory(tcp, tcpPort, 64);

    std::printf("\nSendData round trips, protocol 1, zero-delay fake, %.2f s a row (TCP port %d):\n", p.Seconds,
                tcpPort);
    std::printf("%-11s %7s %10s %9s %9s %8s %8s %-5s %7s\n", "path", "clients", "calls/s", "p50 us", "p99 us",
                "min shr", "max shr", "fair", "errors");
    const TRowResult inProcess = InProcessRow(p);
    TRowResult tcpOne;
    for (int clients : {1, 4, 16, 64})
        RemoteRow(
            "unix", clients, [&](TBlockConnection& c) { return c.ConnectUnix(path); }, local, p);
    for (int clients : {1, 4, 16, 64}) {
        const TRowResult row = RemoteRow(
            "tcp", clients, [&](TBlockConnection& c) { return c.ConnectTcp(tcpPort); }, tcp, p);
        // Only the row with one client is comparable with the in-process row, which has a single
        // caller.
        if (clients == 1)
            tcpOne = row;
    }
    // Stays 0 if the in-process row made no commands; the check below demands a ratio above 0, so
    // a missing measurement is not printed as ok.
    const double ratio = inProcess.MeanUs > 0 ? tcpOne.MeanUs / inProcess.MeanUs : 0;
    std::printf("\nTCP/in-process time a round trip at one client: %.1f us / %.1f us = %.2f (aim < 2: %s)\n",
                tcpOne.MeanUs, inProcess.MeanUs, ratio, ratio > 0 && ratio < 2 ? "ok" : "OVER");
    std::printf("Shares: each client's commands over the mean, aim within 10 %% of equal (fair column).\n");
    std::printf("Peak resident memory at the end: VmHWM %ld KiB, VmRSS %ld KiB\n", StatusKb("VmHWM"),
                StatusKb("VmRSS"));
    return 0;
}
