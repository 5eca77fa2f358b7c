// The notification archive: notifications as the fiscal storage hands them over (any bytes),
// with the register's RNM and FN serial. A notification is refused exactly when its own
// checksum is wrong, and the file holds the header, one record per notification and a CRC-32
// that a reader written apart from the unit accepts. Input: FuzzedDataProvider fields from the
// end (RNM, serial, lengths), notification bytes from the front.

#include "FuzzSupport.h"
#include "untFNNotificationArchive.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

constexpr size_t kHeaderSize = 375;
constexpr size_t kCrcOffset = 371;

uint32_t RefCrc32(const std::string& Data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : Data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

uint32_t U32(const std::string& S, size_t Pos)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(S[Pos + static_cast<size_t>(i)]);
    return v;
}

uint16_t U16(const std::string& S, size_t Pos)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(S[Pos]) | (static_cast<uint8_t>(S[Pos + 1]) << 8));
}

// The notification's own checksum: CRC-16/CCITT of everything but bytes 3 and 4, which hold it.
bool RefValid(const std::string& Raw)
{
    const uint16_t stored = Raw.size() < 4 ? 0 : U16(Raw, 2);
    const std::string covered = Raw.substr(0, 2) + (Raw.size() > 4 ? Raw.substr(4) : std::string());
    return stored == RefCrc16(0x1021, covered);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider input(Data, Size);
    const std::string rnm = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 24));
    const std::string serial = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 20));
    const uint32_t ffd = input.ConsumeIntegral<uint32_t>();
    const int count = input.ConsumeIntegralInRange<int>(0, 6);
    const bool fixChecksums = input.ConsumeBool();

    TFNNotificationArchive archive("TallyxTst", rnm, serial, ffd);
    std::vector<std::pair<int32_t, std::string>> accepted;
    for (int i = 0; i < count; ++i) {
        const int32_t number = input.ConsumeIntegral<int32_t>();
        std::string raw = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 300));
        if (fixChecksums && raw.size() >= 4) {
            const uint16_t crc = RefCrc16(0x1021, raw.substr(0, 2) + raw.substr(4));
            raw[2] = static_cast<char>(crc & 0xFF);
            raw[3] = static_cast<char>(crc >> 8);
        }
        bool refused = false;
        try {
            archive.Add(number, raw);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        FUZZ_CHECK(refused == !RefValid(raw));
        if (refused)
            break; // the caller discards the archive
        accepted.emplace_back(number, raw);
    }
    if (accepted.size() != static_cast<size_t>(archive.Notifications.Count()))
        return 0;

    std::string file;
    try {
        file = archive.FileData();
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(accepted.empty());
        return 0;
    }
    FUZZ_CHECK(!accepted.empty());
    size_t expectedSize = kHeaderSize;
    for (const auto& [number, raw] : accepted)
        expectedSize += 4 + raw.size();
    FUZZ_CHECK(file.size() == expectedSize);
    FUZZ_CHECK(file.substr(322, 20) == (rnm + std::string(20, ' ')).substr(0, 20));
    FUZZ_CHECK(file.substr(342, 16) == (serial + std::string(16, ' ')).substr(0, 16));
    FUZZ_CHECK(static_cast<uint8_t>(file[358]) == (ffd & 0xFF));
    FUZZ_CHECK(U32(file, 359) == static_cast<uint32_t>(accepted.front().first));
    FUZZ_CHECK(U32(file, 363) == static_cast<uint32_t>(accepted.back().first));
    FUZZ_CHECK(U32(file, 367) == accepted.size());
    FUZZ_CHECK(U32(file, kCrcOffset) == RefCrc32(file.substr(0, kCrcOffset) + file.substr(kCrcOffset + 4)));
    size_t pos = kHeaderSize;
    for (const auto& [number, raw] : accepted) {
        FUZZ_CHECK(U16(file, pos) == 201 && U16(file, pos + 2) == raw.size());
        FUZZ_CHECK(file.compare(pos + 4, raw.size(), raw) == 0);
        pos += 4 + raw.size();
    }
    return 0;
}
