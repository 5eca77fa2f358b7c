// The marking-code pages (FFD 1.05 and 1.2) and the scanner service page.
#include "PageFixture.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "fmuFNKTN.h"
#include "fmuFNKTN2.h"
#include "fmuServiceKorvid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Kept as a string of its own because a hex escape takes in every hex digit that follows: written
// together with "91EE06" it would be read as one long escape.
const std::string GS = "\x1D";

} // namespace

// Holds one pointer per page type; a test creates the page it needs. They are members rather than
// locals so that TearDown controls when they are destroyed.
class MarkingPage : public PageFixture
{
public:
    // The pages go before the base fixture is torn down, so their destructors still find the
    // driver and services that it set up.
    void TearDown() override
    {
        ktn.reset();
        ktn2.reset();
        korvid.reset();
        PageFixture::TearDown();
    }
    std::unique_ptr<TfmFNKTN> ktn;
    std::unique_ptr<TfmFNKTN2> ktn2;
    std::unique_ptr<TfmServiceKorvid> korvid;
};

TEST_F(MarkingPage, Ffd105SendsByMarkingType)
{
    ktn = std::make_unique<TfmFNKTN>();
    struct Case
    {
        int row;
        bool hex;
        QString text;
        Trace trace;
    };
    // In the first two rows the code is cleaned before sending. "ABC" and "123" on two lines
    // become ABC123, and the hex bytes 41 42 43, split over two lines, become ABC.
    const Case cases[] = {
        // A DataMatrix code on two lines goes as one line, with the GTIN.
        {4,
         false,
         "ABC\n123",
         {"MarkingType=17485", "SerialNumber=ABC123", "GTIN=04607012345678", "FNSendItemCodeData()"}},
        {4,
         true,
         "41 42\n43",
         {"MarkingType=17485", "SerialNumber=ABC", "GTIN=04607012345678", "FNSendItemCodeData()"}},
        // Other types: the text unchanged, HEX to BarcodeHex without any conversion.
        {2, true, "34 36 30", {"MarkingType=17677", "BarcodeHex=34 36 30", "FNSendItemCodeData()"}},
        {1, false, "46070123", {"MarkingType=17672", "BarCode=46070123", "FNSendItemCodeData()"}},
    };
    for (const Case& c : cases) {
        ktn->cbMarkingType->setCurrentIndex(c.row);
        // Filled in for each row, even where the type does not use it, so the traces of the last
        // two rows prove that GTIN is left out there.
        ktn->edtGTIN->setText("04607012345678");
        (c.hex ? ktn->rbHEX : ktn->rbASCII)->setChecked(true);
        ktn->memBarcode->setPlainText(c.text);
        // Changing type, mode and text comes before this point, so the trace holds the button's
        // work alone.
        take();
        ktn->btnFNSendItemCodeData->click();
        EXPECT_EQ(take(), c.trace) << c.row;
    }
    // The result is not checked: a failure shows no message.
    fake->setResult(TallyxMethod::FNSendItemCodeData, 1);
    ktn->btnFNSendItemCodeData->click();
    EXPECT_TRUE(errors().isEmpty());
}

// The three steps go from the starting type to row 4 and on to row 5, so the GTIN field is seen
// switching both on and off.
TEST_F(MarkingPage, Ffd105GtinFieldAndDescriptionFollowTheType)
{
    ktn = std::make_unique<TfmFNKTN>();
    EXPECT_FALSE(ktn->edtGTIN->isEnabled());
    EXPECT_EQ(ktn->lblDataInfo->text(), "Массив информации шк товара. Длина до 30 байт");
    ktn->cbMarkingType->setCurrentIndex(4);
    EXPECT_TRUE(ktn->edtGTIN->isEnabled());
    EXPECT_EQ(ktn->lblDataInfo->text(), "Серийный номер (и GTIN)");
    ktn->cbMarkingType->setCurrentIndex(5);
    EXPECT_FALSE(ktn->edtGTIN->isEnabled());
    EXPECT_EQ(ktn->lblDataInfo->text(), "Код мехового изделия. 20 символов (СС-ЦЦЦЦЦЦ-СССССССССС)");
}

TEST_F(MarkingPage, Ffd105BadHexSerialIsRefusedNotCut)
{
    ktn = std::make_unique<TfmFNKTN>();
    ktn->cbMarkingType->setCurrentIndex(4);
    ktn->rbHEX->setChecked(true);
    ktn->memBarcode->setPlainText("30 31 ZZ");
    take();
    ktn->btnFNSendItemCodeData->click();
    // The bytes 30 and 31 are valid, but the whole text is refused: sending the readable part
    // would pass on a shortened serial number.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNSendItemCodeData), 0);
    // The serial number is filtered on its own, so other properties set before the conversion
    // would not matter here.
    EXPECT_EQ(Only(take(), {"SerialNumber"}), Trace{});
    ASSERT_EQ(errors().size(), 1);
    // The message names the piece that could not be read, not the whole input.
    EXPECT_EQ(errors()[0], "Некорректное значение в поле \"SerialNumber\": ZZ");
}

