// Hex, money and INN/RNM routines against simple reference versions written here. Byte 0
// chooses the routine and parameters; the rest is the text or bytes.

#include "BinUtils.h"
#include "FuzzSupport.h"
#include "PageConvert.h"
#include "RNMUtil.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "oleMain.h"

#include <cstring>
#include <optional>

namespace {

// Each run picks one checker by the selector byte modulo 5, and the checker compares library
// routines with a plain recomputation of their results. Both amount checkers go through
// ParseDecimal and then Hundredths, which count in 128-bit integers, so the reference has no
// rounding error of its own and room to spare at the limits. Where the library refuses by
// exception, the checker turns that into an empty optional, so refusals and values are compared
// alike. No state passes from one run to the next.
bool Ascii(const std::string& S)
{
    for (char c : S)
        if (static_cast<uint8_t>(c) >= 0x80)
            return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal amount: blanks dropped, ',' as '.', an optional sign (when Signed), digits
// with at most one point; at least one digit.
struct TDecimal
{
    bool Negative = false;
    std::string Whole; // without leading zeros
    std::string Fraction;
};

std::optional<TDecimal> ParseDecimal(const std::string& Text, bool Signed)
{
    std::string s;
    for (char c : Text)
        if (c != ' ')
            s += c == ',' ? '.' : c;
    TDecimal d;
    size_t i = 0;
    if (Signed && i < s.size() && (s[i] == '+' || s[i] == '-'))
        d.Negative = s[i++] == '-';
    size_t digits = 0;
    // Leading zeros count as digits but aren't stored: "007.5" gives Whole "7" and four digits,
    // and "0" is valid with Whole empty.
    for (; i < s.size() && IsDigit(s[i]); ++i, ++digits)
        if (!(d.Whole.empty() && s[i] == '0'))
            d.Whole += s[i];
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits)
            d.Fraction += s[i];
    // Leftover text means refusal: "1.2.3" stops at the second point. A lone "." or "-" fails for
    // want of a digit.
    if (digits == 0 || i != s.size())
        return std::nullopt;
    return d;
}

// Whole plus the first two fraction digits as hundredths; nullopt when above Limit.
std::optional<__int128> Hundredths(const TDecimal& D, bool RoundHalfUp, __int128 LimitHundredths, bool& AboveLimit)
{
    AboveLimit = false;
    // With leading zeros gone, 21 digits exceed either caller's limit, and stopping here keeps v
    // within 128 bits.
    if (D.Whole.size() > 20) {
        AboveLimit = true;
        return std::nullopt;
    }
    __int128 v = 0;
    for (char c : D.Whole)
        v = v * 10 + (c - '0');
    // The padding guarantees two digits to read, so 12.5 becomes 1250.
    std::string f = D.Fraction + "00";
    v = v * 100 + (f[0] - '0') * 10 + (f[1] - '0');
    bool rest = false;
    for (size_t i = 2; i < D.Fraction.size(); ++i)
        rest = rest || D.Fraction[i] != '0';
    // Digits past the second still count against the limit: 10995116277.001 is above it although
    // its hundredths equal it.
    if (v > LimitHundredths || (v == LimitHundredths && rest)) {
        AboveLimit = true;
        return std::nullopt;
    }
    // The third digit alone decides, so 1.005 gives 101. Rounding can reach the limit but not pass
    // it, because a v already at the limit with a nonzero tail was refused above.
    if (RoundHalfUp && D.Fraction.size() > 2 && D.Fraction[2] >= '5')
        ++v;
    return v;
}

constexpr __int128 kLimitHundredths = static_cast<__int128>(10995116277LL) * 100;

void CheckGetSumm(const std::string& Text)
{
    std::optional<int64_t> got;
    try {
        got = GetSumm(Text, "Summ1");
    } catch (const EConvertError&) {}
    const auto d = ParseDecimal(Text, true);
    if (!d) {
        FUZZ_CHECK(!got);
        return;
    }
    bool above = false;
    const auto v = Hundredths(*d, true, d->Negative ? static_cast<__int128>(INT64_MAX) : kLimitHundredths, above);
    // The result is in ten-thousandths, so hundredths are multiplied by 100 below: "1.5" is 150
    // here and 15000 there. The last test makes that product fit in int64.
    if (!v || d->Whole.size() > 16 || *v > INT64_MAX / 100) {
        FUZZ_CHECK(!got);
        return;
    }
    FUZZ_CHECK(got && *got == static_cast<int64_t>((d->Negative ? -*v : *v) * 100));
}

void CheckKopecks(const std::string& Text)
{
    int64_t got = -1;
    const bool ok = TryParseKopecks(Text, got);
    // Signs are not accepted here, so "+1" must be refused, and extra digits are cut rather than
    // rounded: 1.239 gives 123.
    const auto d = ParseDecimal(Text, false);
    bool above = false;
    const auto v = d ? Hundredths(*d, false, kLimitHundredths, above) : std::nullopt;
    FUZZ_CHECK(ok == v.has_value());
    if (ok)
        FUZZ_CHECK(got == static_cast<int64_t>(*v));
}

std::string RefMagnitudeText(__int128 Units, int Decimals, char Separator)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(Units % 10)));
        Units /= 10;
    } while (Units > 0);
    if (Decimals == 0)
        return digits;
    // Zeros are added until one digit stands before the separator: 5 with four decimals becomes
    // "00005", then "0.0005".
    if (digits.size() <= static_cast<size_t>(Decimals))
        digits.insert(0, static_cast<size_t>(Decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(Decimals), 1, Separator);
    return digits;
}

