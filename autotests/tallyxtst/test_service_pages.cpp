// The status dump, registers, reports, OFD, bit editor, VAT mapping, sums and goods pages
// driven against the scripted fake; the service state and the computer browse dialog.
#include "CompName.h"
#include "PageFixture.h"
#include "ServiceManager.h"
#include "SysAdminPassword.h"
#include "fmuBitFieldPage.h"
#include "fmuCashCore.h"
#include "fmuCashDrawer.h"
#include "fmuFNOFD.h"
#include "fmuFullStatus.h"
#include "fmuIBMPrinter.h"
#include "fmuNonClearableSumm.h"
#include "fmuReports.h"
#include "fmuTaxMapping.h"
#include "fmuTotalizers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// One press of a button with all that is expected of it. run() works through the fields in order:
// prepare, press, compare the trace, compare the text.
struct ButtonCase
{
    const char* button;
    // May be null, and is then skipped. What it sets stays in the fixture and the fake after the
    // case, so later cases in the same test build on it.
    std::function<void(PageFixture&)> prepare;
    // Compared as a whole and in order, so one extra, missing or swapped driver call fails the
    // case.
    Trace trace;
    const char* shown; // the start of the memo or edit text afterwards; nullptr: empty
};

// Writes an executable shell script.
QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    // The file has to be closed before the script is started: the text must be flushed, and Linux
    // refuses to execute a file that is still open for writing.
    file.close();
    // Without the execute bit the program under test could not start the script, and the test
    // would end up in its "program missing" path.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Adds run() to the page fixture: one table row presses one button and checks the driver calls,
// the output and the button state. The output comes through a callback because the pages show it
// in different widgets.
class ServicePages : public PageFixture
{
protected:
    // Since this is a void helper, a failed ASSERT leaves run() alone; the calling test goes on
    // with its next case. The trace names the button, because the failure lines are the same for
    // all cases.
    void run(TPage& page, const std::function<QString()>& shown, const ButtonCase& c)
    {
        SCOPED_TRACE(c.button);
        if (c.prepare)
            c.prepare(*this);
        // Drops what building the page and prepare have put in the trace, so the comparison below
        // sees the calls of this press and nothing else.
        take();
        // Looks the button up by object name, so a page must give its buttons object names equal
        // to the strings in the tables.
        auto* button = page.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        // click() runs the handler before it returns, so no event loop is needed here. On a
        // disabled button it does nothing, which would show up as an empty trace.
        button->click();
        EXPECT_EQ(take(), c.trace);
        // A text is compared by its start, so whatever follows the given prefix is not checked. A
        // null shown demands that the output is completely empty.
        if (c.shown)
            EXPECT_TRUE(shown().startsWith(QString::fromUtf8(c.shown))) << shown().toStdString();
        else
            EXPECT_EQ(shown(), "");
        // The pages lock their buttons while an operation runs; this checks that the button is
        // released again, also after a failed call.
        EXPECT_TRUE(button->isEnabled());
    }
};