TEST_F(MarkingPage, Ffd12RecognitionReport)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    ktn2->memBarcode->setPlainText("0104607012345678"
                                   "21ABC<0x1d>91EE06");
    set(TallyxProp::MarkingType, 17485);
    set(TallyxProp::MarkingTypeEx, 3);
    set(TallyxProp::CheckItemLocalResult, 3);
    set(TallyxProp::CheckItemLocalError, 0);
    set(TallyxProp::MarkingType2, 4);
    set(TallyxProp::KMServerErrorCode, 32);
    set(TallyxProp::KMServerCheckingStatus, 6);
    take();
    ktn2->btnFNSendItemBarcode->click();
    // The typed mark <0x1d> turns into the single separator byte. The tests use it in small and
    // capital letters, and both are accepted.
    EXPECT_EQ(take(), (Trace{"MCOSUSign=False",
                             "BarCode=0104607012345678"
                             "21ABC" +
                                 GS + "91EE06",
                             "FNSendItemBarcode()"}));
    // Local status 3 has its two lowest bits set, and each bit adds one quoted line. Answer code
    // 32 makes the next value a reason code, and 6 is not in the list of reasons, so it shows as
    // unknown.
    EXPECT_EQ(memoText(ktn2->memResult),
              "Распознанный тип КТ: Код GS1 Data Matrix: КМ-44\n"
              "Статус локальной проверки    : 3\n"
              "  \"код маркировки проверен фискальным накопителем с использованием ключа проверки КП\"\n"
              "  \"результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП положительный\"\n"
              "Результат локальной проверки : 0, КМ проверен в ФН\n"
              "Распознанный тип КМ          : 4, КМ со значением кода проверки длиной 44 символа, подлежащим "
              "проверке в ФН\n"
              "Код ответа ФН на команду онлайн-проверки: 32, \n"
              "Причина ошибки               : 6, неизвестное значение");
    // Local result -1: only the type line. A failed send: nothing.
    set(TallyxProp::CheckItemLocalResult, -1);
    ktn2->btnFNSendItemBarcode->click();
    EXPECT_EQ(memoText(ktn2->memResult), "Распознанный тип КТ: Код GS1 Data Matrix: КМ-44");
    fake->setResult(TallyxMethod::FNSendItemBarcode, 2);
    // The memo held a report line before this click, so the empty text proves that it is cleared
    // when the send fails.
    ktn2->btnFNSendItemBarcode->click();
    EXPECT_EQ(memoText(ktn2->memResult), "");
}

TEST_F(MarkingPage, Ffd12SeparateProductCodeSendsTheGtinOnly)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    ktn2->memBarcode->setPlainText("0104607012345678"
                                   "21ABC<0x1D>91EE06");
    // The separate-code box depends on this sign, so the sign is ticked first.
    ktn2->chkOSUSign->setChecked(true);
    ktn2->chkSeparateKT->setChecked(true);
    take();
    ktn2->btnFNSendItemBarcode->click();
    // BarCode is set twice and the second value replaces the first. The full code is needed to
    // find the GTIN: after the leading 01 come the 14 digits 04607012345678.
    EXPECT_EQ(Only(take(), {"BarCode", "MCOSUSign"}), (Trace{"MCOSUSign=True",
                                                             "BarCode=0104607012345678"
                                                             "21ABC" +
                                                                 GS + "91EE06",
                                                             "BarCode=04607012345678"}));
    // HEX mode: the GTIN comes from the memo's bytes, not from a stale BarCode.
    set(TallyxProp::BarCode, std::string("0104600000000000"
                                         "21OLD"));
    ktn2->rbHEX->setChecked(true);
    // These bytes spell 01, then 04607012345678, then 21A. A GTIN taken from the BarCode set above
    // would be 04600000000000 instead.
    ktn2->memBarcode->setPlainText("30 31 30 34 36 30 37 30 31 32 33 34 35 36 37 38 32 31 41");
    ktn2->btnFNSendItemBarcode->click();
    EXPECT_EQ(Only(take(), {"BarCode", "BarcodeHex"}),
              (Trace{"BarcodeHex=30 31 30 34 36 30 37 30 31 32 33 34 35 36 37 38 32 31 41", "BarCode=04607012345678"}));
    // An SSCC code has no GTIN: the full code stays.
    ktn2->rbASCII->setChecked(true);
    ktn2->memBarcode->setPlainText("00046070123456789012"
                                   "21S");
    ktn2->btnFNSendItemBarcode->click();
    EXPECT_EQ(Only(take(), {"BarCode"}), (Trace{"BarCode=00046070123456789012"
                                                "21S"}));
}

