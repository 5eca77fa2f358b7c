/*
 * Converts between the text, code page, port, date and money forms the program exchanges. Most
 * functions depend on their arguments alone; the one state kept is the code page table, built on
 * first use and read by both 866 conversions. GetSumm parses digit by digit in integers, so no
 * amount passes through floating point. Dates are doubles counted in days, and the offset 25569
 * moves them to and from the 1970 day count. Input that cannot be converted ends in EConvertError,
 * except in DecodeDateTime, which falls back to default parts.
 */
#include "StringUtils.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "TextFormat.h"

#include <array>
#include <cmath>
#include <iconv.h>

namespace {

// The 866 -> 1251 table, built once from the two code pages; "?" where 1251 has no such character.
const std::array<uint8_t, 256>& table866To1251()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        // This is also the result when iconv_open fails: ASCII still maps to itself and the upper
        // half reads as "?".
        for (int i = 0; i < 256; ++i)
            t[i] = i < 0x80 ? static_cast<uint8_t>(i) : '?';
        iconv_t cd = iconv_open("CP1251", "CP866");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return t;
        for (int i = 0x80; i < 256; ++i) {
            char in = static_cast<char>(i);
            char out[4];
            char* src = &in;
            char* dst = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            // Resets the descriptor, so a failed byte leaves no state behind for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1) && dst - out == 1)
                t[i] = static_cast<uint8_t>(out[0]);
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

std::string quotedField(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void sumError(const std::string& fieldName)
{
    throw EConvertError(GetRes("Некорректное значение в поле") + "\r\n" + quotedField(fieldName));
}

} // namespace

std::string LowerAscii(std::string S)
{
    for (char& c : S)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return S;
}

std::string AddLeadingZeros(const std::string& S, int ALength)
{
    // With a length of 3, "7" becomes "007" and "12345" becomes "123". A negative length counts as
    // 0 and gives an empty text.
    const size_t length = Utf8Length(S);
    const size_t wanted = ALength < 0 ? 0 : static_cast<size_t>(ALength);
    if (wanted < length) {
        // Cut after the first `wanted` characters.
        size_t chars = 0;
        size_t i = 0;
        for (; i < S.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a character; stopping only at other bytes keeps
            // a multi-byte character whole.
            if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
                if (chars == wanted)
                    break;
                ++chars;
            }
        }
        return S.substr(0, i);
    }
    return std::string(wanted - length, '0') + S;
}

std::string StrToHexSpaced(const std::string& Data, bool ASpaces)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(Data.size() * 3);
    for (char ch : Data) {
        unsigned char c = static_cast<unsigned char>(ch);
        result += digits[c >> 4];
        result += digits[c & 0xF];
        if (ASpaces)
            result += ' ';
    }
    return result;
}

uint8_t Char866To1251(uint8_t C) { return table866To1251()[C]; }

std::string Str866To1251(const std::string& S)
{
    std::string result(S);
    for (char& c : result)
        c = static_cast<char>(Char866To1251(static_cast<uint8_t>(c)));
    return result;
}

uint16_t DecodeTCPPort(uint8_t ACode)
{
    // The high half of the code becomes the top hex digit and the low half the last one, with 0x03
    // between them: 0x12 gives 0x1032, that is 4146.
    return static_cast<uint16_t>(((ACode & 0xF0u) << 8) | 0x30u | (ACode & 0x0Fu));
}

// Keeps the top and bottom four bits and drops the middle eight, so only ports of the form 0xH03L
// come back unchanged from DecodeTCPPort.
uint8_t EncodeTCPPort(uint16_t APort) { return static_cast<uint8_t>(((APort >> 12) << 4) | (APort & 0x0Fu)); }

int64_t DateTimeToUnix(double ADateTime)
{
    try {
        // 25569 is the number of days from 1899-12-30 to 1970-01-01. The rounding call reports bad
        // values as EFormatError, which is turned into this unit's own error type below.
        return RoundHalfEven((ADateTime - 25569) * 86400);
    } catch (const EFormatError&) {
        throw EConvertError("Invalid date and time value");
    }
}

