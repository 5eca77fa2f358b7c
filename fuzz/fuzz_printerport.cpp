// The shared port with its idle-timer service commands, behind a port that serves the fuzzer's
// bytes. Operations come from the end of the input, the device's bytes from its front.
// Whatever the server's own commands got for answers, a client command's accepted answer is
// a frame read during that command, with a right check byte, unmasked and unchanged.

#include "FuzzSupport.h"
#include "PrinterPort.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

constexpr int32_t kCom = 7;
constexpr int32_t kClient = 11;

std::shared_ptr<TFuzzPort> GPort;

void ClientCommand(TPrinterPort& Port, const std::string& Command, bool StdProtocol)
{
    const size_t before = GPort->Consumed();
    TLockGuard<TPrinterPort> lock(Port);
    try {
        Port.SendData(10, Command);
    } catch (const EDriverError&) {
        return;
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(!StdProtocol); // protocols 2 and 3 raise plain errors on malformed frames
        return;
    }
    if (!StdProtocol)
        return;
    const std::string answer = Port.GetAnswer();
    const size_t n = answer.size();
    FUZZ_CHECK(GPort->Consumed() - before >= n + 3);
    const std::string served = GPort->Served();
    const std::string frame = served.substr(served.size() - (n + 3));
    FUZZ_CHECK(frame[0] == '\x02' && static_cast<uint8_t>(frame[1]) == n);
    FUZZ_CHECK(frame.substr(2, n) == answer);
    FUZZ_CHECK(static_cast<uint8_t>(frame.back()) == RefXor(frame.substr(1, n + 1)));
    FUZZ_CHECK(Port.GetRawAnswer().size() >= frame.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    SetComPortFactory([](TConnectionParams&) -> TSerialPortPtr { return GPort; });
    ServerSettings.AutoPortClose = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider input(Data, Size);
    const int protocolType = input.ConsumeIntegralInRange<int>(0, 2);
    const int ops = input.ConsumeIntegralInRange<int>(1, 8);
    struct TOp
    {
        int Kind;
        uint8_t A, B;
        int32_t Password;
    };
    std::vector<TOp> list;
    for (int i = 0; i < ops; ++i)
        list.push_back({input.ConsumeIntegralInRange<int>(0, 3), input.ConsumeIntegral<uint8_t>(),
                        input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<int32_t>()});
    GPort = std::make_shared<TFuzzPort>(input.ConsumeRemainingBytesAsString());

    {
        TPrinterPortLink link(kCom, protocolType);
        TPrinterPort& port = link.Owner();
        port.SetTimeout(10);
        port.SetServiceCommandTimeoutMs(10);
        port.OpenPort(kClient);
        for (const TOp& op : list) {
            switch (op.Kind) {
            case 0: // an idle tick with a receipt open: status, maybe cancel
                port.OpenCheck(op.Password);
                ServerSettings.AutoRecCancel = true;
                port.TimerExpired();
                ServerSettings.AutoRecCancel = false;
                break;
            case 1:
                ClientCommand(port, std::string{static_cast<char>(op.A), static_cast<char>(op.B), 0, 0, 0},
                              protocolType == 0);
                break;
            case 2:
                if (op.A & 1)
                    port.LockPort({op.B, 0, "app", "comp"});
                else
                    port.UnlockPort(op.B);
                break;
            default: port.CloseCheck(); break;
            }
        }
    }
    GPort.reset();
    // The timers' requests to the main thread.
    QCoreApplication::processEvents();
    return 0;
}