TEST_F(MarkingPage, Ffd12CheckSendsStatusAndMeasuredGoodsTlv)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    ktn2->memBarcode->setPlainText("X");
    // The fake answers with the tag number in angle brackets, so the joined text shows which tags
    // were built and in what order.
    fake->onCall(TallyxMethod::GetTagAsTLV, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TLVDataHex, "<" + f.value(TallyxProp::TagNumber).toString() + ">");
        return 0;
    });
    struct Case
    {
        int row;
        int status;
        bool tlv;
    };
    // The status is the row plus one, with two exceptions: no selection gives 0 and row 6 gives
    // 255. Measure data goes along for status 2 and 4 only.
    for (const Case& c : {Case{-1, 0, false}, Case{0, 1, false}, Case{1, 2, true}, Case{3, 4, true}, Case{5, 6, false},
                          Case{6, 255, false}}) {
        ktn2->cbItemStatus->setCurrentIndex(c.row);
        take();
        ktn2->btnFNCheckItemBarcode->click();
        const Trace trace = take();
        EXPECT_EQ(trace.front(), "ItemStatus=" + std::to_string(c.status)) << c.row;
        // The property is emptied at the start and may be set again later, so the last assignment
        // is the one that counts.
        EXPECT_EQ(Only(trace, {"TLVDataHex="}).back(), c.tlv ? "TLVDataHex=<2108><1023>" : "TLVDataHex=") << c.row;
    }
    // Status 6 enables the measure controls although it sends no measure data.
    ktn2->cbItemStatus->setCurrentIndex(5);
    EXPECT_TRUE(ktn2->cbMeasureUnit->isEnabled());
    // Fractional quantity: 1023 carries 1, then the 1291 structure from a fresh container.
    ktn2->cbItemStatus->setCurrentIndex(1);
    // The unit's row is not its code: row 2 is sent as value 11 in tag 2108.
    ktn2->cbMeasureUnit->setCurrentIndex(2);
    ktn2->chkDivisionalQuantity->setChecked(true);
    // One third is used, a share that a decimal quantity could not express exactly.
    ktn2->edtNumerator->setText("1");
    ktn2->edtDenominator->setText("3");
    take();
    ktn2->btnFNCheckItemBarcode->click();
    // Each tag is described through properties first and then turned into bytes by GetTagAsTLV().
    // Tag 1291 is a container: it is begun, receives 1293 and 1294 through FNAddTag(), and is
    // named again before it is read, because the children have overwritten TagNumber and TagType.
    // The joined text is assigned once, after the last part is ready.
    EXPECT_EQ(take(), (Trace{"ItemStatus=2",
                             "TLVDataHex=",
                             "TagNumber=2108",
                             "TagType=0",
                             "TagValueInt=11",
                             "GetTagAsTLV()",
                             "TagNumber=1023",
                             "TagType=11",
                             "TagValueFVLND=1",
                             "GetTagAsTLV()",
                             "TagID=0",
                             "TagNumber=1291",
                             "TagType=8",
                             "FNBeginSTLVTag()",
                             "TagNumber=1293",
                             "TagType=3",
                             "TagValueLength=0",
                             "TagValueVLN=1",
                             "FNAddTag()",
                             "TagNumber=1294",
                             "TagType=3",
                             "TagValueLength=0",
                             "TagValueVLN=3",
                             "FNAddTag()",
                             "TagNumber=1291",
                             "TagType=8",
                             "GetTagAsTLV()",
                             "TLVDataHex=<2108><1023><1291>",
                             "MCCheckWithOSU=False",
                             "BarCode=X",
                             "FNCheckItemBarcode()"}));
    // A rejected child ends the check before anything is sent.
    const int checks = fake->callCount(TallyxMethod::FNCheckItemBarcode);
    fake->setResult(TallyxMethod::FNAddTag, 9);
    // The fraction is still switched on, so this click reaches FNAddTag() and stops there.
    ktn2->btnFNCheckItemBarcode->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCheckItemBarcode), checks);
    // The quantity reads either decimal separator.
    fake->setResult(TallyxMethod::FNAddTag, 0);
    // Back to a plain quantity, which makes the page read edtQuantity again.
    ktn2->chkDivisionalQuantity->setChecked(false);
    for (const char* text : {"1.5", "1,5"}) {
        ktn2->edtQuantity->setText(text);
        take();
        ktn2->btnFNCheckItemBarcode->click();
        // Both spellings arrive as 1.5, so the result does not depend on the separator used.
        EXPECT_EQ(Only(take(), {"TagValueFVLND"}), Trace{"TagValueFVLND=1.5"}) << text;
    }
}

