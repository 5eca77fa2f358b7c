/*
 * Parses typed text by hand-written scans that accept a narrow grammar and reject leftovers, and
 * formats money and lists back. Most parsers throw EConvertError quoting the text as typed, while
 * TryParseKopecks returns false and leaves its output untouched. The functions keep no state, and
 * integer arithmetic is used for money so that no amount is rounded through a double.
 */
#include "PageConvert.h"

#include "LangTranslate.h"
#include "StringUtils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void notInteger(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int64_t StrToInt64(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size())
        notInteger(text);
    uint64_t value = 0;
    // The magnitude is gathered unsigned, and a negative number may reach 2^63, one more than a
    // positive one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            notInteger(text);
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying, so value cannot overflow. For a positive number at
        // 922337203685477580, a next digit 7 passes, while 8 lowers the quotient to ...579 and is
        // refused.
        if (value > (limit - digit) / 10)
            notInteger(text);
        value = value * 10 + digit;
    }
    // Subtracting in unsigned arithmetic also yields the lowest int64_t, whose magnitude has no
    // positive counterpart.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

int StrToInt(const std::string& text)
{
    const int64_t value = StrToInt64(text);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        notInteger(text);
    return static_cast<int>(value);
}

double StrToFloat(const std::string& text)
{
    auto fail = [&]() -> double { throw EConvertError("'" + text + "' is not a valid floating point value"); };
    std::string s = TrimText(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    // Only sign, digits, one point and a decimal exponent: no "inf", "nan" or hex.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits on both sides of the point: ".5" and "5." pass, "." does not.
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        fail();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            fail();
    }
    if (i != s.size())
        fail();
    // from_chars accepts a leading minus but no plus, so the plus is skipped. s[0] exists because
    // at least one digit was found.
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, s.data() + s.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        fail();
    return value;
}

bool TryParseKopecks(const std::string& text, int64_t& kopecks)
{
    std::string s;
    // Blanks inside the number go too, so "1 234,5" is read as 1234.5 and gives 123450.
    for (char c : text)
        if (c != ' ')
            s += c == ',' ? '.' : c;
    size_t i = 0;
    uint64_t whole = 0;
    int digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
        whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
        // Checking after each digit keeps whole small enough that neither this loop nor the later
        // multiplication by 100 can overflow.
        if (whole > 10995116277ull)
            return false;
    }
    uint64_t hundredths = 0;
    int fraction = 0;
    bool restNonZero = false;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i, ++digits, ++fraction) {
            if (fraction < 2)
                hundredths = hundredths * 10 + static_cast<uint64_t>(s[i] - '0');
            else if (s[i] != '0')
                restNonZero = true;
        }
    }
    if (digits == 0 || i != s.size())
        return false;
    // Pads a short fraction to two places: "12.5" has hundredths 5, which becomes 50 and gives
    // 1250.
    for (; fraction < 2; ++fraction)
        hundredths *= 10;
    // The limit itself is allowed but nothing above it, not even by a dropped decimal:
    // 10995116277.001 is refused.
    if (whole == 10995116277ull && (hundredths != 0 || restNonZero))
        return false;
    kopecks = static_cast<int64_t>(whole * 100 + hundredths);
    return true;
}

std::string CurrToStr(int64_t tenThousandths, char decimalSeparator)
{
    const bool negative = tenThousandths < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    std::string text = std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // Restores the leading zeros before trailing ones are cut: 50 gives "50", then "0050", then
    // "005", so the result is "0,005".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += decimalSeparator + fraction;
    return negative ? "-" + text : text;
}

std::string TrimText(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> SplitTagList(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop; an empty text passes once and
    // yields no pieces.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string piece = TrimText(text.substr(start, comma - start));
        if (!piece.empty())
            pieces.push_back(piece);
        start = comma + 1;
    }
    return pieces;
}

std::string StrictHexToStr(const std::string& text, const std::string& fieldName)
{
    std::vector<uint8_t> bytes;
    std::string badGroup;
    if (!TryHexToBytesStrict(text, bytes, badGroup))
        throw EConvertError(GetResText("Некорректное значение в поле").toStdString() + " \"" + fieldName +
                            "\": " + badGroup);
    return BytesToString(bytes);
}
