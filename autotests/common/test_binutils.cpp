/*
 * Fixes the behaviour of the rounding, bit, hex and integer helpers with literal inputs and
 * results. The hex cases compare a lenient reader, which stops quietly at bad text, with a strict
 * one, which also reports the word at fault. The integer cases run both ways, so BinToInt and
 * IntToBin must agree on byte order and sign.
 */
#include "BinUtils.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

TEST(BinUtils, ExRoundHalvesAwayFromZero)
{
    // The double nearest to 1.005 lies just below it, and 1.005 / 0.01 comes out under 100.5, so
    // plain rounding of the quotient would give 1 instead of 1.01.
    const struct
    {
        double value, step, expected;
    } cases[] = {{2.345, 0.01, 2.35}, {-2.345, 0.01, -2.35}, {2.3449, 0.01, 2.34}, {0.5, 1, 1},
                 {-0.5, 1, -1},       {1.005, 0.01, 1.01},   {0, 0.01, 0},         {7.4, 1, 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ExRound(c.value, c.step), c.expected) << c.value << " / " << c.step;
}

TEST(BinUtils, Bits)
{
    EXPECT_EQ(Min(3, -2), -2);
    uint8_t b = 0;
    SetBit(b, 1);
    SetBit(b, 7);
    EXPECT_EQ(b, 0x82);
    SetBit(b, 9); // outside the byte
    SetBit(b, 31);
    EXPECT_EQ(b, 0x82);
    SetBit(b, 32); // 32 mod 32 = 0
    EXPECT_EQ(b, 0x83);
    SetBit(b, -31); // taken as 1: never a negative shift
    // -31 and 1 are equal modulo 32, and bit 1 is already set, so the byte stays 0x83.
    EXPECT_EQ(b, 0x83);

    EXPECT_TRUE(TestBit(0x10, 4));
    EXPECT_FALSE(TestBit(0x10, 3));
    EXPECT_TRUE(TestBit(INT32_MIN, 31));
    EXPECT_TRUE(TestBit(1, 32));
    EXPECT_TRUE(TestBit(2, -31));
    // -1 ^ 4 clears bit 2 alone, and -30 modulo 32 is 2, so this tests the one clear bit.
    EXPECT_FALSE(TestBit(-1 ^ 4, -30));
}

TEST(BinUtils, HexText)
{
    EXPECT_EQ(StrToHex(std::string("\x00\xAB\xFF", 3)), "00 AB FF");
    EXPECT_EQ(StrToHex(""), "");
    EXPECT_EQ(BytesToHex({0x01, 0x0a}), "01 0A");

    // A group holds at most two digits, so "ABC" splits into AB and 0C. A bad character ends the
    // reading and drops its own group: "01 1G 02" keeps 01 only.
    const std::pair<std::string, std::string> cases[] = {
        {"13 01 0", std::string("\x13\x01\x00", 3)},
        {"A B", "\x0A\x0B"},
        {"ABC", "\xAB\x0C"},
        {"1G 02", ""},
        {"01 1G 02", "\x01"},
        {"  ab\tcd  ", "\xAB\xCD"},
        {"1\t2", "\x12"}, // a control character does not end a group
        {"", ""},
        {"   ", ""},
        {"0 0", std::string("\x00\x00", 2)},
        {"fF", "\xFF"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HexToStr(in), out) << in;
    EXPECT_EQ(HexToBytes("13 01 0"), (Bytes{0x13, 0x01, 0x00}));
}

TEST(BinUtils, StrictHexReportsTheBadWord)
{
    Bytes out;
    std::string bad;
    EXPECT_TRUE(TryHexToBytesStrict("13 01 0", out, bad));
    EXPECT_EQ(out, (Bytes{0x13, 0x01, 0x00}));
    EXPECT_EQ(bad, "");
    EXPECT_TRUE(TryHexToBytesStrict("", out, bad));
    EXPECT_TRUE(out.empty());

    const std::pair<std::string, std::string> badCases[] = {{"01 1G 02", "1G"}, {"01 02 ZZ", "ZZ"}, {"ABG", "ABG"},
                                                            {"01 Жа", "Жа"},    {"0x12", "0x12"},   {"12 -1", "-1"}};
    for (const auto& [in, word] : badCases) {
        EXPECT_FALSE(TryHexToBytesStrict(in, out, bad)) << in;
        EXPECT_EQ(bad, word) << in;
    }
    // The bytes read before the bad word stay in the output.
    TryHexToBytesStrict("01 02 ZZ", out, bad);
    EXPECT_EQ(out, (Bytes{0x01, 0x02}));
}

TEST(BinUtils, LittleEndianIntegers)
{
    const std::string data("\x01\x02\x03", 3);
    // Positions count from 1 and the low byte comes first: 0x02 + 0x03 * 256 = 770.
    EXPECT_EQ(BinToInt(data, 2, 2), 770);
    EXPECT_EQ(BinToInt(data, 2, 3), 0);
    EXPECT_EQ(BinToInt(data, 4, 1), 0);
    EXPECT_EQ(BinToInt(data, 0, 1), 0);
    EXPECT_EQ(BinToInt(data, 1, 0), 0);
    EXPECT_EQ(BinToInt(data, 1, -1), 0);
    EXPECT_EQ(BinToInt(data, 1, 3), 0x030201);
    EXPECT_EQ(BinToInt(std::string(8, '\xFF'), 1, 8), -1);
    EXPECT_EQ(BinToInt(std::string(9, '\x01'), 2, 9), 0);

    EXPECT_EQ(IntToBin(258, 2), "\x02\x01");
    EXPECT_EQ(IntToBin(258, 0), "");
    EXPECT_EQ(IntToBin(258, 9), "");
    EXPECT_EQ(IntToBin(-2, 8), std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(BinToInt(IntToBin(INT64_MIN, 8), 1, 8), INT64_MIN);
}

TEST(BinUtils, BytesAndStrings)
{
    const Bytes bytes{0x00, 0x80, 0xFF};
    EXPECT_EQ(BytesToString(bytes), std::string("\x00\x80\xFF", 3));
    EXPECT_EQ(StringToBytes(BytesToString(bytes)), bytes);
}
