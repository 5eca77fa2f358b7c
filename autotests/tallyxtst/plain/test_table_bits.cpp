// Bit fields kept outside the page's boxes, the VAT-rate codes, and the register arithmetic.
#include "TableBits.h"
#include "Totalizers.h"

#include <gtest/gtest.h>

// Pure integer functions are pinned here: merging edited bits into a stored field, converting
// VAT-rate codes to list positions and back, and rounding or joining register readings. Nothing is
// shared between the cases. The common rule is that stored bits which the page does not show must
// survive a write.
TEST(TableBits, MergeKeepsTheBitsWithoutABox)
{
    // Field 28: boxes for bits 0-5 and 10-12.
    const uint32_t mask28 = 0x3F | 0x1C00;
    EXPECT_EQ(mask28, 7231u);
    EXPECT_EQ(MergeBitField(0xFFFFFFFFu, mask28, 0), 0xFFFFFFFFu & ~mask28);
    EXPECT_EQ(MergeBitField(0x000003C0u, mask28, 0x1000), 0x000013C0u);
    // New bits outside the mask are dropped, so a caller cannot change a bit that has no box.
    EXPECT_EQ(MergeBitField(0, mask28, 0xFFFFFFFFu), mask28);
    // Field 12: boxes for bits 0-18.
    EXPECT_EQ(MergeBitField(0x80000000u, 0x7FFFF, 0x7FFFF), 0x8007FFFFu);
}

TEST(TableBits, TaxRateCodes)
{
    struct Case
    {
        int value, position;
    };
    // Only the low byte counts: 0x0105 has low byte 5 and gives position 4. Codes outside 1 to 12
    // give -1.
    for (const Case c : {Case{1, 0}, Case{12, 11}, Case{0, -1}, Case{13, -1}, Case{0x0105, 4}, Case{-1, -1}})
        EXPECT_EQ(TaxRatePosition(c.value), c.position) << c.value;
    EXPECT_EQ(TaxRateValue(0, 0), 1);
    // Position 9 is code 10, or 0x0A; the high byte 0x01 of the old value is kept.
    EXPECT_EQ(TaxRateValue(0x0103, 9), 0x010A);
}

TEST(Totalizers, CountRegistersAndRounding)
{
    for (int reg : {4228, 4230, 4243, 4361})
        EXPECT_TRUE(IsCountRegister(reg)) << reg;
    for (int reg : {4096, 4227, 4231, 4360, 4362})
        EXPECT_FALSE(IsCountRegister(reg)) << reg;
    struct Case
    {
        int64_t value, count;
    };
    // The value is divided by 10000 and ties go to the even number: 12.5 gives 12, 13.5 gives 14,
    // and 12.5001 is no longer a tie.
    for (const Case c : {Case{120000, 12}, Case{125000, 12}, Case{135000, 14}, Case{125001, 13}, Case{124999, 12},
                         Case{-125000, -12}, Case{-135000, -14}, Case{0, 0}})
        EXPECT_EQ(CountRegisterValue(c.value), c.count) << c.value;
}

TEST(Totalizers, PairsAndTotals)
{
    ASSERT_NE(FindPairByHigh(197, true), nullptr);
    EXPECT_EQ(FindPairByHigh(197, true)->low, 196);
    // Register 196 is the high half of a pair here but the low half with the flag set, so the flag
    // has to match.
    EXPECT_EQ(FindPairByHigh(196, false)->low, 195);
    EXPECT_EQ(FindPairByLow(196, true)->high, 197);
    EXPECT_EQ(FindPairByHigh(196, true), nullptr);
    EXPECT_EQ(FindPairByLow(199, true), nullptr);
    // The low half is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(PairTotal(70000, 3), (3u << 16) | 4464u);
    EXPECT_EQ(PairTotal(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(OperationRegisterAmount(2147483647), int64_t{21474836470000});
}
