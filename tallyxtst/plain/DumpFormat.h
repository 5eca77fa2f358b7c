#pragma once

#include <array>
#include <string>
#include <vector>

// Texts of memory dumps. A dump and a data block are raw bytes (one char a byte).

// The block view: 16 bytes a line, each byte as two upper-case hex digits and a blank.
std::vector<std::string> DataBlockHexLines(const std::string& block);

// One row of the dump viewer: the offset as six hex digits and up to 16 byte cells (empty past
// the end of the dump).
struct TDumpGridRow
{
    std::string Offset;
    std::array<std::string, 16> Cells;
};
// The viewer's rows: the dump length / 16 rounded up, at least one row.
std::vector<TDumpGridRow> DumpGridRows(const std::string& dump);
