// Plain units of the connection, stress-test, service, dump and receiver pages.
#include "ConnectionValues.h"
#include "DumpFormat.h"
#include "EncodingTables.h"
#include "LineAssembler.h"
#include "ReceiptDbText.h"
#include "ServiceAnswers.h"
#include "StressTestCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// In these cases a port is shown as its first and last hex digits, so 0x1E62 (7778) and 0x1032
// (4146) both show as 0x12. The code alone therefore cannot restore the port, and the driver's
// current one has to be passed along.
TEST(ConnectionValues, AnUneditedCodeKeepsTheDriversPortAndAnEditedOneDecodes)
{
    struct Case
    {
        int code, current;
        uint16_t sent;
    } cases[] = {
        {0x12, 7778, 7778},  // 1E62 hex is shown as code 12 hex: connecting leaves it alone
        {0x12, 4146, 4146},  // the port the code stands for
        {0x13, 7778, 4147},  // an edited code sends the port it stands for
        {0x00, 48, 48},      //
        {0x12, -1, 4146},    // a driver port out of range: the code decides
        {0x12, 70000, 4146}, //
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcpPortToSend(c.code, c.current), c.sent) << c.code << " " << c.current;
}

// The arguments are the wanted index, the list size and the current selection. The size itself is
// already outside: 256 of 256 keeps 4.
TEST(ConnectionValues, IndexesOutsideTheListKeepTheSelection)
{
    EXPECT_EQ(IndexInRange(5, 10, 2), 5);
    EXPECT_EQ(IndexInRange(-1, 256, 4), 4); // ComNumber 0
    EXPECT_EQ(IndexInRange(256, 256, 4), 4);
    EXPECT_EQ(IndexInRange(10, 10, 6), 6); // BaudRate code 10
}

TEST(StressTestCounters, RatesIn64BitsAndOnlyOnceTimeHasPassed)
{
    // With no time elapsed there is nothing to divide by, so the result is marked as not valid.
    EXPECT_FALSE(ComputeRates(5, 1, 0).Valid);
    // 250 repetitions in 1000 ms make 250 a second, and 5 errors out of 250 make 2 percent.
    const TConnectionRates rates = ComputeRates(250, 5, 1000);
    EXPECT_TRUE(rates.Valid);
    EXPECT_EQ(rates.Speed, 250);
    EXPECT_DOUBLE_EQ(rates.ErrRate, 2.0);
    // Hours of running: reps x 1000 no longer fits 32 bits.
    EXPECT_EQ(ComputeRates(3'000'000, 0, 3'600'000).Speed, 833);
    // No commands gives 0 instead of a division by zero; below, 1000 / 3 is cut to 333.
    EXPECT_EQ(CommandTimeMs(1000, 0), 0);
    EXPECT_EQ(CommandTimeMs(1000, 3), 333);
}

TEST(StressTestCounters, RandomLinesUseTheTwentyLettersOnly)
{
    // The fixed seed gives the same 200 lines in every run, so a failure can be repeated.
    std::mt19937 generator(7);
    for (int i = 0; i < 200; ++i) {
        const std::string line = RandomTestLine(generator);
        // Each letter takes two bytes in UTF-8, so the length is even and 78 bytes are at most 39
        // letters.
        ASSERT_EQ(line.size() % 2, 0u);
        ASSERT_LE(line.size(), 78u);
        for (size_t k = 0; k < line.size(); k += 2) {
            // Puts a two-byte UTF-8 character together from five bits of the lead byte and six of
            // the next: 0xD0 0x90 gives 0x410, the letter А. The range up to У (0x423) holds
            // twenty letters.
            const char32_t c = ((static_cast<unsigned char>(line[k]) & 0x1F) << 6) | (line[k + 1] & 0x3F);
            ASSERT_GE(c, U'А');
            ASSERT_LE(c, U'У');
        }
    }
}

