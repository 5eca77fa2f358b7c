/*
 * Checks the text, number and date helpers, mostly with tables of inputs and expected results.
 * Lengths are counted in UTF-8 characters, not bytes, and input that cannot be converted is
 * expected to raise EConvertError. Dates are doubles that count days from 30 December 1899, with
 * the time of day as the fraction. The tests do not depend on each other; the one that changes the
 * process locale puts it back.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <set>

TEST(StringUtils, AddLeadingZerosByCharacters)
{
    // The length is exact, not a minimum: 123456 at 5 loses its last digit, and zero or a negative
    // length gives an empty string.
    const struct
    {
        const char* s;
        int length;
        const char* expected;
    } cases[] = {{"123", 5, "00123"}, {"123456", 5, "12345"}, {"123", 3, "123"}, {"", 2, "00"},
                 {"ЖЖЖ", 2, "ЖЖ"},    {"Ж", 3, "00Ж"},        {"12", 0, ""},     {"12", -1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(AddLeadingZeros(c.s, c.length), c.expected) << c.s << " " << c.length;
}

TEST(StringUtils, HexWithTrailingBlanks)
{
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the string at once.
    const std::string data("\x00\xAB\xFF", 3);
    EXPECT_EQ(StrToHexSpaced(data, true), "00 AB FF ");
    EXPECT_EQ(StrToHexSpaced(data, false), "00ABFF");
    EXPECT_EQ(StrToHexSpaced("", true), "");
}

TEST(StringUtils, CodePage866To1251)
{
    std::set<int> missing;
    for (int c = 0; c < 256; ++c) {
        uint8_t out = Char866To1251(static_cast<uint8_t>(c));
        if (c < 0x80) {
            EXPECT_EQ(out, c);
        }
        // A question mark stands for a character that 1251 lacks, so only the real question mark
        // may give one.
        if (out == '?' && c != '?')
            missing.insert(c);
    }
    std::set<int> expected{0xF9, 0xFB, 0xFE};
    // These 48 codes are the shading, line and block characters; with the three single codes above
    // they make 51.
    for (int c = 0xB0; c <= 0xDF; ++c)
        expected.insert(c);
    EXPECT_EQ(missing, expected);
    EXPECT_EQ(missing.size(), 51u);

    // The ends of each letter run: 0x80 to 0xAF move up by 0x40, 0xE0 to 0xEF by 0x10. The other
    // pairs are single characters.
    const std::pair<int, int> letters[] = {{0x80, 0xC0}, {0x9F, 0xDF}, {0xA0, 0xE0}, {0xAF, 0xEF}, {0xE0, 0xF0},
                                           {0xEF, 0xFF}, {0xF0, 0xA8}, {0xF1, 0xB8}, {0xF8, 0xB0}, {0xFA, 0xB7},
                                           {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFF, 0xA0}};
    for (auto [from, to] : letters)
        EXPECT_EQ(Char866To1251(static_cast<uint8_t>(from)), to) << std::hex << from;
    EXPECT_EQ(Str866To1251("A\x80\xB0"), "A\xC0?");
}

TEST(StringUtils, TcpPortCode)
{
    // The high digit of the code lands in the port's upper byte and the low digit is added to 0x30
    // in the lower one: 0x12 gives 0x1032, which is 4146.
    EXPECT_EQ(DecodeTCPPort(0x12), 4146);
    EXPECT_EQ(EncodeTCPPort(4146), 0x12);
    EXPECT_EQ(DecodeTCPPort(0), 48);
    EXPECT_EQ(DecodeTCPPort(0xFF), 0xF03F);
    EXPECT_EQ(EncodeTCPPort(0xFFFF), 0xFF);
}

TEST(StringUtils, UnixTime)
{
    EXPECT_EQ(DateTimeToUnix(25569), 0);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    // 25569 days of 86400 seconds; the result does not fit in 32 bits.
    EXPECT_EQ(DateTimeToUnix(0), -2209161600LL);
    EXPECT_DOUBLE_EQ(UnixToDateTime(86400), 25570);
    EXPECT_DOUBLE_EQ(UnixToDateTime(-43200), 25568.5);
    // A second is 1/86400 of a day, which a double cannot hold exactly, so cutting instead of
    // rounding could lose one second on the way back.
    for (int64_t t : {int64_t{0}, int64_t{1}, int64_t{1767225925}, int64_t{4102444799}})
        EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t);
    // Neither value fits an int64_t, and casting such a double is undefined in C++, so the error
    // has to come before the cast.
    EXPECT_THROW(DateTimeToUnix(NAN), EConvertError);
    EXPECT_THROW(DateTimeToUnix(1e300), EConvertError);
}

TEST(StringUtils, TextsForEmptyFields)
{
    EXPECT_EQ(GetINN(""), "не задан");
    EXPECT_EQ(GetINN("7700000000"), "7700000000");
    EXPECT_EQ(GetSerialNumber(""), "не введен");
    EXPECT_EQ(GetSerialNumber("0001"), "0001");
}

TEST(StringUtils, CheckIntStrCountsCharacters)
{
    EXPECT_NO_THROW(CheckIntStr(std::string(1024, '1'), "F"));
    std::string cyrillic;
    for (int i = 0; i < 1024; ++i)
        cyrillic += "Ж";
    // 1024 letters are 2048 bytes and still pass: the limit is 1024 characters, and letters are
    // not refused.
    EXPECT_NO_THROW(CheckIntStr(cyrillic, "F"));
    try {
        CheckIntStr(std::string(1025, '1'), "Поле");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Некорректное значение в поле \"Поле\"");
    }
}

TEST(StringUtils, GetSummParsesExactly)
{
    // Results are in ten-thousandths but rounded to hundredths: 2.345 becomes 2.35 and gives
    // 23500. As a double, 1.005 lies just below its written value and would round down to 1.00.
    const std::pair<const char*, int64_t> cases[] = {
        {"1 234,5", 12345000},
        {"10995116277", 109951162770000},
        {"10995116277.00", 109951162770000},
        {"10995116276.999", 109951162770000},
        {"0.29", 2900},
        {"0,29", 2900},
        {"2.345", 23500}, // halves away from zero on the typed digits
        {"2.3449999", 23400},
        {"1.005", 10100},
        {"0.125", 1300},
        {"-2.345", -23500},
        {"-0.004", 0},
        {"+5", 50000},
        {".5", 5000},
        {"5.", 50000},
        {"000000000000000000000012", 120000},
        {"0", 0},
        // No lower bound: negative amounts are accepted as typed.
        {"-10995116278", -109951162780000},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GetSumm(text, "Summ1"), expected) << text;
}

// The upper limit applies to the typed digits, before rounding: 10995116277.0001 would round to
// the allowed 10995116277.00 but is still refused.
TEST(StringUtils, GetSummRejectsWhatIsNotAPlainAmount)
{
    // Exponents are refused as well: amounts are typed as plain decimals.
    const char* bad[] = {
        "",    "abc",   " ",   "-",   ".",   "1.2.3", "1,234.5", "10995116277.01",        "10995116277.0001",    "inf",
        "nan", "0x1p3", "1e3", "1E3", "12a", "--1",   "1 2\t3",  "-99999999999999999999", "99999999999999999999"};
    for (const char* text : bad) {
        try {
            GetSumm(text, "Summ1");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Некорректное значение в поле\r\n\"Summ1\"") << text;
        }
    }
}

TEST(StringUtils, GetSummIgnoresTheProcessLocale)
{
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // Copied because later setlocale calls may overwrite the string that the pointer refers to.
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8", "C.UTF-8", "C"}) {
        // A locale that is not installed is skipped; C always exists, so the checks run at least
        // once.
        if (!setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(GetSumm("0.29", "F"), 2900) << name;
        EXPECT_EQ(GetSumm("0,29", "F"), 2900) << name;
    }
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DecodeDateTimeTest, CalendarDateAndWallClockTime)
{
    struct Case
    {
        double value;
        int y, mo, d, h, mi, s, ms;
    };
    // The value just under 45352 is about 0.09 ms short of midnight, so rounding to milliseconds
    // must carry into the date. NaN gives day zero here and does not throw, unlike in
    // DateTimeToUnix.
    const Case cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0, 0},
        {46012.5, 2025, 12, 21, 12, 0, 0, 0},
        {25569.0, 1970, 1, 1, 0, 0, 0, 0},
        {45351.999999999, 2024, 3, 1, 0, 0, 0, 0}, // rounds up into the next day
        {45351.25, 2024, 2, 29, 6, 0, 0, 0},       // leap day
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},         // before the epoch the fraction is the time
        {std::nan(""), 1899, 12, 30, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TDateTimeParts p = DecodeDateTime(c.value);
        EXPECT_EQ(std::vector<int>({p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec}),
                  std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
            << c.value;
    }
}
