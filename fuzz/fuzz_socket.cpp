// The socket service end to end: blocks written to the server's local socket reach the
// automation object, whose serial port serves the fuzzer's bytes as the device's answers.
// Calls come from the end of the input (mostly well-formed, some raw), the device's bytes from
// its front. The server must answer each call with a well-formed result block, end only the
// connection on bad input, never hang, and free every object the connection made.

#include "DataBlock.h"
#include "DcomFactory.h"
#include "FuzzSupport.h"
#include "LodestarLib.h"
#include "PrinterPort.h"
#include "SocketDispatcher.h"

#include <QCoreApplication>
#include <QDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace DataBlock;

namespace {

std::shared_ptr<TFuzzPort> GPort;
TSocketDispatcher* GServer = nullptr;
int GChanges = 0; // ConnectionsChanged: one when a connection comes, one when it has gone
std::string GPath;

TDataValue RandomValue(FuzzedDataProvider& In)
{
    switch (In.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return TEmpty{};
    case 1: return In.ConsumeBool();
    case 2: return In.ConsumeIntegralInRange<int32_t>(-20, 300);
    case 3: return In.ConsumeIntegral<int32_t>();
    default: {
        // Hex text for SendData, or any text.
        const int n = In.ConsumeIntegralInRange<int>(0, 12);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "0123456789abcdefXFC "[In.ConsumeIntegralInRange<int>(0, 20)];
        return s;
    }
    }
}

// Hex text of a command for SendData: a few bytes, sometimes with a bad digit.
std::string RandomHex(FuzzedDataProvider& In)
{
    static const char kDigits[] = "0123456789abcdefABCDEF";
    const int n = In.ConsumeIntegralInRange<int>(0, 8);
    std::string s;
    for (int i = 0; i < 2 * n; ++i)
        s += kDigits[In.ConsumeIntegralInRange<int>(0, 21)];
    if (In.ConsumeIntegralInRange<int>(0, 15) == 0)
        s += 'x';
    return s;
}

std::string MakeCall(FuzzedDataProvider& In, int32_t& Objects)
{
    const auto& members = LodestarMembers();
    switch (In.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: ++Objects; return EncodeBlock(EncodeCreateObject(In.ConsumeBool() ? kLodestarClassID : "{0}"));
    case 1: return EncodeBlock(EncodeFreeObject(In.ConsumeIntegralInRange<int32_t>(0, 3)));
    case 2: {
        std::vector<std::string> names{
            In.ConsumeBool() ? members[In.ConsumeIntegralInRange<size_t>(0, members.size() - 1)].Name : "Nope"};
        return EncodeBlock(EncodeGetIDs(In.ConsumeIntegralInRange<int32_t>(0, 3), names));
    }
    case 3: {
        // Raw bytes: most end the connection.
        const std::string raw = In.ConsumeBytesAsString(In.ConsumeIntegralInRange<size_t>(0, 24));
        return raw;
    }
    default: {
        TInvokeCall call;
        call.ObjectID = In.ConsumeIntegralInRange<int32_t>(0, 3);
        const TLodestarMember& m = members[In.ConsumeIntegralInRange<size_t>(0, members.size() - 1)];
        call.DispID = In.ConsumeIntegralInRange<int>(0, 15) == 0 ? In.ConsumeIntegral<int32_t>() : m.DispID;
        call.Flags = m.IsProperty ? (In.ConsumeBool() ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT) : DISPATCH_METHOD;
        const size_t argc =
            In.ConsumeIntegralInRange<int>(0, 7) == 0 ? In.ConsumeIntegralInRange<size_t>(0, 4) : m.Params.size();
        for (size_t i = 0; i < argc; ++i) {
            const bool typed = i < m.Params.size() && In.ConsumeIntegralInRange<int>(0, 5) != 0;
            if (typed && m.Params[i] == TLodestarParam::Text)
                call.Args.push_back(RandomHex(In));
            else if (typed)
                call.Args.push_back(In.ConsumeIntegralInRange<int32_t>(-5, 300));
            else
                call.Args.push_back(RandomValue(In));
        }
        return EncodeBlock(EncodeInvoke(call));
    }
    }
}

int Connect()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", GPath.c_str());
    FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    return fd;
}

// Reads until the server closes, running the main thread's calls meanwhile.
std::string ReadAll(int Fd)
{
    std::string in;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        QCoreApplication::processEvents();
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(Fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            in.append(buffer, static_cast<size_t>(n));
        }
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline); // the server hangs
    }
    return in;
}

void CheckResults(const std::string& In)
{
    size_t pos = 0;
    while (pos < In.size()) {
        FUZZ_CHECK(In.size() - pos >= kHeaderSize);
        const TBlockHeader header = DecodeHeader(In.data() + pos);
        FUZZ_CHECK(header.IsResult());
        FUZZ_CHECK(In.size() - pos - kHeaderSize >= header.Length);
        pos += kHeaderSize + header.Length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    SetComPortFactory(
        [](TConnectionParams&) -> TSerialPortPtr { return GPort ? GPort : std::make_shared<TFuzzPort>(); });
    char dir[] = "/tmp/vm-fuzz-socket-XXXXXX";
    FUZZ_CHECK(::mkdtemp(dir) != nullptr);
    GPath = std::string(dir) + "/Lodestar.sock";
    TSocketLimits limits;
    limits.MaxObjects = 4;
    GServer = new TSocketDispatcher(limits);
    QObject::connect(GServer, &TSocketDispatcher::ConnectionsChanged, [] { ++GChanges; });
    QString error;
    FUZZ_CHECK(GServer->ListenLocal(QString::fromStdString(GPath), &error));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider input(Data, Size);
    const int changes = GChanges;
    const int calls = input.ConsumeIntegralInRange<int>(1, 12);
    int32_t objects = 0;
    std::string out;
    for (int i = 0; i < calls; ++i)
        out += MakeCall(input, objects);
    GPort = std::make_shared<TFuzzPort>(input.ConsumeRemainingBytesAsString());

    const int fd = Connect();
    size_t written = 0;
    while (written < out.size()) {
        QCoreApplication::processEvents();
        const ssize_t n = ::send(fd, out.data() + written, out.size() - written, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server ended the connection
        written += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    const std::string answers = ReadAll(fd);
    ::close(fd);
    CheckResults(answers);

    // The connection ends and its objects are freed on the main thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GChanges < changes + 2 || GServer->ActiveConnections() > 0 || TDcomFactory::LiveObjectCount() > 0) {
        QCoreApplication::processEvents();
        FUZZ_CHECK(std::chrono::steady_clock::now() < deadline);
    }
    GPort.reset();
    return 0;
}