TEST(EncodingTables, CodePageTableKeepsSixteenLines)
{
    const Lines lines = CodePageLines();
    // Sixteen lines of sixteen characters cover the 256 codes.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0].substr(0, 5), "0x00 ");
    EXPECT_EQ(lines[15].substr(0, 5), "0xF0 ");
    EXPECT_EQ(lines[4], "0x40 @ABCDEFGHIJKLMNO");
    // The length 3 is given because the set contains a NUL, which would otherwise end it. The
    // first line covers codes 0 to 15, so these three must not get into its text, where they would
    // break or cut the line.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
    // The prefix is five ASCII bytes, so cutting at byte 5 cannot split one of the two-byte
    // characters behind it.
    EXPECT_EQ(lines[15].substr(5), "ðñòóôõö÷øùúûüýþÿ");
}

TEST(EncodingTables, ArmenianAndDeviceTables)
{
    const Lines armenian = ArmenianLines();
    // Eight characters a line: the twelfth starts at 0x0530 + 11 * 8 = 0x0588.
    ASSERT_EQ(armenian.size(), 12u);
    EXPECT_EQ(armenian[0], "0x0530: \u0530\u0531\u0532\u0533\u0534\u0535\u0536\u0537");
    EXPECT_EQ(armenian[11].substr(0, 8), "0x0588: ");
    const Lines device = DeviceCodePageLines();
    // Eight codes a line make 32 lines for 256 codes, the last starting at 31 * 8 = 248, or 0xF8.
    // The codes are written as decimal character references.
    ASSERT_EQ(device.size(), 32u);
    EXPECT_EQ(device[0], "0x00 &#0;&#1;&#2;&#3;&#4;&#5;&#6;&#7;");
    EXPECT_EQ(device[31], "0xF8 &#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;");
}

TEST(EncodingTables, ScanLines)
{
    EXPECT_EQ(UnsupportedCommandLine(0x0A), "0A");
    EXPECT_EQ(UnsupportedCommandLine(0xFF), "FF");
    // A negative result is printed as its 32-bit two's complement pattern.
    EXPECT_EQ(ScanErrorLine(-1), "Error: FFFFFFFF");
    EXPECT_EQ(CommandCodeText(0x13), "13");
}

