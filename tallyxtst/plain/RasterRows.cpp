/*
 * Prepares pictures for a printer: the monochrome conversions reduce colours to exact black and
 * white, and the row functions then pack black pixels into bytes. Conversion has to come first,
 * because packing ignores every colour but pure black. The remaining helpers work out how many
 * rows fit in one command.
 */
#include "RasterRows.h"

#include <algorithm>

// The pixel count uses the clamped members, which are initialized first, so a negative size gives
// an empty picture.
TRasterImage::TRasterImage(int w, int h, uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, fill)
{}

int RowBytesOfBuffer(int bufferType) { return bufferType == 0 ? 40 : 64; }

std::string GetLineData(const TRasterImage& image, int row, int bufferType, bool trim)
{
    int n = RowBytesOfBuffer(bufferType);
    // A width of 10 needs (10 + 7) / 8 = 2 bytes; the 6 spare bits stay 0.
    if (trim)
        n = std::min(n, (image.width + 7) / 8);
    std::string data(static_cast<size_t>(std::max(n, 0)), '\0');
    // A row outside the picture comes back blank at the usual length.
    if (row < 0 || row >= image.height)
        return data;
    for (int k = 0; k < n; ++k) {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
            const int x = 8 * k + i;
            if (x < image.width && image.pixel(x, row) == kBlack)
                byte |= static_cast<uint8_t>(1u << i);
        }
        data[static_cast<size_t>(k)] = static_cast<char>(byte);
    }
    return data;
}

// With 12 rows, first 9 and count 8, last falls from 16 to 12, so taken is 4 and atEnd is set.
// Starting beyond the end gives no data and taken 0.
TRowBlock GetBlockData(const TRasterImage& image, int bufferType, int first, int count)
{
    TRowBlock block;
    int last = first + count - 1;
    if (last >= image.height) {
        block.atEnd = true;
        last = image.height;
    }
    block.taken = std::max(last - first + 1, 0);
    for (int row = first - 1; row <= last - 1; ++row)
        block.data += GetLineData(image, row, bufferType, true);
    return block;
}

int BlockRowsPerCommand(int maxCmdLength) { return maxCmdLength < 10 ? 0 : (maxCmdLength - 10) / 40; }

int Graphics512RowsPerCommand(int maxCmdLength, int lineBytes)
{
    // Also keeps the division below from dividing by zero.
    if (lineBytes <= 0 || maxCmdLength < 12)
        return 0;
    return (maxCmdLength - 12) / lineBytes;
}

namespace {
int R(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int G(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(uint32_t c) { return static_cast<int>(c & 0xFF); }
} // namespace

int ColorToInt(uint32_t colour) { return R(colour) + G(colour) + B(colour); }

// The largest result, 3 * 255 * 255 = 195075, fits an int.
int GetPixelColor(uint32_t colour) { return R(colour) * R(colour) + G(colour) * G(colour) + B(colour) * B(colour); }

double GetAvColor(const TRasterImage& image)
{
    if (image.pixels.empty())
        return 0;
    double sum = 0;
    for (uint32_t colour : image.pixels)
        sum += GetPixelColor(colour);
    return sum / static_cast<double>(image.pixels.size());
}

void MonochromeImage(TRasterImage& image, const TProgress& progress)
{
    // Taken before any pixel changes, so the threshold stays fixed. A pixel equal to the mean
    // turns white, hence a picture of one colour comes out white.
    const double mean = GetAvColor(image);
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y)
            image.setPixel(x, y, GetPixelColor(image.pixel(x, y)) < mean ? kBlack : kWhite);
        if (progress)
            progress(x);
    }
    ToOneBit(image);
}

void MonochromeImage2(TRasterImage& image, const TProgress& progress)
{
    const int w = image.width, h = image.height;
    // Decisions are stored apart, since writing them into the picture at once would alter the
    // neighbours of pixels still to be judged.
    std::vector<bool> black(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), false);
    for (int x = 1; x < w; ++x) {
        for (int y = 1; y < h; ++y) {
            if (x > w - 2 || y > h - 2)
                continue; // the last column and row stay white
            int s = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx != 0 || dy != 0)
                        s += ColorToInt(image.pixel(x + dx, y + dy));
            // Neighbours of 300 around a 290 give 2400 > 2320, so black; in a flat area both sides
            // are equal and the pixel turns white.
            black[static_cast<size_t>(y) * w + x] = s > 8 * ColorToInt(image.pixel(x, y));
        }
        if (progress)
            progress(x);
    }
    for (int x = 1; x < w; ++x) {
        for (int y = 1; y < h; ++y)
            image.setPixel(x, y, black[static_cast<size_t>(y) * w + x] ? kBlack : kWhite);
        // The second pass continues the positions after w, so a full run needs a scale of about 2
        // * w.
        if (progress)
            progress(w + x);
    }
    ToOneBit(image);
}

void ToOneBit(TRasterImage& image)
{
    // Grey 127 sums to 381 and turns black; grey 128 sums to 384 and turns white.
    for (uint32_t& colour : image.pixels)
        colour = ColorToInt(colour) < 384 ? kBlack : kWhite;
}