// The ten plain reports must make exactly one driver call and leave the memo empty. The second
// table covers the buttons that look at results: opening the shift and the calculation state
// report.
TEST_F(ServicePages, ReportsPageButtons)
{
    TfmReports page;
    auto memo = [&] { return memoText(page.memResult); };
    const std::pair<const char*, const char*> reports[] = {
        {"btnPrintReportWithCleaning", "PrintReportWithCleaning()"},
        {"btnPrintReportWithoutCleaning", "PrintReportWithoutCleaning()"},
        {"btnPrintDepartmentReport", "PrintDepartmentReport()"},
        {"btnPrintTaxReport", "PrintTaxReport()"},
        {"btnPrintZReportInBuffer", "PrintZReportInBuffer()"},
        {"btnPrintZReportFromBuffer", "PrintZReportFromBuffer()"},
        {"btnPrintCashierReport", "PrintCashierReport()"},
        {"btnPrintHourlyReport", "PrintHourlyReport()"},
        {"btnPrintWareReport", "PrintWareReport()"},
        {"btnPrintOperationReg", "PrintOperationReg()"},
    };
    for (const auto& [button, call] : reports) {
        // Filled anew before each press, so that an empty memo afterwards proves the page cleared
        // it.
        page.memResult->setPlainText("старый текст");
        // A failing report is not looked at by the page: the result panel shows it.
        fake->setResults(TallyxMethod::PrintTaxReport, {0x4F});
        run(page, memo, {button, nullptr, {call}, nullptr});
    }
    // The cases share one page and one fake, and their order matters. The third one sets no model
    // parameter: 254 is still there from the second, so it is the failing OpenSession that keeps
    // GetShortECRStatus() from being called.
    const ButtonCase cases[] = {
        // Another model than 254: the memo stays empty; the shift opening is the last call.
        {"btnOpenSession",
         [](PageFixture& f) {
             f.setParams({{32, 19}});
         },
         {"ModelParamNumber=32", "ReadModelParamValue()", "OpenSession()"},
         nullptr},
        {"btnOpenSession",
         [](PageFixture& f) {
             f.setParams({{32, 254}});
             f.set(TallyxProp::UpdateKeysResultCode, 0);
             f.set(TallyxProp::UpdateKeysStatus, 6);
         },
         {"ModelParamNumber=32", "ReadModelParamValue()", "OpenSession()", "GetShortECRStatus()"},
         "Состояние обновления ключей:\nОБНОВЛЕНО КЛЮЧЕЙ: 1, ОШИБОК НЕТ\nОбновление ключей проверки не выполнено. "
         "Обратитесь в службу технической поддержки"},
        {"btnOpenSession",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::OpenSession, 2); },
         {"ModelParamNumber=32", "ReadModelParamValue()", "OpenSession()"},
         nullptr},
        {"btnFNBuildCalculationStateReport",
         [](PageFixture& f) {
             // The fiscal sign comes as a signed 32-bit number but is shown unsigned: -1 appears
             // as 2^32 - 1 = 4294967295.
             f.set(TallyxProp::DocumentNumber, 12);
             f.set(TallyxProp::FiscalSign, -1);
             f.set(TallyxProp::DocumentCount, 3);
         },
         {"FNBuildCalculationStateReport()"},
         " Номер ФД                : 12\n Фискальный признак      : 4294967295\n Кол-во неподтвержденных документов: "
         "3\n"},
        {"btnFNBuildCalculationStateReport",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNBuildCalculationStateReport, 1); },
         {"FNBuildCalculationStateReport()"},
         nullptr},
    };
    for (const ButtonCase& c : cases)
        run(page, memo, c);
    // None of the presses may open a message box, not even those whose driver call failed.
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Three pages with one or a few buttons. The cases for each page build on each other, as both the
// widgets and the fake keep their state between presses.
TEST_F(ServicePages, SmallPagesButtons)
{
    TfmCashDrawer drawer;
    drawer.seDrawer->setValue(2);
    // This page has no output to look at, so the callback returns a null QString, which compares
    // equal to "".
    run(drawer, [] { return QString(); }, {"btnOpenDrawer", nullptr, {"DrawerNumber=2", "OpenDrawer()"}, nullptr});

    TfmCashCore core;
    // A negative code has to pass through the spin box and reach the driver with its sign, as
    // ErrorCode=-3.
    core.edtErrorCode->setValue(-3);
    auto edit = [&] { return core.edtErrorDescription->text(); };
    run(core, edit,
        {"btnOpenDrawer",
         [](PageFixture& f) { f.set(TallyxProp::ErrorDescription, "Нет бумаги"); },
         {"ErrorCode=-3", "ReadErrorDescription()"},
         "Нет бумаги"});
    // On a failure the edit keeps its text.
    run(core, edit,
        {"btnOpenDrawer",
         [](PageFixture& f) {
             // The property now holds another text, so an edit that still shows the old one proves
             // the page does not copy the description after a failed call.
             f.set(TallyxProp::ErrorDescription, "другое");
             f.fake->setResult(TallyxMethod::ReadErrorDescription, 1);
         },
         {"ErrorCode=-3", "ReadErrorDescription()"},
         "Нет бумаги"});

    TfmIBMPrinter ibm;
    auto memo = [&] { return memoText(ibm.Memo); };
    run(ibm, memo,
        {"btnGetShortIBMStatus",
         [](PageFixture& f) { f.set(TallyxProp::OperatorNumber, 30); },
         {"GetShortIBMStatus()"},
         "Номер оператора: 30\n-------------------------------------\nБайт состояния 1"});
    // The memo still holds the short status from the press before; a failed request must leave it
    // empty instead of showing old data.
    run(ibm, memo,
        {"btnGetIBMStatus",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::GetIBMStatus, 1); },
         {"GetIBMStatus()"},
         nullptr});
    // The result set by setResult() stays until it is replaced, so success has to be set
    // explicitly. Operator number 30 is left over from the first case of this page and opens the
    // long status.
    run(ibm, memo,
        {"btnGetIBMStatus",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::GetIBMStatus, 0); },
         {"GetIBMStatus()"},
         "30         Номер оператора\n"});
    ibm.btnClear->click();
    EXPECT_EQ(memo(), "");
}

// All three buttons send the same register number and fill the same two edits, which are joined
// with "|" here so that one comparison covers both.
TEST_F(ServicePages, RegistersPageShowsOrEmptiesTheRegister)
{
    TfmTotalizers page;
    // The spin box value goes out unchanged as RegisterNumber=241 whichever of the three buttons
    // is pressed.
    page.seRegisterNumber->setValue(241);
    set(TallyxProp::PointPosition, true);
    set(TallyxProp::NameOperationReg, "Чеков продаж");
    set(TallyxProp::ContentsOfOperationRegister, 2147483647);
    set(TallyxProp::NameCashReg, "Наличность");
    set(TallyxProp::NameCashRegEx, "Наличность (К)");
    set(TallyxProp::ContentsOfCashRegister, TVariant(int64_t{12345678}));
    auto shown = [&] { return page.edtRegName->text() + "|" + page.edtRegContent->text(); };
    // An operation register is a plain count and is not scaled: the largest signed 32-bit value,
    // 2147483647, is shown as it is with two decimals added.
    run(page, shown,
        {"btnGetOperationReg", nullptr, {"RegisterNumber=241", "GetOperationReg()"}, "Чеков продаж|2147483647,00"});
    // Money comes in ten-thousandths: 12345678 / 10000 = 1234.5678, rounded to two decimals and
    // shown as 1234,57.
    run(page, shown, {"btnGetCashReg", nullptr, {"RegisterNumber=241", "GetCashReg()"}, "Наличность|1234,57"});
    run(page, shown, {"btnGetCashRegEx", nullptr, {"RegisterNumber=241", "GetCashRegEx()"}, "Наличность (К)|1234,57"});
    // After a failure both edits must be empty, so that the name and sum of the previous register
    // cannot be taken for the answer. Only the "|" put in by shown() remains.
    fake->setResult(TallyxMethod::GetCashReg, 51);
    page.btnGetCashReg->click();
    EXPECT_EQ(shown(), "|");
}