TEST_F(MarkingPage, Ffd12CheckReportWithServerAnswer)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    set(TallyxProp::CheckItemLocalResult, 0);
    set(TallyxProp::CheckItemLocalError, 2);
    set(TallyxProp::MarkingType2, 255);
    set(TallyxProp::KMServerErrorCode, 0);
    set(TallyxProp::KMServerCheckingStatus, 0x15);
    // The answer is placed during the call, because the page sets TLVDataHex itself before sending
    // and would overwrite a value scripted earlier.
    fake->onCall(TallyxMethod::FNCheckItemBarcode, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TLVDataHex, std::string("AA BB"));
        return 0;
    });
    ktn2->btnFNCheckItemBarcode->click();
    // The value 0x15 is 21, with bits 0, 2 and 4 set. Each of the five bits gives one line whether
    // set or not: checked, negative, status check done, status not confirmed, offline mode.
    EXPECT_EQ(memoText(ktn2->memResult),
              "Статус локальной проверки    : 0\n"
              "  \"код маркировки не может быть проверен фискальным накопителем с использованием ключа проверки КП\"\n"
              "Результат локальной проверки : 2, ФН не содержит ключ проверки кода проверки этого КМ\n"
              "Распознанный тип КМ          : 255, КМ не подлежит проверке\n"
              "Код ответа ФН на команду онлайн-проверки: 0, Ошибок нет\n"
              "Результат проверки КМ        : 21\n"
              "  \"код маркировки проверен\"\n"
              "  \"результат проверки КП КМ отрицательный или код маркировки не был проверен\"\n"
              "  \"проверка статуса ОИСМ выполнена\"\n"
              "  \"от ОИСМ получены сведения, что планируемый статус товара некорректен или сведения о статусе "
              "товара от ОИСМ не получены\"\n"
              "  \"результат проверки КП КМ сформирован ККТ, работающей в автономном режиме\"\n"
              "Реквизиты ответа сервера     : AA BB");
    // Error 32: the reason line with the check page's label; local result -1: nothing at all.
    set(TallyxProp::KMServerErrorCode, 32);
    set(TallyxProp::KMServerCheckingStatus, 5);
    ktn2->btnFNCheckItemBarcode->click();
    // With answer code 32 the same property is read as a reason code, so 5 gives a CRC message and
    // not a list of bits.
    EXPECT_TRUE(memoText(ktn2->memResult).endsWith("Причина ошибки             : 5, Неверный CRC блока данных"));
    set(TallyxProp::CheckItemLocalResult, -1);
    ktn2->btnFNCheckItemBarcode->click();
    EXPECT_EQ(memoText(ktn2->memResult), "");
}

TEST_F(MarkingPage, Ffd12StatusReports)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    set(TallyxProp::MCCheckStatus, 2);
    set(TallyxProp::MCNotificationStatus, 1);
    set(TallyxProp::MCCommandFlags, 15);
    set(TallyxProp::MCCheckResultSavedCount, 3);
    set(TallyxProp::MCRealizationCount, 4);
    set(TallyxProp::MCStorageSize, 9);
    set(TallyxProp::MessageCount, 5);
    ktn2->btnFNGetMarkingCodeWorkStatus->click();
    // The values are chosen to show each kind of line: known codes get a text, plain counts stand
    // alone, and 9 is outside the known storage levels and is shown as unknown.
    EXPECT_EQ(memoText(ktn2->memResult), "Состояние проверки КМ               : 2, передан КМ в команде B1h\n"
                                         "Сост. по форм. уведомления          : 1, начато формирование уведомления о "
                                         "реализации\n"
                                         "Флаги разрешения команд работы с КМ : 15\n"
                                         "Кол-во сохр. результатов проверки КМ: 3\n"
                                         "Кол-во КМ, вкл. в уведомление о реализации: 4\n"
                                         "Заполнение области хранения уведомлений   : 9, неизвестное значение\n"
                                         "Количество уведомлений в очереди: 5");
    set(TallyxProp::MessageState, 2);
    set(TallyxProp::MessageNumber, 77);
    set(TallyxProp::FreeMemorySize, 12);
    ktn2->btnFNGetKMServerExchangeStatus->click();
    // Date and Time have not been set in this test, and the report then says that every
    // notification has its receipt instead of printing a zero date.
    EXPECT_EQ(memoText(ktn2->memResult), "Состояние передачи уведомлений   : 2, ожидание квитанции на уведомление\n"
                                         "Количество уведомлений в очереди : 5\n"
                                         "Номер текущего уведомления       : 77\n"
                                         "Дата и время текущего уведомления: на все уведомления получена квитанция\n"
                                         "Заполн. обл. хранения уведомлений  : 12%");
    set(TallyxProp::KMServerCheckingStatus, 0x1F);
    ktn2->btnFNAcceptMakringCode->click();
    // All five bits of 0x1F are set, so the decimal value is 31 and the first line is the positive
    // one.
    EXPECT_TRUE(
        memoText(ktn2->memResult).startsWith("Сохраненный результат проверки КМ: 31\n  \"код маркировки проверен\""));
    // A failing call keeps the memo empty.
    fake->setResult(TallyxMethod::FNDeclineMarkingCode, 3);
    ktn2->btnFNDeclineMarkingCode->click();
    // The previous button left a report in the memo, so the empty text comes from this failing
    // call.
    EXPECT_EQ(memoText(ktn2->memResult), "");
    // The helper is called directly for the edge values. An unknown main type gives a fixed text,
    // while an unknown subtype keeps the main name and leaves the part after the colon empty.
    EXPECT_EQ(MarkingTypeToStr(20237, 0), "ОСУ EAN-13");
    EXPECT_EQ(MarkingTypeToStr(1, 0), "Неизвестный тип");
    EXPECT_EQ(MarkingTypeToStr(17485, 7), "Код GS1 Data Matrix: ");
}

