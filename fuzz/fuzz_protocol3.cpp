// Protocol 3's answer reader behind a port that serves the fuzzer's bytes: every accepted
// answer came in a frame of the command's channel and number with a right CRC. Byte 0 chooses
// the starting frame number; the rest is what the device says.

#include "FuzzSupport.h"
#include "PrinterProtocol3.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t first = Data[0];
    const std::string line = FuzzBytes(Data + 1, Size - 1);

    // The pure check against the reference.
    const TFrameCheck check = TPrinterProtocol3::CheckAnswerFrame(line, first);
    const bool refOk = line.size() >= 8 && line[0] == '\x82' && line[1] == '\0' &&
                       static_cast<uint8_t>(line[2]) == first &&
                       line.size() == 7u + (static_cast<uint8_t>(line[3]) | (static_cast<uint8_t>(line[4]) << 8)) &&
                       line.substr(line.size() - 2) == RefWord(RefCrc16(0x8005, line.substr(1, line.size() - 3)));
    FUZZ_CHECK(check.Ok() == refOk);

    TConnectionParams params;
    params.Timeout = 10;
    auto port = std::make_shared<TFuzzPort>(line);
    TPrinterProtocol3 protocol(port, params);
    protocol.SetFrameNumber(first);

    for (int i = 0; i < 8 && port->Consumed() < line.size(); ++i) {
        TCommandRec command;
        command.Command = std::string("\xFC", 1);
        command.Timeout = 10 + i;
        try {
            protocol.Send(command);
        } catch (const std::exception&) {
            FUZZ_CHECK(params.Timeout == 10); // the connection's time-out is back
            continue;
        }
        FUZZ_CHECK(params.Timeout == 10);
        const std::string& rx = command.RxData;
        const uint8_t number = protocol.FrameNumber();
        FUZZ_CHECK(static_cast<uint8_t>(command.TxData[2]) == number);
        FUZZ_CHECK(rx.size() == command.Answer.size() + 7);
        FUZZ_CHECK(rx[0] == '\x82' && rx[1] == '\0' && static_cast<uint8_t>(rx[2]) == number);
        FUZZ_CHECK(rx.substr(5, command.Answer.size()) == command.Answer);
        FUZZ_CHECK(rx.substr(rx.size() - 2) == RefWord(RefCrc16(0x8005, rx.substr(1, rx.size() - 3))));
        const std::string served = port->Served();
        FUZZ_CHECK(served.compare(served.size() - rx.size(), rx.size(), rx) == 0);
    }
    return 0;
}
