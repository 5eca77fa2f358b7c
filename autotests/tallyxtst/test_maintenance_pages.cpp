// The firmware, clock, programming, reset, reboot, key, loader, receipt database and code-page
// pages against the scripted fake.
#include "CodePage.h"
#include "PageFixture.h"
#include "fmuAuthKey.h"
#include "fmuDB.h"
#include "fmuDBSession.h"
#include "fmuDateTime.h"
#include "fmuFirmwareUpdate.h"
#include "fmuLoader.h"
#include "fmuReboot.h"
#include "fmuResetSettings.h"
#include "fmuTestEncoding.h"
#include "fmuWriteSerial.h"
#include "untUtil.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Finds the button by its object name. A missing button ends this helper but not the calling test,
// so later checks in that test may fail as well.
void click(QWidget& page, const char* name)
{
    auto* button = page.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Returns the questions in the order they were asked, leaving out errors and notices, so a test
// can check both wording and sequence.
QStringList confirmTexts(const TRecordingUiServices& ui)
{
    QStringList texts;
    for (const auto& message : ui.messages)
        if (message.kind == "confirm")
            texts << message.text;
    return texts;
}

// Compared in full with the page's question, so the \r\n breaks count as much as the words.
const char kRS232Warning[] = "Данный тип подключения не поддерживает прошивку по dfu.\r\nВыберите xmodem или "
                             "подключите аппарат по USB.\r\nВсе равно продолжить?";
// Two of these lines end in a space before \r\n. The comparison is exact, so the spaces have to
// stay.
const char kFFDWarning[] = "Установленная в ККТ версия ФН скорее всего\r\nнесовместима c прошивкой для ФФД 1.2.\r\n"
                           "Если вы пытаетесь установить прошивку \r\nдля ФФД 1.2, то это может привести к \r\n"
                           "блокировке ККТ.\r\nВы уверены, что хотите продолжить?";

} // namespace

// Adds one helper to the page fixture for the three driver properties that decide which questions
// the update asks.
class FirmwarePage : public PageFixture
{
protected:
    // The values are only scripted here. The page sees them when it reads the properties after its
    // own status and version calls.
    void device(int port, int mode, const std::string& fnVersion)
    {
        set(TallyxProp::PortNumber, port);
        set(TallyxProp::ECRMode, mode);
        set(TallyxProp::FNSoftVersion, fnVersion);
    }
};

TEST_F(FirmwarePage, WarningsAskInTurnAndOkGoesOn)
{
    TfmFirmwareUpdate page;
    page.edtFileName->setText("/tmp/upd_app.bin");
    // The row of the combo box is sent as it is, so row 1 becomes UpdateFirmwareMethod=1 in the
    // trace.
    page.cbUpdateMethod->setCurrentIndex(1);
    device(0, 2, "FN 1.2"); // RS-232, shift open, a version in capitals
    // take() returns the recorded calls and empties the record, so a call here discards what
    // building and filling the page produced.
    take();
    click(page, "btnUpdateFirmware");
    // No answers are scripted, and the update still goes through, so each question counts as
    // accepted.
    EXPECT_EQ(confirmTexts(ui), (QStringList{kRS232Warning, kFFDWarning, "Смена не закрыта. Продолжить?"}));
    // The status is read twice: once before the version query and once more for the shift
    // question. File name and method are set after the last question, so a refusal leaves them
    // untouched.
    EXPECT_EQ(take(), (Trace{"GetECRStatus()", "FNGetVersion()", "GetECRStatus()", "UpdateFirmwareMethod=1",
                             "FileName=/tmp/upd_app.bin", "UpdateFirmware()"}));
    EXPECT_TRUE(page.Timer->isActive());
}

