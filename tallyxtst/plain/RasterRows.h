#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A picture as 0xRRGGBB colours, row by row; colour 0 is black.
struct TRasterImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    TRasterImage() = default;
    TRasterImage(int w, int h, uint32_t fill = 0xFFFFFF);
    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void setPixel(int x, int y, uint32_t colour) { pixels[static_cast<size_t>(y) * width + x] = colour; }
};

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0;

// Graphics buffers: 0 the extended buffer (40-byte rows), otherwise the 512-dot buffer (64).
int RowBytesOfBuffer(int bufferType);

// One raster row: byte k holds columns 8k..8k+7, least significant bit leftmost, 1 = a dot.
// Only exact black prints. With trim the row has Ceil(width / 8) bytes, at most the full row.
std::string GetLineData(const TRasterImage& image, int row, int bufferType, bool trim);

// Trimmed rows first..first+count-1 (1-based) concatenated. A block that reaches the last row
// sets atEnd and stops there; taken is the number of rows in it.
struct TRowBlock
{
    std::string data;
    int taken = 0;
    bool atEnd = false;
};
TRowBlock GetBlockData(const TRasterImage& image, int bufferType, int first, int count);

// Rows per command of the block loads; 0 when the command is too short for one row.
int BlockRowsPerCommand(int maxCmdLength);                      // (MaxCmdLength - 10) div 40
int Graphics512RowsPerCommand(int maxCmdLength, int lineBytes); // (MaxCmdLength - 12) div L

// R + G + B, and R^2 + G^2 + B^2 of a colour.
int ColorToInt(uint32_t colour);
int GetPixelColor(uint32_t colour);
// The mean of GetPixelColor over all pixels (0 for an empty picture).
double GetAvColor(const TRasterImage& image);

using TProgress = std::function<void(int position)>;

// Global threshold: pixels darker than the mean become black, the others white.
void MonochromeImage(TRasterImage& image, const TProgress& progress = {});
// Local contrast: an interior pixel becomes black when the sum of its eight neighbours is above
// eight times its own value, all decided on the picture as it was; the last column and row
// become white; column 0 and row 0 are left to the 1-bit conversion.
void MonochromeImage2(TRasterImage& image, const TProgress& progress = {});
// The 1-bit conversion: R + G + B below 384 is black, anything else white.
void ToOneBit(TRasterImage& image);
