#include "RNMUtil.h"
#include "StringUtils.h"

#include <gtest/gtest.h>

TEST(RNMUtil, CrcCheckValue) { EXPECT_EQ(RNMCrc16("123456789"), 0x29B1); }

TEST(RNMUtil, CalcRNMTable)
{
    struct Case
    {
        const char* order;
        const char* inn;
        const char* serial;
        const char* rnm;
    };
    const Case cases[] = {
        // the documented example: data 000000000500123456789000000000000000012345, crc 44127
        {"5", "1234567890", "12345", "0000000005044127"},
        {"1", "7707083893", "0000012345", "0000000001054223"},
        {"0000000001", "7707083893", "12345", "0000000001054223"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcRNM(c.order, c.inn, c.serial), c.rnm) << c.order << " " << c.inn << " " << c.serial;
}

TEST(RNMUtil, CalcRNMPadsButNeverCuts)
{
    // Empty INN and factory number count as 12 and 20 zeros.
    const uint16_t crc = RNMCrc16("0000000007" + std::string(32, '0'));
    std::string check = std::to_string(crc);
    check.insert(0, 6 - check.size(), '0');
    EXPECT_EQ(CalcRNM("7", "", ""), "0000000007" + check);

    // An order number over 10 digits keeps all of them, in the CRC input and in the result.
    const std::string longOrder = "123456789012";
    const std::string rnm = CalcRNM(longOrder, "7707083893", "1");
    EXPECT_EQ(rnm.substr(0, 12), longOrder);
    std::string crcText = std::to_string(RNMCrc16(longOrder + "007707083893" + std::string(19, '0') + "1"));
    crcText.insert(0, 6 - crcText.size(), '0');
    EXPECT_EQ(rnm, longOrder + crcText);
}

TEST(RNMUtil, CutModeCutsEveryPartToItsWidth)
{
    // The test program's generator: number 1, INN 12, factory number 123.
    const std::string data = "0000000001"
                             "000000000012"
                             "00000000000000000123";
    std::string crc = std::to_string(RNMCrc16(data));
    crc.insert(0, 6 - crc.size(), '0');
    EXPECT_EQ(CalcRNM("1", "12", "123", PadMode::Cut), "0000000001" + crc);
    // Over-long parts lose their tail characters in Cut mode only.
    const std::string serial21 = "123456789012345678901";
    EXPECT_EQ(CalcRNM("1", "12", serial21, PadMode::Cut), CalcRNM("1", "12", serial21.substr(0, 20)));
    EXPECT_NE(CalcRNM("1", "12", serial21, PadMode::Keep), CalcRNM("1", "12", serial21.substr(0, 20)));
    EXPECT_EQ(CalcRNM("123456789012", "1234567890123", "1", PadMode::Cut), CalcRNM("1234567890", "123456789012", "1"));
    // Within the widths both modes agree; three empty fields give ten zeros and a 6-digit check.
    EXPECT_EQ(CalcRNM("", "", "", PadMode::Cut), CalcRNM("", "", ""));
    EXPECT_EQ(CalcRNM("", "", "", PadMode::Cut).size(), 16u);
    EXPECT_EQ(CalcRNM("", "", "", PadMode::Cut).substr(0, 10), "0000000000");
}

TEST(RNMUtil, CheckRNM)
{
    EXPECT_TRUE(CheckRNM("0000000005044127", "1234567890", "12345"));
    EXPECT_FALSE(CheckRNM("0000000005044128", "1234567890", "12345"));
    // another user's INN or another register's number
    EXPECT_FALSE(CheckRNM("0000000005044127", "7707083893", "12345"));
    EXPECT_FALSE(CheckRNM("0000000005044127", "1234567890", "12346"));
    // extra characters never match, nor does a short RNM (it is padded before the compare)
    EXPECT_FALSE(CheckRNM("0000000005044127 ", "1234567890", "12345"));
    EXPECT_FALSE(CheckRNM("00000000050441270", "1234567890", "12345"));
    EXPECT_FALSE(CheckRNM("5", "1234567890", "12345"));
    EXPECT_FALSE(CheckRNM("", "1234567890", "12345"));
    // Cyrillic text is counted by characters, not bytes
    EXPECT_FALSE(CheckRNM("ЖЖЖЖЖЖЖЖЖЖ044127", "1234567890", "12345"));
}

TEST(RNMUtil, CheckINNTable)
{
    struct Case
    {
        const char* inn;
        bool valid;
    };
    const Case cases[] = {
        // organisations from the public register
        {"7707083893", true}, // Sberbank
        {"7736050003", true}, // Gazprom
        {"7736207543", true}, // Yandex
        {"7706107510", true}, // Rosneft
        {"7712040126", true}, // Aeroflot
        {"7708004767", true}, // Lukoil
        {"7740000076", true}, // MTS
        {"7830002293", true}, // Lenenergo
        // a 12-digit number of a person
        {"500100732259", true},
        // wrong check digits
        {"7707083894", false},
        {"1234567890", false},
        {"500100732250", false}, // twelfth digit wrong
        {"500100732266", false}, // eleventh wrong, twelfth matches its own sum
        // other lengths
        {"", false},
        {"770708389", false},
        {"77070838931", false},
        {"5001007322590", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckINN(c.inn), c.valid) << c.inn;
}

TEST(RNMUtil, INNCheckDigits)
{
    EXPECT_EQ(INNCheckDigit(10, "770708389"), 3);
    EXPECT_EQ(INNCheckDigit(11, "5001007322"), 5);
    EXPECT_EQ(INNCheckDigit(12, "50010073225"), 9);
}

TEST(RNMUtil, NonDigitInINNRaisesNotFalse)
{
    EXPECT_THROW(CheckINN("77070A3893"), EConvertError);
    EXPECT_THROW(CheckINN("770708389X"), EConvertError);
    EXPECT_THROW(CheckINN("5001007322Ж9"), EConvertError);
    EXPECT_THROW(CheckINN("50010073225Ж"), EConvertError);
    // A letter in the last place raises also when the eleventh digit already fails.
    EXPECT_THROW(CheckINN("22222222222X"), EConvertError);
    // Cyrillic letters count as one character each: 10 characters, one of them a letter
    EXPECT_THROW(CheckINN("770708389Д"), EConvertError);
    // 11 characters are not valid whatever they hold
    EXPECT_FALSE(CheckINN("7707083893Д"));
}
