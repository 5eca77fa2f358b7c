/*
 * Classifies a product code by its length and, for a GS1 string, walks its elements from left to
 * right. parse_gs1 collects the digits of an AI until gs1_check_ai_size says it is complete, then
 * gs1_process_ai records the element in TMarkingDesc and tells how far to jump. GetGTIN runs this
 * scan over a byte copy of the text and uses the recorded offset to cut the GTIN out of the
 * original characters.
 */
#include "gs1_parser.h"

#include "TextFormat.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kGS = 0x1D;
constexpr int kMaxVariableScan = 128;

struct TGs1TagSizeDesc
{
    int16_t first_digits;
    uint8_t size;
};

// AI length by the AI's first two digits; every other start means two digits.
const TGs1TagSizeDesc gs1_tag_size_desc[] = {{24, 3}, {25, 3}, {40, 3}, {41, 3}, {70, 4}, {80, 4}, {-1, 255}};

struct TGs1TagDesc
{
    int16_t tag;
    uint8_t is_fixed;
    uint8_t length; // fixed length, or the most characters of a variable element
};

// An AI missing here stops the scan with kGs1BadAI, even if its digits are well formed. The row
// with tag -1 ends the table and must stay last.
const TGs1TagDesc gs1_tag_desc[] = {
    {0, 1, 18},   {1, 1, 14},   {2, 1, 14},   {10, 0, 20},  {11, 1, 6},   {13, 1, 6},     {15, 1, 6},
    {17, 0, 6},   {21, 0, 20},  {240, 0, 30}, {250, 0, 30}, {253, 0, 30}, {30, 0, 8},     {37, 0, 8},
    {402, 1, 17}, {410, 1, 13}, {411, 1, 13}, {412, 1, 13}, {413, 1, 13}, {414, 1, 13},   {7003, 0, 10},
    {8005, 0, 6}, {91, 0, 4},   {92, 0, 88},  {93, 0, 4},   {94, 1, 1},   {-1, 255, 255},
};

const TGs1TagDesc* findTag(int ai)
{
    for (const TGs1TagDesc& d : gs1_tag_desc) {
        if (d.tag == -1)
            break;
        if (d.tag == ai)
            return &d;
    }
    return nullptr;
}

std::string toUtf8(const std::u32string& s)
{
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

} // namespace

// Cuts the number down to its first two digits for the lookup: 8005 becomes 80 and gives 4, 402
// becomes 40 and gives 3. It therefore gives the same answer for a partly read AI, which parse_gs1
// relies on.
int gs1_check_ai_size(int ai)
{
    int w = ai;
    if (w >= 1000)
        w /= 100;
    if (w >= 100)
        w /= 10;
    for (const TGs1TagSizeDesc& d : gs1_tag_size_desc) {
        if (d.first_digits == -1)
            break;
        if (d.first_digits == w)
            return d.size;
    }
    return 2;
}

// Keeps the size only for the two elements that have a size field; other AIs pass through without
// effect. The size never includes the closing GS.
void gs1_post_process_ai(int ai, TMarkingDesc& desc, int size)
{
    if (ai == 21)
        desc.serial_size = static_cast<int16_t>(size);
    else if (ai == 8005)
        desc.up_size = static_cast<int16_t>(size);
}

// Records one element; returns the characters to skip, 0 to end the scan (a crypto tail
// follows), -1 for a bad element, -2 for an unknown AI.
int gs1_process_ai(int ai, const uint8_t* data, size_t len, size_t index, TMarkingDesc& desc)
{
    const TGs1TagDesc* tag = findTag(ai);
    if (!tag)
        return -2;
    // index is the first data character. For a two-digit AI the offset is thus the AI's own start,
    // while for 8005 it points at the AI's third digit. Add 2 to get back to the data.
    const auto offset = static_cast<int16_t>(index - 2);
    switch (ai) {
    case 0:
        // kiz_id_offset keeps naming the GTIN when AI 01 came first.
        desc.is_sscc_present = 1;
        if (!desc.is_gtin_present)
            desc.kiz_id_offset = offset;
        break;
    case 1:
        desc.is_gtin_present = 1;
        desc.kiz_id_offset = offset;
        break;
    case 17:
        desc.is_expdate_present = 1;
        desc.expdate_offset = offset;
        break;
    case 21:
        desc.is_serial_present = 1;
        desc.serial_offset = offset;
        break;
    case 8005: desc.up_offset = offset; break;
    case 91:
        desc.is_crypto_asymmetric = 1;
        desc.kpkiz_id_offset = offset;
        break;
    // The scan stops here, so nothing after the start of this element is checked or recorded.
    case 92: desc.kpkiz_sign_offset = offset; return 0;
    case 93:
        desc.is_crypto_symmetric = 1;
        desc.kpkiz_id_offset = offset;
        return 0;
    default: break;
    }
    // A fixed element is not compared with len; the jump may pass the end of the input, which
    // simply ends the loop in parse_gs1.
    if (tag->is_fixed) {
        gs1_post_process_ai(ai, desc, tag->length);
        return tag->length;
    }
    for (int j = 0; j < kMaxVariableScan; ++j) {
        const size_t pos = index + static_cast<size_t>(j);
        if (pos >= len) {
            // The input ends the last element; nothing at all after the AI is an empty one.
            if (j == 0)
                return -1;
            gs1_post_process_ai(ai, desc, j);
            return j;
        }
        // Tested before the maximum length, so that a full element also swallows its GS: a
        // 20-character serial followed by GS returns 21. In the other order the GS would be left
        // over and read as a bad AI.
        if (data[pos] == kGS) {
            if (j == 0)
                return -1;
            gs1_post_process_ai(ai, desc, j);
            return j + 1;
        }
        // An element at its maximum needs no GS; the next AI starts right at this character.
        if (tag->length != 0 && j == tag->length) {
            gs1_post_process_ai(ai, desc, j);
            return j;
        }
    }
    return -1;
}

