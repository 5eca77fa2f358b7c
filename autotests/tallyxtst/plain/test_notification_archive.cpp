// The notification list and the notification archive file (golden bytes).
#include "CodePage.h"
#include "untFNNotificationArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// The loop variable is unsigned so that bytes from 0x80 up give indexes 0 to 15: 0xF0 becomes
// "f0". A signed char would be negative there and index outside the digits.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes two digits at a time, "1020" giving bytes 0x10 and 0x20. A single digit left at the end is
// dropped, and a pair that does not start with a hex digit makes stoi throw.
std::string unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Two notifications with valid checksums (CRC-16/CCITT of bytes 1-2 and 5-end at bytes 3-4).
const std::string kRaw1 = unhex("1020a295050607ff");
// F6 6C is the stored checksum; it covers AA BB and CC. A change to any of these bytes needs a new
// checksum, or Add throws.
const std::string kRaw2 = unhex("aabbf66ccc");

std::string tempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(NotificationArchive, GoldenBytesOfTheWholeFile)
{
    TFNNotificationArchive archive("Vellumark: Tallyx 1.0.0.0 Ёж", "0000000001012345", "9999078900001234", 0x104);
    archive.Add(7, kRaw1);
    archive.Add(9, kRaw2);
    const std::string data = archive.FileData();
    // The header takes 66 + 256 + 20 + 16 + 1 + 4 * 4 = 375 bytes. Each record adds four bytes to
    // its data: 12 and 9, so 396 in all.
    ASSERT_EQ(data.size(), 396u);
    // Title in code page 866, padded with blanks to 66 bytes.
    EXPECT_EQ(hex(data.substr(0, 66)),
              "8ee2e7a5e220ae20e0a5a0aba8a7a0e6a8a820aca0e0aaa8e0aea2a0adadaea3ae20e2aea2a0e0a0"
              "2020202020202020202020202020202020202020202020202020"); // 26 blanks
    // Program name: 28 characters in code page 866 ("Ёж" is F0 A6), then blanks to 256.
    EXPECT_EQ(data.substr(66, 26), "Vellumark: Tallyx 1.0.0.0 ");
    EXPECT_EQ(hex(data.substr(92, 2)), "f0a6");
    // Padding is counted after the conversion: 28 single-byte characters leave 256 - 28 = 228
    // blanks, although the UTF-8 text is 30 bytes long.
    EXPECT_EQ(data.substr(94, 228), std::string(228, ' '));
    EXPECT_EQ(data.substr(322, 20), "0000000001012345    ");
    EXPECT_EQ(data.substr(342, 16), "9999078900001234");
    // FFD low byte, first and last number, count, CRC-32 of everything but itself.
    EXPECT_EQ(hex(data.substr(358, 17)), "04"
                                         "07000000"
                                         "09000000"
                                         "02000000"
                                         "9f9e582c");
    // Each record starts with c900 and a two-byte length, low byte first: 0800 for eight bytes,
    // 0500 for five. The notification follows unchanged, its own checksum included.
    EXPECT_EQ(hex(data.substr(375)), "c9000800"
                                     "1020a295050607ff"
                                     "c9000500"
                                     "aabbf66ccc");
}

TEST(NotificationArchive, CrcCoversEveryByteButItsOwnField)
{
    TFNNotificationArchive archive("P", "R", "S", 2);
    archive.Add(5, kRaw2);
    std::string data = archive.FileData();
    ASSERT_EQ(data.size(), 375u + 4 + kRaw2.size()); // one notification: records start at 375
    EXPECT_EQ(data.substr(359, 12), unhex("050000000500000001000000"));
    // The four checksum bytes at 371 to 374 are left out, not replaced by zeros; zeros would give
    // another sum.
    std::string withoutCrc = data.substr(0, 371) + data.substr(375);
    const uint32_t crc = Crc32(withoutCrc);
    // The field is stored low byte first. The top byte is widened to unsigned before the shift by
    // 24, since a value from 0x80 up would not fit a signed int.
    EXPECT_EQ(static_cast<uint8_t>(data[371]) | static_cast<uint8_t>(data[372]) << 8 |
                  static_cast<uint8_t>(data[373]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(data[374])) << 24,
              crc);
    // The well-known check value of CRC-32, which pins the polynomial, the start value and the
    // final inversion.
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    withoutCrc[10] ^= 1;
    EXPECT_NE(Crc32(withoutCrc), crc);
}