TEST_F(FirmwarePage, CancelEndsTheUpdateAndPositiveResultsSkipTheQuestions)
{
    TfmFirmwareUpdate page;
    device(0, 4, "fn_v_1_2");
    // One refusal is enough: the first question ends the update and the timer is not started.
    ui.confirmAnswers = {false};
    click(page, "btnUpdateFirmware");
    EXPECT_EQ(fake->callCount(TallyxMethod::UpdateFirmware), 0);
    EXPECT_FALSE(page.Timer->isActive());

    ui.messages.clear();
    // The sign of the result matters. A positive code means the device answered with an error, so
    // its questions are skipped and the update goes on; a negative one means no link and ends it.
    fake->setResult(TallyxMethod::GetECRStatus, 2); // a register in its loader
    fake->setResult(TallyxMethod::FNGetVersion, 1);
    click(page, "btnUpdateFirmware");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(fake->callCount(TallyxMethod::UpdateFirmware), 1);

    fake->setResult(TallyxMethod::GetECRStatus, -3); // no link: ends silently
    click(page, "btnUpdateFirmware");
    // The count is still 1 from the click before, so this click sent nothing.
    EXPECT_EQ(fake->callCount(TallyxMethod::UpdateFirmware), 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(FirmwarePage, InternalLinkWarningDependsOnTheBoardSetting)
{
    TfmFirmwareUpdate page;
    // Port 3 makes the page read one table field, and ValueOfFieldInteger then selects between two
    // wordings of the warning.
    device(3, 4, "fn 1.2");
    set(TallyxProp::ValueOfFieldInteger, 1);
    take();
    click(page, "btnUpdateFirmware");
    EXPECT_EQ(Only(take(), {"TableNumber", "RowNumber", "FieldNumber", "ReadTable"}),
              (Trace{"TableNumber=14", "RowNumber=1", "FieldNumber=1", "ReadTable()"}));
    // One question in all, so mode 4 and this version string add none of their own.
    ASSERT_EQ(confirmTexts(ui).size(), 1);
    EXPECT_TRUE(confirmTexts(ui)[0].contains("и прошейте через меню \"10. Сервис - SD-Карта\"."));
    ui.messages.clear();
    set(TallyxProp::ValueOfFieldInteger, 0);
    take();
    click(page, "btnUpdateFirmware");
    // The status call still comes first, ahead of the table read.
    EXPECT_EQ(take().front(), "GetECRStatus()");
    ASSERT_EQ(confirmTexts(ui).size(), 1);
    EXPECT_TRUE(confirmTexts(ui)[0].contains("Прошейте через меню \"10. Сервис - SD-Карта\r\n"));
}

TEST_F(FirmwarePage, StatusPollStopsAtTheFirstStateOtherThanInProgress)
{
    TfmFirmwareUpdate page;
    device(2, 4, "fn 1.2");
    click(page, "btnUpdateFirmware");
    ASSERT_TRUE(page.Timer->isActive());
    set(TallyxProp::UpdateFirmwareStatus, 1);
    set(TallyxProp::UpdateFirmwareStatusMessage, std::string("Идет обновление"));
    // Emits the timer's signal directly, so the poll runs inside this call and the test need not
    // wait for the interval.
    QMetaObject::invokeMethod(page.Timer, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(page.Timer->isActive());
    EXPECT_EQ(page.edtFWUpdateStatus->text(), "1, Идет обновление");
    set(TallyxProp::UpdateFirmwareStatus, 2);
    set(TallyxProp::UpdateFirmwareStatusMessage, std::string("Готово"));
    QMetaObject::invokeMethod(page.Timer, "timeout", Qt::DirectConnection);
    // Status 1 kept the timer running and status 2 stops it. The last status and message stay in
    // the field.
    EXPECT_FALSE(page.Timer->isActive());
    EXPECT_EQ(page.edtFWUpdateStatus->text(), "2, Готово");
    take();
    click(page, "btnCancelFirmwareUpdate");
    EXPECT_EQ(take(), Trace{"CancelFirmwareUpdate()"});
}

TEST_F(PageFixture, ClockButtonsSendTheDateAndTime)
{
    TfmDateTime page;
    page.dtpDate->setDate(QDate(2024, 3, 5));
    page.dtpTime->setTime(QTime(12, 0, 0));
    take();
    click(page, "btnSetDate");
    click(page, "btnConfirmDate");
    click(page, "btnSetTime");
    // Dates travel as day numbers and times as fractions of a day: 5 March 2024 is 45356 and noon
    // is 0.5. The date is sent again for the confirmation, as a step of its own.
    EXPECT_EQ(take(), (Trace{"Date=45356", "SetDate()", "Date=45356", "ConfirmDate()", "Time=0.5", "SetTime()"}));
    // With the confirmation failing, the chain stops there and SetTime() must not appear.
    fake->setResult(TallyxMethod::ConfirmDate, 1);
    click(page, "btnSetCurrentDateTime");
    EXPECT_EQ(Only(take(), {"SetDate", "ConfirmDate", "SetTime"}), (Trace{"SetDate()", "ConfirmDate()"}));
    page.show();
    EXPECT_FALSE(page.lblDateTime->text().isEmpty());
}

// Needs no driver and no page object. The fixed locale and UTC keep the expected text independent
// of the machine that runs the test.
TEST(DateTimePage, ClockLineShowsHoursMinutesSecondsInTheLocaleWithoutTheZone)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    EXPECT_EQ(TfmDateTime::ClockText(now, QLocale(QLocale::Russian, QLocale::Russia)), "05.03.2024  14:07:09");
    EXPECT_EQ(TfmDateTime::ClockText(now, QLocale(QLocale::English, QLocale::UnitedStates)), "3/5/24  2:07:09 PM");
}

TEST_F(PageFixture, ProgrammingPageButtons)
{
    TfmWriteSerial page;
    page.edtSerialNumber->setText("00106200");
    page.cbPointPosition->setCurrentIndex(1);
    page.edtSCPassword->setText("12");
    page.edtNewSCPassword->setText("34");
    take();
    click(page, "btnSetSerialNumber");
    click(page, "btnSetPointPosition");
    click(page, "btnSetSCPassword");
    EXPECT_EQ(take(), (Trace{"SerialNumber=00106200", "SetSerialNumber()", "PointPosition=True", "SetPointPosition()",
                             "SCPassword=12", "NewSCPassword=34", "SetSCPassword()"}));
    // Row 0 stands for False and row 1 for True.
    page.cbPointPosition->setCurrentIndex(0);
    click(page, "btnSetPointPosition");
    EXPECT_EQ(take(), (Trace{"PointPosition=False", "SetPointPosition()"}));
    // The old password is still valid here, yet it is not sent either: both fields are converted
    // before the first property is set.
    page.edtNewSCPassword->setText("3a");
    click(page, "btnSetSCPassword");
    EXPECT_TRUE(take().empty()); // the conversion error comes before any call
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(page.edtSCPassword->echoMode(), QLineEdit::Password);
}

TEST_F(PageFixture, ResetsAskAndNoCancelsThem)
{
    TfmResetSettings page;
    const std::pair<const char*, TallyxMethod> cases[] = {{"btnResetSettings", TallyxMethod::ResetSettings},
                                                          {"btnResetSummary", TallyxMethod::ResetSummary},
                                                          {"btnInitEEPROM", TallyxMethod::InitEEPROM}};
    for (const auto& [name, method] : cases) {
        // The answers are used up one per question: the first click is refused and the second
        // accepted.
        ui.confirmAnswers = {false, true};
        click(page, name);
        EXPECT_EQ(fake->callCount(method), 0) << name;
        click(page, name);
        EXPECT_EQ(fake->callCount(method), 1) << name;
    }
    // Three buttons with two clicks apiece give six questions, so the refused clicks asked as
    // well.
    EXPECT_EQ(confirmTexts(ui).size(), 6);
}

TEST_F(PageFixture, RebootLoaderAndAuthorisationKey)
{
    TfmReboot reboot;
    take();
    click(reboot, "btnReboot");
    EXPECT_EQ(take(), Trace{"RebootKKT()"});

    TfmLoader loader;
    set(TallyxProp::LoaderVersion, std::string("1.4"));
    click(loader, "btnReadLoaderVersion");
    EXPECT_EQ(loader.edtLoaderVersion->text(), "1.4");
    // Emptied first, so that the failed read below shows whether the page writes a stale version.
    // The fake still holds 1.4 at that point.
    loader.edtLoaderVersion->clear();
    fake->setResult(TallyxMethod::ReadLoaderVersion, 2);
    click(loader, "btnReadLoaderVersion");
    EXPECT_EQ(loader.edtLoaderVersion->text(), "");

    TfmAuthKey key;
    EXPECT_TRUE(key.edtAuthKey->property("secret").toBool());
    key.edtAuthKey->setText("00112233445566778899AABBCCDDEEFF");
    // The write fails and the rewrite succeeds, which shows both outcomes: the key stays after a
    // failure and is cleared after a success.
    fake->setResult(TallyxMethod::WriteAuthKey, 1);
    take();
    click(key, "btnWriteAuthKey");
    EXPECT_EQ(key.edtAuthKey->text(), "00112233445566778899AABBCCDDEEFF"); // kept for correction
    click(key, "btnRewriteAuthKey");
    EXPECT_EQ(key.edtAuthKey->text(), "");
    click(key, "btnResetAuthKey");
    EXPECT_EQ(take(), (Trace{"AuthKey=00112233445566778899AABBCCDDEEFF", "WriteAuthKey()",
                             "AuthKey=00112233445566778899AABBCCDDEEFF", "RewriteAuthKey()", "ResetAuthKey()"}));
}

TEST_F(PageFixture, ReceiptDatabaseFindShowsTheDocument)
{
    TfmDB page;
    page.edtDocumentNumber->setText("15");
    page.edtDBFilePath->setText("/var/db");
    set(TallyxProp::FiscalSignAsString, std::string("1234567890"));
    set(TallyxProp::Date, 45356.0);
    set(TallyxProp::Time, 0.5);
    set(TallyxProp::SessionNumber, 7);
    set(TallyxProp::Summ1, int64_t{1234500});
    set(TallyxProp::StringForPrinting, std::string("КАССОВЫЙ ЧЕК"));
    take();
    // SerialNumber is sent even when its field is empty, so a value left in the driver from before
    // cannot narrow the search.
    click(page, "btnDBFindDocument");
    EXPECT_EQ(take(), (Trace{"DocumentNumber=15", "DBFilePath=/var/db", "SerialNumber=", "DBFindDocument()"}));
    EXPECT_EQ(page.edtFiscalSign->text(), "1234567890");
    // Date and time are separate properties and are joined for display: 45356 plus 0.5 is noon on
    // 5 March 2024.
    EXPECT_EQ(page.edtDateTime->text(), "05.03.2024 12:00:00");
    EXPECT_EQ(page.edtSessionNumber->text(), "7");
    // Sums are whole numbers of ten-thousandths: 1234500 / 10000 = 123.45, shown with a comma.
    EXPECT_EQ(page.edtSumm->text(), "123,45");
    EXPECT_EQ(memoText(page.Memo), "КАССОВЫЙ ЧЕК");
    click(page, "btnDBFindDocumentDBPrintDocument");
    EXPECT_EQ(take().back(), "DBPrintDocument()");
    EXPECT_EQ(page.edtSessionNumber->text(), ""); // a print shows the sign and time only
    // The failed search must also wipe the fiscal sign left by the earlier success.
    fake->setResult(TallyxMethod::DBFindDocument, -41);
    click(page, "btnDBFindDocument");
    EXPECT_EQ(page.edtFiscalSign->text(), "");
    page.edtDocumentNumber->setText("x");
    click(page, "btnDBFindDocument");
    EXPECT_TRUE(Only(take(), {"DBFindDocument"}).size() == 1u); // only the -41 call above
}

// Scripts a shift of documents for the page that lists and prints them. The listing and the
// printing use different driver calls, so documents() prepares both.
class ShiftTapePage : public PageFixture
{
protected:
    // Documents of the shift: their types; after the last one the database answers -41.
    void documents(std::vector<int> types, int lastResult = -41)
    {
        // The counter i lives inside the lambda and starts at 0 with each call of documents().
        // Document i gets number 10 + i and sum 1250 * (i + 1), so the third is number 12 with
        // 3750.
        fake->onCall(TallyxMethod::DBGetNextDocument, [types, lastResult, i = size_t{0}](TFakeTallyx& f) mutable {
            if (i == types.size())
                return lastResult;
            f.preset(TallyxProp::DBDocType, types[i]);
            f.preset(TallyxProp::SessionNumber, 3);
            f.preset(TallyxProp::DocumentNumber, static_cast<int>(10 + i));
            f.preset(TallyxProp::Summ1, int64_t{1250} * static_cast<int64_t>(i + 1));
            ++i;
            return 0;
        });
        // Printing needs just result codes: one zero per document and then the final code.
        std::vector<int> printed(types.size(), 0);
        printed.push_back(lastResult);
        fake->setResults(TallyxMethod::DBPrintNextDocument, printed);
    }
};

TEST_F(ShiftTapePage, TotalsListReceiptsOnly)
{
    TfmDBSession page;
    set(TallyxProp::Date, 45356.0);
    set(TallyxProp::Time, 0.0);
    // Types 1 and 3 are receipts and are listed; type 5 lies between them and must be skipped
    // without ending the loop.
    documents({1, 5, 3});
    take();
    click(page, "btn1");
    const Trace trace = take();
    // Only the four opening entries and the last one are compared; what happens per document is
    // checked through the memo.
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 4),
              (Trace{"SessionNumber=1", "DBFilePath=", "SerialNumber=", "DBQueryDocumentsInSession()"}));
    // The loop ends on -41, the normal end of the list, so that code is cleared and does not
    // remain as the result.
    EXPECT_EQ(trace.back(), "ClearResult()");
    // The sums show the rounding to two places: 1250 is 0.125 and becomes 0,13, and 3750 is 0.375
    // and becomes 0,38.
    EXPECT_EQ(memoText(page.Memo), "СМЕНА 3/ФД 10\n05.03.2024 00:00:00  КАССОВЫЙ ЧЕК/ПРИХОД\nИТОГ =0,13\n\n"
                                   "СМЕНА 3/ФД 12\n05.03.2024 00:00:00  КАССОВЫЙ ЧЕК/ВОЗВРАТ ПРИХОДА\nИТОГ =0,38\n");
    EXPECT_TRUE(ui.messages.isEmpty());

    documents({5, 6});
    click(page, "btn1");
    EXPECT_EQ(memoText(page.Memo), ""); // no receipts, but documents were found
    EXPECT_TRUE(ui.messages.isEmpty());
    documents({});
    click(page, "btn1");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Нет найденных документов");
}

