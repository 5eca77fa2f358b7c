/*
 * Prepares data sent to the device in blocks: cuts it up, checks SD-card image sizes, computes
 * progress and builds sample texts. The functions are independent of each other and keep no state.
 */
#include "UploadBlocks.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string> SplitIntoBlocks(const std::string& data, size_t blockSize)
{
    std::vector<std::string> blocks;
    if (blockSize == 0)
        return blocks;
    for (size_t offset = 0; offset < data.size(); offset += blockSize)
        blocks.push_back(data.substr(offset, blockSize));
    return blocks;
}

// Rounds up, matching what SplitIntoBlocks returns: 130 bytes in blocks of 128 give 257 / 128 = 2.
size_t BlockCount(size_t length, size_t blockSize) { return blockSize == 0 ? 0 : (length + blockSize - 1) / blockSize; }

size_t SDCardMinSize(int kind) { return kind == kSDLoader ? kSDLoaderMinSize : kSDFirmwareMinSize; }

bool SDCardSizeValid(int kind, size_t size) { return size >= SDCardMinSize(kind); }

bool SDCardNeedsClosingBlock(int kind, size_t size, const std::string& softVersion)
{
    if (kind == kSDLoader)
        return softVersion.compare(0, 3, "D.3") != 0 && size > kSDLoaderMinSize;
    return size > kSDFirmwareMinSize;
}

int SDCardProgress(size_t offset, size_t size)
{
    if (size == 0)
        return 100;
    // For offset 0 and size 1000 this is 129 / 1000, shown as 12. The last block can pass 100,
    // hence the cap.
    const double percent = static_cast<double>(offset + kSDBlockSize + 1) / static_cast<double>(size) * 100.0;
    return static_cast<int>(std::min(percent, 100.0));
}

// The block limit decides: 256 * 64 = 16384, below 65535.
size_t Max2DFileLength() { return std::min(k2DMaxBlocks * k2DBlockSize, k2DMaxLength); }

std::string CharChartLine(int i)
{
    char head[8];
    std::snprintf(head, sizeof head, "0x%.2X ", (i & 0x0F) * 16);
    std::string line = head;
    for (int c = i * 16; c < i * 16 + 16; ++c) {
        if (c < 0x80) {
            line += static_cast<char>(c);
        } else {
            line += static_cast<char>(0xC0 | (c >> 6));
            line += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return line;
}

std::string DigitSample(size_t count)
{
    std::string sample;
    while (sample.size() < count)
        sample += "0123456789";
    sample.resize(count);
    return sample;
}
