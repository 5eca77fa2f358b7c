// The device status and FN status pages driven against the scripted fake.
#include "CodePage.h"
#include "PageFixture.h"
#include "fmuDeviceStatus.h"
#include "fmuFN.h"
#include "fmuFNFiscalization.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

namespace {

// One row of a page's button table: what to script before the click, which driver traffic the
// click must cause and how the memo must begin afterwards. Rows run in order through clickAndCheck
// against one page and one fake, so an answer scripted by one row is still there for the rows
// below it.
struct ButtonCase
{
    // The object name that findChild looks up, so it has to match the widget's name letter for
    // letter.
    const char* button;
    // Scripts the fake for this row; nullptr means that the answers already in place are used.
    std::function<void(PageFixture&)> prepare;
    // The exact sequence of property writes and method calls expected from the click. An empty
    // trace demands that the driver isn't touched.
    Trace trace;
    const char* memoStart; // nullptr: the memo stays empty
};

} // namespace

// Adds the table-driven click check to the page fixture. It takes the page and its memo as
// arguments, so the FN page tests below reuse it unchanged.
class DeviceStatusPage : public PageFixture
{
protected:
    // The ASSERT inside returns from this helper alone, so a missing button fails its row and the
    // caller's loop goes on with the next one.
    void clickAndCheck(TPage& page, QPlainTextEdit* memo, const ButtonCase& c)
    {
        // Rows fail on the same source lines; the button name in the message tells them apart.
        SCOPED_TRACE(c.button);
        // Old text tells three outcomes apart: a replaced report, a cleared memo and a memo left
        // alone. The service buttons' rows expect to find this very text again.
        memo->setPlainText("старый текст");
        if (c.prepare)
            c.prepare(*this);
        // Drops what page creation and the preparation recorded, so the comparison below sees the
        // click's own traffic.
        take();
        auto* button = page.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(take(), c.trace);
        // Just the beginning is compared, which keeps the long reports out of the table; their
        // full texts are checked in the report tests. A row without memoStart requires an empty
        // memo, not merely a different one.
        if (c.memoStart)
            EXPECT_TRUE(memoText(memo).startsWith(QString::fromUtf8(c.memoStart))) << memoText(memo).toStdString();
        else
            EXPECT_EQ(memoText(memo), "");
        // Checked for rows with a failing driver call too: an error must not leave the button
        // disabled.
        EXPECT_TRUE(button->isEnabled());
    }
};