namespace {

// Blocks of a notification: each call answers the next block with its offset and size.
void scriptBlocks(TFakeTallyx& fake, int number, int size, std::vector<std::pair<int, std::string>> blocks,
                  int endResult = 8)
{
    // The handler captures by value and is not mutable, so the list and the position sit behind
    // shared pointers. Copies of the handler then also advance the same position.
    auto queue = std::make_shared<std::vector<std::pair<int, std::string>>>(std::move(blocks));
    auto index = std::make_shared<size_t>(0);
    fake.onCall(TallyxMethod::FNReadNotificationBlock, [=](TFakeTallyx& f) {
        // After the last block each further call returns endResult and leaves the properties as
        // they were.
        if (*index >= queue->size())
            return endResult;
        const auto& [offset, data] = (*queue)[(*index)++];
        f.preset(TallyxProp::NotificationNumber, number);
        // The total size is repeated with each block, so the reader can tell when it has collected
        // everything.
        f.preset(TallyxProp::NotificationSize, size);
        f.preset(TallyxProp::DataOffset, offset);
        f.preset(TallyxProp::DataBlock, data);
        return 0;
    });
}

} // namespace

TEST_F(MarkingPage, Ffd12ReadsAWholeNotificationAndItsChecksum)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    // 10 20 a2 95 05 06 07 ff: its own CRC a295 (LE 0x95a2 = 38306) matches.
    scriptBlocks(*fake, 12, 8, {{0, "\x10\x20\xa2\x95"}, {4, std::string("\x05\x06\x07\xff")}});
    ktn2->btnReadNotification->click();
    // The blocks hold 4 bytes each and the size is 8, so reading stops after the second one
    // without asking for a block past the end.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNReadNotificationBlock), 2);
    EXPECT_EQ(memoText(ktn2->memResult), "Уведомление: 12\nCRC: 38306\nДанные:\n10 20 A2 95 05 06 07 FF");
    // Reading fills the two confirm fields, and the confirm button below takes its values from
    // them.
    EXPECT_EQ(ktn2->edtNotificationNumber->text(), "12");
    EXPECT_EQ(ktn2->edtCheckSum->text(), "38306");
    take();
    ktn2->btnFNConfirmNotificationRead->click();
    EXPECT_EQ(take(), (Trace{"NotificationNumber=12", "CheckSum=38306", "FNConfirmNotificationRead()"}));
    // Confirming keeps the notification and its checksum shown, also when it fails.
    EXPECT_EQ(memoText(ktn2->memResult), "Уведомление: 12\nCRC: 38306\nДанные:\n10 20 A2 95 05 06 07 FF");
    fake->setResult(TallyxMethod::FNConfirmNotificationRead, 2);
    ktn2->btnFNConfirmNotificationRead->click();
    EXPECT_TRUE(memoText(ktn2->memResult).startsWith("Уведомление: 12\nCRC: 38306"));
}