int parse_gs1(const uint8_t* data, size_t len, TMarkingDesc& desc)
{
    // Zero is also the offset of an AI at the very start of the code, so presence must be read
    // from the flags, not from the offsets.
    std::memset(&desc, 0, sizeof desc);
    // Length alone decides these cases, before the content is looked at; only the 20-character
    // code has its dashes checked. A GS1 string of such a length is not scanned for elements.
    switch (len) {
    case 8: desc.data_type = static_cast<int16_t>(kMarkingEAN8); return kGs1Ok;
    case 13: desc.data_type = static_cast<int16_t>(kMarkingEAN13); return kGs1Ok;
    case 14: desc.data_type = static_cast<int16_t>(kMarkingITF14); return kGs1Ok;
    case 20:
        if (data[2] != '-' || data[9] != '-')
            return kGs1BadFurCode;
        desc.data_type = static_cast<int16_t>(kMarkingFur);
        return kGs1Ok;
    case 29:
        desc.is_crypto_tobacco = 1;
        desc.data_type = static_cast<int16_t>(kMarkingGS1DataMatrix);
        return kGs1Ok;
    default: break;
    }
    if (len > kGs1MaxLength)
        return kGs1BadAI;
    desc.data_type = static_cast<int16_t>(kMarkingGS1DataMatrix);
    size_t i = 0;
    int v = 0, c = 0;
    while (i < len) {
        if (!isDigit(data[i]))
            return kGs1BadAI;
        const int digit = data[i] - '0';
        if (c == 0) {
            v = digit;
            c = 1;
            ++i;
            continue;
        }
        v = v * 10 + digit;
        // c counts the digits before this one. For 8005 the values 80 and 800 both ask for four
        // digits, so reading goes on until v is 8005 and c is 3.
        if (gs1_check_ai_size(v) != c + 1) {
            ++c;
            ++i;
            continue;
        }
        ++i;
        // i already stands on the first data character, as gs1_process_ai expects.
        const int skip = gs1_process_ai(v, data, len, i, desc);
        if (skip == -2)
            return kGs1BadAI;
        if (skip == -1)
            return kGs1BadElement;
        if (skip == 0)
            return kGs1Ok;
        i += static_cast<size_t>(skip);
        c = 0;
    }
    return kGs1Ok;
}

std::string GetGTIN(const std::string& code)
{
    const std::u32string chars = Utf8CodePoints(code);
    if (chars.size() < 8 || chars.size() > kGs1MaxLength)
        return {};
    std::vector<uint8_t> bytes(chars.size());
    // One byte per character keeps positions equal in bytes and chars. A plain cast would turn
    // U+0131 into 0x31, the digit 1.
    for (size_t k = 0; k < chars.size(); ++k)
        bytes[k] = chars[k] > 0xFF ? 0xFF : static_cast<uint8_t>(chars[k]);
    TMarkingDesc desc;
    if (parse_gs1(bytes.data(), bytes.size(), desc) != kGs1Ok || desc.data_type != kMarkingGS1DataMatrix)
        return {};
    // Such a code has no recorded offsets, so its first 14 characters are taken as they are,
    // without the digit test used below.
    if (desc.is_crypto_tobacco)
        return toUtf8(chars.substr(0, 14));
    if (!desc.is_gtin_present)
        return {};
    const size_t start = static_cast<size_t>(desc.kiz_id_offset) + 2;
    // A code that ends inside AI 01 still parses as kGs1Ok: "01" and 8 digits give start 2, and 16
    // exceeds the length of 10.
    if (start + 14 > bytes.size())
        return {};
    for (size_t k = start; k < start + 14; ++k)
        if (!isDigit(bytes[k]))
            return {};
    return toUtf8(chars.substr(start, 14));
}