TEST_F(DeviceStatusPage, EveryButtonCallsItsMethodAndWritesItsReport)
{
    TfmDeviceStatus page;
    // The capability queries that come before both status requests: five parameters, each as a
    // number write followed by a read. Their order is part of the expectation.
    const Trace caps{"ModelParamNumber=71", "ReadModelParamValue()", "ModelParamNumber=28", "ReadModelParamValue()",
                     "ModelParamNumber=57", "ReadModelParamValue()", "ModelParamNumber=50", "ReadModelParamValue()",
                     "ModelParamNumber=32", "ReadModelParamValue()"};
    // Takes the first trace by value, so caps stays intact for the next row.
    auto with = [](Trace a, const Trace& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Row order matters: the second row makes GetECRStatus fail with 55, which must suppress the
    // table 18 read and leave the memo empty, and the third row sets the result back to 0. The
    // failure scripted for btnErrorList comes after the rows that need GetDeviceMetrics to
    // succeed.
    const ButtonCase cases[] = {
        {"btnEcrStatus", nullptr,
         with(caps, {"GetECRStatus()", "TableNumber=18", "RowNumber=1", "FieldNumber=1", "ReadTable()"}),
         "\n ----------------------------------------\n Запрос состояния:"},
        {"btnEcrStatus", [](PageFixture& f) { f.fake->setResult(TallyxMethod::GetECRStatus, 55); },
         with(caps, {"GetECRStatus()"}), nullptr},
        {"btnShortEcrStatus", [](PageFixture& f) { f.fake->setResult(TallyxMethod::GetECRStatus, 0); },
         with(caps, {"GetShortECRStatus()"}),
         "\n ----------------------------------------\n Краткий запрос состояния:"},
        {"btnDeviceMetrics",
         nullptr,
         {"GetDeviceMetrics()"},
         "\n ----------------------------------------\n Параметры принтера:"},
        {"btnGetModelParams",
         [](PageFixture& f) {
             f.set(TallyxProp::ModelParamCount, 2);
             // Answers are handed out call by call: index 0 succeeds, index 1 gets 93. The refusal
             // must not take back the report, whose heading is still expected.
             f.fake->setResults(TallyxMethod::ReadModelParam, {0, 93});
         },
         {"GetDeviceMetrics()", "ModelParamIndex=0", "ReadModelParam()", "ModelParamIndex=1", "ReadModelParam()"},
         "\n ----------------------------------------\n Параметры Модели:"},
        {"btnErrorList",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::GetDeviceMetrics, 1); },
         {"GetDeviceMetrics()"},
         nullptr},
        {"btnDriverVersion", nullptr, {}, "\n ----------------------------------------\n Версия драйвера:"},
        // The service calls leave the memo as it was.
        {"btnResetPrinter", nullptr, {"ResetECR()"}, "старый текст"},
        {"btnSerial",
         [](PageFixture& f) { f.set(TallyxProp::SerialNumber, "0000000000012345"); },
         {"ReadSerialNumber()"},
         " Заводской номер           : 0000000000012345"},
        {"btnBeep", nullptr, {"Beep()"}, "старый текст"},
    };
    for (const ButtonCase& c : cases)
        clickAndCheck(page, page.Memo, c);

    // The tables button opens a dialog instead of writing a report, so it is checked outside the
    // table, starting from an empty trace.
    take();
    page.btnTables->click();
    const Trace tables = take();
    // ASSERT rather than EXPECT, because the next lines index both elements.
    ASSERT_EQ(tables.size(), 2u);
    // The window handle differs from run to run, so the value after the equals sign isn't
    // compared.
    EXPECT_EQ(tables[0].rfind("ParentWnd=", 0), 0u);
    EXPECT_EQ(tables[1], "ShowTablesDlg()");
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DeviceStatusPage, RefusedCapabilitiesLeaveTheReportWholeAndTheStatusCallLast)
{
    TfmDeviceStatus page;
    set(TallyxProp::SKNOStatus, 1);
    page.btnEcrStatus->click();
    const QString text = memoText(page.Memo);
    // Without capabilities the report is the full one of a model without fiscal storage.
    EXPECT_TRUE(text.contains("Флаги ФП")) << text.toStdString();
    // SKNOStatus is set, yet the text ends with a separator and not with a SKNO block: the refused
    // capability decides, not the property's value.
    EXPECT_TRUE(text.endsWith(" ----------------------------------------"));
    const Trace trace = take();
    // Reduces the trace to the two methods of interest. The capability reads must all be finished
    // before the status call, so that call has to be the last of them.
    EXPECT_EQ(Only(trace, {"GetECRStatus", "ReadModelParamValue"}).back(), "GetECRStatus()");
}

TEST_F(DeviceStatusPage, FactoryNumberLineFollowsTheCallWhateverItReturned)
{
    TfmDeviceStatus page;
    // The read fails, but its line is still written, with the wording for an empty number. The
    // button doesn't make its output depend on the result code.
    fake->setResult(TallyxMethod::ReadSerialNumber, 1);
    page.btnSerial->click();
    EXPECT_EQ(memoText(page.Memo), " Заводской номер           : не введен");
}

class FNPage : public DeviceStatusPage
{};