TEST_F(ShiftTapePage, TapePrintFinishesTheDocumentAndKeepsALoopFailureVisible)
{
    TfmDBSession page;
    documents({1, 1, 1});
    take();
    click(page, "btnDBPrintKL");
    Trace trace = Only(take(), {"DBPrintNextDocument", "FeedDocument", "ClearResult", "FinishDocument"});
    EXPECT_EQ(trace.back(), "FinishDocument()");
    // One feed per printed document; the failing call that ends the loop adds none.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "FeedDocument()"), 3);
    EXPECT_TRUE(ui.messages.isEmpty());

    documents({1, 1}, 52); // paper out after two documents
    fake->setDescription(52, "Нет бумаги");
    click(page, "btnDBPrintKL");
    trace = take();
    // The document is finished after a failure too, and the message still carries code 52, so
    // finishing does not hide the cause.
    EXPECT_EQ(trace.back(), "FinishDocument()");
    EXPECT_EQ(errors(), QStringList{"Ошибка печати документа: (52) Нет бумаги"});

    ui.messages.clear();
    documents({});
    click(page, "btnDBPrintKL");
    // Nothing was printed, so there is no document to finish and only the end code is cleared.
    EXPECT_EQ(Only(take(), {"FinishDocument", "ClearResult"}), Trace{"ClearResult()"});
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Нет найденных документов");
}