// The hook runs inside the listing, which makes it possible to look at the buttons and press Stop
// while the page is still busy.
TEST_F(ServicePages, CashRegistersListStopsWhenAskedAndTheStopButtonFollowsTheListing)
{
    TfmCashTotalizer page;
    EXPECT_FALSE(page.btnStop->isEnabled());
    // Overwritten at every register, so in the end it holds the state seen at the last call, the
    // one for register 5, taken just before Stop is pressed.
    bool stopEnabledDuring = false;
    fake->onCall(TallyxMethod::GetCashReg, [&](TFakeTallyx& f) {
        stopEnabledDuring = page.btnStop->isEnabled() && !page.btnReadAll->isEnabled();
        // Stop does not cut off the register being read: register 5 still gets its line, and the
        // listing ends before register 6.
        if (f.value(TallyxProp::RegisterNumber).toInt() == 5)
            page.btnStop->click(); // pressed while the list runs
        return 0;
    });
    page.btnReadAll->click();
    EXPECT_TRUE(stopEnabledDuring);
    const QStringList lines = memoText(page.Memo).split('\n');
    EXPECT_EQ(lines.value(1), " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
    // 3 heading lines, 6 registers (0 to 5) and the line telling of the stop make 10.
    EXPECT_EQ(lines.size(), 3 + 6 + 1);
    EXPECT_EQ(lines.last(), "<Прервано пользователем>");
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_TRUE(page.btnReadAll->isEnabled());

    // Drops the calls of the listing, so that the counters button is seen to make a single call of
    // its own.
    take();
    page.btnReadFNCounters->click();
    EXPECT_EQ(take(), Trace{"FNCountersSync()"});
}

// The listing reads model parameter 71 again for each of the registers 0 to 255, hence 256 calls
// of both methods. The last line must be the one for register 255.
TEST_F(ServicePages, OperationRegistersAskTheFiscalStorageForEveryRegister)
{
    TfmWorkTotalizer page;
    setParams({{71, true}});
    page.btnReadAll->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadModelParamValue), 256);
    EXPECT_EQ(fake->callCount(TallyxMethod::GetOperationReg), 256);
    EXPECT_TRUE(memoText(page.Memo).endsWith(" 255.                                                   : 0"));
    EXPECT_FALSE(page.btnStop->isEnabled());

    // A failed read ends the listing with the check's line: no register paired the wrong way.
    setParams({});
    // Empties the trace only. The call counters run on, so the 257 below is the 256 reads of the
    // first listing plus one.
    fake->takeTrace();
    page.btnReadAll->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::GetOperationReg), 257); // register 0 only
    // Register 0 was fetched, but its line is missing: the error text follows the heading
    // directly.
    EXPECT_EQ(memoText(page.Memo),
              "\n ОПЕРАЦИОННЫЕ РЕГИСТРЫ:\n ------------------------------------------------------\nOperation aborted");
    EXPECT_TRUE(page.btnReadAll->isEnabled());
}

// Interrupts the dump from within a driver call, checks where the text ends, then saves that same
// text and compares the file with the memo.
TEST_F(ServicePages, FullStatusDumpCanBeInterruptedAndSaved)
{
    TfmFullStatus page;
    setParams({{28, false}, {71, false}});
    fake->onCall(TallyxMethod::GetTableStruct, [](TFakeTallyx& f) {
        f.preset(TallyxProp::RowNumber, 3);
        // Two fields in each group make the reads run 01.01, 01.02, 02.01, so the third read is
        // the first one after a separator line.
        f.preset(TallyxProp::FieldNumber, 2);
        return 0;
    });
    int fields = 0;
    fake->onCall(TallyxMethod::GetFieldStruct, [&](TFakeTallyx&) {
        // Checked from inside the dump: while it runs it can be interrupted, but a half-finished
        // text cannot be saved.
        EXPECT_TRUE(page.btnInterrupt->isEnabled());
        EXPECT_FALSE(page.btnSaveToFile->isEnabled());
        // The field being read when the button is pressed still gets its line, 02.01, and the
        // interruption text comes after it.
        if (++fields == 3)
            page.btnInterrupt->click();
        return 0;
    });
    page.btnFullEcrStatus->click();
    const QString text = memoText(page.Memo);
    EXPECT_TRUE(text.startsWith("\n ----------------------------------------------------\n Полное состояние\n"));
    EXPECT_TRUE(text.endsWith(" 01.02. :\n ----------------------------------------------------\n"
                              " 02.01. :\n<Прервано пользователем>"))
        << text.toStdString();
    // No further field is read once the interruption was asked for.
    EXPECT_EQ(fields, 3);
    EXPECT_TRUE(page.btnFullEcrStatus->isEnabled());
    // The cursor is put back to the start, so the user sees the top of a long dump and not its
    // end.
    EXPECT_EQ(page.Memo->textCursor().position(), 0);

    QTemporaryDir dir;
    // The answer the scripted file dialog gives when the page asks where to save.
    ui.saveFileName = dir.filePath("dump.txt");
    page.btnSaveToFile->click();
    QFile saved(ui.saveFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is UTF-8 and holds the memo text with one line break added at its end.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), text + "\n");
    EXPECT_TRUE(errors().isEmpty());
}

// A page that lets the event loop run can be reentered through another page's button. The second
// operation must be refused with a message and not be queued: the count is still 0 after the dump
// has returned.
TEST_F(ServicePages, AnotherOperationDuringTheDumpIsRefusedAtOnce)
{
    TfmFullStatus page;
    TfmCashDrawer drawer;
    fake->onCall(TallyxMethod::GetDeviceMetrics, [&](TFakeTallyx&) {
        drawer.btnOpenDrawer->click(); // another page's button while the dump lets the loop run
        return 1;
    });
    page.btnFullEcrStatus->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::OpenDrawer), 0);
    EXPECT_EQ(errors(), QStringList{"Драйвер занят другой операцией"});
}

