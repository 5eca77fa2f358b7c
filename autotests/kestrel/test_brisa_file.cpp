/*
 * Tests the exchange of registration data through text files: the written reports are compared
 * with stored golden files, and a parameter file is read back into TRegParams. The record from
 * reRegistration and the time kDocTime feed the golden comparison, so a change to either also
 * needs new golden files. Other tests cover attribute lookup, tax system codes, byte order marks
 * and file names. Files that a test writes go to a temporary folder of its own.
 */
#include "BrisaFile.h"
#include "CodePage.h"
#include "FileUtils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string dataFile(const char* name) { return std::string(WIZARD_TEST_DATA) + "/" + name; }

// 31.01.2024 13:05:09
const double kDocTime = 45322 + (13 * 3600 + 5 * 60 + 9) / 86400.0;

// Builds a re-registration that keeps its FN: FirstTime and NewFN are both false. It is returned
// by value, so a test can change its copy freely.
TRegParams reRegistration()
{
    TRegParams p;
    p.FirstTime = false;
    p.NewFN = false;
    p.User = "ООО \"Ромашка\"";
    p.Address = "г. Москва, ул. Ленина, 1";
    p.INN = "7707083893";
    p.RNM = "0000000005044127";
    p.KKTSerial = "0012345678";
    // A bit set with one bit per tax system code: code 1 is 1 << 1, which is 0b10.
    p.TaxSystem = 0b10;
    p.GameSign = true;
    p.Agent = 0b1001;
    p.DeliveryTradeSign = true;
    p.ExciseSign = true;
    p.DocType = 2;
    // Bits 0, 1, 2 and 4 are set. Bit 0 is encryption, the one that the parameter file test
    // expects to be clear.
    p.WorkMode = 0b10111;
    p.AutomatNumber = "A7";
    p.OFDINN = "7704358518";
    p.ReasonCode = 3;
    p.PayPlace = "Магазин №5";
    p.OFDName = "ООО \"Ярус\"";
    p.VersionKKT = "001";
    p.FFD = 2;
    p.FNSerial = "9999078900001234";
    p.DateTime = kDocTime;
    p.DocNumber = 17;
    p.FiscalSign = "3522011827";
    p.Cashier = "Старший кассир Иванова";
    return p;
}

} // namespace

// Compares whole file contents, so a changed word, line order or encoding in any of the three
// writers shows up here.
TEST(BrisaFile, WrittenFilesMatchTheGoldenBytes)
{
    QTemporaryDir dir;
    const std::string kkt = dir.filePath("kkt.txt").toStdString();
    // The fields are filled by position. The two adjacent literals join into one long field, so
    // the list has seven values, not eight.
    WriteBrisaKKTParams({"F-01", "0012345678", "КАССА-Ф", "9999078900001234",
                         "ФН Шифровальное (криптографическое) средство защиты фискальных данных фискальный накопитель "
                         "ФН-1.1",
                         "19", "A7"},
                        kkt);
    EXPECT_EQ(ReadFileData(kkt), ReadFileData(dataFile("brisa_kkt.txt")));

    const std::string reg = dir.filePath("reg.txt").toStdString();
    WriteBrisaRegReport(reRegistration(), reg);
    EXPECT_EQ(ReadFileData(reg), ReadFileData(dataFile("brisa_reg.txt")));

    TBrisaCloseFNRec close;
    close.UserName = "ООО \"Ромашка\"";
    close.Address = "г. Москва, ул. Ленина, 1";
    close.PayPlace = "Магазин №5";
    close.INN = "7707083893";
    close.RNM = "0000000005044127";
    close.KKTSerial = "0012345678";
    close.FFD = 2;
    close.SessionNumber = 41;
    close.Cashier = "Иванова";
    close.FNSerial = "9999078900001234";
    close.DateTime = kDocTime;
    close.DocNumber = 18;
    close.FiscalSign = "1234567890";
    const std::string closeName = dir.filePath("close.txt").toStdString();
    WriteBrisaCloseReport(close, closeName);
    EXPECT_EQ(ReadFileData(closeName), ReadFileData(dataFile("brisa_close.txt")));
}