TEST(ServiceAnswers, OsuStateNeedsADataByte)
{
    struct Case
    {
        // The answers contain zero bytes, so each is built with an explicit length; a bare literal
        // would end at its first zero. The value starts at the third byte.
        std::string answer;
        bool ok;
        int64_t value;
    } cases[] = {
        {std::string("\xFE\x00", 2), false, 0},                                     // header only: no state
        {std::string("\xFE\x00\x01", 3), true, 1},                                  //
        {std::string("\xFE\x00\xFF", 3), true, 255},                                //
        {std::string("\xFE\x00\x01\x00", 4), true, 1},                              // little-endian
        {std::string("\xFE\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 11), true, 1}, // over 8: the first
    };
    for (const Case& c : cases) {
        int64_t value = -5;
        EXPECT_EQ(OsuSupportValue(c.answer, value), c.ok) << c.answer.size();
        // After a refusal only the return value is checked, so the cases promise nothing about the
        // output argument then.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.answer.size();
        }
    }
    // The three known states are written in hex, any other value in decimal.
    EXPECT_EQ(OsuSupportValueToString(0), "0x00, ФН поддерживает ОСУ, режим ОСУ не активен");
    EXPECT_EQ(OsuSupportValueToString(1), "0x01, ФН поддерживает ОСУ и ОСУ активна");
    EXPECT_EQ(OsuSupportValueToString(255), "0xFF, ФН не поддерживает ОСУ");
    EXPECT_EQ(OsuSupportValueToString(7), "7, Неизвестное значение");
}

TEST(ServiceAnswers, BoardFirmwareAndFFDCheck)
{
    // The two header bytes, the leading space and the trailing zeros are all dropped.
    EXPECT_EQ(BoardFirmwareText(std::string("\xFE\x00 v2.1\x00\x00", 9)), "v2.1");
    EXPECT_EQ(BoardFirmwareText(std::string("\xFE\x00", 2)), "");
    // Bytes 0xC0 and 0xC1 are А and Б in Windows-1251, so the text is decoded and not passed on as
    // raw bytes.
    EXPECT_EQ(BoardFirmwareText(std::string("\xFE\x00\xC0\xC1", 4)), "АБ");
    // Either marker counts anywhere in the text, but case matters: "FN 1.2" is refused below.
    EXPECT_TRUE(IsFNCompatibleToFFD12("xx fn_v_1_2 yy"));
    EXPECT_TRUE(IsFNCompatibleToFFD12("fn 1.2"));
    EXPECT_FALSE(IsFNCompatibleToFFD12("FN 1.2"));
    EXPECT_FALSE(IsFNCompatibleToFFD12("fn 1.1"));
}

TEST(DumpFormat, BlockLinesAndGridRows)
{
    // Seventeen bytes make one full row of sixteen and a second row holding just 0xAB.
    std::string block;
    for (int i = 0; i < 17; ++i)
        block += static_cast<char>(i == 16 ? 0xAB : i);
    // Every byte is followed by a space, the last one of a line too.
    EXPECT_EQ(DataBlockHexLines(block), (Lines{"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "AB "}));
    EXPECT_TRUE(DataBlockHexLines("").empty());

    const std::vector<TDumpGridRow> rows = DumpGridRows(block);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Offset, "000000");
    EXPECT_EQ(rows[1].Offset, "000010");
    EXPECT_EQ(rows[1].Cells[0], "AB");
    for (int c = 1; c < 16; ++c)
        EXPECT_EQ(rows[1].Cells[c], "");
    // Unlike the hex lines, the grid keeps one blank row for an empty dump.
    const std::vector<TDumpGridRow> empty = DumpGridRows("");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].Offset, "000000");
    EXPECT_EQ(empty[0].Cells[0], "");
}

TEST(LineAssembler, LinesSplitAcrossReceivesComeOutWhole)
{
    TLineAssembler lines;
    EXPECT_TRUE(lines.Add("AB").empty());
    // A CR ends the line at once, without waiting for an LF. The assembler has to remember it, or
    // the LF arriving next would count as an empty line.
    EXPECT_EQ(lines.Add("C\r"), Lines{"ABC"});
    EXPECT_TRUE(lines.Add("\n").empty()); // the LF of a CR LF split across receives
    // LF and CR LF both end a line here. The second CR LF in a row gives the empty entry, and F
    // stays pending until Flush takes it.
    EXPECT_EQ(lines.Add("D\nE\r\n\r\nF"), (Lines{"D", "E", ""}));
    std::string rest;
    ASSERT_TRUE(lines.Flush(rest));
    EXPECT_EQ(rest, "F");
    EXPECT_FALSE(lines.Flush(rest));
}

TEST(LineAssembler, AnEndlessLineIsHandedOutInBoundedPieces)
{
    // The limit is 4, so ten characters give two full pieces and leave "ij" pending.
    TLineAssembler lines(4);
    EXPECT_EQ(lines.Add("abcdefghij"), (Lines{"abcd", "efgh"}));
    EXPECT_EQ(lines.PendingSize(), 2u);
    EXPECT_EQ(lines.Add("\n"), Lines{"ij"});
}

TEST(LineAssembler, ALineHandedOutBeforeItsEndAddsNoEmptyLine)
{
    TLineAssembler lines(4);
    EXPECT_EQ(lines.Add("abcd"), Lines{"abcd"}); // exactly one full piece
    // This CR belongs to the text already handed out, so it closes that line without adding one.
    EXPECT_TRUE(lines.Add("\r").empty());
    EXPECT_TRUE(lines.Add("\n").empty());
    EXPECT_EQ(lines.Add("\r\n"), Lines{""}); // a blank line after it is a line of its own
    EXPECT_EQ(lines.Add("abcd\nx\n"), (Lines{"abcd", "x"}));
    // Eight characters are exactly two pieces, so the line end finds nothing pending and adds
    // nothing.
    EXPECT_EQ(lines.Add("abcdefgh\r\n"), (Lines{"abcd", "efgh"}));
}

TEST(LineAssembler, AnUnfinishedLineComesOutAfterTheQuietTime)
{
    TLineAssembler lines;
    std::string line;
    EXPECT_TRUE(lines.Add("KKT;0001", 1000).empty());
    // The second argument of Add and the first of TakeQuietLine are tick counts. 1199 - 1000 = 199
    // is just short of the 200 asked for; below, counting starts again at 1100, so 1299 fails and
    // 1300 succeeds.
    EXPECT_FALSE(lines.TakeQuietLine(1199, 200, line));
    EXPECT_TRUE(lines.Add(";Z", 1100).empty()); // more data: the quiet time starts again
    EXPECT_FALSE(lines.TakeQuietLine(1299, 200, line));
    ASSERT_TRUE(lines.TakeQuietLine(1300, 200, line));
    EXPECT_EQ(line, "KKT;0001;Z");
    EXPECT_FALSE(lines.TakeQuietLine(9000, 200, line)); // nothing left
    EXPECT_TRUE(lines.Add("\r\n", 9000).empty());       // its line end adds no empty line
    EXPECT_TRUE(lines.Add("abc", 9100).empty());
    ASSERT_TRUE(lines.TakeQuietLine(9300, 200, line));
    EXPECT_EQ(lines.Add("def\rA\r", 9400), (Lines{"def", "A"})); // the rest comes as a line of its own
    EXPECT_FALSE(lines.TakeQuietLine(9900, 200, line));
    // The CR that ended "A" at 9400 is still remembered, although a quiet-time check came in
    // between.
    EXPECT_TRUE(lines.Add("\n", 9900).empty()); // the LF of a CR LF split by a quiet time

    TLineAssembler wrap; // the tick count wraps
    // The start lies 0x80 = 128 ticks before the wrap. 0x47 adds 71 and makes 199, 0x48 adds 72
    // and makes 200, which works only if the difference is taken in unsigned 32-bit arithmetic.
    EXPECT_TRUE(wrap.Add("w", 0xFFFFFF80u).empty());
    EXPECT_FALSE(wrap.TakeQuietLine(0x47, 200, line));
    EXPECT_TRUE(wrap.TakeQuietLine(0x48, 200, line));
}

TEST(LineAssembler, CountTextLinesAsAStringList)
{
    // A line end closes a line and does not open another, so "A\r\nB\r\n" and "A\nB" both count 2.
    EXPECT_EQ(CountTextLines(""), 0u);
    EXPECT_EQ(CountTextLines("A\r\nB\r\n"), 2u);
    EXPECT_EQ(CountTextLines("A\nB"), 2u);
    EXPECT_EQ(CountTextLines("\n"), 1u);
}

TEST(ReceiptDbText, TotalsFromTheIntegerAmount)
{
    EXPECT_EQ(DBDocTypeToStr(1), "ПРИХОД");
    EXPECT_EQ(DBDocTypeToStr(4), "ВОЗВРАТ РАСХОДА");
    // Types 1 to 4 are receipts; a number beyond them has an empty name.
    EXPECT_EQ(DBDocTypeToStr(5), "");
    EXPECT_FALSE(IsReceiptDocType(0));
    EXPECT_TRUE(IsReceiptDocType(3));
    // 0.125 money units is a tie that a double of the amount can round down.
    EXPECT_EQ(ReceiptTotalLines(3, 17, "01.02.2024 10:00:00", 2, 1250, ','),
              (Lines{"СМЕНА 3/ФД 17", "01.02.2024 10:00:00  КАССОВЫЙ ЧЕК/РАСХОД", "ИТОГ =0,13", ""}));
    // The amount is in ten-thousandths: 123456789 is 12345.6789, rounded to 12345.68. The total is
    // the third line.
    EXPECT_EQ(ReceiptTotalLines(1, 1, "d", 1, 123456789, '.')[2], "ИТОГ =12345.68");
}
