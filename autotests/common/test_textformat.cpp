/*
 * Checks text, number and money formatting against tables of inputs and expected outputs. Each
 * test declares its cases as a local array, loops over them and prints the format or the value on
 * failure, so a failing row names itself. Format takes a printf-like string and a list of typed
 * arguments, FormatMoney takes an integer count of ten-thousandths, and the two rounding functions
 * share one table that shows where they differ. Malformed formats, mismatched arguments and
 * numbers that do not fit are expected to raise EFormatError.
 */
#include "TextFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TextFormat, Table)
{
    // A star takes its number from the argument list ahead of the value. Precision on an integer
    // is a minimum digit count without the sign, so -5 under %.3d gives -005. A negative number in
    // hex is as wide as its argument type: eight F for int, sixteen for int64_t. An index moves
    // the position for what follows: after %0:s the plain %s takes argument 1, which gives "b a
    // b".
    const struct
    {
        const char* fmt;
        std::vector<TFormatArg> args;
        const char* expected;
    } cases[] = {
        {"%-*s: %s", {20, "Caption", "x"}, "Caption             : x"},
        {"%-*s: %s", {10, "Заголовок", "x"}, "Заголовок : x"}, // pads by characters
        {"%*s|", {5, "Ж"}, "    Ж|"},
        {"%-20s|", {"Итог"}, "Итог                |"},
        {"%3s|", {"long text"}, "long text|"},
        {"%.3s|", {"Жёлтый"}, "Жёл|"},
        {"%d %u %%", {-5, 7u}, "-5 7 %"},
        {"%.2d:%.2d", {5, 12}, "05:12"},
        {"%.3d", {-5}, "-005"},
        {"%.8d", {4711}, "00004711"},
        {"%x %.4x %X", {255, 10, 0xABCDu}, "FF 000A ABCD"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%d", {INT64_MIN}, "-9223372036854775808"},
        {"%d", {UINT64_MAX}, "18446744073709551615"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"(%d) %s", {0, "Ошибок нет"}, "(0) Ошибок нет"},
        {"%.*d", {3, 7}, "007"},
        {"no args", {}, "no args"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(TextFormat, FixedRoundsTheDecimalValueHalfAway)
{
    // Ties are judged on the decimal digits, not on the binary value: 1.005 is stored slightly
    // below itself and must still give 1.01. A negative that rounds to zero loses its sign, and %f
    // without a precision prints two digits.
    const struct
    {
        const char* fmt;
        double value;
        const char* expected;
    } cases[] = {
        {"%.2f", 2.345, "2.35"},
        {"%.2f", 1.005, "1.01"},
        {"%.2f", -2.345, "-2.35"},
        {"%.2f", 2.344, "2.34"},
        {"%f", 1.5, "1.50"},
        {"%.0f", 0.5, "1"},
        {"%.0f", 2.5, "3"},
        {"%.1f", 0.05, "0.1"},
        {"%.2f", 0.004, "0.00"},
        {"%.2f", -0.004, "0.00"},
        {"%.2f", 999.995, "1000.00"},
        {"%.3f", 1e-7, "0.000"},
        {"%.2f", 1e20, "100000000000000000000.00"},
        {"%8.2f|", 3.14159, "    3.14|"},
        {"%-8.1f|", 2.25, "2.3     |"},
        {"%.2f", 0, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.fmt, {c.value}), c.expected) << c.fmt << " " << c.value;
    EXPECT_EQ(Format("%.2f", {2.345}, ','), "2,35");
    // The table's value field turns every number into a double, so an integer argument under %f
    // needs its own check.
    EXPECT_EQ(Format("%.2f", {3}), "3.00");
    EXPECT_EQ(Format("%f", {std::numeric_limits<double>::quiet_NaN()}), "NAN");
    EXPECT_EQ(Format("%f", {-std::numeric_limits<double>::infinity()}), "-INF");
}

TEST(TextFormat, BadFormatsRaise)
{
    const struct
    {
        const char* fmt;
        std::vector<TFormatArg> args;
    } cases[] = {{"%d", {}}, {"%d", {"x"}},       {"%s", {1}},   {"%f", {"x"}}, {"%q", {1}},
                 {"%", {}},  {"%*s", {"a", "b"}}, {"%d", {1.5}}, {"%5:d", {1}}};
    for (const auto& c : cases)
        EXPECT_THROW(Format(c.fmt, c.args), EFormatError) << c.fmt;
}

TEST(TextFormat, MoneyFromTenThousandths)
{
    // The value 23450 means 2.345 and rounds away from zero to 2.35. Decimals above four are
    // padded with zeros and a negative count acts as zero. INT64_MIN has no positive counterpart
    // in int64_t, so plain negation cannot produce its digits.
    const struct
    {
        int64_t value;
        int decimals;
        char separator;
        const char* expected;
    } cases[] = {
        {12345000, 2, ',', "1234,50"},
        {23450, 2, '.', "2.35"},
        {-23450, 2, '.', "-2.35"},
        {23449, 2, '.', "2.34"},
        {5000, 0, '.', "1"},
        {-5000, 0, '.', "-1"},
        {-49, 2, '.', "0.00"},
        {12345, 4, ',', "1,2345"},
        {12345, 6, '.', "1.234500"},
        {0, 2, ',', "0,00"},
        {995000, 0, ',', "100"},
        {109951162770000, 2, ',', "10995116277,00"},
        {INT64_MIN, 2, '.', "-922337203685477.58"},
        {INT64_MAX, 4, '.', "922337203685477.5807"},
        {12345, -1, '.', "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMoney(c.value, c.decimals, c.separator), c.expected) << c.value << " " << c.decimals;
}

TEST(TextFormat, Rounding)
{
    // Only ties tell the two apart: 2.5 gives 2 to even and 3 away, while 1.5 gives 2 in both. The
    // last row is 2^52 + 1, where adding 0.5 is no longer exact and would land on the even
    // neighbour.
    const struct
    {
        double value;
        int64_t even, away;
    } cases[] = {{0.5, 0, 1},
                 {1.5, 2, 2},
                 {2.5, 2, 3},
                 {-0.5, 0, -1},
                 {-1.5, -2, -2},
                 {-2.5, -2, -3},
                 {2.4, 2, 2},
                 {2.6, 3, 3},
                 {-2.6, -3, -3},
                 {0, 0, 0},
                 {4503599627370497.0, 4503599627370497, 4503599627370497}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.even) << c.value;
        EXPECT_EQ(RoundHalfAway(c.value), c.away) << c.value;
    }
    // -2^63 fits int64_t exactly, while 2^63 is one past its maximum.
    EXPECT_EQ(RoundHalfEven(-9223372036854775808.0), INT64_MIN);
    EXPECT_THROW(RoundHalfEven(9223372036854775808.0), EFormatError);
    EXPECT_THROW(RoundHalfAway(std::numeric_limits<double>::quiet_NaN()), EFormatError);
    EXPECT_THROW(RoundHalfEven(std::numeric_limits<double>::infinity()), EFormatError);
}
