// Protocol 2's answer reader behind a port that serves the fuzzer's bytes: every accepted
// answer is the last frame read, stuffed as the protocol stuffs, with the command's frame
// number and a right CRC. Byte 0 chooses the settings; the rest is what the device says.

#include "FuzzSupport.h"
#include "PrinterProtocol2.h"

#include <memory>

namespace {

std::string RefStuff(const std::string& Data)
{
    std::string out;
    for (char c : Data) {
        if (c == '\x8F')
            out += "\x9F\x81";
        else if (c == '\x9F')
            out += "\x9F\x83";
        else
            out += c;
    }
    return out;
}

// Parses a whole frame: the start byte, then escapes undone (a plain 8F inside is data, as the
// reader takes it), LEN, number, data and CRC. False unless every byte belongs to the frame.
bool RefParse(const std::string& Frame, uint16_t& Number, std::string& Data)
{
    if (Frame.empty() || Frame[0] != '\x8F')
        return false;
    std::string body;
    for (size_t i = 1; i < Frame.size(); ++i) {
        if (Frame[i] != '\x9F') {
            body += Frame[i];
            continue;
        }
        if (++i == Frame.size())
            return false;
        if (Frame[i] == '\x81')
            body += '\x8F';
        else if (Frame[i] == '\x83')
            body += '\x9F';
        else
            return false;
    }
    if (body.size() < 6)
        return false;
    const size_t len = static_cast<uint8_t>(body[0]) | (static_cast<uint8_t>(body[1]) << 8);
    if (len < 2 || body.size() != len + 4)
        return false;
    if (body.substr(body.size() - 2) != RefWord(RefCrc16(0x1021, body.substr(0, body.size() - 2))))
        return false;
    Number = static_cast<uint16_t>(static_cast<uint8_t>(body[2]) | (static_cast<uint8_t>(body[3]) << 8));
    Data = body.substr(4, len - 2);
    return true;
}

std::string RefFrame(uint16_t Number, const std::string& Data)
{
    const std::string body = RefWord(static_cast<uint16_t>(Data.size() + 2)) + RefWord(Number) + Data;
    return "\x8F" + RefStuff(body + RefWord(RefCrc16(0x1021, body)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t options = Data[0];
    const std::string line = FuzzBytes(Data + 1, Size - 1);

    // The pure check against the reference.
    const TFrameCheck check = TPrinterProtocol2::CheckAnswerFrame(line);
    uint16_t refNumber = 0;
    std::string refData;
    FUZZ_CHECK(check.Ok() == RefParse(line, refNumber, refData));
    if (check.Ok())
        FUZZ_CHECK(check.Number == refNumber && check.Data == refData);

    TConnectionParams params;
    params.Timeout = 10;
    params.MaxAnsCount = 1 + (options & 3);
    params.MaxCmdCount = 1 + ((options >> 2) & 3);
    auto port = std::make_shared<TFuzzPort>(line);
    TPrinterProtocol2Options protocolOptions;
    protocolOptions.MaxHuntBytes = 64;
    TPrinterProtocol2 protocol(port, params, protocolOptions);

    for (int i = 0; i < 8 && port->Consumed() < line.size(); ++i) {
        TCommandRec command;
        command.Command = (options & 16) ? std::string("\x8F\x9F", 2) : std::string("\xFC", 1);
        command.Timeout = 10;
        try {
            protocol.Send(command);
        } catch (const EDriverError& e) {
            FUZZ_CHECK(e.ErrorCode() == E_NOCONNECTION);
            continue;
        } catch (const std::runtime_error&) {
            continue; // a malformed escape in a synchronisation answer
        }
        const uint16_t number = static_cast<uint16_t>(protocol.FrameNumber() - 1);
        // The served bytes end with a frame of this number that carries the answer.
        const std::string served = port->Served();
        bool found = false;
        for (size_t p = served.rfind('\x8F'); p != std::string::npos && !found;
             p = p ? served.rfind('\x8F', p - 1) : std::string::npos) {
            uint16_t n = 0;
            std::string data;
            found = RefParse(served.substr(p), n, data) && n == number && data == command.Answer;
        }
        FUZZ_CHECK(found);
        FUZZ_CHECK(command.TxData == RefFrame(number, command.Command));
    }
    return 0;
}
