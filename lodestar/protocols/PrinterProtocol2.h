#pragma once

#include "PrinterProtocol.h"

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR).
uint16_t Crc16Ccitt(const std::string& Data);

struct TPrinterProtocol2Options
{
    // Bytes read while looking for the start byte before the read counts as failed; the
    // look-up also ends when the time-out in force has passed.
    int32_t MaxHuntBytes = 2 * (1 + 2 * (2 + 65535 + 2));
};

// 0x8F frames with byte stuffing, 16-bit frame numbers and CRC-16/CCITT.
class TPrinterProtocol2 : public TPrinterProtocolBase
{
public:
    static constexpr uint8_t StartByte = 0x8F;
    static constexpr uint8_t EscapeByte = 0x9F;
    static constexpr size_t MaxDataLength = 65533;

    TPrinterProtocol2(TSerialPortPtr APort, TConnectionParams& AParams, const TPrinterProtocol2Options& AOptions = {});

    void Send(TCommandRec& Command) override;
    // An empty Data gives the synchronisation frame.
    std::string Encode(const std::string& Data) override;
    // Judges an answer frame as it came on the line: 0x8F, then stuffed LEN (counting the
    // number), frame number, data and the CRC of LEN, number and data.
    static TFrameCheck CheckAnswerFrame(const std::string& Frame);
    void Sync() override;
    void Reset() override {}

    int32_t FrameNumber() const { return FFrameNumber; }
    void SetFrameNumber(int32_t Value) { FFrameNumber = Value & 0xFFFF; }
    bool Synchronized() const { return FSynchronized; }

private:
    bool ReadRawByte(uint8_t& C);
    bool ReadByte(uint8_t& C);
    bool ReadEscaped(uint8_t& C);
    bool ReadWord(uint16_t& W);
    std::string ReadRaw(uint32_t Count);
    void SendFrame(const std::string& Data);
    void IncrementFrame();
    uint16_t ReadFrame(int32_t HuntTimeout);
    void Synchronise();

    TPrinterProtocol2Options FOptions;
    int32_t FFrameNumber = 0;
    bool FSynchronized = false;
};