// The field is wider than the set of boxes. The test follows one value through reading, unticking,
// writing, a field of 0 and a failed read, and checks that the bits without a box survive.
TEST_F(ServicePages, BitEditorKeepsTheBitsWithoutABox)
{
    TfmMinimizeEF page;
    set(TallyxProp::ValueOfFieldInteger, -1); // every bit set, 6-9 and 13-31 without a box
    page.btnReadValue->click();
    EXPECT_EQ(take(), (Trace{"RowNumber=1", "TableNumber=17", "FieldNumber=28", "ReadTable()"}));
    // The signed -1 is shown unsigned, as 2^32 - 1.
    EXPECT_EQ(page.edtValue->text(), "4294967295");
    EXPECT_TRUE(page.findChild<QCheckBox*>("chkBit12")->isChecked());
    page.findChild<QCheckBox*>("chkBit12")->click();
    // Unticking bit 12 takes away 0x1000 = 4096 and nothing else: 4294967295 becomes 4294963199.
    EXPECT_EQ(page.edtValue->text(), QString::number(0xFFFFFFFFu & ~0x1000u));
    page.btnWriteValue->click();
    // The write reads the field again first, so the bits without a box come from the device.
    // 4294963199 goes out as the signed 32-bit value -4097, since 4294963199 - 2^32 = -4097.
    EXPECT_EQ(take(), (Trace{"RowNumber=1", "TableNumber=17", "FieldNumber=28", "ReadTable()", "TableNumber=17",
                             "RowNumber=1", "FieldNumber=28", "ValueOfFieldInteger=-4097", "WriteTable()"}));

    // From a field holding 0: every box ticked gives 7231; bit 12 alone 4096.
    set(TallyxProp::ValueOfFieldInteger, 0);
    page.btnReadValue->click();
    for (QCheckBox* box : page.Boxes())
        box->click();
    // Boxes exist for bits 0 to 5 and 10 to 12: 63 + 1024 + 2048 + 4096 = 7231.
    EXPECT_EQ(page.GetValue(), 7231u);
    for (QCheckBox* box : page.Boxes())
        if (box->objectName() != "chkBit12")
            box->click();
    EXPECT_EQ(page.edtValue->text(), "4096");

    // A failed read before the write: nothing is written.
    take();
    fake->setResult(TallyxMethod::ReadTable, 93);
    page.btnWriteValue->click();
    // The one call counted is the successful write earlier in this test.
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 1);
    EXPECT_EQ(page.edtValue->text(), "4096");
}

// 19 boxes cover bits 0 to 18, so all of them together give 2^19 - 1 = 524287, which is also the
// mask of the bits this page may change.
TEST_F(ServicePages, AttributePrintingBoxesCoverBits0To18)
{
    TfmPrintCheckAttributeParams page;
    ASSERT_EQ(page.Boxes().size(), 19u);
    for (QCheckBox* box : page.Boxes())
        box->click();
    EXPECT_EQ(page.GetValue(), 524287u);
    EXPECT_EQ(page.Mask(), 524287u);
    set(TallyxProp::ValueOfFieldInteger, 0x00F00000);
    page.btnWriteValue->click();
    // The field on the device holds bits 20 to 23, outside the mask. The value sent must keep them
    // and add the 19 boxes. back() picks the last value set, which is the one written.
    EXPECT_EQ(Only(take(), {"FieldNumber", "ValueOfFieldInteger"}).back(),
              "ValueOfFieldInteger=" + std::to_string(0x00F00000 | 524287));
}

// Adds a scripted tax table to ServicePages. In each row the low byte is the rate code, shown as
// box index code - 1; the higher bits are to be carried over unchanged.
class TaxMappingPage : public ServicePages
{
protected:
    // Table 6, field 3 answers from rows (a missing row fails with 93).
    void answerRows(std::map<int, int> rows)
    {
        // The map is captured by value, as the hook outlives this call. It looks at the row number
        // alone and does not take over written values: a row keeps answering with its number from
        // the map until answerRows() is called again.
        fake->onCall(TallyxMethod::ReadTable, [rows](TFakeTallyx& f) {
            const auto it = rows.find(f.value(TallyxProp::RowNumber).toInt());
            if (it == rows.end())
                return 93;
            f.preset(TallyxProp::ValueOfFieldInteger, it->second);
            return 0;
        });
    }
    static Trace writesOf(const Trace& trace) { return Only(trace, {"RowNumber", "ValueOfFieldInteger", "Password"}); }
};

