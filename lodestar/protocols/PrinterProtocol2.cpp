/*
 * Exchanges numbered, byte-stuffed frames and accepts an answer only if it bears the command's
 * number. Send has Synchronise take over the device's number when needed, writes the command with
 * the next one and has ReadFrame collect the answer, which CheckAnswerFrame judges as a whole.
 * FFrameNumber and FSynchronized last from command to command. FRawOutput keeps the bytes as they
 * came, escapes included, because that final check works on them.
 */
#include "PrinterProtocol2.h"

#include "BinUtils.h"
#include "LangUtils.h"

#include <array>
#include <chrono>
#include <thread>

namespace {

constexpr uint8_t kEscaped8F = 0x81;
constexpr uint8_t kEscaped9F = 0x83;

const std::array<uint16_t, 256>& CrcTable()
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            // The byte goes in at the top because bits leave from the high end: for i = 1 the
            // single bit falls out on the eighth shift and leaves 1021 hex.
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            t[i] = crc;
        }
        return t;
    }();
    return table;
}

// Keeps StartByte out of everything after the frame's first byte, so a reader can find where a
// frame begins. Each special byte becomes two, so LEN, counted before stuffing, can be smaller
// than the number of bytes on the line.
std::string Stuff(const std::string& Data)
{
    std::string out;
    out.reserve(Data.size() + 8);
    for (char c : Data) {
        const auto b = static_cast<uint8_t>(c);
        if (b == TPrinterProtocol2::StartByte) {
            out += static_cast<char>(TPrinterProtocol2::EscapeByte);
            out += static_cast<char>(kEscaped8F);
        } else if (b == TPrinterProtocol2::EscapeByte) {
            out += static_cast<char>(TPrinterProtocol2::EscapeByte);
            out += static_cast<char>(kEscaped9F);
        } else {
            out += c;
        }
    }
    return out;
}

// The little-endian word at 0-based Pos.
uint16_t WordAt(const std::string& Data, size_t Pos)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(Data[Pos]) | (static_cast<uint8_t>(Data[Pos + 1]) << 8));
}

// Undoes the stuffing; false on an escape byte that is last or followed by another code.
bool Unstuff(const std::string& Data, std::string& Out)
{
    Out.clear();
    Out.reserve(Data.size());
    for (size_t i = 0; i < Data.size(); ++i) {
        const auto b = static_cast<uint8_t>(Data[i]);
        if (b != TPrinterProtocol2::EscapeByte) {
            Out += static_cast<char>(b);
            continue;
        }
        if (++i == Data.size())
            return false;
        const auto next = static_cast<uint8_t>(Data[i]);
        if (next == kEscaped8F)
            Out += static_cast<char>(TPrinterProtocol2::StartByte);
        else if (next == kEscaped9F)
            Out += static_cast<char>(TPrinterProtocol2::EscapeByte);
        else
            return false;
    }
    return true;
}

} // namespace

TFrameCheck TPrinterProtocol2::CheckAnswerFrame(const std::string& Frame)
{
    TFrameCheck check;
    if (Frame.empty() || static_cast<uint8_t>(Frame[0]) != StartByte)
        return check;
    std::string body;
    const bool escapesOk = Unstuff(Frame.substr(1), body);
    // A trailing escape byte may be a frame cut short; an escape of another code never is.
    if (!escapesOk && static_cast<uint8_t>(Frame.back()) != EscapeByte) {
        check.Verdict = TFrameVerdict::BadEscape;
        return check;
    }
    if (body.size() < 2) {
        check.Verdict = TFrameVerdict::Incomplete;
        return check;
    }
    const auto len = WordAt(body, 0);
    // Also keeps len - 2u below from wrapping round.
    if (len < 2) {
        check.Verdict = TFrameVerdict::BadLength;
        return check;
    }
    // The LEN word, the bytes it counts and the CRC: with three data bytes LEN is 5 and the size
    // 9, the CRC covers the first seven bytes and the data starts at index 4.
    const size_t size = 2u + len + 2u;
    if (!escapesOk || body.size() < size)
        check.Verdict = TFrameVerdict::Incomplete;
    else if (body.size() > size)
        check.Verdict = TFrameVerdict::TooLong;
    else if (WordAt(body, size - 2) != Crc16Ccitt(body.substr(0, size - 2)))
        check.Verdict = TFrameVerdict::BadCheck;
    else {
        check.Verdict = TFrameVerdict::Ok;
        check.Number = WordAt(body, 2);
        check.Data = body.substr(4, len - 2u);
    }
    return check;
}