TEST_F(MarkingPage, Ffd12NotificationAndExchangeReports)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    set(TallyxProp::NotificationCount, 4);
    set(TallyxProp::NotificationNumber, 3);
    set(TallyxProp::NotificationSize, 10);
    set(TallyxProp::DataOffset, 4);
    set(TallyxProp::DataBlock, std::string("\x01\xAB"));
    set(TallyxProp::MessageState, 1);
    set(TallyxProp::MessageCount, 2);
    set(TallyxProp::MessageNumber, 8);
    set(TallyxProp::FreeMemorySize, 30);
    set(TallyxProp::Date, 46000.0);
    set(TallyxProp::Time, 0.5);
    // Built with the same system formats as the report, so the comparison holds under any locale.
    // Day 46000 and time 0.5 are joined into 46000.5.
    const QString when = QString::fromStdString(FormatDateTime(46000.5, SystemReportFormats()));
    // One row per button: the driver method to fail, the call expected in the trace, and the text
    // shown on success. The last button has no report, so its text is empty.
    const struct
    {
        QPushButton* button;
        TallyxMethod method;
        const char* call;
        QString shown;
    } cases[] = {
        {ktn2->btnFNBeginReadNotifications, TallyxMethod::FNBeginReadNotifications, "FNBeginReadNotifications()",
         "Количество уведомлений    : 4\n"
         "Номер первого уведомления : 3\n"
         "Размер первого уведомления: 10"},
        {ktn2->btnFNReadNotificationBlock, TallyxMethod::FNReadNotificationBlock, "FNReadNotificationBlock()",
         "Номер текущего уведомления   : 3\n"
         "Смещение текущего уведомления: 4\n"
         "Размер текущего уведомления  : 10\n"
         "Блок данных                  : \n"
         "01 AB"},
        {ktn2->btnFNGetKMServerExchangeStatus, TallyxMethod::FNGetKMServerExchangeStatus,
         "FNGetKMServerExchangeStatus()",
         "Состояние передачи уведомлений   : 1, начато чтение уведомления\n"
         "Количество уведомлений в очереди : 2\n"
         "Номер текущего уведомления       : 8\n"
         "Дата и время текущего уведомления: " +
             when +
             "\n"
             "Заполн. обл. хранения уведомлений  : 30%"},
        {ktn2->btnFNMarkingClearBuffer, TallyxMethod::FNMarkingClearBuffer, "FNMarkingClearBuffer()", ""},
    };
    for (const auto& c : cases) {
        // Old text in the memo shows that the button replaces or clears it, which matters most for
        // the row with an empty report.
        ktn2->memResult->setPlainText("OLD");
        take();
        c.button->click();
        EXPECT_EQ(memoText(ktn2->memResult), c.shown) << c.button->objectName().toStdString();
        // Each button makes exactly one FN call.
        EXPECT_EQ(Only(take(), {"FN"}), Trace{c.call});
        // A failing call clears the memo and shows nothing.
        fake->setResult(c.method, 2);
        ktn2->memResult->setPlainText("OLD");
        c.button->click();
        EXPECT_EQ(memoText(ktn2->memResult), "") << c.button->objectName().toStdString();
        // Restored at once, since a failure left in place would carry over: the exchange status
        // button is used again after the loop.
        fake->setResult(c.method, 0);
    }
    // Only a time, on day 0, is still a date and time.
    set(TallyxProp::Date, 0.0);
    ktn2->btnFNGetKMServerExchangeStatus->click();
    EXPECT_TRUE(memoText(ktn2->memResult)
                    .contains("Дата и время текущего уведомления: " +
                              QString::fromStdString(FormatDateTime(0.5, SystemReportFormats()))));
}

TEST_F(MarkingPage, Ffd12FailedNotificationReadsLeaveTheConfirmFieldsAlone)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    struct Case
    {
        const char* what;
        int size;
        std::vector<std::pair<int, std::string>> blocks;
        QString shown;
    };
    // Three ways to end up without a whole notification: the first block begins at offset 4, there
    // is no block at all, or the reads end with 4 of 8 bytes collected.
    const Case cases[] = {
        {"not the start of a notification", 8, {{4, "abcd"}}, "Уведомление не прочитано"},
        {"no notification", 8, {}, "Уведомление не прочитано"},
        {"ends before its size", 8, {{0, "abcd"}}, "Уведомление не прочитано"},
    };
    for (const Case& c : cases) {
        // Installs a new handler for each case, so the blocks start from the first one again.
        scriptBlocks(*fake, 3, c.size, c.blocks);
        ktn2->btnReadNotification->click();
        EXPECT_EQ(memoText(ktn2->memResult), c.shown) << c.what;
        // Both confirm fields still hold their starting value of 1, so a partial read cannot lead
        // to confirming the wrong notification.
        EXPECT_EQ(ktn2->edtNotificationNumber->text(), "1") << c.what;
        EXPECT_EQ(ktn2->edtCheckSum->text(), "1") << c.what;
    }
    // An overshooting block or an empty one is an error, never an endless loop.
    scriptBlocks(*fake, 3, 6, {{0, "abcd"}, {4, "efgh"}});
    // The second block would bring the total to 4 + 4 = 8 bytes, more than the stated 6.
    ktn2->btnReadNotification->click();
    scriptBlocks(*fake, 3, 6, {{0, "abcd"}, {4, ""}, {4, ""}});
    // An empty block leaves the total at 4 of 6, so a loop that waited for the full size would
    // make no progress.
    ktn2->btnReadNotification->click();
    EXPECT_EQ(errors(),
              (QStringList{"Уведомление 3: неверный размер уведомления", "Уведомление 3: пустой блок данных"}));
    EXPECT_EQ(ktn2->edtCheckSum->text(), "1");
    // A checksum that differs from the notification's own is pointed out.
    scriptBlocks(*fake, 4, 5, {{0, std::string("\x01\x02\x00\x00\x03", 5)}});
    ktn2->btnReadNotification->click();
    // The notification's own checksum lies in bytes 2 and 3, both zero here, so it reads as 0. The
    // explicit length of 5 keeps those zero bytes in the string.
    EXPECT_TRUE(memoText(ktn2->memResult).contains("Внимание: CRC в уведомлении 0 не совпадает с вычисленным"));
}

