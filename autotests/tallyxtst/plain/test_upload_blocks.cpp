// Byte blocks of the SD-card upload and the 2D barcode data, and the print samples.
#include "UploadBlocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Every byte value, so that a lost or converted byte shows.
std::string AllBytes(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i % 256);
    return data;
}
} // namespace

TEST(UploadBlocks, SplitKeepsBytesRaw)
{
    // 300 bytes are two blocks of 128 and a rest of 44. A shorter last block is not padded, and
    // empty data gives no block.
    struct Case
    {
        size_t size, blockSize, blocks, lastSize;
    } cases[] = {{0, 64, 0, 0},         {64, 64, 1, 64},   {65, 64, 2, 1},           {0x7000, 128, 224, 128},
                 {0x7001, 128, 225, 1}, {300, 128, 3, 44}, {0x78000, 128, 3840, 128}};
    for (const Case& c : cases) {
        const std::string data = AllBytes(c.size);
        const auto blocks = SplitIntoBlocks(data, c.blockSize);
        ASSERT_EQ(blocks.size(), c.blocks) << c.size;
        EXPECT_EQ(BlockCount(c.size, c.blockSize), c.blocks);
        // Calling back() on an empty vector is undefined, so the case of size 0 skips it.
        if (!blocks.empty()) {
            EXPECT_EQ(blocks.back().size(), c.lastSize) << c.size;
        }
        // Joining the blocks shows that none was lost, reordered or changed at a zero byte.
        std::string joined;
        for (const auto& block : blocks)
            joined += block;
        EXPECT_EQ(joined, data);
    }
}

TEST(UploadBlocks, SDCardSizesAndClosingBlock)
{
    // The sizes are lower limits: one byte less is refused.
    EXPECT_TRUE(SDCardSizeValid(kSDLoader, 0x7000));
    EXPECT_FALSE(SDCardSizeValid(kSDLoader, 0x6FFF));
    EXPECT_TRUE(SDCardSizeValid(kSDFirmware, 0x78000));
    EXPECT_FALSE(SDCardSizeValid(kSDFirmware, 0x77FFF));
    // 0x7000 is exactly 224 blocks of 128 and needs no closing block, while 0x7001 leaves one byte
    // over. Loader version D.3.1 goes without one even then; "D." does not.
    struct Case
    {
        int kind;
        size_t size;
        const char* version;
        bool closing;
    } cases[] = {{kSDLoader, 0x7000, "A.1", false},   {kSDLoader, 0x7001, "A.1", true},
                 {kSDLoader, 0x7001, "D.3.1", false}, {kSDLoader, 0x7001, "D.", true},
                 {kSDFirmware, 0x78000, "A", false},  {kSDFirmware, 0x78001, "D.3", true}};
    for (const Case& c : cases)
        EXPECT_EQ(SDCardNeedsClosingBlock(c.kind, c.size, c.version), c.closing) << c.kind << " " << c.size;
}

TEST(UploadBlocks, SDCardProgress)
{
    EXPECT_EQ(SDCardProgress(0, 0x7000), 0);       // 129 / 28672
    EXPECT_EQ(SDCardProgress(0x3800, 0x7000), 50); // half way
    // The block and one more byte are added to the offset: 28544 + 129 = 28673 of 28672, which is
    // shown as 100.
    EXPECT_EQ(SDCardProgress(0x6F80, 0x7000), 100);
    EXPECT_EQ(SDCardProgress(0, 100), 100); // capped
}

TEST(UploadBlocks, Max2DFileLength) { EXPECT_EQ(Max2DFileLength(), 16384u); }

TEST(UploadBlocks, CharChart)
{
    const std::string first = CharChartLine(0);
    EXPECT_EQ(first.substr(0, 5), "0x00 ");
    // Five prefix bytes and sixteen characters of one byte each.
    ASSERT_EQ(first.size(), 21u);
    EXPECT_EQ(first[5], '\0'); // character 0 is sent as such
    EXPECT_EQ(first[20], '\x0F');
    EXPECT_EQ(CharChartLine(10).substr(0, 5), "0xA0 ");
    const std::string last = CharChartLine(15);
    EXPECT_EQ(last.substr(0, 5), "0xF0 ");
    // From U+0080 on a character takes two bytes in UTF-8, so the last row is longer than the
    // first and its last character is read as two bytes.
    EXPECT_EQ(last.substr(5, 2), "\xC3\xB0"); // U+00F0
    EXPECT_EQ(last.substr(last.size() - 2), "\xC3\xBF");
}

TEST(UploadBlocks, DigitSample)
{
    // The digits start again at 0 after 9, and the argument is the total length.
    EXPECT_EQ(DigitSample(12), "012345678901");
    EXPECT_EQ(DigitSample(110).size(), 110u);
    EXPECT_EQ(DigitSample(0), "");
}
