// Conversions and report lines shared by the status, FN and receipt pages.
#include "PageConvert.h"
#include "ReportText.h"
#include "StringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

// Leading blanks and a sign are read, a trailing blank is not: "  -7" gives -7 while "12 " throws.
TEST(PageConvert, IntegersAsTheOriginalReadsThem)
{
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt("  -7"), -7);
    EXPECT_EQ(StrToInt("+2147483647"), 2147483647);
    EXPECT_EQ(StrToInt64("4294967295"), 4294967295LL);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    for (const char* bad : {"", " ", "-", "1.5", "12 ", "0x10", "2147483648", "9223372036854775808", "абв"}) {
        SCOPED_TRACE(bad);
        // INT_MAX + 1 is the one text in the list that fits 64 bits, so StrToInt64 reads it and
        // StrToInt alone refuses it. The continue keeps it out of the refusal check below.
        if (std::strcmp(bad, "2147483648") == 0) {
            EXPECT_EQ(StrToInt64(bad), 2147483648LL);
            EXPECT_THROW(StrToInt(bad), EConvertError);
            continue;
        }
        try {
            StrToInt64(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

TEST(PageConvert, FloatsTakeEitherSeparatorWhateverTheProcessLocale)
{
    // Under ru_RU the C library reads a comma as the decimal separator, under C a point, so a
    // conversion that followed the locale would misread one of them. A locale that is not
    // installed is skipped.
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, locale))
            continue;
        SCOPED_TRACE(locale);
        EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloat(" -0,25 "), -0.25);
        EXPECT_DOUBLE_EQ(StrToFloat("2e3"), 2000);
        for (const char* bad : {"", ".", "inf", "nan", "0x1p3", "1.2.3", "1e", "1e999", "12a"})
            EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
        // Money goes through GetSumm, which reads both separators the same way.
        EXPECT_EQ(GetSumm("0.29", "Price"), 2900);
        EXPECT_EQ(GetSumm("0,29", "Price"), 2900);
    }
    // setlocale acts on the whole process, so the C locale is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(PageConvert, MoneyRefusalsNameTheDriverProperty)
{
    for (const char* bad : {"inf", "nan", "0x1p3", "1e3", "abc", ""}) {
        try {
            GetSumm(bad, "TaxValue3");
            ADD_FAILURE() << bad << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("\"TaxValue3\""), std::string::npos) << e.what();
        }
    }
}

// 0.29 * 100 in binary floating point is 28.999999999999996 and would truncate to 28; the expected
// 29 needs the digits taken from the text. Further decimals are cut, not rounded (12.999 gives
// 1299).
TEST(PageConvert, KopecksAreTruncatedFromTheExactText)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t kopecks;
    } cases[] = {
        {"0.29", true, 29},
        {"0,29", true, 29},
        {"1.13", true, 113},
        {"4.35", true, 435},
        {"12.5", true, 1250},
        {"12.999", true, 1299},
        {"1 000,5", true, 100050},
        {"0", true, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"1e2", false, 0},
        {"inf", false, 0},
        {".", false, 0},
        {"10995116277", true, 1099511627700},
        {"10995116277.01", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a success that leaves the output unset is
        // noticed.
        int64_t kopecks = -1;
        EXPECT_EQ(TryParseKopecks(c.text, kopecks), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(kopecks, c.kopecks) << c.text;
        }
    }
}

TEST(PageConvert, CurrencyWithoutTrailingZeros)
{
    // The integer carries four implied decimals: 1005000 / 10000 is 100.5, and the zeros after the
    // last significant digit are dropped.
    EXPECT_EQ(CurrToStr(1005000, ','), "100,5");
    EXPECT_EQ(CurrToStr(1000000, ','), "100");
    EXPECT_EQ(CurrToStr(12345, '.'), "1.2345");
    EXPECT_EQ(CurrToStr(-5000, ','), "-0,5");
    EXPECT_EQ(CurrToStr(0, ','), "0");
}

TEST(PageConvert, TagListsSkipEmptyPieces)
{
    EXPECT_EQ(SplitTagList("+7 900 111-22-33, +79002223344"),
              (std::vector<std::string>{"+7 900 111-22-33", "+79002223344"}));
    EXPECT_EQ(SplitTagList("1,,2,"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(SplitTagList("").empty());
    EXPECT_TRUE(SplitTagList(" , ").empty());
}

TEST(ReportText, DefaultFormatsAreRussian)
{
    const TReportFormats formats;
    // 2024-02-29 13:05:09 and a date before 1899-12-30 (negative, time kept positive).
    const double leapDay = 45351 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(FormatDate(leapDay, formats), "29.02.2024");
    EXPECT_EQ(FormatTime(leapDay, formats), "13:05:09");
    EXPECT_EQ(FormatDateTime(0, formats), "30.12.1899 00:00:00");
    // The whole part counts days and the fraction is read without its sign: -1 is 29.12.1899 and
    // 0.25 of a day is 06:00.
    EXPECT_EQ(FormatDateTime(-1.25, formats), "29.12.1899 06:00:00");
    // This is 86399.999 seconds, cut to 23:59:59 rather than rounded up to midnight.
    EXPECT_EQ(FormatTime(0.99999999, formats), "23:59:59");
}

TEST(ReportText, LinesPadCaptionsByCharacters)
{
    // AddLine pads to the first width, AddBool to the second. Cyrillic letters take two bytes in
    // UTF-8, so padding by bytes would leave these captions short. A caption longer than its width
    // is kept whole.
    TReportLines lines(10, 12);
    lines.AddLine("ИНН", "7707083893");
    lines.AddBool("  Флаг", true);
    lines.AddLineWidth("Очень длинная подпись", "x", 5);
    lines.AddSeparator();
    lines.AddText("a\r\nb");
    EXPECT_EQ(lines.Text(), " ИНН       : 7707083893\n"
                            "   Флаг      : [да]\n"
                            " Очень длинная подпись: x\n"
                            " ----------------------------------------\n"
                            "a\n"
                            "b");
    EXPECT_EQ(UIntStr(-1), "4294967295");
    // Bits count from 0: 4 is binary 100, so bit 2 is set and bit 1 is clear.
    EXPECT_EQ(GetBitStr(4, 2), "[да]");
    EXPECT_EQ(GetBitStr(4, 1), "[нет]");
}