TEST_F(ShiftTapePage, StopAfterThreeDocumentsStillFinishes)
{
    TfmDBSession page;
    int printed = 0;
    // Printing succeeds every time in this script, so the stop button is the only way out of the
    // loop. The click arrives from inside the third call, which therefore still completes.
    fake->onCall(TallyxMethod::DBPrintNextDocument, [&](TFakeTallyx&) {
        if (++printed == 3)
            page.btnStopPrintKL->click(); // the user presses "Прервать" while the loop runs
        return 0;
    });
    click(page, "btnDBPrintKL");
    EXPECT_EQ(printed, 3);
    EXPECT_EQ(fake->callCount(TallyxMethod::FinishDocument), 1);
    EXPECT_FALSE(page.btnStopPrintKL->isEnabled());
}

TEST_F(PageFixture, CodePagePrintsEveryLineAndStopEndsTheLoop)
{
    TfmTestEncoding page;
    page.Initialize();
    page.Memo->setPlainText("один\nдва\nтри");
    EXPECT_EQ(page.lblStrCount->text(), "3");
    page.seFontType->setValue(3);
    take();
    click(page, "btnPrint");
    EXPECT_EQ(take(),
              (Trace{"FontType=3", "UseReceiptRibbon=True", "UseJournalRibbon=True", "UseSlipDocument=True",
                     "UseSlipCheck=False", "StringForPrinting=один", "PrintStringWithFont()", "StringForPrinting=два",
                     "PrintStringWithFont()", "StringForPrinting=три", "PrintStringWithFont()"}));
    // Replaces the plain result with a handler that presses stop during the first line. Three
    // calls come from the earlier print, so the total of 4 means one more line.
    fake->onCall(TallyxMethod::PrintStringWithFont, [&](TFakeTallyx&) {
        EXPECT_TRUE(page.btnStop->isEnabled());
        page.btnStop->click();
        return 0;
    });
    click(page, "btnPrint");
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintStringWithFont), 4); // the line being printed, no more
    // Both buttons must return to their idle state after an interrupted run, or the page could not
    // print again.
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_TRUE(page.btnPrint->isEnabled());
}