TEST_F(FNPage, EveryButtonCallsItsMethodAndWritesItsReport)
{
    TfmFN page;
    // An expiration date that nobody scripted prints as 30.12.1899, which is day zero of the
    // Delphi date type. Buttons with a nullptr memo start clear the memo and write nothing into
    // it, even when their call succeeds.
    const ButtonCase cases[] = {
        {"btnFNGetStatus",
         nullptr,
         {"FNGetStatus()"},
         " ----------------------------------------\n Состояние фазы жизни"},
        {"btnFNGetStatus",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetStatus, 2); },
         {"FNGetStatus()"},
         nullptr},
        {"btnFNGetSerial",
         [](PageFixture& f) { f.set(TallyxProp::SerialNumber, "9999"); },
         {"FNGetSerial()"},
         " Номер ФН                : 9999"},
        {"btnFNGetExpirationTime", nullptr, {"FNGetExpirationTime()"}, " Срок действия ФН        : 30.12.1899"},
        {"btnFNGetVersion", nullptr, {"FNGetVersion()"}, " Версия ПО ФН            : "},
        {"btnFNReadFiscalBarcode",
         [](PageFixture& f) {
             f.set(TallyxProp::BarCode, "t=20240305T1407&s=100.00");
             f.fake->setResult(TallyxMethod::FNReadFiscalBarcode, 0);
         },
         {"DocumentNumber=15", "FNReadFiscalBarcode()"},
         "t=20240305T1407&s=100.00"},
        {"btnFNResetState", nullptr, {"RequestType=2", "FNResetState()"}, nullptr},
        {"btnFNCancelDocument", nullptr, {"FNCancelDocument()"}, nullptr},
        {"btnFNFindDocument",
         [](PageFixture& f) { f.set(TallyxProp::DocumentType, 2); },
         {"DocumentNumber=15", "FNFindDocument()"},
         " Тип фиск. документа     : 2, Отчет об открытии смены"},
        {"btnFNOpenSession",
         [](PageFixture& f) {
             f.set(TallyxProp::UpdateKeysResultCode, 0);
             // The key count sits above the two low bits: 8 >> 2 = 2, hence the 2 in the expected
             // text. The status is fetched by GetShortECRStatus after a successful OpenSession;
             // the next row shows that a failed one skips it.
             f.set(TallyxProp::UpdateKeysStatus, 8);
         },
         {"OpenSession()", "GetShortECRStatus()"},
         " Состояние обновления ключей:\n ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ"},
        {"btnFNOpenSession",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::OpenSession, 1); },
         {"OpenSession()"},
         nullptr},
        {"btnFNBeginOpenSessioin", nullptr, {"FNBeginOpenSession()"}, nullptr},
        {"btnFNBeginCloseSession", nullptr, {"FNBeginCloseSession()"}, nullptr},
        {"btnFNCloseSession", nullptr, {"PrintReportWithCleaning()"}, nullptr},
        {"btnFNGetCurrentSessionParams",
         [](PageFixture& f) { f.set(TallyxProp::ReceiptNumber, 7); },
         {"FNGetCurrentSessionParams()"},
         " Номер смены"},
        {"btnFNBeginCloseFiscalMode", nullptr, {"FNBeginCloseFiscalMode()"}, nullptr},
        {"btnBeginCalculationStateReport", nullptr, {"FNBeginCalculationStateReport()"}, nullptr},
        {"btnBuildCalculationStateReport",
         [](PageFixture& f) { f.set(TallyxProp::DocumentCount, -1); },
         {"FNBuildCalculationStateReport()"},
         " Номер ФД                : "},
        {"btnFNGetFreeMemoryResource", nullptr, {"FNGetFreeMemoryResource()"}, " Ресурс данных 5 летнего хранения"},
        {"btnFNGetFreeMemoryResource",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetFreeMemoryResource, 55); },
         {"FNGetFreeMemoryResource()"},
         nullptr},
        {"btnFNGetImplementation",
         [](PageFixture& f) { f.set(TallyxProp::FNImplementation, "ФН-1.2"); },
         {"FNGetImplementation()"},
         " Исполнение ФН:          : ФН-1.2"},
        {"btnFNGetImplementation",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetImplementation, 55); },
         {"FNGetImplementation()"},
         nullptr},
        {"btnFNGetDocumentSize", nullptr, {"FNGetDocumentSize()"}, " Размер текущего документа для ОФД, байт: 0"},
        {"btnFNGetDocumentSize",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetDocumentSize, 1); },
         {"FNGetDocumentSize()"},
         nullptr},
        {"btnFNGetOSUSupportStatus",
         [](PageFixture& f) { f.set(TallyxProp::FNOSUSupportStatus, 1); },
         {"FNGetOSUSupportStatus()"},
         " Статус поддержки ОСУ:   : 1, ФН поддерживает ОСУ, функция активна"},
        {"btnFNGetOSUSupportStatus",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 55); },
         {"FNGetOSUSupportStatus()"},
         nullptr},
    };
    // These two fields supply the DocumentNumber=15 and RequestType=2 writes in the traces above,
    // so they must be filled before the loop starts.
    page.edtDocumentNumber->setText("15");
    page.edtRequestType->setText("2");
    for (const ButtonCase& c : cases)
        clickAndCheck(page, page.Memo, c);
    EXPECT_TRUE(ui.messages.isEmpty());

    // The counters' synchronisation keeps the memo and is not checked.
    page.Memo->setPlainText("отчет");
    fake->setResult(TallyxMethod::FNCountersSync, 1);
    page.btnFNCountersSync->click();
    EXPECT_EQ(take(), (Trace{"FNCountersSync()"}));
    EXPECT_EQ(memoText(page.Memo), "отчет");
}

