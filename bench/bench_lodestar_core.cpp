// Benchmarks of the server core against the fake register on a pseudo-terminal:
// 1. commands per second of each link protocol, directly and through the shared-port layer
//    (port lock, command record, idle timer restarted on every command);
// 2. at 115200 bit/s with a think time: time per command over the line time of the bytes
//    exchanged plus the think time;
// 3. memory after many commands through the shared-port layer.
// Usage: bench_lodestar_core [commands for 1 (default 20000)] [commands for 3 (default 1000000)]

#include "PrinterPort.h"
#include "PrinterProtocol1.h"
#include "PrinterProtocol2.h"
#include "PrinterProtocol3.h"
#include "ServerSettings.h"

#include "autotests/lodestar/FakeRegister.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kCom = 31;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long StatusKb(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size() + 1, nullptr, 10);
    return -1;
}

TFakeProtocol FakeProtocol(int type)
{
    return type == 0 ? TFakeProtocol::Std : type == 1 ? TFakeProtocol::P2 : TFakeProtocol::P3;
}

const char* Name(int type) { return type == 0 ? "protocol 1" : type == 1 ? "protocol 2" : "protocol 3"; }

const std::string kCommand("\x10\x1E\x00\x00\x00", 5);

// One command the way the automation object sends it.
void SendThroughPort(TPrinterPort& port, int32_t clientID)
{
    port.OpenPort(clientID);
    port.Lock();
    try {
        port.SendData(1000, kCommand);
        (void)port.GetAnswer();
        (void)port.GetResultCode();
    } catch (...) {
        port.Unlock();
        throw;
    }
    port.Unlock();
}

// Commands per second straight through a protocol object and through the shared-port layer,
// on the same line, in alternating rounds; the best round of each counts. The main loop turns
// once a command in both, as it does in the server between two client calls; what differs
// is the layer: command lock, lock checks, the idle timer's restart request and its handling.
void DirectAndShared(int type, int count)
{
    TFakeRegister fake(FakeProtocol(type));
    fake.BindTo(kCom);
    TConnectionParams params;
    params.ComNumber = kCom;
    params.BaudRate = 6;
    params.Timeout = 1000;
    auto port = CreateComPort(params);
    auto protocol = GetProtocolFactory(type).Instance(port, params);
    TCommandRec command;
    command.Command = kCommand;
    command.Timeout = 1000;

    TPrinterPortLink link(kCom, type);
    TPrinterPort& shared = link.Owner();
    shared.SetTimeout(1000);
    shared.LockPort({1, 1, "bench", "host"});

    constexpr int kRounds = 9;
    const int perRound = count / kRounds;
    double bestDirect = 0, bestShared = 0;
    double cpuDirect = 1e9, cpuShared = 1e9; // this thread's CPU time a command, the least round
    for (int round = 0; round < kRounds; ++round) {
        // The two sides take turns on the one line.
        shared.ClosePort(1);
        port->Open();
        protocol->Send(command);
        auto start = Clock::now();
        auto cpu = ThreadCpuSeconds();
        for (int i = 0; i < perRound; ++i) {
            protocol->Send(command);
            QCoreApplication::processEvents(); // the main loop turns in both cases
        }
        cpuDirect = std::min(cpuDirect, (ThreadCpuSeconds() - cpu) / perRound);
        bestDirect = std::max(bestDirect, perRound / SecondsSince(start));
        port->Close();

        SendThroughPort(shared, 1);
        start = Clock::now();
        cpu = ThreadCpuSeconds();
        for (int i = 0; i < perRound; ++i) {
            SendThroughPort(shared, 1);
            QCoreApplication::processEvents(); // the main loop between two client calls
        }
        cpuShared = std::min(cpuShared, (ThreadCpuSeconds() - cpu) / perRound);
        bestShared = std::max(bestShared, perRound / SecondsSince(start));
        fake.ClearRecords();
    }
    std::printf("  %s: direct %.0f/s, shared port %.0f/s (best rounds: %.1f %% apart); server thread CPU %.1f us -> "
                "%.1f us a command: the layer adds %.1f us = %.1f %% of a direct command's time\n",
                Name(type), bestDirect, bestShared, (bestDirect / bestShared - 1) * 100, cpuDirect * 1e6,
                cpuShared * 1e6, (cpuShared - cpuDirect) * 1e6, (cpuShared - cpuDirect) * bestDirect * 100);
}

// Measured time per command over the line time of the exchanged bytes plus the think time.
void Paced(int type, int count, int thinkMs)
{
    TFakeRegister fake(FakeProtocol(type));
    fake.BindTo(kCom);
    fake.SetPacing(115200);
    fake.SetThinkTime(thinkMs);
    TConnectionParams params;
    params.ComNumber = kCom;
    params.BaudRate = 6;
    params.Timeout = 1000;
    auto port = CreateComPort(params);
    port->Open();
    auto protocol = GetProtocolFactory(type).Instance(port, params);
    TCommandRec command;
    command.Command = kCommand;
    command.Timeout = 1000;
    protocol->Send(command);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fake.ClearRecords();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        protocol->Send(command);
    const double perCommand = SecondsSince(start) / count;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double bytes = static_cast<double>(fake.Received().size() + fake.Sent().size()) / count;
    const double lineTime = bytes * 10 / 115200 + thinkMs / 1000.0;
    std::printf("  %s: %.0f bytes a command, %.3f ms measured, %.3f ms line + think, ratio %.3f\n", Name(type), bytes,
                perCommand * 1000, lineTime * 1000, perCommand / lineTime);
}

void Memory(int type, int count)
{
    TFakeRegister fake(FakeProtocol(type));
    fake.BindTo(kCom);
    fake.SetRecording(false); // the fake's records are not the server's memory
    TPrinterPortLink link(kCom, type);
    TPrinterPort& port = link.Owner();
    port.SetTimeout(1000);
    port.LockPort({1, 1, "bench", "host"});
    long rss10k = 0, rssHalf = 0;
    const auto start = Clock::now();
    for (int i = 1; i <= count; ++i) {
        SendThroughPort(port, 1);
        QCoreApplication::processEvents();
        if (i == 10000)
            rss10k = StatusKb("VmRSS:");
        if (i == count / 2)
            rssHalf = StatusKb("VmRSS:");
    }
    std::printf("  %s: %d commands in %.1f s; RSS after 10000: %ld KiB, after %d: %ld KiB, after %d: %ld KiB; "
                "peak %ld KiB\n",
                Name(type), count, SecondsSince(start), rss10k, count / 2, rssHalf, count, StatusKb("VmRSS:"),
                StatusKb("VmHWM:"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int memoryCount = argc > 2 ? std::atoi(argv[2]) : 1000000;
    ServerSettings.AutoPortClose = true; // the idle timer restarts on every command
    ServerSettings.CloseTimeout = 10000;

    std::printf("Commands per second, zero-delay fake (%d commands):\n", count);
    for (int type = 0; type < 3; ++type)
        DirectAndShared(type, count);
    std::printf("Paced at 115200 bit/s, think time 2 ms (500 commands):\n");
    for (int type = 0; type < 3; ++type)
        Paced(type, 500, 2);
    if (memoryCount > 0) {
        std::printf("Memory through the shared-port layer:\n");
        Memory(1, memoryCount);
    }
    return 0;
}