// Value counts ten-thousandths. It is widened before negation because INT64_MIN has no positive
// int64 counterpart.
void CheckMoney(int64_t Value, int Decimals, char Separator)
{
    // FormatMoney: rounded to Decimals (at most 4 kept, the rest zeros), halves away from zero.
    __int128 magnitude = Value < 0 ? -static_cast<__int128>(Value) : Value;
    const int kept = Decimals < 4 ? Decimals : 4;
    __int128 divisor = 1;
    for (int i = kept; i < 4; ++i)
        divisor *= 10;
    // With two decimals the divisor is 100: 12345 gives 123 units, while 12350 has a remainder of
    // exactly half and gives 124.
    __int128 units = magnitude / divisor + ((magnitude % divisor) * 2 >= divisor && divisor > 1 ? 1 : 0);
    std::string expected =
        RefMagnitudeText(units, kept, Separator) + std::string(static_cast<size_t>(Decimals - kept), '0');
    // A negative value that rounds to zero loses its sign: -49 with two decimals is "0.00".
    if (Value < 0 && units != 0)
        expected.insert(0, 1, '-');
    FUZZ_CHECK(FormatMoney(Value, Decimals, Separator) == expected);

    // CurrToStr: every decimal, trailing zeros dropped.
    std::string plain = RefMagnitudeText(magnitude, 4, Separator);
    // The separator stops this loop, so zeros of the whole part survive: "10.0000" becomes "10."
    // and then "10".
    while (plain.back() == '0')
        plain.pop_back();
    if (plain.back() == Separator)
        plain.pop_back();
    if (Value < 0)
        plain.insert(0, 1, '-');
    FUZZ_CHECK(CurrToStr(Value, Separator) == plain);
}

void CheckHex(const std::string& Bytes, const std::string& Text)
{
    // Upper-case pairs with blanks, and back.
    std::string ref;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<uint8_t>(Bytes[i]));
        ref += (i ? " " : "") + std::string(pair);
    }
    FUZZ_CHECK(StrToHex(Bytes) == ref);
    FUZZ_CHECK(HexToStr(ref) == Bytes);

    // The server's lower-case hex without separators, and its strict reader.
    const std::string lower = DataToHex(Bytes);
    FUZZ_CHECK(HexToData(lower) == Bytes);
    std::optional<std::string> expected = std::string();
    // Only whole pairs are read, so an odd last character is ignored even if it isn't a hex digit:
    // "4Ax" gives the single byte 4A.
    for (size_t i = 0; i + 1 < Text.size(); i += 2) {
        const int hi = HexDigitValue(Text[i]), lo = HexDigitValue(Text[i + 1]);
        if (hi < 0 || lo < 0) {
            expected.reset();
            break;
        }
        expected->push_back(static_cast<char>(hi * 16 + lo));
    }
    std::optional<std::string> got;
    try {
        got = HexToData(Text);
    } catch (const EDriverError& e) {
        FUZZ_CHECK(e.ErrorCode() == E_INVALIDDATA);
    }
    FUZZ_CHECK(got == expected);
    for (char c : std::string("0123456789abcdefABCDEF"))
        FUZZ_CHECK(HexDigitValue(c) == (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10));
    if (Text.size() == 1 && !std::strchr("0123456789abcdefABCDEF", Text[0]))
        FUZZ_CHECK(HexDigitValue(Text[0]) == -1);
}

