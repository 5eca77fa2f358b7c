/*
 * Carries commands over an acknowledged link: Send gets the device ready, writes the frame until
 * it is accepted, then reads and checks the answer. In plain mode the handshake and the
 * acknowledgements drop out. FOutput, FRawInput and FRawOutput pass one command's bytes between
 * the steps, while ENQSent and FPlainTransferMode last from command to command. A failure during
 * the exchange resets those two, so the next command starts with a handshake.
 */
#include "PrinterProtocol1.h"

#include "ScopeGuard.h"

#include <chrono>

namespace {

// Length 2 with data 11 22 gives 02 ^ 11 ^ 22 = 31 (hex).
uint8_t Lrc(uint8_t Len, const std::string& Data)
{
    uint8_t lrc = Len;
    for (char c : Data)
        lrc ^= static_cast<uint8_t>(c);
    return lrc;
}

} // namespace

TPrinterProtocol::TPrinterProtocol(TSerialPortPtr APort, TConnectionParams& AParams,
                                   const TPrinterProtocolOptions& AOptions)
    : TPrinterProtocolBase("TPrinterProtocol", std::move(APort), AParams), FOptions(AOptions)
{
    // The parameters are shared, so a handshake noted there earlier must not let this object skip
    // its own.
    FParams.ENQSent = false;
}

std::string TPrinterProtocol::Encode(const std::string& Data)
{
    CheckCommandLength(Data, MaxDataLength);
    const auto len = static_cast<uint8_t>(Data.size());
    std::string frame;
    frame.reserve(Data.size() + 3);
    if (!FPlainTransferMode)
        frame += static_cast<char>(STX);
    frame += static_cast<char>(len);
    frame += Data;
    // For data 11 22 normal mode gives 02 02 11 22 31, plain mode just 02 11 22.
    if (!FPlainTransferMode)
        frame += static_cast<char>(Lrc(len, Data));
    return frame;
}

TFrameCheck TPrinterProtocol::CheckAnswerFrame(const std::string& Frame)
{
    TFrameCheck check;
    if (Frame.empty() || static_cast<uint8_t>(Frame[0]) != STX)
        return check;
    // STX, LEN and the check byte add three to the data, so LEN 2 asks for five bytes. A lone STX
    // has no LEN yet, which size 0 marks.
    const size_t size = Frame.size() < 2 ? 0 : static_cast<uint8_t>(Frame[1]) + 3u;
    if (Frame.size() < size || size == 0)
        check.Verdict = TFrameVerdict::Incomplete;
    else if (Frame.size() > size)
        check.Verdict = TFrameVerdict::TooLong;
    else if (static_cast<uint8_t>(Frame.back()) != Lrc(static_cast<uint8_t>(Frame[1]), Frame.substr(2, size - 3)))
        check.Verdict = TFrameVerdict::BadCheck;
    else {
        check.Verdict = TFrameVerdict::Ok;
        check.Data = Frame.substr(2, size - 3);
    }
    return check;
}

void TPrinterProtocol::Write(const std::string& Data)
{
    // In a normal-mode frame indices 2 and 3 hold the command's first two bytes. For FE E9 the log
    // stops there, but the port still gets the whole frame.
    if (Data.size() >= 4 && static_cast<uint8_t>(Data[2]) == 0xFE && static_cast<uint8_t>(Data[3]) == 0xE9)
        FLogger.WriteTxData(Data.substr(0, 4));
    else
        FLogger.WriteTxData(Data);
    FPort->Write(Data);
}

bool TPrinterProtocol::ReadByte(uint8_t& C)
{
    if (!FPort->ReadChar(C)) {
        FLogger.WriteRxData("");
        return false;
    }
    FLogger.WriteRxData(std::string(1, static_cast<char>(C)));
    return true;
}

bool TPrinterProtocol::ReadAckChar(uint8_t& C)
{
    if (FPlainTransferMode)
        return true;
    for (int32_t i = 0; i < FOptions.AckTries; ++i) {
        FLogger.Debug("ReadAckChar try");
        if (!ReadByte(C))
            return false;
        // An FF is skipped within the same try, so three tries can take up to six bytes from the
        // line.
        if (C == 0xFF && !ReadByte(C))
            return false;
        if (C == ACK || C == NAK || C == ENQ)
            return true;
    }
    return false;
}