// Starts from FFFF and takes the high bit first, with no final change: two zero bytes give E1F0
// after the first and 1D0F after the second. Callers pass unstuffed bytes without StartByte.
uint16_t Crc16Ccitt(const std::string& Data)
{
    const auto& table = CrcTable();
    uint16_t crc = 0xFFFF;
    for (char c : Data)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ static_cast<uint8_t>(c)) & 0xFF]);
    return crc;
}

TPrinterProtocol2::TPrinterProtocol2(TSerialPortPtr APort, TConnectionParams& AParams,
                                     const TPrinterProtocol2Options& AOptions)
    : TPrinterProtocolBase("TPrinterProtocol2", std::move(APort), AParams), FOptions(AOptions)
{}

std::string TPrinterProtocol2::Encode(const std::string& Data)
{
    CheckCommandLength(Data, MaxDataLength);
    std::string body;
    if (Data.empty()) {
        // No data makes the synchronisation request: a zero LEN and no frame number.
        body = IntToBin(0, 2);
    } else {
        body.reserve(Data.size() + 4);
        body = IntToBin(static_cast<int64_t>(Data.size()) + 2, 2) + IntToBin(FFrameNumber, 2) + Data;
    }
    body += IntToBin(Crc16Ccitt(body), 2);
    // Stuffing comes last, so the CRC is taken over plain bytes and its own bytes are escaped too.
    // StartByte stays outside, as stuffing would replace it.
    return static_cast<char>(StartByte) + Stuff(body);
}

bool TPrinterProtocol2::ReadRawByte(uint8_t& C)
{
    if (!FPort->ReadChar(C))
        return false;
    FRawOutput += static_cast<char>(C);
    FLogger.WriteRxData(std::string(1, static_cast<char>(C)));
    return true;
}

bool TPrinterProtocol2::ReadEscaped(uint8_t& C)
{
    uint8_t b = 0;
    if (!ReadRawByte(b))
        return false;
    if (b == kEscaped8F)
        C = StartByte;
    else if (b == kEscaped9F)
        C = EscapeByte;
    else
        return false;
    return true;
}

bool TPrinterProtocol2::ReadByte(uint8_t& C)
{
    if (!ReadRawByte(C))
        return false;
    if (C == EscapeByte)
        return ReadEscaped(C);
    return true;
}