// Reads a table with good, unknown and missing rows, changes two boxes and writes. Rows are left
// out when nothing is chosen or when they cannot be read, and the error must name all of these.
TEST_F(TaxMappingPage, WritesTheChosenRowsAndNamesEveryRowNotWritten)
{
    TfmTaxMapping page;
    // Differs from the 30 set as Password further down, so the trace shows which one is in use at
    // each write.
    SetSysAdminPasswordSetting(74);
    answerRows({{1, 1}, {2, 0}, {3, 13}, {4, 0x0104}, {5, 5}});
    page.Button3->click();
    EXPECT_EQ(page.ComboBox(0)->currentIndex(), 0);
    // Codes 0 and 13 match no entry of the box, so rows 2 and 3 show no choice.
    EXPECT_EQ(page.ComboBox(1)->currentIndex(), -1);
    EXPECT_EQ(page.ComboBox(2)->currentIndex(), -1);
    // 0x0104 has the low byte 4, so the box shows index 3; the 0x01 above it must come back in the
    // write below.
    EXPECT_EQ(page.ComboBox(3)->currentIndex(), 3);
    EXPECT_EQ(page.ComboBox(5)->currentIndex(), -1); // row 6 failed: not read
    EXPECT_TRUE(page.ComboBox(10)->isHidden());
    EXPECT_TRUE(page.ComboBox(11)->isHidden());

    set(TallyxProp::Password, 30);
    // Index 6 stands for code 7, so row 5, read as 5, is to be written as 7.
    page.ComboBox(4)->setCurrentIndex(6);
    page.ComboBox(6)->setCurrentIndex(2); // row 7 was not read: read first, and that fails
    take();
    page.Button1->click();
    // Row 4 goes out as 0x0104 = 260. Row 7 appears with its number only, because its read failed
    // and no value followed. The administrator password is set before each write, and the old one
    // is put back at the end, also when rows failed.
    EXPECT_EQ(writesOf(take()), (Trace{"Password=74", "RowNumber=1", "ValueOfFieldInteger=1", "Password=74",
                                       "RowNumber=4", "ValueOfFieldInteger=260", "Password=74", "RowNumber=5",
                                       "ValueOfFieldInteger=7", "RowNumber=7", "Password=30"}));
    EXPECT_EQ(fake->value(TallyxProp::Password).toInt(), 30);
    EXPECT_EQ(errors(), QStringList{"Ошибка записи.\r\nНе записаны: НДС 10%, НДС 0%, НДС 10/110, НДС 5%, НДС 7%, "
                                    "НДС 5/105, НДС 7/107"});

    // Once the row answers, it is read first and written with its other bits kept.
    answerRows({{7, 0x0307}});
    ui.messages.clear();
    take();
    page.Button1->click();
    // The chosen index 2 means code 3: 0x0307 with its low byte replaced is 0x0303 = 771.
    EXPECT_EQ(Only(writesOf(take()), {"RowNumber=7", "ValueOfFieldInteger"}),
              (Trace{"ValueOfFieldInteger=1", "ValueOfFieldInteger=260", "ValueOfFieldInteger=7", "RowNumber=7",
                     "RowNumber=7", "ValueOfFieldInteger=771"})); // the read of row 7, then its write
    ASSERT_EQ(ui.messages.size(), 1);
    // Still an error although row 7 now went through, as the rows without a choice remain
    // unwritten.
    EXPECT_EQ(ui.messages[0].kind, "error");
}

// Success may be reported only when all ten rows were written. An empty page, where no write is
// even tried, has to end in an error.
TEST_F(TaxMappingPage, NothingReadAndNothingChosenIsNoSuccess)
{
    TfmTaxMapping page;
    answerRows({}); // no device answers: the first read fails
    page.Button3->click();
    page.Button1->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 0);
    // One message for two presses: the failed read shows none, the write shows the error.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "error");
    EXPECT_TRUE(ui.messages[0].text.endsWith("НДС 5/105, НДС 7/107")) << ui.messages[0].text.toStdString();

    // The rows are not read with the button again; each write has to read its own row first. The
    // counter was 0 before, so 10 is one write per row.
    answerRows({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}});
    for (int row = 0; row < kTaxMappingRows; ++row)
        page.ComboBox(row)->setCurrentIndex(row);
    ui.messages.clear();
    page.Button1->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 10);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "info");
    EXPECT_EQ(ui.messages[0].text, "Успешно.");
}

// Declining the question must leave the device alone. After consent, a failing write stops the
// run, and the message lists that row and all those after it.
TEST_F(TaxMappingPage, DefaultsAskFirstAndReportTheirResult)
{
    TfmTaxMapping page;
    ui.confirmAnswers = {false};
    page.Button2->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");

    ui.messages.clear();
    // The fourth write fails, so rows 1 to 3 are done and the message names rows 4 to 10, seven
    // names in all.
    fake->setResults(TallyxMethod::WriteTable, {0, 0, 0, 1});
    page.Button2->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 4); // stops at the first failure
    // The boxes show the defaults even for rows the run never got to.
    EXPECT_EQ(page.ComboBox(9)->currentIndex(), 9);
    EXPECT_EQ(errors(), QStringList{"Ошибка записи.\r\nНе записаны: БЕЗ НДС, НДС 20/120, НДС 10/110, НДС 5%, "
                                    "НДС 7%, НДС 5/105, НДС 7/107"});
    EXPECT_TRUE(page.Button1->isEnabled());
}

// The default for a row is its own number as rate code. It replaces the low byte and leaves the
// rest: 0x0205 in row 1 becomes 0x0201, 0xFF06 in row 4 becomes 0xFF04, and 0x10008 in row 8 stays
// as it is.
TEST_F(TaxMappingPage, DefaultsWriteRateCodeRowNumberKeepingTheOtherBits)
{
    struct Row
    {
        int row, read, written;
    };
    const Row rows[] = {{1, 0x0205, 0x0201}, {2, 2, 2},  {3, 5, 3}, {4, 0xFF06, 0xFF04},
                        {5, 3, 5},           {6, 4, 6},  {7, 0, 7}, {8, 0x10008, 0x10008},
                        {9, 12, 9},          {10, 1, 10}};
    std::map<int, int> answers;
    for (const Row& r : rows)
        answers[r.row] = r.read;
    answerRows(answers);
    std::map<int, int> written;
    // Records the last value written to each row, which is then compared row by row.
    fake->onCall(TallyxMethod::WriteTable, [&](TFakeTallyx& f) {
        written[f.value(TallyxProp::RowNumber).toInt()] = f.value(TallyxProp::ValueOfFieldInteger).toInt();
        return 0;
    });
    TfmTaxMapping page;
    page.Button2->click();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(page.ComboBox(r.row - 1)->currentIndex(), r.row - 1);
        // operator[] adds a row that was never written as 0. No expected value is 0, so such a row
        // still fails here.
        EXPECT_EQ(written[r.row], r.written);
    }
    // Rules out writes to rows other than the ten in the table.
    EXPECT_EQ(written.size(), 10u);
    // The first message is the question asked before writing, the second the result.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[1].text, "Успешно.");
}

