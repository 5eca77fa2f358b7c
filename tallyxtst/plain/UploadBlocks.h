#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Byte data cut into blocks of blockSize bytes, the last one shorter; bytes stay raw.
std::vector<std::string> SplitIntoBlocks(const std::string& data, size_t blockSize);
// (length + blockSize - 1) div blockSize.
size_t BlockCount(size_t length, size_t blockSize);

// SD-card images: 0 loader, 1 firmware.
inline constexpr int kSDLoader = 0;
inline constexpr int kSDFirmware = 1;
inline constexpr size_t kSDBlockSize = 128;
inline constexpr size_t kSDLoaderMinSize = 0x7000;
inline constexpr size_t kSDFirmwareMinSize = 0x78000;

// The least size of an image of that kind.
size_t SDCardMinSize(int kind);
bool SDCardSizeValid(int kind, size_t size);
// Whether an empty closing block follows the data: a loader above the minimum size unless the
// register's software version begins with "D.3"; a firmware image above the minimum size.
bool SDCardNeedsClosingBlock(int kind, size_t size, const std::string& softVersion);
// The progress after the block at offset (0-based) was sent: the truncated percentage of the
// next block's offset counted from 1, capped at 100.
int SDCardProgress(size_t offset, size_t size);

// 2D barcode data goes in blocks of 64 bytes, numbered from 0; the start block field and the
// data length field bound what one symbol can take.
inline constexpr size_t k2DBlockSize = 64;
inline constexpr size_t k2DMaxBlocks = 256;
inline constexpr size_t k2DMaxLength = 65535;
// The largest file the page can load: as many bytes as the block numbers reach, within the
// data-length range.
size_t Max2DFileLength();

// The character chart line i (0..15): "0x%.2X " and the characters i*16..i*16+15 as UTF-8
// (code points 0..255, character 0 included).
std::string CharChartLine(int i);
// The digits "0123456789" repeated to count characters.
std::string DigitSample(size_t count);
