/*
 * Builds the character tables and short hex texts used for trying out encodings. Two tables hold
 * real characters, encoded here as UTF-8; the device table holds only ASCII references, so its
 * text does not depend on an encoding.
 */
#include "EncodingTables.h"

#include "TextFormat.h"

namespace {

// Encodes one code in one, two or three bytes. 0531 hex takes the middle branch: C0 | 14 = D4,
// then 80 | 31 = B1. The last branch reaches only to FFFF hex, enough for the tables here, which
// end at 058F.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::vector<std::string> CodePageLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 16; ++i) {
        std::string chars;
        for (int k = i * 16; k < i * 16 + 16; ++k)
            appendUtf8(chars, k == 0x00 || k == 0x0A || k == 0x0D ? U' ' : static_cast<char32_t>(k));
        lines.push_back(Format("0x%.2x %s", {i * 16, chars}));
    }
    return lines;
}

std::vector<std::string> ArmenianLines()
{
    std::vector<std::string> lines;
    // Steps of 8 from 0530 give 12 lines, the last starting at 0588.
    for (int first = 0x0530; first < 0x0590; first += 8) {
        std::string line = Format("0x%.4x: ", {first});
        for (int k = first; k < first + 8; ++k)
            appendUtf8(line, static_cast<char32_t>(k));
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> DeviceCodePageLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 32; ++i) {
        std::string refs;
        for (int k = i * 8; k < i * 8 + 8; ++k)
            refs += Format("&#%d;", {k});
        lines.push_back(Format("0x%.2x %s", {i * 8, refs}));
    }
    return lines;
}

std::string UnsupportedCommandLine(int code) { return Format("%.2x", {code}); }

std::string ScanErrorLine(int result) { return "Error: " + Format("%.2x", {result}); }

std::string CommandCodeText(int code) { return Format("%.2x", {code}); }
