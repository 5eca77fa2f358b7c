/*
 * Feeds text and label-value pairs to a TSlip and compares the finished lines, then does the same
 * for whole registration reports. A slip gathers lines in call order, and its width, right
 * alignment and Width2 shape what is added after they are set, so each test configures the slip
 * before adding. ReportParams supplies one sample registration, and the report tests change their
 * own copy to switch single lines on or off before AddRegParamsToSlip writes them. The small text,
 * version and date helpers are checked on their own.
 */
#include "slip.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

TEST(Slip, AddStrCentresAndCutsByCharacters)
{
    TSlip slip(10);
    slip.AddStr("АБВ", true);             // (10 - 3) div 2 = 3 blanks
    slip.AddStr("АБВГ", true);            // 3 blanks
    slip.AddStr("АБВГДЕЖЗИЙКЛ", true);    // longer than the width: no blanks, not cut
    // Wrapped into pieces of 10, 10 and 1. Each Cyrillic letter takes two bytes in UTF-8, so
    // cutting at 10 bytes would leave five letters on a line.
    slip.AddStr("АБВГДЕЖЗИЙКЛМНОПРСТУФ"); // 21 characters, 42 bytes
    // Empty text adds no line: the expected list goes straight from "Ф" to the digits.
    slip.AddStr("");
    // Text of exactly the width makes one line, with no empty remainder after it.
    slip.AddStr("1234567890");
    EXPECT_EQ(slip.Lines(),
              Lines({"   АБВ", "   АБВГ", "АБВГДЕЖЗИЙКЛ", "АБВГДЕЖЗИЙ", "КЛМНОПРСТУ", "Ф", "1234567890"}));
}

TEST(Slip, AWidthBelowOneDoesNotLoop)
{
    // Cutting off pieces of zero characters would make no progress, so at this width text stays
    // whole on one line.
    TSlip slip(0);
    slip.AddStr("Номер ФД:");
    slip.AddStr("");
    slip.SetRightAligned(true);
    // 4 + 3 characters exceed a width of 0, so the blanks fall back to one, and the joined pair is
    // not wrapped.
    slip.AddPair("ФПД:", "123");
    EXPECT_EQ(slip.Lines(), Lines({"Номер ФД:", "ФПД: 123"}));
}

TEST(Slip, Pairs)
{
    TSlip slip(20);
    slip.SetRightAligned(true);
    slip.AddPair("ИНН:", "7707083893");           // 4 + 6 blanks + 10
    slip.AddPair("Пользователь:", "ООО Ромашка"); // 13 + 11 > 20: one blank, then wrapped
    slip.SetRightAligned(false);
    // Width2 counts for pairs that are not right aligned: "ИНН:" has 4 characters, so 4 blanks
    // bring it to 8 before ": ".
    slip.SetWidth2(8);
    slip.AddPair("ИНН:", "1");
    // The result has 13 + 2 + 11 = 26 characters and still stands on one line of a 20-wide slip:
    // pairs in this layout are not wrapped.
    slip.AddPair("Пользователь:", "ООО Ромашка"); // label over Width2: no blanks before ": "
    EXPECT_EQ(slip.Lines(), Lines({"ИНН:      7707083893", "Пользователь: ООО Ро", "машка", "ИНН:    : 1",
                                   "Пользователь:: ООО Ромашка"}));
}

TEST(Slip, ReportTexts)
{
    EXPECT_EQ(FFDVersionToStr(0), "ФФД 1.0 beta");
    EXPECT_EQ(FFDVersionToStr(2), "ФФД 1.05");
    EXPECT_EQ(FFDVersionToStr(4), "ФФД 1.2");
    // An unknown code gives empty text rather than an error, and so does reason code 0 below.
    EXPECT_EQ(FFDVersionToStr(255), "");
    EXPECT_EQ(ReasonCodeToStr(1), "Замена ФН");
    EXPECT_EQ(ReasonCodeToStr(4), "Изменение настроек ККТ");
    EXPECT_EQ(ReasonCodeToStr(0), "");
}

