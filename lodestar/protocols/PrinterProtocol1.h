#pragma once

#include "PrinterProtocol.h"

// Limits of protocol 1 that are not connection parameters.
struct TPrinterProtocolOptions
{
    int32_t AckTries = 3;          // bytes read while looking for ACK, NAK or ENQ
    int32_t DrainTimeoutMs = 100;  // per byte while a bad answer is drained
    int32_t DrainMaxBytes = 4096;  // a device that keeps sending ends the drain here
    int32_t DrainMaxTimeMs = 1000; // or here
    int32_t PlainSwitchTimeoutMs = 500;
};

// STX frames with a one-byte length and an XOR check; ENQ/ACK/NAK handshake.
class TPrinterProtocol : public TPrinterProtocolBase
{
public:
    static constexpr uint8_t STX = 0x02;
    static constexpr uint8_t ENQ = 0x05;
    static constexpr uint8_t ACK = 0x06;
    static constexpr uint8_t NAK = 0x15;
    static constexpr size_t MaxDataLength = 255;

    TPrinterProtocol(TSerialPortPtr APort, TConnectionParams& AParams, const TPrinterProtocolOptions& AOptions = {});

    void Send(TCommandRec& Command) override;
    std::string Encode(const std::string& Data) override;
    // Judges a normal-mode answer frame: STX, LEN, LEN data bytes, the XOR of LEN and the data.
    static TFrameCheck CheckAnswerFrame(const std::string& Frame);
    void Sync() override {}
    void Reset() override { FPlainTransferMode = false; }

private:
    void Write(const std::string& Data);
    bool ReadByte(uint8_t& C);
    bool ReadAckChar(uint8_t& C);
    void ReadBadAnswer();
    void SetTimeout(int32_t Value);
    void SendFrame(const std::string& Frame);
    bool ReadAnswer();
    // After a failed answer read: fetches the answer once more, or fails.
    void FetchAnswerAgain();
    void Handshake(bool Before);
    void Reconnect();
    void CheckPlainMode();

    TPrinterProtocolOptions FOptions;
    bool FSwitchingToPlain = false;
    bool FFakeDataFlag = false;
    bool FPlainTransferMode = false;
};
