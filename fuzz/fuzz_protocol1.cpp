// Protocol 1's answer reader behind a port that serves the fuzzer's bytes: every accepted
// answer is the last frame read, with a right check byte, and the device got ACK for it.
// Byte 0 chooses the settings; the rest is what the device says.

#include "FuzzSupport.h"
#include "PrinterProtocol1.h"

#include <memory>

namespace {

// The reference verdict: STX, LEN, LEN bytes, XOR of LEN and the data.
bool RefFrameOk(const std::string& Frame)
{
    return Frame.size() >= 3 && static_cast<uint8_t>(Frame[0]) == 0x02 &&
           Frame.size() == static_cast<uint8_t>(Frame[1]) + 3u &&
           static_cast<uint8_t>(Frame.back()) == RefXor(Frame.substr(1, Frame.size() - 2));
}

void CheckAccepted(const TCommandRec& Command, const TFuzzPort& Port, bool Masking)
{
    const std::string served = Port.Served();
    const size_t n = Command.Answer.size();
    FUZZ_CHECK(served.size() >= n + 3);
    const std::string frame = served.substr(served.size() - (n + 3));
    FUZZ_CHECK(static_cast<uint8_t>(frame[0]) == 0x02);
    FUZZ_CHECK(static_cast<uint8_t>(frame[1]) == n);
    const std::string data = frame.substr(2, n);
    if (Masking && n >= 5 && data[2] == 5) {
        // A masked answer passes only with the length the mask gives it.
        FUZZ_CHECK(n == 37);
        FUZZ_CHECK(Command.Answer == data.substr(0, 5) + std::string(32, '\xFF'));
    } else {
        FUZZ_CHECK(RefFrameOk(frame));
        FUZZ_CHECK(Command.Answer == data);
        FUZZ_CHECK(TPrinterProtocol::CheckAnswerFrame(frame).Ok());
    }
    FUZZ_CHECK(!Port.Written().empty() && Port.Written().back() == '\x06');
    FUZZ_CHECK(Command.RxData.size() >= frame.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t options = Data[0];
    const std::string line = FuzzBytes(Data + 1, Size - 1);

    // The pure check against the reference.
    const TFrameCheck check = TPrinterProtocol::CheckAnswerFrame(line);
    FUZZ_CHECK(check.Ok() == RefFrameOk(line));
    if (check.Ok())
        FUZZ_CHECK(check.Data == line.substr(2, line.size() - 3));

    TConnectionParams params;
    params.Timeout = 10;
    params.DoNotSendENQ = (options & 1) != 0;
    params.MaxAnsCount = (options & 2) ? 1 : 4;
    auto port = std::make_shared<TFuzzPort>(line);
    TPrinterProtocolOptions protocolOptions;
    protocolOptions.DrainTimeoutMs = 0;
    protocolOptions.DrainMaxTimeMs = 50;
    TPrinterProtocol protocol(port, params, protocolOptions);
    params.ENQSent = (options & 4) != 0;
    const bool masking = (options & 8) != 0;

    // Commands until the device has nothing more to say.
    for (int i = 0; i < 8 && port->Consumed() < line.size(); ++i) {
        TCommandRec command;
        command.Code = masking ? 2 : 0;
        command.Command = masking ? std::string("\x02\x1E\x00\x00\x00", 5) : std::string("\xFC", 1);
        command.Timeout = 10;
        port->ClearWritten();
        try {
            protocol.Send(command);
        } catch (const EDriverError& e) {
            FUZZ_CHECK(e.ErrorCode() == E_NOCONNECTION);
            FUZZ_CHECK(!params.ENQSent);
            continue;
        }
        FUZZ_CHECK(params.ENQSent);
        CheckAccepted(command, *port, masking);
    }
    return 0;
}