TEST(Slip, CompareVersion)
{
    EXPECT_EQ(CompareVersion(4, 13, 0, 593, 4, 13, 0, 594), -1);
    EXPECT_EQ(CompareVersion(4, 13, 0, 594, 4, 13, 0, 594), 0);
    // The first differing part decides: 14 against 13 settles it, although the last part, 0
    // against 594, points the other way.
    EXPECT_EQ(CompareVersion(4, 14, 0, 0, 4, 13, 0, 594), 1);
    EXPECT_EQ(CompareVersion(5, 0, 0, 0, 4, 13, 0, 594), 1);
    // parts compare unsigned
    EXPECT_EQ(CompareVersion(0xFFFFFFFFu, 0, 0, 0, 1, 0, 0, 0), 1);
}

TEST(Slip, DefaultDateTime)
{
    // 45292 = 2024-01-01; 0.5 = noon
    EXPECT_EQ(DefaultDateTimeToStr(45292.0 + 0.5 + 5.0 / 86400), "01.01.2024 12:00:05");
    // Zero is a real date here, day 0 of the TDateTime count, and is not printed as blank.
    EXPECT_EQ(DefaultDateTimeToStr(0.0), "30.12.1899 00:00:00");
}

namespace {

// Returned by value, so a test can change fields without touching what the others get. The flags
// are chosen to bring out many optional lines at once.
TRegParams ReportParams()
{
    TRegParams p;
    // With FirstTime and NewFN both false the report gives the reasons for the change; the tests
    // below set one or the other to drop them.
    p.FirstTime = false;
    p.NewFN = false;
    p.DateTime = 45292.0 + 0.5;
    p.DocNumber = 12;
    p.FiscalSign = "1234567890";
    p.RNM = "0000000001054223";
    p.KKTSerial = "0000000000012345";
    p.FNSerial = "9999078900001234";
    p.User = "ООО \"Ромашка и партнёры\"";
    p.INN = "7707083893";
    p.Cashier = "Иванов";
    p.Address = "г. Москва";
    p.PayPlace = "Магазин";
    p.SenderEmail = "shop@example.ru";
    p.TaxOfficeURL = "www.nalog.gov.ru";
    p.FFD = 4;
    p.ReasonCode = 3;
    // Bits 0 and 31, the two ends of the mask; the screen report lists them by bit number, as 0
    // and 31.
    p.ReasonCodesEx = 0x80000001u;
    p.OFDName = "ОФД";
    p.OFDINN = "7704358518";
    p.OFDServer = "ofd.example";
    p.OFDPort = 7777;
    p.ServerKM = "km.example";
    p.PortKM = 7790;
    // Bits 0 and 1, so two tax systems are listed, each on its own line.
    p.TaxSystem = 0x03;
    // Bit 2, the automatic mode. It also brings out the AutomatNumber line, which the receipt test
    // loses by changing the mode.
    p.WorkMode = 0x04;
    p.AutomatNumber = "17";
    p.WorkModeEx = 0x10;
    p.Agent = 0;
    return p;
}

} // namespace

TEST(Slip, RegistrationReportForTheScreen)
{
    // The page before the write: 80 characters, labels padded to 24, no header.
    TSlip slip(80);
    slip.SetWidth2(24);
    TRegParams p = ReportParams();
    // Set here because the sample leaves it out; the other two reports, without it, have no
    // cashier INN line.
    p.CashierINN = "500100732259";
    // With false, the title, date, document number and fiscal sign are left out, although the
    // sample fills those fields.
    AddRegParamsToSlip(slip, false, p);
    EXPECT_EQ(slip.Lines(), Lines({
                                "РНМ ККТ:                : 0000000001054223",
                                "ЗН ККТ:                 : 0000000000012345",
                                "ЗН ФН:                  : 9999078900001234",
                                "Пользователь:           : ООО \"Ромашка и партнёры\"",
                                "ИНН пользователя:       : 7707083893",
                                "Кассир:                 : Иванов",
                                "ИНН кассира:            : 500100732259",
                                "Адрес расчета:          : г. Москва",
                                "Место расчета:          : Магазин",
                                "E-mail отправит.:       : shop@example.ru",
                                "Сайт налог. органа:     : www.nalog.gov.ru",
                                "Версия ФФД:             : ФФД 1.2",
                                "Причина перерегистр.:   : Изменение реквизитов",
                                "Расширенные коды причин изменения сведений о ККТ:",
                                "  0 [Замена фискального накопителя]",
                                "  31 [Иные причины]",
                                "Имя ОФД:                : ОФД",
                                "ИНН ОФД:                : 7704358518",
                                "Сервер ОФД:             : ofd.example",
                                "Порт ОФД:               : 7777",
                                "Сервер КМ:              : km.example",
                                "Порт КМ:                : 7790",
                                "Системы налогообложения",
                                " [ОСН]",
                                " [УСН доход]",
                                "Режим работы",
                                " [Автоматический режим]",
                                " Номер автомата         : 17",
                                " [Торговля маркированными товарами]",
                                "Признак агента",
                                " Нет",
                            }));
}