TEST(NotificationArchive, FieldsArePaddedWithBlanksAndCut)
{
    // Each text is longer than its field, 300 for 256, 25 for 20 and 17 for 16, so the surplus
    // must not push later fields out of place.
    TFNNotificationArchive archive(std::string(300, 'p'), std::string(25, 'r'), std::string(17, 's'), 0);
    archive.Add(1, kRaw2);
    const std::string data = archive.FileData();
    EXPECT_EQ(data.substr(66, 256), std::string(256, 'p'));
    EXPECT_EQ(data.substr(322, 20), std::string(20, 'r'));
    EXPECT_EQ(data.substr(342, 16), std::string(16, 's'));
    // The width counts characters, not UTF-8 bytes: the two letters kept below take four bytes.
    EXPECT_EQ(AddFinalSpaces("Ёж", 4), "Ёж  ");
    EXPECT_EQ(AddFinalSpaces("Ёжик", 2), "Ёж");
    // A character code page 866 lacks becomes "?".
    EXPECT_EQ(Utf8ToCp866("a€b"), "a?b");
}

TEST(NotificationArchive, AddVerifiesTheChecksumAfterAppending)
{
    TFNNotificationArchive archive("P", "R", "S", 2);
    std::string bad = kRaw1;
    // Index 2 is the first byte of the stored checksum, so the data stays intact and only the
    // comparison fails.
    bad[2] ^= 1;
    try {
        archive.Add(42, bad);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Notification 42: Invalid CRC");
    }
    // A caller that catches the exception therefore still has the bad notification in its list.
    EXPECT_EQ(archive.Notifications.Count(), 1); // appended before the check
    // Two bytes: the checksum runs over both and is compared with 0.
    TNotification two;
    two.setRaw(unhex("0102"));
    EXPECT_EQ(two.CRC(), CRCCITT16(unhex("0102"), 0x1021, 0xFFFF));
    EXPECT_THROW(archive.Add(3, unhex("0102")), std::runtime_error);
}

// The message of what a call raises ("" when it raises nothing).
template <typename Call> std::string Raised(Call call)
{
    // Catches runtime_error and what derives from it; another kind of exception passes through and
    // fails the test.
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(NotificationArchive, DataTooLongForTheLengthFieldIsRefused)
{
    TFNNotificationArchive archive("P", "R", "S", 2);
    // The length field has two bytes and holds at most 65535. This check comes before the append,
    // unlike the checksum, so the list stays empty.
    EXPECT_EQ(Raised([&] { archive.Add(1, std::string(65536, '\0')); }),
              "Уведомление 1: слишком длинные данные (65536 байт)");
    EXPECT_EQ(archive.Notifications.Count(), 0);
    // An item attached through its constructor never passes through Add, so FileData has to check
    // the length again.
    auto* item = new TNotification(&archive.Notifications);
    item->Number = 7;
    item->setRaw(std::string(70000, 'x'));
    EXPECT_EQ(Raised([&] { (void)archive.FileData(); }), "Уведомление 7: слишком длинные данные (70000 байт)");
    // Low byte first: 0x0102 in two bytes is 02 01. A width of nine bytes is refused.
    EXPECT_EQ(Int2ValueTLV(0x0102, 2), unhex("0201"));
    EXPECT_THROW(Int2ValueTLV(1, 9), std::runtime_error);
}

TEST(NotificationArchive, EmptyArchiveCreatesNoFile)
{
    const std::string path = tempPath("fnpages_empty.crpt2");
    // A file left by an earlier run would make the check for its absence fail.
    std::remove(path.c_str());
    TFNNotificationArchive archive("P", "R", "S", 2);
    try {
        archive.SaveToFile(path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Нет ни одного уведомления");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(NotificationArchive, SaveWritesTheFileAndAFailureLeavesNothing)
{
    TFNNotificationArchive archive("P", "R", "S", 2);
    archive.Add(1, kRaw1);
    const std::string path = tempPath("fnpages_ok.crpt2");
    // The data goes to a neighbour named with .tmp, which is then renamed, so no unfinished file
    // appears under the final name.
    archive.SaveToFile(path);
    EXPECT_EQ(readFile(path), archive.FileData());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove(path);
    // The name is taken by a folder: the rename fails and the temporary file goes.
    const std::string folder = tempPath("fnpages_folder.crpt2");
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_THROW(archive.SaveToFile(folder), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));
    std::filesystem::remove_all(folder);
    // A folder that does not exist: nothing is created.
    EXPECT_THROW(archive.SaveToFile(tempPath("fnpages_no_such_dir/x.crpt2")), EFCreateError);
}

TEST(NotificationList, OwnershipMovesAndClearFreesFromTheFront)
{
    TNotifications a, b;
    // The constructor enters the new object in the list given as its owner; no separate add is
    // needed.
    auto* n1 = new TNotification(&a);
    auto* n2 = new TNotification(&a);
    n1->Number = 1;
    n2->Number = 2;
    // Leaves the old list and joins the new one in one step, so the object never stands in both.
    n1->SetOwner(&b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Items(0), n1);
    // Deleting an item takes it out of its list, so no dangling pointer remains there.
    delete n2;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_THROW(a.Items(0), std::out_of_range);
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    TNotification loose;
    // The pointer is reused for a new object; the one it named before is already deleted.
    n2 = new TNotification(&a);
    n2->setRaw(kRaw2);
    EXPECT_EQ(n2->record(), unhex("c9000500") + kRaw2);
}