TEST_F(FNPage, ANumberFieldWithAPointFailsBeforeTheDriverIsCalled)
{
    TfmFN page;
    page.edtDocumentNumber->setText("1.");
    page.btnFNFindDocument->click();
    // The conversion fails before the first property write, so not even DocumentNumber appears in
    // the trace.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors(), QStringList{"'1.' is not a valid integer value"});
}

TEST_F(FNPage, CloseFiscalModeRunsOnceAndOnlyAfterTheConfirmation)
{
    TfmFN page;
    page.Memo->setPlainText("прежний отчет");
    ui.confirmAnswers = {false};
    page.btnFNCloseFiscalMode->click();
    EXPECT_TRUE(take().empty());
    // The question comes before the memo is cleared: declining must keep the previous report as
    // well as the driver untouched.
    EXPECT_EQ(memoText(page.Memo), "прежний отчет");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(ui.messages[0].caption, "Закрытие фискального режима?");
    EXPECT_EQ(ui.messages[0].box.icon, TBoxIcon::Warning);
    EXPECT_EQ(ui.messages[0].box.buttons, TBoxButtons::OkCancel);
    EXPECT_FALSE(ui.messages[0].box.defaultAccept); // Cancel is the default
    EXPECT_EQ(ui.messages[0].text,
              "Вы уверены, что хотите произвести закрытие фискального режима?\nДанное действие необратимо.");

    ui.confirmAnswers = {true};
    set(TallyxProp::DocumentNumber, 100);
    set(TallyxProp::FiscalSign, static_cast<int>(4000000000u));
    page.btnFNCloseFiscalMode->click();
    EXPECT_EQ(take(), (Trace{"FNCloseFiscalMode()"}));
    // The fiscal sign is stored as a signed int, where 4000000000 becomes -294967296. The report
    // has to read it back as unsigned to show the original number.
    EXPECT_EQ(memoText(page.Memo), " Номер ФД                : 100\n Фискальный признак      : 4000000000");
    EXPECT_TRUE(page.btnFNCloseFiscalMode->isEnabled());
}

