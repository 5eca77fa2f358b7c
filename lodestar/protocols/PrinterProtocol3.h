#pragma once

#include "PrinterProtocol.h"

// CRC-16 with polynomial 0x8005, initial 0xFFFF, no reflection, no final XOR (CRC-16/CMS).
uint16_t Crc16Cms(const std::string& Data);

// Multichannel 0x82 frames after the protocol selection 0x90 / 0x91.
class TPrinterProtocol3 : public TPrinterProtocolBase
{
public:
    static constexpr uint8_t StartByte = 0x82;
    static constexpr uint8_t Channel = 0x00;
    static constexpr uint8_t PSEL = 0x90;
    static constexpr uint8_t PSELAnswer = 0x91;
    static constexpr size_t MaxDataLength = 65535;

    TPrinterProtocol3(TSerialPortPtr APort, TConnectionParams& AParams);

    void Send(TCommandRec& Command) override;
    std::string Encode(const std::string& Data) override;
    // Judges an answer frame: 0x82, channel 0, the command's frame number, LEN (not 0), LEN
    // data bytes and the CRC of channel, number, LEN and data.
    static TFrameCheck CheckAnswerFrame(const std::string& Frame, uint8_t Number);
    void Sync() override {}
    void Reset() override {}
    bool CheckVer();

    uint8_t FrameNumber() const { return FFrameNumber; }
    void SetFrameNumber(uint8_t Value) { FFrameNumber = Value; }

private:
    bool ReadByte(uint8_t& C);
    bool ReadWord(uint16_t& W);
    bool ReadBlock(uint32_t Count, std::string& Block);
    void SetTimeout(int32_t Value);
    void SendFrame(const std::string& Frame);
    bool ReadAnswer();

    uint8_t FFrameNumber = 1;
};