// Reads and drops what the device is still sending, so that Handshake does not take leftovers for
// the reply to its next ENQ. The first read that gets nothing ends it early.
void TPrinterProtocol::ReadBadAnswer()
{
    FLogger.Debug("ReadBadAnswer");
    TScopeExit restore([this] {
        try {
            SetTimeout(FParams.Timeout);
        } catch (...) {
            // The drain's own failure, if any, is the one that counts.
        }
    });
    SetTimeout(FOptions.DrainTimeoutMs);
    const auto start = std::chrono::steady_clock::now();
    const auto maxTime = std::chrono::milliseconds(FOptions.DrainMaxTimeMs);
    uint8_t c = 0;
    for (int32_t count = 0; count < FOptions.DrainMaxBytes; ++count) {
        if (std::chrono::steady_clock::now() - start >= maxTime || !ReadByte(c))
            break;
    }
}

void TPrinterProtocol::SetTimeout(int32_t Value)
{
    FLogger.Debug("SetCmdTimeout: " + std::to_string(Value));
    FPort->SetCmdTimeout(Value);
}

void TPrinterProtocol::CheckPlainMode()
{
    // The switching command goes through Send, which calls this method again; returning here ends
    // the recursion and lets that command travel in normal mode.
    if (FSwitchingToPlain)
        return;
    if (!FParams.UseTCP || FParams.PlainTransferMode == 0) {
        FPlainTransferMode = false;
        return;
    }
    if (FPlainTransferMode)
        return;
    FLogger.Debug("Switching to plain transfer mode");
    TCommandRec command;
    command.Code = 0xFE;
    // The length is given because the first zero byte would otherwise end the text after two
    // bytes.
    command.Command = std::string("\xFE\x05\x00\x00\x00\x00", 6);
    command.Timeout = FOptions.PlainSwitchTimeoutMs;
    {
        TFlagGuard switching(FSwitchingToPlain, true);
        Send(command);
    }
    FLogger.Debug("Plain transfer mode enabled");
    FPlainTransferMode = true;
}

void TPrinterProtocol::Send(TCommandRec& Command)
{
    // Checked before the failure guard exists, so an overlong command is refused without losing
    // the mode or the handshake.
    CheckCommandLength(Command.Command, MaxDataLength);
    FOutput.clear();
    FRawInput.clear();
    FRawOutput.clear();
    // A failure leaves normal mode and asks for a handshake next time.
    TScopeFail onFailure([this] {
        FPlainTransferMode = false;
        FParams.ENQSent = false;
    });
    CheckPlainMode();
    FPort->Purge();
    SetTimeout(FParams.Timeout);
    if (!FPlainTransferMode)
        Handshake(true);
    SendFrame(Encode(Command.Command));
    // A command FE FB has no answer.
    if (Command.Code == 0xFE && Command.Command.size() >= 2 && static_cast<uint8_t>(Command.Command[1]) == 0xFB)
        return;
    // The command's own time-out covers the wait for the answer to begin; in normal mode
    // ReadAnswer goes back to the general one once it has LEN.
    SetTimeout(Command.Timeout);
    {
        TFlagGuard fakeData(FFakeDataFlag, Command.Code == 2);
        if (!ReadAnswer())
            FetchAnswerAgain();
    }
    Command.Answer = FOutput;
    Command.TxData = FRawInput;
    Command.RxData = FRawOutput;
}

void TPrinterProtocol::FetchAnswerAgain()
{
    if (FParams.MaxAnsCount < 2) {
        FLogger.Debug("No Answer. MaxAnsCount = 1");
        NoConnection();
    }
    FLogger.Debug("No Answer. repeat");
    if (FPlainTransferMode) {
        ReadAnswer();
        return;
    }
    // Without the handshake the answer cannot be fetched: the command fails as it does with
    // a handshake that gets no answer.
    if (FParams.DoNotSendENQ && FParams.ENQSent) {
        // Handshake would return at once here, and Send would then take the emptied FOutput for an
        // answer.
        FLogger.Debug("No Answer. ENQ not sent");
        NoConnection();
    }
    Handshake(false);
}

void TPrinterProtocol::SendFrame(const std::string& Frame)
{
    FRawInput = Frame;
    FRawOutput.clear();
    for (int32_t attempt = 1;;) {
        if (!FPlainTransferMode)
            FPort->Purge();
        Write(Frame);
        if (FPlainTransferMode)
            return;
        uint8_t c = 0;
        bool got = false;
        for (int32_t i = 1; i <= FParams.MaxAnsCount; ++i) {
            if (ReadAckChar(c)) {
                got = true;
                break;
            }
            FLogger.Debug("Repeat reading ACK");
        }
        if (!got)
            NoConnection();
        if (c == ACK)
            return;
        if (c != NAK)
            NoConnection();
        ++FParams.NakCount;
        // The first write counts as an attempt: with CommandRetryCount 3 the third NAK raises the
        // error, after three writes.
        if (++attempt > FParams.CommandRetryCount)
            NoConnection();
    }
}

