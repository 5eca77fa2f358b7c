// GS1 element strings: classification by length, the AI scan and the GTIN.
#include "gs1_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The separator byte that ends an element of variable length before its maximum.
const std::string GS = "\x1D";

// Returns the parser's result code, 0 for success. The length comes from size(), so an empty
// string is passed as length 0 and a zero byte would not cut the input short.
int parse(const std::string& code, TMarkingDesc& desc)
{
    return parse_gs1(reinterpret_cast<const uint8_t*>(code.data()), code.size(), desc);
}

// AI 01 with its GTIN, AI 21 with a 7-character serial, AI 91 with 4 characters, AI 92 and a tail.
const std::string kFullCode = "0104607012345678"
                              "21"
                              "ABC1234" +
                              GS +
                              "91"
                              "EE06" +
                              GS +
                              "92"
                              "tail!not*scanned";

} // namespace

TEST(Gs1Parser, ClassifiesByLengthWithoutLookingAtTheCode)
{
    struct Case
    {
        std::string code;
        int result;
        int dataType;
    };
    // Digits are not required: eight letters pass as EAN-8. Length 20 is the one that also needs
    // its dashes, at indexes 2 and 9; moving either gives result 5 and leaves data_type 0. An
    // empty input succeeds as a DataMatrix code.
    const Case cases[] = {
        {"ABCDEFGH", 0, kMarkingEAN8},
        {"4607012345678", 0, kMarkingEAN13},
        {"14607012345675", 0, kMarkingITF14},
        {"AB-123456-ABCDEFGHIJ", 0, kMarkingFur},
        {"AB1123456-ABCDEFGHIJ", 5, 0},
        {"AB-1234567ABCDEFGHIJ", 5, 0},
        {std::string(29, 'x'), 0, kMarkingGS1DataMatrix},
        {"", 0, kMarkingGS1DataMatrix},
    };
    for (const Case& c : cases) {
        // A new description for each case, so that no field set by the case before can satisfy a
        // check.
        TMarkingDesc desc;
        EXPECT_EQ(parse(c.code, desc), c.result) << c.code;
        EXPECT_EQ(desc.data_type, c.dataType) << c.code;
        EXPECT_EQ(desc.is_crypto_tobacco, c.code.size() == 29 ? 1 : 0) << c.code;
    }
}

TEST(Gs1Parser, RecordsTheElementsAndLeavesTheCryptoTailUnscanned)
{
    TMarkingDesc desc;
    ASSERT_EQ(parse(kFullCode, desc), 0);
    EXPECT_EQ(desc.is_gtin_present, 1);
    EXPECT_EQ(desc.kiz_id_offset, 0);
    EXPECT_EQ(desc.is_serial_present, 1);
    // The offset points at the AI and the size counts only the data: AI 01 and its GTIN fill bytes
    // 0 to 15, "21" stands at 16, and the seven serial characters at 18 to 24.
    EXPECT_EQ(desc.serial_offset, 16);
    EXPECT_EQ(desc.serial_size, 7);
    EXPECT_EQ(desc.is_crypto_asymmetric, 1);
    // GS at 25 puts AI 91 at 26. Its four characters end at 31 and the next GS is at 32, so AI 92
    // starts at 33.
    EXPECT_EQ(desc.kpkiz_id_offset, 26);
    EXPECT_EQ(desc.kpkiz_sign_offset, 33);
    EXPECT_EQ(desc.data_type, kMarkingGS1DataMatrix);
    EXPECT_EQ(GetGTIN(kFullCode), "04607012345678");
}

TEST(Gs1Parser, ResultsOfTheScan)
{
    struct Case
    {
        const char* what;
        std::string code;
        int result;
    };
    // Result 3 means a variable element without data, whether GS or the end of input follows its
    // AI. Result 1 means the AI is not recognised. Result 0 does not prove that the code is
    // complete: an AI cut after "8" and a GTIN with 10 of its 14 digits both end the scan quietly.
    const Case cases[] = {
        {"GS right after AI 21",
         "0104607012345678"
         "21" +
             GS + "xyz",
         3},
        {"letter where an AI is expected",
         "0104607012345678"
         "x1",
         1},
        {"unknown AI 99",
         "0104607012345678"
         "99abc",
         1},
        {"AI 93 ends the scan",
         "0104607012345678"
         "93"
         "ab" +
             GS + "??",
         0},
        {"last variable element ends with the input",
         "0104607012345678"
         "21"
         "ABC",
         0},
        {"input ends right after a variable AI",
         "0104607012345678"
         "10",
         3},
        {"input ends inside an AI",
         "0104607012345678"
         "8",
         0},
        {"fixed element longer than the input", "010460701234", 0},
        {"GS after a full-length element is skipped",
         "0104607012345678"
         "17"
         "250101" +
             GS +
             "21"
             "S",
         0},
    };
    for (const Case& c : cases) {
        TMarkingDesc desc;
        EXPECT_EQ(parse(c.code, desc), c.result) << c.what;
    }
}

