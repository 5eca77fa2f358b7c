/*
 * Renders raw bytes as hex text in two layouts, plain lines and grid rows, both built on one byte
 * formatter and 16 bytes wide.
 */
#include "DumpFormat.h"

#include "TextFormat.h"

namespace {

// Going through unsigned char keeps bytes from 80 hex up from turning into negative ints where
// char is signed.
std::string hexByte(char c) { return Format("%.2x", {static_cast<int>(static_cast<unsigned char>(c))}); }

} // namespace

std::vector<std::string> DataBlockHexLines(const std::string& block)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < block.size(); start += 16) {
        std::string line;
        for (size_t i = start; i < block.size() && i < start + 16; ++i)
            line += hexByte(block[i]) + " ";
        lines.push_back(line);
    }
    return lines;
}

std::vector<TDumpGridRow> DumpGridRows(const std::string& dump)
{
    // 17 bytes give (17 + 15) / 16 = 2 rows, the second with one filled cell.
    const size_t rows = dump.empty() ? 1 : (dump.size() + 15) / 16;
    std::vector<TDumpGridRow> grid(rows);
    for (size_t r = 0; r < rows; ++r) {
        grid[r].Offset = Format("%.6x", {static_cast<unsigned long long>(r * 16)});
        for (size_t c = 0; c < 16; ++c)
            if (r * 16 + c < dump.size())
                grid[r].Cells[c] = hexByte(dump[r * 16 + c]);
    }
    return grid;
}