// Building the page must not touch the device; reading starts when it is shown, and again at the
// next show, so that changes made meanwhile become visible.
TEST_F(TaxMappingPage, ReadsAtEveryShow)
{
    TfmTaxMapping page;
    answerRows({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}});
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadTable), 0);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadTable), 10);
    EXPECT_EQ(page.ComboBox(9)->currentIndex(), 1);
    page.hide();
    answerRows({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 3}});
    page.show();
    // Gives pending events a chance to run, so the reads set off by showing the page are done
    // before they are counted.
    QApplication::processEvents();
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadTable), 20);
    // Row 10 changed from code 2 to 3 while the page was hidden, so its index moves from 1 to 2.
    EXPECT_EQ(page.ComboBox(9)->currentIndex(), 2);
    // The rows built at the first show still fit the default page area.
    EXPECT_LE(page.minimumSizeHint().height(), 398);
    EXPECT_LE(page.minimumSizeHint().width(), 576);
}

TEST_F(ServicePages, NonClearableSumsPage)
{
    TfmNonClearableSumm page;
    auto memo = [&] { return memoText(page.Memo); };
    set(TallyxProp::CheckType, 1);
    run(page, memo, {"btnFNGetNonClearableSumm", nullptr, {"FNGetNonClearableSumm()"}, "Приход: 0,00\n"});
    // The list starts at 0 and the check types at 1: index 4 is sent as CheckType=5. The same
    // property set in prepare is dropped from the trace by run(), so the entry expected is the
    // page's own.
    page.cbCheckType->setCurrentIndex(4);
    run(page, memo,
        {"btnFNGetNonClearableSummEx",
         [](PageFixture& f) { f.set(TallyxProp::CheckType, 5); },
         {"CheckType=5", "FNGetNonClearableSummEx()"},
         "Необн. суммы коррекции:\nКоррекция прихода         : 0,00"});
    // Types 1 to 4; a failure on type 3 keeps the first two and resumes the redraw.
    fake->setResults(TallyxMethod::FNGetNonClearableSummEx, {0, 0, 1});
    run(page, memo,
        {"btnReadAllNonClearableSumm",
         nullptr,
         {"CheckType=1", "FNGetNonClearableSummEx()", "CheckType=2", "FNGetNonClearableSummEx()", "CheckType=3",
          "FNGetNonClearableSummEx()"},
         "Необн. суммы прихода:"});
    // Types 1 and 2 each got their block with a total; type 3 failed before its own, and type 4
    // was not asked for.
    EXPECT_EQ(memo().count("-------------------------\nTotal "), 2);
    // Drawing is switched off while the text is built. If the failure path left it off, the memo
    // would stay frozen.
    EXPECT_TRUE(page.Memo->updatesEnabled());
}

// Follows one ware through reading, updating with a good and a bad price, removing with a
// question, and the register request.
TEST_F(ServicePages, WaresPage)
{
    TfmWares page;
    page.edtWareCode->setValue(12);
    set(TallyxProp::Department, 3);
    set(TallyxProp::Price, TVariant(int64_t{1234500}));
    set(TallyxProp::StringForPrinting, "Хлеб");
    set(TallyxProp::Tax1, 2);
    set(TallyxProp::Tax2, 7);
    page.btnReadWare->click();
    EXPECT_EQ(take(), (Trace{"WareCode=12", "ReadWare()"}));
    EXPECT_EQ(page.edtDepartment->value(), 3);
    // 1234500 ten-thousandths are 123.45, shown here without decimals as 123.
    EXPECT_EQ(page.edtPrice->text(), "123");
    EXPECT_EQ(page.edtStringForPrinting->text(), "Хлеб");
    EXPECT_EQ(page.cbTax[0]->currentIndex(), 2);
    EXPECT_EQ(page.cbTax[1]->currentIndex(), -1); // group 7: no row names it

    // A decimal comma is accepted: 12,5 * 10000 = 125000.
    page.edtPrice->setText("12,5");
    page.btnUpdateWare->click();
    // The unlisted group goes back as read, never as -1.
    EXPECT_EQ(take(), (Trace{"WareCode=12", "Department=3", "Price=125000", "StringForPrinting=Хлеб", "Tax1=2",
                             "Tax2=7", "Tax3=0", "Tax4=0", "UpdateWare()"}));
    // A price that is not a number must stop the update before the driver is called, so the count
    // stays at the one update made above.
    page.edtPrice->setText("12x");
    page.btnUpdateWare->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::UpdateWare), 1);
    EXPECT_EQ(errors(), QStringList{"'12x' is not a valid floating point value"});

    // One answer per press: the first removal is declined and makes no call at all, the second
    // goes through.
    ui.confirmAnswers = {false, true};
    take();
    page.btnDeleteWare->click();
    EXPECT_EQ(take(), Trace{});
    page.btnDeleteWare->click();
    EXPECT_EQ(take(), (Trace{"WareCode=12", "RemoveWare()"}));

    page.memOut->setPlainText("старый текст");
    // The memo holds old text at this point; the failed request has to clear it.
    fake->setResult(TallyxMethod::GetWareBaseCashRegs, 1);
    page.btnGetWareBaseCashRegs->click();
    EXPECT_EQ(memoText(page.memOut), "");
    fake->setResult(TallyxMethod::GetWareBaseCashRegs, 0);
    set(TallyxProp::WareCode, 12);
    page.btnGetWareBaseCashRegs->click();
    EXPECT_TRUE(memoText(page.memOut).startsWith("Запрос денежных регистров по коду товара: 12\n\n"));
}