TEST(Slip, RegistrationReportForTheReceipt)
{
    // After the write: the register's line width, pairs aligned right, with the header.
    TSlip slip(32);
    slip.SetRightAligned(true);
    TRegParams p = ReportParams();
    p.FirstTime = true; // no reason lines
    p.FFD = 2;          // no KM server
    // Adds the "Сайт ОФД" line, which the screen report, without this value, does not have.
    p.OFDUrl = "ofd.example";
    // Bits 0 and 2, giving two agent lines; a mask of 0 prints "Нет" instead.
    p.Agent = 0x05;
    p.WorkMode = 0x01;
    p.WorkModeEx = 0;
    p.TaxSystem = 0x20;
    // The date text comes from the callback. It ignores its argument, so the header line shows
    // that the returned string is used as it is.
    AddRegParamsToSlip(slip, true, p, [](double) { return std::string("01.01.2024 12:00:00"); });
    // The title is centred: (32 - 19) div 2 = 6 blanks. The e-mail pair needs 17 + 1 + 15 = 33
    // characters, one too many, so its last letter moves to the next line.
    EXPECT_EQ(slip.Lines(), Lines({
                                "      ОТЧЕТ О РЕГИСТРАЦИИ",
                                "Дата, Время: 01.01.2024 12:00:00",
                                "Номер ФД:                     12",
                                "ФПД:                  1234567890",
                                "РНМ ККТ:        0000000001054223",
                                "ЗН ККТ:         0000000000012345",
                                "ЗН ФН:          9999078900001234",
                                "Пользователь: ООО \"Ромашка и пар",
                                "тнёры\"",
                                "ИНН пользователя:     7707083893",
                                "Кассир:                   Иванов",
                                "Адрес расчета:         г. Москва",
                                "Место расчета:           Магазин",
                                "E-mail отправит.: shop@example.r",
                                "u",
                                "Сайт налог. органа: www.nalog.go",
                                "v.ru",
                                "Версия ФФД:             ФФД 1.05",
                                "Имя ОФД:                     ОФД",
                                "ИНН ОФД:              7704358518",
                                "Сайт ОФД:            ofd.example",
                                "Сервер ОФД:          ofd.example",
                                "Порт ОФД:                   7777",
                                "Системы налогообложения",
                                " [ПСН]",
                                "Режим работы",
                                " [Шифрование]",
                                "Признак агента",
                                " [Банк. плат. агент]",
                                " [Плат. агент]",
                            }));
}

TEST(Slip, NewFNPrintsNoReasonCode)
{
    TSlip slip(80);
    slip.SetWidth2(24);
    TRegParams p = ReportParams();
    // ReasonCode and ReasonCodesEx stay filled in from the sample, so their absence below comes
    // from the flags and not from missing data.
    p.NewFN = true;
    p.FFD = 2;
    AddRegParamsToSlip(slip, false, p);
    // Looks for label fragments instead of comparing the whole list, so changes to other lines do
    // not break this test.
    for (const std::string& line : slip.Lines()) {
        EXPECT_EQ(line.find("Причина"), std::string::npos) << line;
        EXPECT_EQ(line.find("Расширенные"), std::string::npos) << line;
        EXPECT_EQ(line.find("ИНН кассира"), std::string::npos) << line;
    }
}
