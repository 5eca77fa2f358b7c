#pragma once

// What the fuzz targets share: a hard check, a serial port that serves the fuzzer's bytes, and
// reference check sums written apart from the ones under test.

#include "SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Ends the run with a crash report when Cond fails (independent of NDEBUG).
#define FUZZ_CHECK(Cond)                                                                                               \
    do {                                                                                                               \
        if (!(Cond)) {                                                                                                 \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #Cond, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

inline std::string FuzzBytes(const uint8_t* Data, size_t Size)
{
    return std::string(reinterpret_cast<const char*>(Data), Size);
}

// A serial port whose device says exactly the given bytes, in order, at once; a read past
// them times out as a silent device does. Writes are recorded.
class TFuzzPort : public ISerialPort
{
public:
    explicit TFuzzPort(std::string ALine = {}) : FLine(std::move(ALine)) {}

    void SetLine(std::string ALine)
    {
        FLine = std::move(ALine);
        FPos = 0;
    }
    void AppendLine(const std::string& More) { FLine += More; }
    size_t Consumed() const { return FPos; }
    // The bytes served so far.
    std::string Served() const { return FLine.substr(0, FPos); }
    const std::string& Written() const { return FWritten; }
    void ClearWritten() { FWritten.clear(); }

    void Open() override { FOpened = true; }
    void Close() override { FOpened = false; }
    // Bytes of the line have not arrived yet when the server purges.
    void Purge() override {}
    void Write(const std::string& Data) override { FWritten += Data; }
    void SetCmdTimeout(int32_t) override {}
    bool GetOpened() const override { return FOpened; }
    std::string Read(uint32_t Count) override
    {
        if (Left() < Count) {
            FPos = FLine.size();
            RaiseDriverError(E_NOCONNECTION, SNoConnection);
        }
        return Take(Count);
    }
    std::string ReadEx(uint32_t Count, int32_t) override { return Read(Count); }
    bool ReadChar(uint8_t& C) override
    {
        if (Left() == 0)
            return false;
        C = static_cast<uint8_t>(FLine[FPos++]);
        return true;
    }
    bool ReadChar2(uint8_t& C) override { return ReadChar(C); }

private:
    size_t Left() const { return FLine.size() - FPos; }
    std::string Take(size_t Count)
    {
        std::string s = FLine.substr(FPos, Count);
        FPos += Count;
        return s;
    }

    std::string FLine;
    size_t FPos = 0;
    std::string FWritten;
    bool FOpened = true;
};

// Reference check sums, bit by bit.
inline uint8_t RefXor(const std::string& Data)
{
    uint8_t x = 0;
    for (char c : Data)
        x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(c));
    return x;
}

// MSB first, initial 0xFFFF, no reflection, no final XOR.
inline uint16_t RefCrc16(uint16_t Poly, const std::string& Data)
{
    uint16_t crc = 0xFFFF;
    for (char c : Data) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((static_cast<uint8_t>(c) >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<uint16_t>(crc << 1);
            if (in != top)
                crc = static_cast<uint16_t>(crc ^ Poly);
        }
    }
    return crc;
}

inline std::string RefWord(uint16_t Value)
{
    return std::string{static_cast<char>(Value & 0xFF), static_cast<char>(Value >> 8)};
}