TEST_F(PageFixture, CodePageTablesAndFiles)
{
    TfmTestEncoding page;
    click(page, "btnCodePage");
    EXPECT_EQ(page.Memo->blockCount(), 16);
    EXPECT_EQ(page.lblStrCount->text(), "16");
    EXPECT_TRUE(page.Memo->toPlainText().startsWith("0x00 "));
    click(page, "btnArmenian");
    EXPECT_EQ(page.Memo->blockCount(), 12);
    EXPECT_TRUE(page.Memo->toPlainText().startsWith(QString::fromUtf8("0x0530: \u0530\u0531")));
    click(page, "btnDeviceCodePage");
    EXPECT_EQ(page.Memo->blockCount(), 32);

    QTemporaryDir dir;
    ui.saveFileName = dir.filePath("t.txt");
    page.Memo->setPlainText("Привет\nмир");
    click(page, "btnSave");
    QFile file(ui.saveFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving writes one byte per character in code page 1251 and ends each line with \r\n, the
    // last one included.
    EXPECT_EQ(file.readAll().toStdString(), Utf8ToCp1251("Привет\r\nмир\r\n"));
    page.Memo->clear();
    ui.openFileName = ui.saveFileName;
    click(page, "btnLoad");
    // Loading drops the final line break, so the memo has two lines again and not an empty third.
    EXPECT_EQ(memoText(page.Memo), "Привет\nмир");
    // 5000 characters go in and the memo cuts them to the limit, even though the text is set by
    // code and not typed.
    page.Memo->setPlainText(QString(5000, 'x'));
    EXPECT_EQ(page.Memo->toPlainText().size(), kMaxSavedTextLength);
}