// N is the check digit's position, counted from 1. The digits before it use the last N - 1
// weights, so N = 10 starts at weight 2 and N = 12 at weight 3. A remainder of 10 becomes 0.
int RefInnDigit(const std::string& Inn, int N)
{
    static const int kWeights[11] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    int sum = 0;
    for (int i = 0; i < N - 1; ++i)
        sum += (Inn[static_cast<size_t>(i)] - '0') * kWeights[11 - (N - 1) + i];
    return sum % 11 % 10;
}

void CheckInnAndRnm(const std::string& Text)
{
    if (!Ascii(Text))
        return;
    bool allDigits = true;
    for (char c : Text)
        allDigits = allDigits && IsDigit(c);
    std::optional<bool> got;
    try {
        got = CheckINN(Text);
    } catch (const EConvertError&) {}
    // A non-digit in an INN of valid length always raises, never gives True or False.
    if (Text.size() != 10 && Text.size() != 12)
        FUZZ_CHECK(got && !*got);
    else if (!allDigits)
        FUZZ_CHECK(!got);
    else if (Text.size() == 10)
        FUZZ_CHECK(got && *got == (RefInnDigit(Text, 10) == Text[9] - '0'));
    else
        FUZZ_CHECK(got && *got == (RefInnDigit(Text, 11) == Text[10] - '0' && RefInnDigit(Text, 12) == Text[11] - '0'));

    // RNM: order number, INN and factory number zero-padded to 10, 12 and 20, CRC-16/CCITT
    // over the three, the check value zero-padded to 6.
    const size_t a = Text.size() / 3, b = 2 * Text.size() / 3;
    // The text is cut into rough thirds: seven characters split 2, 2 and 3, and fewer than three
    // leave the order number empty.
    const std::string order = Text.substr(0, a), inn = Text.substr(a, b - a), serial = Text.substr(b);
    auto pad = [](const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), '0') + s; };
    const std::string crc = std::to_string(RefCrc16(0x1021, pad(order, 10) + pad(inn, 12) + pad(serial, 20)));
    const std::string rnm = pad(order, 10) + pad(crc, 6);
    FUZZ_CHECK(CalcRNM(order, inn, serial) == rnm);
    // pad doesn't shorten, so a longer order number makes rnm exceed 16 characters, and then only
    // CalcRNM is checked.
    if (order.size() <= 10)
        FUZZ_CHECK(CheckRNM(rnm, inn, serial));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 256)
        return 0;
    const uint8_t selector = Data[0];
    const std::string text = FuzzBytes(Data + 1, Size - 1);
    switch (selector % 5) {
    case 0: CheckGetSumm(text); break;
    case 1: CheckKopecks(text); break;
    case 2: {
        int64_t value = 0;
        // Text shorter than eight bytes leaves the remaining bytes of value zero.
        std::memcpy(&value, text.data(), std::min<size_t>(text.size(), sizeof value));
        if (selector & 0x80)
            value %= 100000000; // amounts as they come, not only extremes
        // Decimals run from 0 to 6, past the four that are kept, so zero filling is covered too:
        // selector 42 gives five decimals and a point.
        CheckMoney(value, (selector >> 3) % 7, (selector & 0x40) ? ',' : '.');
        break;
    }
    case 3: CheckHex(text, text); break;
    default: CheckInnAndRnm(text); break;
    }
    return 0;
}