double UnixToDateTime(int64_t ASeconds) { return static_cast<double>(ASeconds) / 86400 + 25569; }

std::string GetINN(const std::string& S) { return S.empty() ? GetRes("не задан") : S; }

std::string GetSerialNumber(const std::string& S) { return S.empty() ? GetRes("не введен") : S; }

void CheckIntStr(const std::string& S, const std::string& AFieldName)
{
    if (Utf8Length(S) > 1024)
        throw EConvertError(GetRes("Некорректное значение в поле") + " " + quotedField(AFieldName));
}

// "1 234,56" gives whole 1234 and hundredths 56, then 123456 cents and the result 12345600.
int64_t GetSumm(const std::string& S, const std::string& AFieldName)
{
    // Plain decimal text: [sign] digits [. digits], "," taken as ".", blanks ignored.
    std::string text;
    for (char c : S)
        if (c != ' ')
            text += c == ',' ? '.' : c;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The integer part is kept up to 16 digits (leading zeros aside); anything longer is too large.
    uint64_t whole = 0;
    int wholeDigits = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // A leading zero still counts in digits through the loop header, so "0" is accepted as a
        // number.
        if (whole == 0 && text[i] == '0')
            continue;
        if (++wholeDigits > 16)
            sumError(AFieldName);
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Fraction: two digits kept; the rest tells whether to round up and whether it is above zero.
    uint64_t hundredths = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool restNonZero = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++fractionDigits) {
            int d = text[i] - '0';
            if (fractionDigits < 2)
                hundredths = hundredths * 10 + static_cast<uint64_t>(d);
            else {
                // Only the third decimal decides the rounding: "1.005" becomes 101 cents, "1.0049"
                // stays at 100.
                if (fractionDigits == 2)
                    roundUp = d >= 5;
                if (d != 0)
                    restNonZero = true;
            }
        }
    }
    // Rejects text without a digit, such as "-" or ".", and anything left after the number. ".5"
    // and "5." pass.
    if (digits == 0 || i != text.size())
        sumError(AFieldName);
    // Scales a short fraction: "1.5" has read 5 and needs 50 hundredths.
    for (; fractionDigits < 2; ++fractionDigits)
        hundredths *= 10;
    // Above the limit before rounding, as the amount was typed.
    constexpr uint64_t kLimit = 10995116277ull;
    // 10995116277.001 is refused although it would round down to the limit. Negative amounts are
    // not held to this limit.
    if (!negative && (whole > kLimit || (whole == kLimit && (hundredths != 0 || restNonZero))))
        sumError(AFieldName);
    uint64_t cents = whole * 100 + hundredths + (roundUp ? 1 : 0);
    constexpr uint64_t kMaxCents = static_cast<uint64_t>(INT64_MAX) / 100;
    // Sixteen whole digits can still overflow once multiplied by 100 again below, which a long
    // negative amount would reach.
    if (cents > kMaxCents)
        sumError(AFieldName);
    int64_t result = static_cast<int64_t>(cents * 100);
    return negative ? -result : result;
}

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    // Moves day zero to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula.
    z += 719468;
    // Division rounds toward zero, so negative counts are shifted first to get the floor; doe then
    // stays within 0..146096, one 400-year cycle.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the added 1. Day 0 gives
    // yoe 369, era 4 and month 1, so 1970.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

TDateTimeParts DecodeDateTime(double ADateTime)
{
    TDateTimeParts p;
    // Bounds the value before the integer conversions below, which are undefined for NaN or a
    // double out of range.
    if (!std::isfinite(ADateTime) || std::fabs(ADateTime) > 3e6)
        return p;
    int64_t days = static_cast<int64_t>(std::trunc(ADateTime));
    // Whole part and time are taken separately: -1.25 is day -1 at 06:00, not a quarter day before
    // it.
    int64_t ms = std::llround(std::fabs(ADateTime - static_cast<double>(days)) * 86400000.0);
    // A fraction just under 1 can round to a full day; without the carry the hour would come out
    // as 24.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += ADateTime < 0 ? -1 : 1;
    }
    civilFromDays(days - 25569, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.MSec = static_cast<int>(ms % 1000);
    return p;
}