TEST_F(FNPage, KeyUpdateNeedsItsGuardSettingAndReadsTheResultAfterTheEcho)
{
    TfmFN page;
    // With no guard value in the registry the button must stop with an error that names the
    // setting, before anything is sent.
    page.btnFNUpdateOKPKeys->click();
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("OKPKeysGuard"));

    TRegistry registry;
    // The second argument creates the key if it doesn't exist yet.
    ASSERT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), true));
    // Text that isn't hexadecimal is refused like a missing value. The error list keeps growing,
    // so the count below is 2 and not 1.
    registry.WriteString("OKPKeysGuard", "zz 01");
    page.btnFNUpdateOKPKeys->click();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors().size(), 2);

    registry.WriteString("OKPKeysGuard", "A1 b2 C3 04");
    // The answer is put in place during the call because the page writes its command into the same
    // TransferBytes property first; an answer set earlier would be overwritten. preset leaves no
    // entry in the trace.
    fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        // FE E1 echoes the command, 00 is the error byte and the last FE is the result that
        // selects the message.
        f.preset(TallyxProp::TransferBytes, "FE E1 00 FE");
        return 0;
    });
    page.btnFNUpdateOKPKeys->click();
    // The four guard bytes follow the FE E1 prefix, with b2 normalised to upper case.
    // BinaryConversion must be written before the bytes.
    EXPECT_EQ(take(), (Trace{"BinaryConversion=1", "TransferBytes=FE E1 A1 B2 C3 04", "ExchangeBytes()"}));
    EXPECT_EQ(memoText(page.Memo), " Результат обновления ключей ОКП: Ошибка. См. напечатанное.\n"
                                   " Либо не поддерживается данной прошивкой,\n либо ключи уже обновлены");

    // An answer without data, and a failed exchange, show nothing.
    fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TransferBytes, "FE 00");
        return 0;
    });
    page.btnFNUpdateOKPKeys->click();
    EXPECT_EQ(memoText(page.Memo), "");
    fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TransferBytes, "FE E1 00 02");
        // The data alone would be a valid result of 2 keys; the non-zero return value must win and
        // keep the memo empty.
        return 1;
    });
    page.btnFNUpdateOKPKeys->click();
    EXPECT_EQ(memoText(page.Memo), "");
    // Three exchanges for five clicks: the two clicks with a missing or malformed guard never
    // reached the driver.
    EXPECT_EQ(fake->callCount(TallyxMethod::ExchangeBytes), 3);
}

TEST_F(FNPage, SaveWritesTheMemoLinesInCodePage1251)
{
    TfmFN page;
    QTemporaryDir dir;
    page.Memo->setPlainText(" Номер ФН                : 9999\n Строка 2");
    // The name has no extension on purpose; the file opened below shows that .txt is appended.
    ui.saveFileName = dir.filePath("отчет");
    page.btnSaveAs->click();
    QFile file(dir.filePath("отчет.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each memo line ends in CR LF, the last one included, whatever the line ending inside the
    // widget.
    EXPECT_EQ(bytes.toStdString(), Utf8ToCp1251(" Номер ФН                : 9999\r\n Строка 2\r\n"));
    EXPECT_TRUE(take().empty());

    // An empty name is what a cancelled file dialog returns. It must end the save quietly, without
    // an error.
    ui.saveFileName.clear();
    page.btnSaveAs->click();
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(FNPage, AFailedCallShowsTheDriversCodeAndTextInTheResultPanel)
{
    TfmMain main;
    // The result panel belongs to the main window, so the page is taken from there instead of
    // being created alone as in the other tests.
    auto* page = main.Pages().PageByClass<TfmFN>();
    ASSERT_NE(page, nullptr);
    fake->setResult(TallyxMethod::FNGetStatus, 2);
    fake->setDescription(2, "Другое состояние ФН");
    page->btnFNGetStatus->click();
    EXPECT_EQ(main.edtResult->text(), "(2) Другое состояние ФН");
    EXPECT_EQ(memoText(page->Memo), "");
    // A driver failure is reported in the panel and must not also open a message box.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(FNPage, RestoredWorkModeBoxesRebuildTheirFields)
{
    {
        // The inner scope destroys the first window before the second is built, which is what
        // carries the check boxes over. With both alive at once, there would be nothing saved to
        // restore.
        TfmMain main;
        auto* page = main.Pages().PageByClass<TfmFNFiscalization>();
        ASSERT_NE(page, nullptr);
        page->chbWorkMode[1]->setChecked(true);
        page->chkWorkModeEx[4]->setChecked(true);
        page->chbTax[4]->setChecked(true);
    }
    TfmMain main;
    auto* page = main.Pages().PageByClass<TfmFNFiscalization>();
    EXPECT_TRUE(page->chbWorkMode[1]->isChecked());
    // Boxes 1 and 4 of the work modes stand for bits 1 and 4, giving 2 and 16.
    EXPECT_EQ(page->edtWorkMode->text(), "2");
    EXPECT_EQ(page->edtWorkModeEx->text(), "16");
    // Tax box 4 yields 32, which is bit 5: for the tax boxes the array index can't be taken as the
    // bit number.
    EXPECT_EQ(page->edtTaxType->text(), "32");
}