// Most buttons replace the memo with their result. Printing the confirmation and printing the memo
// must leave it as it is, and a bad document number must stop the call.
TEST_F(ServicePages, OFDPageButtons)
{
    TfmFNOFD page;
    // Supplies a fixed service state, so the page does not depend on what is installed on the
    // machine running the test.
    page.ServiceState = [] { return TServiceState{true, ssRunning}; };
    page.edtDocumentNumber->setText("15");
    auto memo = [&] { return memoText(page.Memo); };
    const ButtonCase cases[] = {
        {"btnFNGetInfoExchangeStatus",
         nullptr,
         {"FNGetInfoExchangeStatus()"},
         " ----------------------------------------\n Статус инф. обмена      : 0h"},
        {"btnFNGetUnconfirmedDocCount",
         [](PageFixture& f) { f.set(TallyxProp::DocumentCount, 4); },
         {"FNGetUnconfirmedDocCount()"},
         " Кол-во неподтвержденных документов: 4"},
        {"btnFNGetOFDTicketByDocNumber",
         nullptr,
         {"DocumentNumber=15", "FNGetOFDTicketByDocNumber()"},
         " ----------------------------------------\nКвитанция"},
        {"btnFNGetOFDTicketByDocNumber",
         [](PageFixture& f) { f.fake->setResult(TallyxMethod::FNGetOFDTicketByDocNumber, 2); },
         {"DocumentNumber=15", "FNGetOFDTicketByDocNumber()"},
         nullptr},
        {"btnFNGetKMServerExchangeStatus",
         nullptr,
         {"FNGetKMServerExchangeStatus()"},
         "Состояние передачи уведомлений   : 0, нет активного обмена"},
    };
    for (const ButtonCase& c : cases)
        run(page, memo, c);

    page.Memo->setPlainText("подтверждение");
    run(page, memo,
        {"btnFNPrintOperatorConfirm", nullptr, {"DocumentNumber=15", "FNPrintOperatorConfirm()"}, "подтверждение"});
    // The memo goes to the register in font 5, then the document is finished; the memo stays.
    page.btnPrint->click();
    const Trace printed = Only(take(), {"StringForPrinting", "FontType", "PrintStringWithFont", "FinishDocument"});
    EXPECT_EQ(printed.back(), "FinishDocument()");
    EXPECT_NE(std::find(printed.begin(), printed.end(), "StringForPrinting=подтверждение"), printed.end());
    const Trace fonts = Only(printed, {"FontType"});
    // Needed before the next check: with no fonts at all, an empty trace would equal another empty
    // trace and the comparison would pass.
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts, Trace(fonts.size(), "FontType=5"));
    EXPECT_EQ(memo(), "подтверждение");

    page.edtDocumentNumber->setText("1x");
    take();
    page.btnFNPrintOperatorConfirm->click();
    // "1x" is not a number, so an error is shown and no driver call is made, not even the one that
    // sets DocumentNumber.
    EXPECT_EQ(take(), Trace{});
    EXPECT_EQ(errors().size(), 1);
}

// Three ways through the extended report: cut short by the model, ended by a failing table read,
// and complete. The flag shows whether the page got as far as asking for the service state, which
// comes last.
TEST_F(ServicePages, OFDExtendedViewResumesRepaintOnEveryPath)
{
    TfmFNOFD page;
    bool asked = false;
    page.ServiceState = [&] {
        asked = true;
        return TServiceState{};
    };
    // A model with cash core shows only the exchange block.
    setParams({{28, true}});
    page.btnFNGetInfoExchangeStatusEx->click();
    EXPECT_FALSE(memoText(page.Memo).contains("Лог обмена с ОФД"));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(page.Memo->updatesEnabled());

    // A failing table read ends the report where it is.
    setParams({{28, false}});
    // The third table read fails, after the log heading is already in the memo, so the part shown
    // so far has to stay.
    fake->setResults(TallyxMethod::ReadTable, {0, 0, 93});
    page.btnFNGetInfoExchangeStatusEx->click();
    EXPECT_TRUE(memoText(page.Memo).contains(" Лог обмена с ОФД"));
    EXPECT_TRUE(page.Memo->updatesEnabled());
    EXPECT_TRUE(page.btnFNGetInfoExchangeStatusEx->isEnabled());
    EXPECT_FALSE(asked);

    fake->setResult(TallyxMethod::ReadTable, 0);
    setParams({{28, false}, {72, 18}, {73, 19}});
    page.btnFNGetInfoExchangeStatusEx->click();
    // A default-constructed state means that the service is not installed, and this line closes
    // the report.
    EXPECT_TRUE(memoText(page.Memo).endsWith(" Ferrule    : Служба не установлена"));
    EXPECT_TRUE(asked);
}

