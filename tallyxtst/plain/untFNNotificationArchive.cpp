/*
 * Collects notifications and writes them as one binary archive. Add checks each one as it arrives,
 * FileData lays out the fixed header and the records in list order and fills in the checksum last,
 * and SaveToFile puts the result on disk through a temporary file. The header fields have fixed
 * byte widths, so their order and sizes determine where the checksum goes.
 */
#include "untFNNotificationArchive.h"

#include "CodePage.h"
#include "LangUtils.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

const char kTitle[] = RU_("Отчет о реализации маркированного товара");
constexpr size_t kTitleWidth = 66;
constexpr size_t kProgNameWidth = 256;
constexpr size_t kRNMWidth = 20;
constexpr size_t kSerialWidth = 16;
// The sum of the fields before it: 66 + 256 + 20 + 16, one version byte and three 4-byte numbers.
// Changing a width moves this offset too.
constexpr size_t kCrcOffset = 371;

// Byte fields: padded with blanks or cut by bytes.
std::string padBytes(const std::string& s, size_t n)
{
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}

size_t utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

} // namespace

// Steps by whole characters, so a cut never splits a multi-byte sequence.
std::string AddFinalSpaces(const std::string& s, size_t n)
{
    size_t pos = 0, chars = 0;
    while (pos < s.size() && chars < n) {
        pos += utf8Length(static_cast<unsigned char>(s[pos]));
        ++chars;
    }
    if (pos < s.size())
        return s.substr(0, pos);
    return s + std::string(n - chars, ' ');
}

uint32_t Crc32(const std::string& data)
{
    // Built once on the first call; each entry holds the result of eight bit steps for one byte
    // value.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

TFNNotificationArchive::TFNNotificationArchive(std::string progName, std::string rnm, std::string fnSerial,
                                               uint32_t ffdVersion)
    : FProgName(std::move(progName)), FRNM(std::move(rnm)), FFNSerial(std::move(fnSerial)), FFFDVersion(ffdVersion)
{}

void TFNNotificationArchive::Add(int32_t number, const std::string& data)
{
    CheckNotificationSize(number, data.size());
    auto* item = new TNotification(&Notifications);
    item->Number = number;
    item->setRaw(data);
    // The stored checksum is little-endian in bytes 2 and 3: 0x34, 0x12 means 0x1234. Data shorter
    // than 4 bytes counts as 0.
    const auto stored = static_cast<uint16_t>(
        data.size() < 4 ? 0 : static_cast<uint8_t>(data[2]) | (static_cast<uint8_t>(data[3]) << 8));
    if (stored != item->CRC())
        throw std::runtime_error("Notification " + std::to_string(number) + ": Invalid CRC");
}

std::string TFNNotificationArchive::FileData() const
{
    if (Notifications.Count() == 0)
        throw std::runtime_error(GetRes("Нет ни одного уведомления"));
    // Padding comes before the conversion because a code page 866 character is one byte; padding
    // UTF-8 by bytes would leave Cyrillic text too short.
    std::string out = Utf8ToCp866(AddFinalSpaces(kTitle, kTitleWidth));
    out += Utf8ToCp866(AddFinalSpaces(FProgName, kProgNameWidth));
    out += padBytes(FRNM, kRNMWidth);
    out += padBytes(FFNSerial, kSerialWidth);
    out += static_cast<char>(FFFDVersion & 0xFF);
    // First and last by position in the list, not the smallest and largest number.
    out += Int2ValueTLV(Notifications.Items(0)->Number, 4);
    out += Int2ValueTLV(Notifications.Items(Notifications.Count() - 1)->Number, 4);
    out += Int2ValueTLV(Notifications.Count(), 4);
    // Holds the place of the checksum, so that the records already stand at their final offsets.
    out += std::string(4, '\0');
    for (int i = 0; i < Notifications.Count(); ++i)
        out += Notifications.Items(i)->record();
    // The checksum covers the header and the records but skips its own four bytes.
    const uint32_t crc = Crc32(out.substr(0, kCrcOffset) + out.substr(kCrcOffset + 4));
    out.replace(kCrcOffset, 4, Int2ValueTLV(crc, 4));
    return out;
}

void TFNNotificationArchive::SaveToFile(const std::string& fileName) const
{
    const std::string data = FileData();
    const std::string tmpName = fileName + ".tmp";
    std::FILE* f = std::fopen(tmpName.c_str(), "wb");
    if (!f)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Saved at once, since fclose may change errno.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    // The short circuit keeps the rename from running unless both the write and the close
    // succeeded.
    if (!written || !closed || std::rename(tmpName.c_str(), fileName.c_str()) != 0) {
        // Read before std::remove, which could overwrite the cause of the failure.
        const int err = !written ? writeErrno : errno;
        std::remove(tmpName.c_str());
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
    }
}