TEST_F(MarkingPage, Ffd12GroupSeparatorIsTypedAndPastedAsItsMark)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    ktn2->memBarcode->clear();
    ktn2->memBarcode->setFocus();
    QTest::keyClicks(ktn2->memBarcode, "01");
    // The separator has no key of its own, so the event carries it as text with key code 0.
    QKeyEvent gs(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x1D)));
    QApplication::sendEvent(ktn2->memBarcode, &gs);
    QTest::keyClicks(ktn2->memBarcode, "91");
    // The byte is invisible in a text field; the mark keeps its place readable and is turned back
    // into the byte on sending.
    EXPECT_EQ(ktn2->memBarcode->toPlainText(), "01<0x1D>91");
    QApplication::clipboard()->setText(QString("21A") + QChar(0x1D) + "93");
    ktn2->memBarcode->clear();
    ktn2->memBarcode->paste();
    EXPECT_EQ(ktn2->memBarcode->toPlainText(), "21A<0x1D>93");
    // Pasting rewrites the clipboard as well, so its content now holds the mark and not the raw
    // byte.
    EXPECT_EQ(QApplication::clipboard()->text(), "21A<0x1D>93");
}

TEST_F(MarkingPage, Ffd12FormEnablesMeasureControlsForMeasuredGoods)
{
    ktn2 = std::make_unique<TfmFNKTN2>();
    // Nothing is selected at the start, and that leaves the measure controls off.
    EXPECT_EQ(ktn2->cbItemStatus->currentIndex(), -1);
    EXPECT_FALSE(ktn2->cbMeasureUnit->isEnabled());
    ktn2->cbItemStatus->setCurrentIndex(3);
    EXPECT_TRUE(ktn2->cbMeasureUnit->isEnabled());
    EXPECT_TRUE(ktn2->edtQuantity->isEnabled());
    EXPECT_FALSE(ktn2->edtNumerator->isEnabled());
    // The fraction and the plain quantity exclude each other: ticking the box turns the quantity
    // field off and the numerator and denominator on.
    ktn2->chkDivisionalQuantity->setChecked(true);
    EXPECT_FALSE(ktn2->edtQuantity->isEnabled());
    EXPECT_TRUE(ktn2->edtDenominator->isEnabled());
    EXPECT_FALSE(ktn2->chkSeparateKT->isEnabled());
    ktn2->chkOSUSign->setChecked(true);
    ktn2->chkSeparateKT->setChecked(true);
    // Removing the sign also unticks the dependent box, so a choice that is no longer available
    // cannot stay in force.
    ktn2->chkOSUSign->setChecked(false);
    EXPECT_FALSE(ktn2->chkSeparateKT->isChecked());
}

