/*
 * Runs one command and answer exchange over a serial port in CRC-checked frames. Send purges the
 * port, has CheckVer confirm the protocol, advances the frame number, writes the frame that Encode
 * builds and lets ReadAnswer collect the reply. The answer's bytes gather in FRawOutput as they
 * are read, and CheckAnswerFrame then judges that same text, so a reader that fails to append
 * there makes a good answer fail.
 */
#include "PrinterProtocol3.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "ScopeGuard.h"

namespace {

uint16_t CrcUpdate(uint16_t crc, uint8_t b)
{
    // The byte enters at the top of the register because the loop works from the highest bit down.
    crc = static_cast<uint16_t>(crc ^ (b << 8));
    // From a register of 0, byte 0x01 gives 0x0100; seven shifts make it 0x8000, and the eighth
    // pushes out the top bit and leaves 0x8005.
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    return crc;
}

} // namespace

uint16_t Crc16Cms(const std::string& Data)
{
    uint16_t crc = 0xFFFF;
    for (char c : Data)
        crc = CrcUpdate(crc, static_cast<uint8_t>(c));
    return crc;
}

TFrameCheck TPrinterProtocol3::CheckAnswerFrame(const std::string& Frame, uint8_t Number)
{
    TFrameCheck check;
    // The verdict that TFrameCheck starts with is kept here.
    if (Frame.empty() || static_cast<uint8_t>(Frame[0]) != StartByte)
        return check;
    // The five header bytes must be present before they are indexed below.
    if (Frame.size() < 5) {
        check.Verdict = TFrameVerdict::Incomplete;
        return check;
    }
    if (static_cast<uint8_t>(Frame[1]) != Channel) {
        check.Verdict = TFrameVerdict::WrongChannel;
        return check;
    }
    if (static_cast<uint8_t>(Frame[2]) != Number) {
        check.Verdict = TFrameVerdict::WrongNumber;
        return check;
    }
    const size_t len = static_cast<uint8_t>(Frame[3]) | (static_cast<uint8_t>(Frame[4]) << 8);
    // LEN counts the data alone: bytes 03 00 give len 3 and size 10, and the CRC then covers the 7
    // bytes from the channel to the last data byte.
    const size_t size = 5 + len + 2;
    // The sizes are compared before the CRC so that the indexes size - 2 and size - 1 lie inside
    // the frame.
    if (len == 0)
        check.Verdict = TFrameVerdict::BadLength;
    else if (Frame.size() < size)
        check.Verdict = TFrameVerdict::Incomplete;
    else if (Frame.size() > size)
        check.Verdict = TFrameVerdict::TooLong;
    else if (static_cast<uint16_t>(static_cast<uint8_t>(Frame[size - 2]) |
                                   (static_cast<uint8_t>(Frame[size - 1]) << 8)) != Crc16Cms(Frame.substr(1, size - 3)))
        check.Verdict = TFrameVerdict::BadCheck;
    else {
        check.Verdict = TFrameVerdict::Ok;
        check.Number = Number;
        check.Data = Frame.substr(5, len);
    }
    return check;
}

TPrinterProtocol3::TPrinterProtocol3(TSerialPortPtr APort, TConnectionParams& AParams)
    : TPrinterProtocolBase("TPrinterProtocol3", std::move(APort), AParams)
{}

std::string TPrinterProtocol3::Encode(const std::string& Data)
{
    // The limit of 65535 is the largest length that the two-byte field can hold.
    CheckCommandLength(Data, MaxDataLength);
    std::string body;
    body.reserve(Data.size() + 6);
    body += static_cast<char>(Channel);
    body += static_cast<char>(FFrameNumber);
    body += IntToBin(static_cast<int64_t>(Data.size()), 2);
    body += Data;
    // The start byte stays outside the CRC, as in CheckAnswerFrame.
    const std::string frame = static_cast<char>(StartByte) + body + IntToBin(Crc16Cms(body), 2);
    FLogger.WriteSeparator();
    FLogger.Debug(RU_("Функция EncodeFrame"));
    FLogger.WriteData("AData: ", Data);
    FLogger.WriteSeparator();
    FLogger.WriteData("Result: ", frame);
    FLogger.WriteSeparator();
    return frame;
}

bool TPrinterProtocol3::ReadByte(uint8_t& C)
{
    if (!FPort->ReadChar(C)) {
        FLogger.Error(RU_("Нет ответа"));
        return false;
    }
    FLogger.WriteRxData(std::string(1, static_cast<char>(C)));
    FRawOutput += static_cast<char>(C);
    return true;
}

