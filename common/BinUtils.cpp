/*
 * Converts between byte strings, byte vectors, hex text and integers, and adds small rounding and
 * bit helpers. Both the tolerant and the strict hex reader run on parseHexGroups: HexToStr ignores
 * the position of a bad group, while TryHexToBytesStrict turns it into the word to report. Nothing
 * here keeps state between calls.
 */
#include "BinUtils.h"

#include <cmath>

namespace {

// Blank or control character: what trimming removes.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A group of one or two hex digits as a byte; -1 when it is not one.
int groupValue(const std::string& group)
{
    int value = 0;
    for (char c : group) {
        int d = HexDigitValue(c);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

void trimGroup(std::string& group)
{
    size_t b = 0;
    while (b < group.size() && isBlankOrControl(group[b]))
        ++b;
    size_t e = group.size();
    while (e > b && isBlankOrControl(group[e - 1]))
        --e;
    group = group.substr(b, e - b);
}

// Splits Data into groups as HexToStr does and converts them until the first bad one.
// Returns the position in Data where the bad group starts, or npos when all were good.
size_t parseHexGroups(const std::string& data, std::string& out)
{
    // Holds the digits of the unfinished group. "1 2F" gives 01 2F: the blank closes the single
    // digit, and the second digit closes the other group.
    std::string group;
    size_t groupStart = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // Moves on while the group is still empty, so groupStart ends up at the first character
        // that is not blank.
        if (group.empty())
            groupStart = i;
        group += data[i];
        // Trimming after every character makes a tab or line end vanish without closing the group:
        // "1", tab, "2" is the byte 12, but "1 2" is 01 02.
        trimGroup(group);
        if (!group.empty() && (group.size() == 2 || data[i] == ' ')) {
            int v = groupValue(group);
            if (v < 0)
                return groupStart;
            out += static_cast<char>(v);
            group.clear();
        }
    }
    // A single digit at the end of the text has no blank after it to close it.
    if (!group.empty()) {
        int v = groupValue(group);
        if (v < 0)
            return groupStart;
        out += static_cast<char>(v);
    }
    return std::string::npos;
}

} // namespace

double ExRound(double AValue, double AStep)
{
    // The small nudge keeps a quotient that falls just under a whole number from losing a step:
    // 0.3 / 0.1 is slightly below 3 but still gives q = 3. For 2.5 with step 1, q is 2 and f is
    // 0.5, so d adds one step and the result is 3; -2.5 gives -3 in the same way.
    double q;
    if (AValue >= 0)
        q = std::trunc((AValue + 0.00001) / AStep);
    else
        q = std::trunc((AValue - 0.00001) / AStep);
    double f = std::fabs(AValue / AStep - q);
    double d = (f > 0.49999 || std::isnan(f)) ? 1 : 0;
    return AValue >= 0 ? AStep * (q + d) : AStep * (q - d);
}

int Min(int A, int B) { return A < B ? A : B; }

void SetBit(uint8_t& AValue, int ABit)
{
    // Shifting a 32-bit value by 32 or more is undefined, so only the low five bits of ABit count:
    // 33 sets bit 1.
    uint32_t mask = uint32_t{1} << (static_cast<uint32_t>(ABit) & 31);
    AValue = static_cast<uint8_t>(AValue | (mask & 0xFF));
}

bool TestBit(int AValue, int ABit) { return (static_cast<uint32_t>(AValue) >> (static_cast<uint32_t>(ABit) & 31)) & 1; }

std::string StrToHex(const std::string& Data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(Data.size() * 3);
    for (size_t i = 0; i < Data.size(); ++i) {
        if (i > 0)
            result += ' ';
        // char may be signed, and a byte from 0x80 up would then give a negative index into
        // digits.
        unsigned char c = static_cast<unsigned char>(Data[i]);
        result += digits[c >> 4];
        result += digits[c & 0xF];
    }
    return result;
}

std::string HexToStr(const std::string& Data)
{
    std::string out;
    parseHexGroups(Data, out);
    return out;
}

bool TryHexToBytesStrict(const std::string& text, std::vector<uint8_t>& out, std::string& badGroup)
{
    std::string bytes;
    size_t bad = parseHexGroups(text, bytes);
    out.assign(bytes.begin(), bytes.end());
    badGroup.clear();
    if (bad == std::string::npos)
        return true;
    // Widens the bad position to the whole word in both directions. In "123G" the group "12" is
    // good and "3G" at position 2 is bad, so badGroup becomes "123G" and out holds the byte 12.
    size_t b = bad;
    while (b > 0 && !isBlankOrControl(text[b - 1]))
        --b;
    size_t e = bad;
    while (e < text.size() && !isBlankOrControl(text[e]))
        ++e;
    badGroup = text.substr(b, e - b);
    return false;
}

int64_t BinToInt(const std::string& Data, int Index, int Count)
{
    const int64_t length = static_cast<int64_t>(Data.size());
    if (Index < 1 || Index > length || Count <= 0 || Count > 8 || Count > length - Index + 1)
        return 0;
    // Starts at the last byte, the most significant one: bytes 34 12 give 0x1234. Fewer than 8
    // bytes are not sign-extended, so FF FF gives 65535 and not -1.
    uint64_t value = 0;
    for (int i = Count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(Data[static_cast<size_t>(Index - 1 + i)]);
    return static_cast<int64_t>(value);
}

std::string IntToBin(int64_t Value, int64_t Count)
{
    if (Count < 1 || Count > 8)
        return {};
    std::string result;
    uint64_t v = static_cast<uint64_t>(Value);
    for (int64_t i = 0; i < Count; ++i) {
        result += static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    return result;
}

std::string BytesToString(const std::vector<uint8_t>& Data) { return std::string(Data.begin(), Data.end()); }

std::vector<uint8_t> StringToBytes(const std::string& Data) { return std::vector<uint8_t>(Data.begin(), Data.end()); }

std::string BytesToHex(const std::vector<uint8_t>& Data) { return StrToHex(BytesToString(Data)); }

std::vector<uint8_t> HexToBytes(const std::string& Data) { return StringToBytes(HexToStr(Data)); }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
