// Raster rows, row blocks and the two monochrome conversions.
#include "RasterRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TRasterImage FromRows(const std::vector<std::string>& rows)
{
    TRasterImage image(static_cast<int>(rows.empty() ? 0 : rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel(x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? kBlack : kWhite);
    return image;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

TEST(RasterRows, LeastSignificantBitIsTheLeftmostDot)
{
    const TRasterImage image = FromRows({"#.......#.......##", "........"
                                                               "........."
                                                               "#"});
    EXPECT_EQ(GetLineData(image, 0, 0, true), Bytes({0x01, 0x01, 0x03}));
    EXPECT_EQ(GetLineData(image, 1, 0, true), Bytes({0x00, 0x00, 0x02}));
}

TEST(RasterRows, FullAndTrimmedRowLengths)
{
    struct Case
    {
        int width, buffer;
        bool trim;
        size_t bytes;
    } cases[] = {{100, 0, false, 40}, {100, 0, true, 13}, {100, 1, false, 64}, {100, 1, true, 13},
                 {600, 0, true, 40},  {600, 1, true, 64}, {8, 1, true, 1},     {1, 0, true, 1}};
    for (const Case& c : cases) {
        TRasterImage image(c.width, 1, kBlack);
        const std::string row = GetLineData(image, 0, c.buffer, c.trim);
        EXPECT_EQ(row.size(), c.bytes) << c.width << "/" << c.buffer << "/" << c.trim;
    }
    // A black picture 100 dots wide: 12 full bytes, 0x0F for columns 96..99, then zeros.
    const std::string row = GetLineData(TRasterImage(100, 1, kBlack), 0, 0, false);
    EXPECT_EQ(row.substr(0, 12), std::string(12, '\xFF'));
    EXPECT_EQ(row[12], '\x0F');
    EXPECT_EQ(row.substr(13), std::string(27, '\0'));
    // A picture wider than the row is cut at the row's last dot.
    EXPECT_EQ(GetLineData(TRasterImage(600, 1, kBlack), 0, 1, false), std::string(64, '\xFF'));
}

TEST(RasterRows, OnlyExactBlackPrints)
{
    TRasterImage image(8, 1, kWhite);
    image.setPixel(0, 0, 0x010000);
    image.setPixel(1, 0, 0x000001);
    image.setPixel(2, 0, kBlack);
    EXPECT_EQ(GetLineData(image, 0, 0, true), Bytes({0x04}));
}

TEST(RasterRows, RowBlocks)
{
    TRasterImage image(16, 5, kWhite);
    for (int y = 0; y < 5; ++y)
        image.setPixel(y, y, kBlack);
    struct Case
    {
        int first, count, taken;
        bool atEnd;
        std::string data;
    } cases[] = {
        {1, 2, 2, false, Bytes({0x01, 0x00, 0x02, 0x00})},
        {4, 2, 2, true, Bytes({0x08, 0x00, 0x10, 0x00})}, // ends exactly at the last row
        {4, 3, 2, true, Bytes({0x08, 0x00, 0x10, 0x00})},
        {5, 10, 1, true, Bytes({0x10, 0x00})},
        {6, 3, 0, true, ""},
    };
    for (const Case& c : cases) {
        const TRowBlock block = GetBlockData(image, 1, c.first, c.count);
        EXPECT_EQ(block.taken, c.taken) << c.first << "+" << c.count;
        EXPECT_EQ(block.atEnd, c.atEnd) << c.first << "+" << c.count;
        EXPECT_EQ(block.data, c.data) << c.first << "+" << c.count;
    }
}

TEST(RasterRows, RowsPerCommand)
{
    EXPECT_EQ(BlockRowsPerCommand(250), 6);
    EXPECT_EQ(BlockRowsPerCommand(50), 1);
    EXPECT_EQ(BlockRowsPerCommand(49), 0);
    EXPECT_EQ(BlockRowsPerCommand(0), 0);
    EXPECT_EQ(Graphics512RowsPerCommand(250, 64), 3);
    EXPECT_EQ(Graphics512RowsPerCommand(76, 64), 1);
    EXPECT_EQ(Graphics512RowsPerCommand(75, 64), 0);
    EXPECT_EQ(Graphics512RowsPerCommand(250, 0), 0);
}

TEST(RasterRows, ColourMetrics)
{
    EXPECT_EQ(ColorToInt(0x010203), 6);
    EXPECT_EQ(GetPixelColor(0x010203), 14);
    TRasterImage image(2, 1, kBlack);
    image.setPixel(1, 0, 0x000002);
    EXPECT_DOUBLE_EQ(GetAvColor(image), 2.0);
    EXPECT_DOUBLE_EQ(GetAvColor(TRasterImage()), 0.0);
}

TEST(RasterRows, GlobalThreshold)
{
    TRasterImage image(3, 1);
    image.setPixel(0, 0, 0x101010);
    image.setPixel(1, 0, 0x808080);
    image.setPixel(2, 0, 0xF0F0F0);
    std::vector<int> progress;
    MonochromeImage(image, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{kBlack, kBlack, kWhite}));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    // A uniform picture has no pixel below its mean: all white.
    TRasterImage grey(4, 4, 0x404040);
    MonochromeImage(grey);
    EXPECT_EQ(grey.pixels, std::vector<uint32_t>(16, kWhite));
}

TEST(RasterRows, LocalContrast)
{
    // A dark dot in a light field turns black, its light neighbours white; the border is left to
    // the 1-bit conversion (light: white).
    TRasterImage image(5, 5, 0xC0C0C0);
    image.setPixel(2, 2, 0x404040);
    MonochromeImage2(image);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.pixel(x, y), x == 2 && y == 2 ? kBlack : kWhite) << x << "," << y;

    // Uniform grey: white everywhere but column 0 and row 0, which the 1-bit conversion decides
    // (dark grey: black).
    TRasterImage grey(4, 3, 0x303030);
    MonochromeImage2(grey);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(grey.pixel(x, y), x == 0 || y == 0 ? kBlack : kWhite) << x << "," << y;

    // Decisions are taken on the picture as it was: a dark line's pixels each compare with
    // their old neighbours.
    TRasterImage line(6, 3, 0xE0E0E0);
    for (int x = 0; x < 6; ++x)
        line.setPixel(x, 1, 0x202020);
    MonochromeImage2(line);
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(line.pixel(x, 1), kBlack) << x;
    EXPECT_EQ(line.pixel(5, 1), kWhite); // the last column is white

    // One column: no pixel changes before the 1-bit conversion.
    TRasterImage column(1, 3, 0xC0C0C0);
    column.setPixel(0, 1, 0x202020);
    MonochromeImage2(column);
    EXPECT_EQ(column.pixels, (std::vector<uint32_t>{kWhite, kBlack, kWhite}));
}