// Small scripts take the place of systemctl and print the properties the functions parse. Status 4
// means running; 1 covers stopped, unknown and failed alike, so installed has to be asked for
// separately.
TEST(ServiceManager, StateFromSystemctl)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* script;
        bool installed;
        bool running;
        int status;
    };
    const Case cases[] = {
        {"[ \"$2\" = Ferrule.service ] || exit 3\necho LoadState=loaded\necho ActiveState=active\necho "
         "SubState=running\n",
         true, true, 4},
        {"echo LoadState=loaded\necho ActiveState=inactive\n", true, false, 1},
        {"echo LoadState=not-found\necho ActiveState=inactive\n", false, false, 1},
        {"echo 'System has not been booted with systemd' >&2\nexit 1\n", false, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The counter gives each case a script file of its own, so no script is rewritten after it
        // has been run.
        SetSystemctlProgram(writeScript(dir, QString("systemctl%1").arg(n++), c.script));
        EXPECT_EQ(ServiceInstalled("Ferrule"), c.installed);
        EXPECT_EQ(ServiceRunning("Ferrule"), c.running);
        EXPECT_EQ(ServiceGetStatus("Ferrule"), c.status);
    }
    // A name that could be read as an option never reaches systemctl.
    SetSystemctlProgram(writeScript(dir, "systemctl-any", "echo LoadState=loaded\necho ActiveState=active\n"));
    // This script reports a loaded, active service whatever its arguments are, so false can come
    // only from the name being turned down beforehand.
    EXPECT_FALSE(ServiceInstalled("--all"));
    // A program that cannot be started counts as "not installed"; it must not hang or crash.
    SetSystemctlProgram(dir.filePath("missing"));
    EXPECT_FALSE(ServiceInstalled("Ferrule"));
    // The setting is shared by the whole process and would otherwise keep a path in a directory
    // that is deleted when this test ends.
    SetSystemctlProgram({});
}

// A script plays avahi-browse, recording its arguments and printing announcements. The test then
// goes through the list, the modal function around the dialog, and the case without the program.
TEST(BrowseComputer, ListsEveryAnnouncedHostAndReturnsTheChoice)
{
    QTemporaryDir dir;
    // Hosts that offer other services than a workstation's are listed too, each once.
    TBrowseFolderDlg::SetAvahiBrowseProgram(
        writeScript(dir, "avahi-browse",
                    "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                    "echo '+;eth0;IPv4;kassa-2;_ssh._tcp;local'\n"
                    "echo '=;eth0;IPv4;kassa-2;_ssh._tcp;local;kassa-2.local;10.0.0.2;22;'\n"
                    "echo '=;eth0;IPv4;Files on kassa-1;_smb._tcp;local;kassa-1.local;10.0.0.1;445;'\n"
                    "echo '=;eth0;IPv6;Files on kassa-1;_smb._tcp;local;kassa-1.local;fe80::1;445;'\n"));
    {
        TBrowseFolderDlg dialog(nullptr, "Выберите компьютер", "KASSA-1");
        // The listing runs in the background, so the spy is connected before the event loop gets a
        // chance to deliver the signal.
        QSignalSpy listed(&dialog, &TBrowseFolderDlg::computersListed);
        ASSERT_TRUE(listed.wait(5000));
        QFile args(dir.filePath("avahi-browse.args"));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // The script writes one argument per line. Without -t the real program would go on
        // watching the network and never finish.
        EXPECT_EQ(args.readAll(), "-a\n-r\n-p\n-t\n-k\n");
        // Four lines give two hosts: kassa-2 is both announced and resolved, and kassa-1 is
        // resolved over IPv4 and IPv6.
        ASSERT_EQ(dialog.lstComputers->count(), 2);
        ASSERT_NE(dialog.lstComputers->currentItem(), nullptr); // a name kept without ".local"
        // "KASSA-1" finds kassa-1.local, so the match ignores case and the ".local" ending. The
        // list is sorted too, as kassa-2 was announced first but sits in row 1.
        EXPECT_EQ(dialog.lstComputers->currentItem()->text(), "kassa-1.local");
        EXPECT_EQ(dialog.FolderName(), "KASSA-1"); // the typed name is kept until one is chosen
        dialog.lstComputers->setCurrentRow(1);
        EXPECT_EQ(dialog.FolderName(), "kassa-2.local");
        EXPECT_EQ(dialog.buttons->button(QDialogButtonBox::Help), nullptr);
        EXPECT_EQ(dialog.buttons->buttons().size(), 2);
    }

    // Must be called before BrowseComputer(), which blocks in its own event loop: the timer fires
    // inside that loop and closes the dialog. The arguments are captured by value, because this
    // function has returned by then.
    auto answer = [](bool accept, const QString& typed) {
        QTimer::singleShot(50, [accept, typed] {
            auto* dialog = qobject_cast<TBrowseFolderDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!typed.isEmpty())
                dialog->edtComputerName->setText(typed);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    QString name = "server-1";
    answer(false, "другой");
    // A cancelled dialog must not change the caller's name, even though another one had been
    // typed.
    EXPECT_FALSE(BrowseComputer(nullptr, name, "Компьютер", -1));
    EXPECT_EQ(name, "server-1");
    answer(true, "  kassa-7 ");
    EXPECT_TRUE(BrowseComputer(nullptr, name, "Компьютер", -1));
    // Blanks around the typed name are removed.
    EXPECT_EQ(name, "kassa-7");

    // Without Avahi the list is empty and a name can still be typed.
    TBrowseFolderDlg::SetAvahiBrowseProgram(dir.filePath("missing"));
    TBrowseFolderDlg dialog(nullptr, "", "");
    QApplication::processEvents();
    EXPECT_EQ(dialog.lstComputers->count(), 0);
    // With nothing typed and nothing chosen there is no name to return, so OK is locked until the
    // edit has text.
    EXPECT_FALSE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    dialog.edtComputerName->setText("host");
    EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    TBrowseFolderDlg::SetAvahiBrowseProgram({});
}