TEST(Gs1Parser, AiLengthsByTheirFirstDigits)
{
    // The argument is the number formed by the digits read so far and the answer is the full AI
    // length. It has to stay the same as digits are added, as for 80, 800 and 8005, or the scan
    // would stop in the middle of an AI.
    EXPECT_EQ(gs1_check_ai_size(1), 2);
    EXPECT_EQ(gs1_check_ai_size(24), 3);
    EXPECT_EQ(gs1_check_ai_size(240), 3);
    EXPECT_EQ(gs1_check_ai_size(80), 4);
    EXPECT_EQ(gs1_check_ai_size(800), 4);
    EXPECT_EQ(gs1_check_ai_size(8005), 4);
    // AI 8005 is known only after its four digits; its data then ends at GS.
    TMarkingDesc desc;
    ASSERT_EQ(parse("0104607012345678"
                    "8005"
                    "123" +
                        GS +
                        "21"
                        "S1",
                    desc),
              0);
    // The offset lies two bytes before the data, here 20 - 2 = 18, although this four-digit AI
    // begins at 16. For two-digit AIs the same distance leads to the AI itself, as with the serial
    // at 24.
    EXPECT_EQ(desc.up_offset, 18);
    EXPECT_EQ(desc.up_size, 3);
    EXPECT_EQ(desc.serial_offset, 24);
    EXPECT_EQ(desc.serial_size, 2);
    // AI 17 with its date, recorded as the expiry.
    ASSERT_EQ(parse("17"
                    "261231"
                    "0104607012345678",
                    desc),
              0);
    EXPECT_EQ(desc.is_expdate_present, 1);
    EXPECT_EQ(desc.expdate_offset, 0);
    // AI 17 and its six digits take bytes 0 to 7, so the GTIN element need not start at 0.
    EXPECT_EQ(desc.kiz_id_offset, 8);
}

TEST(Gs1Parser, VariableElementEndsAtItsMaximumLength)
{
    TMarkingDesc desc;
    // Two AI digits and 20 data characters fill bytes 0 to 21. The maximum is reached there, so
    // "21" is read as the next AI without a GS between them.
    EXPECT_EQ(parse("10" + std::string(20, '1') +
                        "21"
                        "x",
                    desc),
              0);
    EXPECT_EQ(desc.serial_offset, 22);
}

TEST(Gs1Parser, GtinOnlyFromTheDataOfAi01)
{
    struct Case
    {
        const char* what;
        std::string code;
        std::string gtin;
    };
    // An empty string stands both for a code without a GTIN and for a failed parse: the unknown AI
    // 99 discards a GTIN that was already read. The 29-character tobacco code has no AI at all,
    // and its first 14 characters are the GTIN.
    const Case cases[] = {
        {"full code", kFullCode, "04607012345678"},
        {"tobacco", "04607012345678-abcdefg1234567", "04607012345678"},
        {"too short for its GTIN", "010460701234", ""},
        {"fewer than 8 characters", "0104607", ""},
        {"serial only", "21ABCDEFG" + GS + "91ab", ""},
        {"SSCC with a serial",
         "00046070123456789012"
         "21S",
         ""},
        {"parse failure",
         "0104607012345678"
         "99x",
         ""},
        {"EAN-13 is not a marking code", "4607012345678", ""},
        {"GTIN after another element", "21S1" + GS + "0104607012345678", "04607012345678"},
        // An SSCC beside the GTIN, in either order, never takes its place.
        {"SSCC after the GTIN",
         "0104601234567893"
         "00046012345000000012",
         "04601234567893"},
        {"SSCC before the GTIN",
         "00046012345000000012"
         "0104601234567893",
         "04601234567893"},
        {"SSCC after a serial after the GTIN",
         "0104601234567893"
         "21ABC" +
             GS + "00046012345000000012",
         "04601234567893"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGTIN(c.code), c.gtin) << c.what;
}

TEST(Gs1Parser, CyrillicLettersNeverReadAsDigitsOrGS)
{
    // U+0430..U+0439 have the low bytes of "0".."9"; U+041D that of GS.
    const std::string cyrillicAi01 = "\xD0\xB0\xD0\xB1"; // "аб": low bytes "01"
    EXPECT_EQ(GetGTIN(cyrillicAi01 + "04607012345678"
                                     "21ABC"),
              "");
    const std::string en = "\xD0\x9D"; // "Н" does not end the serial, so no AI 01 follows it
    EXPECT_EQ(GetGTIN("21ABC" + en + "0104607012345678"), "");
    // The same text with a real GS gives the GTIN, which shows that the separator alone made the
    // difference above.
    EXPECT_EQ(GetGTIN("21ABC" + GS + "0104607012345678"), "04607012345678");
    // A Cyrillic GTIN digit stops the GTIN.
    EXPECT_EQ(GetGTIN("01"
                      "\xD0\xB0"
                      "4607012345678"
                      "21ABCDEF"),
              "");
}

TEST(Gs1Parser, OverlongInputFails)
{
    // The code is 18 characters over the limit. It begins with a well-formed GTIN, yet the whole
    // input is refused instead of being read up to the limit.
    const std::string code = "0104607012345678"
                             "21" +
                             std::string(kGs1MaxLength, 'A');
    EXPECT_EQ(GetGTIN(code), "");
    TMarkingDesc desc;
    EXPECT_EQ(parse(code, desc), 1);
}