bool TPrinterProtocol2::ReadWord(uint16_t& W)
{
    uint8_t lo = 0, hi = 0;
    if (!ReadByte(lo) || !ReadByte(hi))
        return false;
    W = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

std::string TPrinterProtocol2::ReadRaw(uint32_t Count)
{
    if (Count == 0)
        return {};
    std::string block = FPort->Read(Count);
    FRawOutput += block;
    FLogger.WriteRxData(block);
    return block;
}

void TPrinterProtocol2::SendFrame(const std::string& Data)
{
    const std::string frame = Encode(Data);
    FRawInput = frame;
    FLogger.WriteTxData(frame);
    FPort->Write(frame);
}

// FFFF is followed by 0, as the number travels in two bytes.
void TPrinterProtocol2::IncrementFrame() { FFrameNumber = (FFrameNumber + 1) & 0xFFFF; }

// Parses the frame just far enough to know how many bytes to read. FOutput is set from
// CheckAnswerFrame's result, so it stays empty on failure.
uint16_t TPrinterProtocol2::ReadFrame(int32_t HuntTimeout)
{
    FOutput.clear();
    // Look for the start byte, within the time-out in force and a byte count.
    const auto start = std::chrono::steady_clock::now();
    const auto huntTime = std::chrono::milliseconds(std::max<int32_t>(HuntTimeout, 0));
    uint8_t c = 0;
    for (int32_t count = 0;; ++count) {
        // Noise must not keep the hunt going. The clock is looked at from the second byte on, so
        // the first has the port's whole time-out.
        if (count >= FOptions.MaxHuntBytes || (count > 0 && std::chrono::steady_clock::now() - start >= huntTime))
            NoConnection();
        if (!ReadByte(c))
            NoConnection();
        if (c == StartByte)
            break;
    }
    // Bytes skipped during the hunt stay in FRawOutput, but the final check must begin at the
    // start byte.
    const size_t frameStart = FRawOutput.size() - 1;
    uint16_t len = 0, number = 0;
    if (!ReadWord(len))
        NoConnection();
    // LEN counts the frame number, so a smaller one is malformed.
    if (len < 2)
        NoConnection();
    if (!ReadWord(number))
        NoConnection();
    const uint32_t dataLength = len - 2u;
    // Each data byte takes at least one byte on the line, so this never reads into the CRC.
    // Escapes leave it short: ten raw bytes with two escape pairs give eight data bytes, and the
    // loop below fetches the other two.
    const std::string block = ReadRaw(dataLength);
    std::string data;
    data.reserve(dataLength);
    for (size_t i = 0; i < block.size(); ++i) {
        const auto b = static_cast<uint8_t>(block[i]);
        if (b != EscapeByte) {
            data += static_cast<char>(b);
            continue;
        }
        uint8_t unescaped = 0;
        // The block ended between an escape byte and its code, so the code is still on the line.
        if (i + 1 == block.size()) {
            if (!ReadEscaped(unescaped))
                NoConnection();
        } else {
            const auto next = static_cast<uint8_t>(block[++i]);
            if (next == kEscaped8F)
                unescaped = StartByte;
            else if (next == kEscaped9F)
                unescaped = EscapeByte;
            else
                throw std::runtime_error(N_("Некорректный формат пакета"));
        }
        data += static_cast<char>(unescaped);
    }
    while (data.size() < dataLength) {
        if (!ReadByte(c))
            NoConnection();
        data += static_cast<char>(c);
    }
    uint16_t crc = 0;
    if (!ReadWord(crc))
        NoConnection();
    const TFrameCheck check = CheckAnswerFrame(FRawOutput.substr(frameStart));
    if (!check.Ok()) {
        FLogger.Error("ReadFrame: wrong frame");
        NoConnection();
    }
    FOutput = check.Data;
    return check.Number;
}

void TPrinterProtocol2::Synchronise()
{
    if (FSynchronized)
        return;
    SendFrame({});
    // The device's number is taken over and then stepped: if it answers 7, the next command goes
    // out as 8.
    FFrameNumber = ReadFrame(FParams.Timeout);
    FSynchronized = true;
    IncrementFrame();
    if (FParams.SyncTimeout != 0) {
        FLogger.Debug("Sleep SyncTimeout " + std::to_string(FParams.SyncTimeout) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int32_t>(FParams.SyncTimeout, 0)));
    }
}

void TPrinterProtocol2::Sync()
{
    // Synchronise does nothing while this flag is set.
    FSynchronized = false;
    Synchronise();
}

// A failed answer is met by sending the command again with the same number; a mismatch
// synchronises first, which may change the number. Errors from Synchronise arise outside the try
// block and end the call at once.
void TPrinterProtocol2::Send(TCommandRec& Command)
{
    CheckCommandLength(Command.Command, MaxDataLength);
    int32_t answerFailures = 0;
    int32_t numberMismatches = 0;
    for (;;) {
        FPort->Purge();
        FRawInput.clear();
        FRawOutput.clear();
        FPort->SetCmdTimeout(FParams.Timeout);
        Synchronise();
        SendFrame(Command.Command);
        Command.TxData = FRawInput;
        uint16_t number = 0;
        try {
            FPort->SetCmdTimeout(Command.Timeout);
            number = ReadFrame(Command.Timeout);
            Command.Answer = FOutput;
            Command.RxData = FRawOutput;
        } catch (const std::exception& e) {
            FLogger.Error("ReadFrame: " + std::string(e.what()));
            // With MaxAnsCount 3 two failures are retried and the third raises the error.
            if (++answerFailures < FParams.MaxAnsCount)
                continue;
            NoConnection();
        }
        if (number == FFrameNumber) {
            IncrementFrame();
            return;
        }
        FSynchronized = false;
        // With MaxCmdCount 2 the first mismatch is retried and the second ends the call.
        if (++numberMismatches >= FParams.MaxCmdCount)
            NoConnection();
    }
}