TEST(BrisaFile, TheReasonLineIsWrittenForReRegistrationsOnly)
{
    // Returns the whole line instead of a flag, so one check covers both presence and number.
    // Calling rfind with position 0 can match only at the start, which makes it a prefix test.
    auto hasReason = [](const TRegParams& p) {
        for (const auto& line : BrisaRegReportLines(p))
            if (line.rfind("Код причины перерегистрации: ", 0) == 0)
                return line;
        return std::string();
    };
    TRegParams p = reRegistration();
    EXPECT_EQ(hasReason(p), "Код причины перерегистрации: 3");
    p.NewFN = true;
    p.ReasonCode = 1;
    EXPECT_EQ(hasReason(p), "Код причины перерегистрации: 1");
    // ReasonCode is still 1 here, so the line disappears because of FirstTime and not because the
    // code is missing.
    p.FirstTime = true;
    p.NewFN = false;
    EXPECT_EQ(hasReason(p), "");
    p.TaxSystem = 0;
    // With no tax bits set the line is still written, as its label with nothing after it, and
    // keeps index 7.
    EXPECT_EQ(BrisaRegReportLines(p)[7], "системы налогообложения: ");
}

TEST(BrisaFile, ReadsTheChainsParameterFile)
{
    TRegParams p;
    // Fields are preset to 255 so that leftover bits would show: the reader has to replace these
    // masks, not add to them. Cashier is preset for the opposite reason, as the reader must leave
    // it alone.
    p.WorkModeEx = 255;
    p.Agent = 255;
    p.Cashier = "kept";
    ReadBrisaRegParams(p, dataFile("brisa_params.txt"));
    EXPECT_EQ(p.User, "ООО \"Ромашка\"");
    EXPECT_EQ(p.Address, "г. Москва, ул. Ленина, 1");
    EXPECT_EQ(p.INN, "7707083893");
    EXPECT_EQ(p.RNM, "0000000005044127");
    EXPECT_EQ(p.TaxSystem, 0b10);
    EXPECT_EQ(p.Agent, 0b1001);      // " 1 " counts, "0" does not
    EXPECT_EQ(p.WorkMode, 0b10110);  // "01" is not "1": no encryption
    EXPECT_EQ(p.WorkModeEx, 0b1101); // excise, lottery, printer in automat; never "all modes"
    EXPECT_TRUE(p.LotterySign);
    EXPECT_FALSE(p.GameSign);
    EXPECT_TRUE(p.PayTerminalSign);
    EXPECT_TRUE(p.PrinterInAutomat);
    EXPECT_EQ(p.PayPlace, "Магазин №5");
    EXPECT_EQ(p.OFDName, "ООО \"Ярус\"");
    EXPECT_EQ(p.OFDINN, "7704358518");
    EXPECT_EQ(p.OFDServer, "ofd.example.ru");
    EXPECT_EQ(p.OFDPort, 7777);
    EXPECT_EQ(p.Cashier, "kept");
}