bool TPrinterProtocol3::ReadWord(uint16_t& W)
{
    // The low byte comes first: 34 12 gives 0x1234. On failure W keeps the caller's value.
    uint8_t lo = 0, hi = 0;
    if (!ReadByte(lo) || !ReadByte(hi))
        return false;
    W = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

bool TPrinterProtocol3::ReadBlock(uint32_t Count, std::string& Block)
{
    // The time-out is taken from FParams, which is why Send changes FParams.Timeout as well as the
    // port's own setting. A short block is still recorded and logged before it is reported as
    // failed.
    Block = FPort->ReadEx(Count, FParams.Timeout);
    FRawOutput += Block;
    FLogger.WriteRxData(Block);
    return Block.size() == Count;
}

void TPrinterProtocol3::SetTimeout(int32_t Value)
{
    FLogger.Debug("SetCmdTimeout: " + std::to_string(Value));
    FPort->SetCmdTimeout(Value);
}

void TPrinterProtocol3::SendFrame(const std::string& Frame)
{
    FRawInput = Frame;
    FRawOutput.clear();
    FLogger.WriteTxData(Frame);
    FPort->Write(Frame);
}

// False means silence or a byte other than PSELAnswer. These two bytes bypass FRawInput and
// FRawOutput, so the command's TxData and RxData hold frames without the selection.
bool TPrinterProtocol3::CheckVer()
{
    FLogger.WriteSeparator();
    FLogger.Debug(RU_("Команда: PSEL, Выбор протокола"));
    FLogger.WriteSeparator();
    const std::string psel(1, static_cast<char>(PSEL));
    FLogger.WriteTxData(psel);
    FPort->Write(psel);
    uint8_t c = 0;
    if (!FPort->ReadChar(c)) {
        FLogger.Debug("No answer");
        return false;
    }
    FLogger.WriteRxData(std::string(1, static_cast<char>(c)));
    return c == PSELAnswer;
}

bool TPrinterProtocol3::ReadAnswer()
{
    // Reading stops at the first header byte that cannot belong to the answer.
    const size_t frameStart = FRawOutput.size();
    uint8_t c = 0;
    if (!ReadByte(c) || c != StartByte)
        return false;
    if (!ReadByte(c) || c != Channel)
        return false;
    if (!ReadByte(c) || c != FFrameNumber)
        return false;
    uint16_t len = 0;
    if (!ReadWord(len) || len == 0)
        return false;
    std::string block;
    if (!ReadBlock(len, block))
        return false;
    uint16_t crc = 0;
    // The result can be ignored: a missing CRC byte leaves FRawOutput short, and the check below
    // then finds the frame incomplete.
    ReadWord(crc);
    FLogger.WriteData("CRC16 = ", IntToBin(crc >> 8, 1) + IntToBin(crc & 0xFF, 1));
    // The answer's CRC is computed as the sending side's; a missing or wrong one fails.
    const TFrameCheck check = CheckAnswerFrame(FRawOutput.substr(frameStart), FFrameNumber);
    if (!check.Ok()) {
        FLogger.Error("Wrong answer CRC");
        return false;
    }
    FOutput = check.Data;
    return true;
}

void TPrinterProtocol3::Send(TCommandRec& Command)
{
    // Done before the port is purged or the frame number moves.
    CheckCommandLength(Command.Command, MaxDataLength);
    try {
        FOutput.clear();
        FRawInput.clear();
        FRawOutput.clear();
        // Bytes left from an earlier exchange could otherwise be taken for the reply to PSEL.
        FPort->Purge();
        SetTimeout(FParams.Timeout);
        if (!CheckVer())
            throw std::runtime_error(N_("Многоканальный протокол не поддерживается."));
        // The number runs 254, 255, 1, so counting never reaches 0. It moves before sending, so a
        // failed answer uses up its number too, while a failed CheckVer does not.
        FFrameNumber = FFrameNumber == 255 ? 1 : static_cast<uint8_t>(FFrameNumber + 1);
        SendFrame(Encode(Command.Command));
        bool ok = false;
        {
            // The answer is read under the command's time-out, then the connection's is back.
            const int32_t savedTimeout = FParams.Timeout;
            // Covers the way out by exception; the normal way restores the value after the answer
            // is read.
            TScopeFail restoreOnFailure([&] {
                FParams.Timeout = savedTimeout;
                try {
                    SetTimeout(FParams.Timeout);
                } catch (...) {
                    // The first failure is the one reported.
                }
            });
            FParams.Timeout = Command.Timeout;
            SetTimeout(FParams.Timeout);
            ok = ReadAnswer();
            // On failure the command's answer fields keep what they held before.
            if (ok) {
                Command.Answer = FOutput;
                Command.TxData = FRawInput;
                Command.RxData = FRawOutput;
            }
            FParams.Timeout = savedTimeout;
        }
        // Reached for good and failed answers alike, so the port has its usual time-out back
        // before NoConnection is called.
        SetTimeout(FParams.Timeout);
        if (!ok)
            NoConnection();
    } catch (const std::exception& e) {
        FLogger.Error(e.what());
        throw;
    }
}