// Reads one answer into FOutput and reports failure as false, exceptions included, so the caller
// can ask again. Silence or a wrong first byte gets no reply; NAK is sent only for a block that
// fails its check.
bool TPrinterProtocol::ReadAnswer()
{
    FOutput.clear();
    try {
        std::string frame; // as read: STX (normal mode), LEN, the block
        uint8_t c = 0;
        if (!FPlainTransferMode) {
            if (!ReadByte(c))
                return false;
            FRawOutput += static_cast<char>(c);
            if (c != STX)
                return false;
            frame += static_cast<char>(c);
        }
        uint8_t len = 0;
        if (!ReadByte(len))
            return false;
        FRawOutput += static_cast<char>(len);
        frame += static_cast<char>(len);
        if (!FPlainTransferMode)
            SetTimeout(FParams.Timeout);
        const uint32_t count = FPlainTransferMode ? len : len + 1u;
        std::string block = FPort->ReadEx(count, FParams.Timeout);
        // Code 2's answers with 5 in the third byte show only their first five bytes.
        if (FFakeDataFlag && block.size() >= 5 && static_cast<uint8_t>(block[2]) == 5) {
            block = block.substr(0, 5) + std::string(32, '\xFF');
            // 25 hex is 37, the five kept bytes plus 32 fillers; the old check byte covered the
            // replaced bytes.
            block += static_cast<char>(Lrc(0x25, block));
        }
        FLogger.WriteRxData(block);
        FRawOutput += block;
        if (FPlainTransferMode) {
            FOutput = block;
            return true;
        }
        const TFrameCheck check = CheckAnswerFrame(frame + block);
        if (check.Ok()) {
            FOutput = check.Data;
            Write(std::string(1, static_cast<char>(ACK)));
            return true;
        }
        // A damaged answer is refused: the device offers it again after the next ENQ.
        Write(std::string(1, static_cast<char>(NAK)));
        FLogger.Error("ReadAnswerData: wrong check byte");
        return false;
    } catch (const std::exception& e) {
        FLogger.Error("ReadAnswerData: " + std::string(e.what()));
        return false;
    }
}

void TPrinterProtocol::Reconnect()
{
    FLogger.Debug("Reconnect");
    try {
        FPort->Close();
        FPort->Open();
        SetTimeout(FParams.Timeout);
    } catch (const std::exception& e) {
        FLogger.Error("Reconnect: Port opening error: " + std::string(e.what()));
    }
}

// With Before true it waits for NAK, the sign that the device can take a command; ACK means an old
// answer is pending, which is read and dropped. With Before false that answer is what is wanted,
// and NAK raises the error.
void TPrinterProtocol::Handshake(bool Before)
{
    if (FParams.DoNotSendENQ && FParams.ENQSent)
        return;
    int32_t failures = 0;
    int32_t acks = 0;
    for (;;) {
        Write(std::string(1, static_cast<char>(ENQ)));
        uint8_t c = 0;
        if (!ReadAckChar(c)) {
            Reconnect();
            ++failures;
            FLogger.Debug("EnqCount = " + std::to_string(failures));
            FLogger.Debug("MaxEnqCount = " + std::to_string(FParams.MaxENQCount));
        } else if (c == ACK) {
            FLogger.Debug("_ Got ACK. ReadAnswerData (" + std::to_string(acks) + "/4)");
            const bool ok = ReadAnswer();
            if (!ok)
                FLogger.Debug("No answer. Repeat answer reading");
            if (ok && !Before)
                break;
            ++acks;
        } else if (c == NAK) {
            if (Before)
                break;
            NoConnection();
        } else {
            ++failures;
            ReadBadAnswer();
        }
        // A count may reach its limit: with MaxENQCount 3 the fourth failure raises the error. Old
        // answers that were read well also count in acks, so a device that keeps offering them
        // cannot hold the loop.
        if (failures > FParams.MaxENQCount || acks > FParams.MaxAnsCount)
            NoConnection();
        FLogger.Debug("Repeat ENQ");
    }
    // From now on DoNotSendENQ lets later commands skip the handshake, until a failed Send clears
    // this flag.
    FParams.ENQSent = true;
}