// Parsing is all or nothing: after an error the record still holds what it held before the call.
TEST(BrisaFile, AFailingFileChangesNothing)
{
    const std::vector<std::string> good = LoadLinesFromFile(dataFile("brisa_params.txt"));
    struct Case
    {
        std::string drop;    // line prefix removed
        std::string replace; // line added
        std::string message;
    };
    // Each case removes one line from the good file and may add a bad one in its place. "77x" must
    // be rejected as a whole, not read as 77, and 6 is one past the highest tax system code, 5.
    const Case cases[] = {
        {"Порт:", "", "Не найден атрибут файла: Порт"},
        {"ИНН ОФД:", "", "Не найден атрибут файла: ИНН ОФД"},
        {"Порт:", "Порт: 77x", "Некорректное значение атрибута файла \"Порт\": 77x"},
        {"системы налогообложения:", "системы налогообложения: 6", "Некорректная система налогообложения: 6"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const auto& line : good)
            if (line.rfind(c.drop, 0) != 0)
                lines.push_back(line);
        if (!c.replace.empty())
            lines.push_back(c.replace);
        TRegParams p;
        p.User = "before";
        p.WorkModeEx = 255;
        try {
            ParseBrisaRegParams(p, lines);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << c.message;
        } catch (const EBrisaFileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(p.User, "before") << c.message;
        EXPECT_EQ(p.WorkModeEx, 255) << c.message;
        // The good file does contain an INN, so an empty one proves that fields read before the
        // error were not stored either.
        EXPECT_EQ(p.INN, "") << c.message;
    }
}

// Names match without regard to case but only in full, so "Адре" does not find "Адрес". The first
// matching line wins, the value starts after the first colon, and spaces around it are dropped.
TEST(BrisaFile, AttributeLookup)
{
    const std::vector<std::string> lines = {"адрес: Москва", "Адрес:Тверь", "ИНН: 1: 2", "Флаг:  1 ", "Ноль: 01"};
    EXPECT_EQ(GetFileAttr(lines, "Адрес"), "Москва");
    EXPECT_EQ(GetFileAttr({"Адрес:Тверь"}, "АДРЕС"), "Тверь");
    EXPECT_EQ(GetFileAttr(lines, "ИНН"), "1: 2");
    EXPECT_TRUE(GetFileAttrBool(lines, "Флаг"));
    // A flag is true only for the text "1". "01" is false as a flag although it reads as the
    // integer 1.
    EXPECT_FALSE(GetFileAttrBool(lines, "Ноль"));
    EXPECT_EQ(GetFileAttrInt(lines, "Ноль"), 1);
    EXPECT_THROW(GetFileAttr(lines, "Адре"), EBrisaFileError);
    // 99999999999 does not fit a 32-bit int and has to be an error, not a wrapped number.
    EXPECT_THROW(GetFileAttrInt({"N: 99999999999"}, "N"), EBrisaFileError);
    EXPECT_EQ(TaxSystemCodeToBits(0), 1);
    // The mask is 1 << code, so code 5 gives 32.
    EXPECT_EQ(TaxSystemCodeToBits(5), 32);
    EXPECT_THROW(TaxSystemCodeToBits(-1), EBrisaFileError);
    // Bits 3 and 5 are set and the lowest one is reported. In the next check only bits 6 and 7 are
    // set; they have no code, so the result is empty.
    EXPECT_EQ(TaxSystemBitsToCode(0b101000), "3");
    EXPECT_EQ(TaxSystemBitsToCode(0b11000000), "");
}

TEST(BrisaFile, AFileWithAByteOrderMarkIsReadAsUnicode)
{
    QTemporaryDir dir;
    std::vector<std::string> lines = LoadLinesFromFile(dataFile("brisa_params.txt"));
    // The three bytes of the UTF-8 byte order mark.
    std::string text = "\xEF\xBB\xBF";
    for (const auto& line : lines)
        text += line + "\n";
    const std::string name = dir.filePath("bom.txt").toStdString();
    FILE* f = fopen(name.c_str(), "wb");
    // Stops the test before a null handle reaches fwrite.
    ASSERT_TRUE(f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    TRegParams p;
    ReadBrisaRegParams(p, name);
    // A Cyrillic value is checked because pure ASCII would look the same in a wrong code page.
    EXPECT_EQ(p.PayPlace, "Магазин №5");
}

TEST(BrisaFile, FileNamesStayInTheirFolder)
{
    // The name is the date, the two-digit first argument, then the third argument before the
    // second, joined by underscores.
    EXPECT_EQ(BrisaFileName(4, "0012345678", "F-01", kDocTime), "20240131_04_F-01_0012345678.txt");
    // Slashes and backslashes become underscores while dots stay, so "12/..\x" turns into
    // "12_.._x" and can no longer lead to another folder.
    EXPECT_EQ(BrisaFileName(3, "12/..\\x", "../../etc/passwd", kDocTime), "20240131_03_.._.._etc_passwd_12_.._x.txt");
    // Control characters and the colon are replaced too: "a\nb\x7F" becomes "a_b_", and the
    // joining underscore makes the double one before "C_x".
    EXPECT_EQ(BrisaFileName(1, "C:x", "a\nb\x7F", kDocTime), "20240131_01_a_b__C_x.txt");
    const std::string name = BrisaFileName(2, "..", "..", kDocTime);
    EXPECT_EQ(name.find('/'), std::string::npos);
}