TEST_F(MarkingPage, ScannerButtons)
{
    set(TallyxProp::MCScannerComNumber, 0);
    korvid = std::make_unique<TfmServiceKorvid>();
    korvid->Initialize();
    EXPECT_EQ(korvid->cbPorts->currentIndex(), 0); // 0 clamps to COM1
    set(TallyxProp::MCScannerComNumber, 300);
    korvid->Initialize();
    // Row numbers are one less than port numbers, so 300 is limited to row 254, which is COM255.
    EXPECT_EQ(korvid->cbPorts->currentIndex(), 254);
    // Search: the port the driver found is selected and the scanner named.
    fake->onCall(TallyxMethod::MCScannerSearchDevice, [](TFakeTallyx& f) {
        f.preset(TallyxProp::MCScannerComNumber, 7);
        f.preset(TallyxProp::MCScannerDeviceName, std::string("Korvid"));
        f.preset(TallyxProp::MCScannerDeviceType, 10);
        f.preset(TallyxProp::MCScannerFirmwareVersion, 0x1A2);
        f.preset(TallyxProp::MCScannerHardwareVersion, 3);
        return 0;
    });
    korvid->btnSearchScanner->click();
    EXPECT_EQ(korvid->cbPorts->currentText(), "COM7");
    // The type is padded to two hex digits and the versions to four: 10 becomes 0x0A and 0x1A2
    // becomes 0x01A2.
    EXPECT_EQ(korvid->edtScannerStatus->text(), "Найден: Korvid (0x0A); Fw ver: 0x01A2; Hw ver: 0x0003");
    fake->onCall(TallyxMethod::MCScannerSearchDevice, [](TFakeTallyx&) { return 1; });
    korvid->btnSearchScanner->click();
    EXPECT_EQ(korvid->edtScannerStatus->text(), "Сканер не найден");
    korvid->cbPorts->setCurrentIndex(2);
    // Selecting a row does not need to reach the driver by itself; the port is sent by the button,
    // as the trace shows.
    take();
    fake->setResult(TallyxMethod::MCScannerReadDeviceStatus, 4);
    korvid->btnMCScannerReadDeviceStatus->click();
    // Row 2 is sent as port 3, and the port comes before the call that uses it.
    EXPECT_EQ(take(), (Trace{"MCScannerComNumber=3", "MCScannerReadDeviceStatus()"}));
    EXPECT_EQ(korvid->edtScannerStatus->text(), "Нет связи со сканером");
    // A failed key read leaves the key field empty.
    korvid->edtAuthKey->setText("OLD");
    fake->setResult(TallyxMethod::MCScannerReadKey, 1);
    korvid->btnMCScannerReadKey->click();
    EXPECT_EQ(korvid->edtAuthKey->text(), "");
    fake->setResult(TallyxMethod::MCScannerReadKey, 0);
    set(TallyxProp::MCScannerKeyHex, std::string("00 11"));
    korvid->btnMCScannerReadKey->click();
    EXPECT_EQ(korvid->edtAuthKey->text(), "00 11");
    set(TallyxProp::MCScannerStatusHex, std::string("01 02"));
    // No further take() follows until both buttons have been clicked, so the trace below covers
    // the pair.
    take();
    korvid->btnMCScannerGetLastMCStatus->click();
    EXPECT_EQ(korvid->edtMCScannerStatusHex->text(), "01 02");
    korvid->Button1->click();
    // Reading the last status sets no port, while sending it selects port 3 first. The status text
    // itself is not assigned again before sending.
    EXPECT_EQ(Only(take(), {"MCScanner"}),
              (Trace{"MCScannerGetLastMCStatus()", "MCScannerComNumber=3", "MCScannerSendMCStatus()"}));
}

TEST_F(MarkingPage, ScannerKeyAgreementPrintsTheQrCode)
{
    korvid = std::make_unique<TfmServiceKorvid>();
    // Row 4 is port 5 in the trace.
    korvid->cbPorts->setCurrentIndex(4);
    korvid->edtAuthKey->setText("AB CD");
    korvid->edtBarcodeParameter3->setValue(5);
    korvid->edtBarcodeParameter5->setValue(2);
    set(TallyxProp::BarcodeDataLength, 120);
    take();
    korvid->btnMCScannerKeyAgreement->click();
    // The agreement comes first because it prepares the data to print; the barcode settings
    // follow, and the feed of 14 lines comes after the print. Parameters 3 and 5 are taken from
    // the two spin boxes.
    EXPECT_EQ(take(), (Trace{"MCScannerComNumber=5", "MCScannerKeyHex=AB CD", "MCScannerKeyAgreement()",
                             "BarcodeType=3", "BarcodeStartBlockNumber=0", "BarcodeParameter1=0", "BarcodeParameter2=0",
                             "BarcodeParameter3=5", "BarcodeParameter4=0", "BarcodeParameter5=2", "BarcodeAlignment=1",
                             "Print2DBarcode()", "StringQuantity=14", "FeedDocument()"}));
    EXPECT_EQ(korvid->edtBarcodeDataLength->text(), "120");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text,
              "QR код распечатан на ККТ.\nОтсканируйте его сканером\nдля согласования сканера и ККТ");
    // Out-of-range values cannot be entered.
    korvid->edtBarcodeParameter3->setValue(9);
    korvid->edtBarcodeParameter5->setValue(-1);
    EXPECT_EQ(korvid->edtBarcodeParameter3->value(), 8);
    EXPECT_EQ(korvid->edtBarcodeParameter5->value(), 0);
    // A failed agreement leaves "0" and prints nothing.
    fake->setResult(TallyxMethod::MCScannerKeyAgreement, 1);
    korvid->btnMCScannerKeyAgreement->click();
    // The field showed 120 from the first run, so "0" proves that it is reset.
    EXPECT_EQ(korvid->edtBarcodeDataLength->text(), "0");
    // The single print belongs to the first, successful agreement.
    EXPECT_EQ(fake->callCount(TallyxMethod::Print2DBarcode), 1);
}
