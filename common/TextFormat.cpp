/*
 * Formats text and money, measures and decodes UTF-8, and rounds doubles to integers. Format walks
 * its pattern once, takes arguments through a moving index, turns each into text with the helpers
 * for integers, strings or fixed decimals, and pads the result last. Money is handled in integers
 * throughout, while fixed decimals are rounded on their decimal digits and not on the binary
 * value. Nothing here keeps state between calls, and the decimal separator comes from the caller,
 * not the locale.
 */
#include "TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

uint64_t TFormatArg::asUnsigned() const
{
    switch (FKind) {
    // A narrow -1 gives 4294967295, so "%x" prints FFFFFFFF; a 64-bit -1 gives sixteen F digits.
    case Kind::Signed: return FNarrow ? static_cast<uint32_t>(FSigned) : static_cast<uint64_t>(FSigned);
    case Kind::Unsigned: return FUnsigned;
    default: return 0;
    }
}

double TFormatArg::asFloat() const
{
    switch (FKind) {
    case Kind::Signed: return static_cast<double>(FSigned);
    case Kind::Unsigned: return static_cast<double>(FUnsigned);
    case Kind::Float: return FFloat;
    default: return 0;
    }
}

size_t Utf8Length(std::string_view text)
{
    size_t n = 0;
    // Counts the bytes that are not continuation bytes, so malformed text still gets a count and
    // no error.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::u32string Utf8CodePoints(std::string_view s, std::vector<size_t>* offsets)
{
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow; 0 marks ASCII or a byte that
        // cannot lead.
        const size_t extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = c;
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = extra > 0 && i + extra < s.size();
        if (ok) {
            // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one,
            // two or three continuation bytes.
            cp = c & (0x3F >> extra);
            for (size_t k = 1; k <= extra && ok; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                ok = (cc & 0xC0) == 0x80;
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        if (offsets)
            offsets->push_back(i);
        out.push_back(ok ? cp : c);
        // After a bad sequence only one byte is passed, so decoding picks up again at the very
        // next byte.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

namespace {

// The first `chars` characters of text.
std::string_view utf8Prefix(std::string_view text, size_t chars)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == chars)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::string unsignedToText(uint64_t value, unsigned base)
{
    static const char digits[] = "0123456789ABCDEF";
    char buf[32];
    char* p = buf + sizeof buf;
    // Digits are written from the end of the buffer backwards. The test comes last so that 0 still
    // gives one digit.
    do {
        *--p = digits[value % base];
        value /= base;
    } while (value != 0);
    return std::string(p, buf + sizeof buf);
}

std::string zeroPadded(std::string digits, int precision)
{
    if (precision > 0 && digits.size() < static_cast<size_t>(precision))
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    return digits;
}

// Fixed notation with `precision` decimals, the shortest decimal text of the value rounded
// half away from zero.
std::string fixedText(double value, int precision, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const bool negative = std::signbit(value);
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // Rounding those makes 1.005 with two decimals "1.01", though the stored binary value lies
    // slightly below 1.005.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    // digits with the decimal point after `point` of them.
    int point = exponent + 1;
    // For 0.05 the digits are "5" and point is -1; one zero in front gives "05" with the point
    // before it.
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    const size_t kept = static_cast<size_t>(point) + static_cast<size_t>(precision);
    bool roundUp = kept < digits.size() && digits[kept] >= '5';
    // Cuts the digits beyond the precision or fills up with zeros. The rounding digit had to be
    // read before this.
    digits.resize(kept, '0');
    if (roundUp) {
        size_t i = digits.size();
        // Carries through trailing nines. 9.995 with two decimals goes from "999" to "000", then
        // gets a leading 1 and a point moved right: "10.00".
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0) {
            digits.insert(0, 1, '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    std::string whole = point > 0 ? digits.substr(0, static_cast<size_t>(point)) : "0";
    std::string result = whole;
    if (precision > 0) {
        result += decimalSeparator;
        result += digits.substr(static_cast<size_t>(point));
    }
    // The sign depends on the rounded digits, so -0.001 with two decimals is "0.00" and not
    // "-0.00".
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        result.insert(0, 1, '-');
    return result;
}

[[noreturn]] void formatError(std::string_view fmt)
{
    throw EFormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

} // namespace

std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args, char decimalSeparator)
{
    std::string out;
    size_t argIndex = 0;
    auto nextArg = [&]() -> const TFormatArg& {
        if (argIndex >= args.size())
            formatError(fmt);
        return args[argIndex++];
    };
    auto readNumber = [&](size_t& i) {
        int n = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            n = n * 10 + (fmt[i] - '0');
            // Checked at each digit, so n cannot overflow and a pattern cannot ask for enormous
            // padding.
            if (n > 100000)
                formatError(fmt);
            ++i;
        }
        return n;
    };
    auto starValue = [&]() {
        // The star takes its argument before the value it applies to: "%*d" needs the width first,
        // then the number. Negative values count as 0.
        const TFormatArg& a = nextArg();
        if (a.kind() != TFormatArg::Kind::Signed && a.kind() != TFormatArg::Kind::Unsigned)
            formatError(fmt);
        int64_t v = a.asSigned();
        if (v > 100000)
            formatError(fmt);
        return v < 0 ? 0 : static_cast<int>(v);
    };

    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        if (++i >= fmt.size())
            formatError(fmt);
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        // Optional argument index "n:".
        size_t start = i;
        // Digits here may be an index or a width, and only a following colon tells. For "%5d" the
        // position goes back to start and 5 is read again as the width.
        if (fmt[i] >= '0' && fmt[i] <= '9') {
            int n = readNumber(i);
            if (i < fmt.size() && fmt[i] == ':') {
                // Later arguments continue from this index: after "%1:d" a plain "%d" takes
                // argument 2, counted from 0.
                argIndex = static_cast<size_t>(n);
                ++i;
            } else {
                i = start;
            }
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = 0;
        if (i < fmt.size() && fmt[i] == '*') {
            width = starValue();
            ++i;
        } else {
            width = readNumber(i);
        }
        // -1 means that no precision was given, which differs from 0: "%.0s" prints nothing and
        // "%s" prints everything.
        int precision = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                precision = starValue();
                ++i;
            } else {
                precision = readNumber(i);
            }
        }
        if (i >= fmt.size())
            formatError(fmt);
        const TFormatArg& arg = nextArg();
        const bool integral = arg.kind() == TFormatArg::Kind::Signed || arg.kind() == TFormatArg::Kind::Unsigned;
        std::string text;
        switch (fmt[i]) {
        case 'd':
        case 'D':
            if (!integral)
                formatError(fmt);
            if (arg.kind() == TFormatArg::Kind::Signed && arg.asSigned() < 0) {
                text = '-';
                // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
                // magnitude has no signed form.
                text += zeroPadded(unsignedToText(0 - static_cast<uint64_t>(arg.asSigned()), 10), precision);
            } else {
                text = zeroPadded(unsignedToText(arg.kind() == TFormatArg::Kind::Signed
                                                     ? static_cast<uint64_t>(arg.asSigned())
                                                     : arg.asUnsigned(),
                                                 10),
                                  precision);
            }
            break;
        case 'u':
        case 'U':
            if (!integral)
                formatError(fmt);
            text = zeroPadded(unsignedToText(arg.asUnsigned(), 10), precision);
            break;
        case 'x':
        case 'X':
            if (!integral)
                formatError(fmt);
            text = zeroPadded(unsignedToText(arg.asUnsigned(), 16), precision);
            break;
        case 's':
        case 'S':
            if (arg.kind() != TFormatArg::Kind::Text)
                formatError(fmt);
            text = precision >= 0 ? std::string(utf8Prefix(arg.text(), static_cast<size_t>(precision))) : arg.text();
            break;
        case 'f':
        case 'F':
            if (arg.kind() == TFormatArg::Kind::Text)
                formatError(fmt);
            // More than 18 decimals are cut to 18 without an error.
            text = fixedText(arg.asFloat(), precision < 0 ? 2 : std::min(precision, 18), decimalSeparator);
            break;
        default: formatError(fmt);
        }
        // Width is a minimum, so longer text is never shortened.
        const size_t length = Utf8Length(text);
        if (static_cast<size_t>(width) > length) {
            std::string pad(static_cast<size_t>(width) - length, ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

std::string FormatMoney(int64_t tenThousandths, int decimals, char decimalSeparator)
{
    if (decimals < 0)
        decimals = 0;
    const bool negative = tenThousandths < 0;
    // The unsigned negation covers the smallest 64-bit value too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    const int kept = std::min(decimals, 4);
    uint64_t divisor = 1;
    for (int i = kept; i < 4; ++i)
        divisor *= 10;
    // 12345678 with two decimals: the divisor is 100, units are 123456 with 78 left over, which
    // rounds up to 123457 and prints as 1234.57.
    uint64_t units = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor && divisor > 1)
        ++units;
    uint64_t scale = 1;
    for (int i = 0; i < kept; ++i)
        scale *= 10;
    std::string result = unsignedToText(units / scale, 10);
    if (decimals > 0) {
        result += decimalSeparator;
        std::string fraction = unsignedToText(units % scale, 10);
        if (kept > 0)
            result += std::string(static_cast<size_t>(kept) - fraction.size(), '0') + fraction;
        // Decimals beyond the four that are stored are filled with zeros.
        result += std::string(static_cast<size_t>(decimals - kept), '0');
    }
    // An amount that rounds to zero loses its minus sign.
    if (negative && units != 0)
        result.insert(0, 1, '-');
    return result;
}

namespace {

int64_t toInt64(double rounded)
{
    // [-2^63, 2^63): the doubles that convert to a 64-bit integer.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw EFormatError("Invalid floating point operation");
    return static_cast<int64_t>(rounded);
}

} // namespace

int64_t RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        throw EFormatError("Invalid floating point operation");
    double lower = std::floor(value);
    double diff = value - lower;
    // A tie moves up only from an odd floor: 2.5 stays at 2, 3.5 becomes 4, and -2.5 has floor -3
    // and becomes -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0))
        lower += 1;
    return toInt64(lower);
}

int64_t RoundHalfAway(double value)
{
    if (!std::isfinite(value))
        throw EFormatError("Invalid floating point operation");
    return toInt64(std::round(value));
}
