// The text printing pages, the presenter and the print tests against the scripted fake.
#include "PageFixture.h"
#include "fmuPresenter.h"
#include "fmuPrintAttribute.h"
#include "fmuPrintBuffer.h"
#include "fmuPrintHeader.h"
#include "fmuPrintOperations.h"
#include "fmuPrintTest.h"
#include "fmuPrintText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
// The flag properties a printing button writes first, in this order, with the page's boxes in
// their initial state. UseSlipCheck is left out because some of the buttons do not write it.
const Trace kFlags{"UseReceiptRibbon=True", "UseJournalRibbon=True", "UseSlipDocument=True", "CarryStrings=False",
                   "DelayedPrint=False"};
// Takes the first trace by value, so the shared constant can be extended in one expression without
// being changed.
Trace Join(Trace a, const Trace& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// One click to check: the button, an optional step that sets the page up for it, and the full
// trace the click should leave.
struct Case
{
    QPushButton* button;
    std::function<void()> prepare;
    Trace trace;
};
} // namespace

// Runs a table of button clicks against the fake. Rows execute in order on the same pages, so a
// change made by one row's prepare step stays in force for the rows after it.
class TextPages : public PageFixture
{
public:
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button->objectName().toStdString());
            if (c.prepare)
                c.prepare();
            // Throws away whatever the prepare step recorded, so the comparison covers the click
            // alone.
            take();
            c.button->click();
            EXPECT_EQ(take(), c.trace);
            // Pages switch buttons off during an operation, so this catches one that forgets to
            // switch them on again.
            EXPECT_TRUE(c.button->isEnabled());
        }
        EXPECT_TRUE(ui.messages.isEmpty());
    }
};

TEST_F(TextPages, PrintTextButtons)
{
    TfmPrintText page;
    page.edtStringForPrinting->setText("Привет");
    page.seFontType->setValue(4);
    const Trace withSlip = Join(kFlags, {"UseSlipCheck=False", "StringForPrinting=Привет"});
    // The wide string row has no UseSlipCheck entry, unlike plain and wrapped printing. For the
    // memo, flags and font are written once ahead of the lines, so an empty memo leaves just those
    // settings and prints nothing.
    run({
        {page.btnPrintString, nullptr, Join(withSlip, {"PrintString()"})},
        {page.btnPrintWideString, nullptr, Join(kFlags, {"StringForPrinting=Привет", "PrintWideString()"})},
        {page.btnPrintStringWithFont, nullptr,
         Join(kFlags, {"StringForPrinting=Привет", "FontType=4", "PrintStringWithFont()"})},
        {page.btnPrintStringWithWrap, [&] { page.Flags.chkUseSlipCheck->setChecked(true); },
         Join(kFlags, {"UseSlipCheck=True", "StringForPrinting=Привет", "PrintStringWithWrap()"})},
        {page.btnOpenNonfiscalDocument, nullptr, {"OpenNonfiscalDocument()"}},
        {page.btnCloseNonFiscalDocument, nullptr, {"CloseNonFiscalDocument()"}},
        {page.btnPrintText, [&] { page.Memo->setPlainText(""); }, Join(kFlags, {"FontType=4"})},
        {page.btnPrintText, [&] { page.Memo->setPlainText("a\nб"); },
         Join(kFlags, {"FontType=4", "StringForPrinting=a", "PrintStringWithFont()", "StringForPrinting=б",
                       "PrintStringWithFont()"})},
    });
    EXPECT_FALSE(page.btnStop->isEnabled());
}

// A stop is noticed between lines: the line being printed is finished and the next one is not
// started.
TEST_F(TextPages, PrintTextStopsBeforeTheNextLine)
{
    TfmPrintText page;
    page.Memo->setPlainText("1\n2\n3\n4");
    EXPECT_EQ(page.lblLineCount->text(), "4");
    bool othersOff = true;
    // The handler runs while the page is inside its print loop, which makes it the place to look
    // at the buttons and to press Stop as an operator would.
    fake->onCall(TallyxMethod::PrintStringWithFont, [&](TFakeTallyx& f) {
        // Once a single call finds one of these buttons enabled, the result stays false, so the
        // check after the loop covers each printed line.
        othersOff = othersOff && !page.btnPrintString->isEnabled() && !page.btnOpenFile->isEnabled();
        if (f.value(TallyxProp::StringForPrinting).toString() == "2")
            page.btnStop->click();
        return 0;
    });
    page.btnPrintText->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintStringWithFont), 2);
    EXPECT_TRUE(othersOff);
    EXPECT_FALSE(page.btnStop->isEnabled());
    // A failed line ends the print silently.
    fake->onCall(TallyxMethod::PrintStringWithFont, [](TFakeTallyx&) { return 1; });
    page.btnPrintText->click();
    // The count runs on from the first print: two calls there plus the one that failed here.
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintStringWithFont), 3);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(TextPages, PrintTextFiles)
{
    TfmPrintText page;
    QTemporaryDir dir;
    // Takes the place of the operator's choice in the save dialog. The open dialog is answered
    // with the same path further down.
    ui.saveFileName = dir.filePath("text.txt");
    page.Memo->setPlainText("Строка 1\nСтрока 2");
    page.btnSaveToFile->click();
    QFile file(ui.saveFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written in Windows-1251, one byte per Cyrillic letter, with CR LF after each
    // line including the last.
    EXPECT_EQ(file.readAll(), QByteArray("\xD1\xF2\xF0\xEE\xEA\xE0 1\r\n\xD1\xF2\xF0\xEE\xEA\xE0 2\r\n"));
    page.Memo->clear();
    ui.openFileName = ui.saveFileName;
    page.btnOpenFile->click();
    // Reading decodes the same encoding, so the text survives the round trip. The file operations
    // never touch the driver.
    EXPECT_EQ(memoText(page.Memo), "Строка 1\nСтрока 2");
    EXPECT_EQ(take(), Trace{});
}

TEST_F(TextPages, HeaderAttributeAndOperations)
{
    TfmPrintHeader header;
    header.seDocumentNumber->setValue(7);
    set(TallyxProp::OpenDocumentNumber, 1234);
    TfmPrintAttribute attribute;
    attribute.seAttributeNumber->setValue(12);
    attribute.memAttribute->setPlainText("значение");
    TfmPrintOperations operations;
    TfmPresenter presenter;
    // Four pages share one fake, and the table shows their initial settings: 15 lines to feed, the
    // finish mode ticked, and slip feeding off, which is why kFlags does not fit here. Two-way
    // lists turn into booleans, so cut row 0 is False and row 1 is True.
    run({
        {header.btnPrintDocumentTitle,
         nullptr,
         {"DocumentNumber=7", "DocumentName=Заголовок документа", "PrintDocumentTitle()"}},
        {header.btnPrintCliche, nullptr, {"PrintCliche()"}},
        {header.btnPrintTrailer, nullptr, {"PrintTrailer()"}},
        {header.btnFinishDocument, nullptr, {"FinishDocumentMode=1", "FinishDocument()"}},
        {header.btnFinishDocument,
         [&] { header.chkFinishDocumentMode->setChecked(false); },
         {"FinishDocumentMode=0", "FinishDocument()"}},
        {attribute.btnPrintAttribute, nullptr, {"AttributeNumber=12", "AttributeValue=значение", "PrintAttribute()"}},
        {operations.btnFeedDocument,
         nullptr,
         {"UseReceiptRibbon=True", "UseJournalRibbon=True", "UseSlipDocument=False", "StringQuantity=15",
          "FeedDocument()"}},
        {operations.btnContinuePrint, nullptr, {"ContinuePrint()"}},
        {operations.btnTest, nullptr, {"RunningPeriod=1", "Test()"}},
        {operations.btnInterruptTest, nullptr, {"InterruptTest()"}},
        {operations.btnCutCheck, nullptr, {"CutType=False", "CutCheck()"}},
        {operations.btnCutCheck, [&] { operations.cbCutType->setCurrentIndex(1); }, {"CutType=True", "CutCheck()"}},
        {operations.btnJournalOperation,
         [&] { operations.cbJrnOperationType->setCurrentIndex(1); },
         {"OperationType=1", "JournalOperation()"}},
        {presenter.btnOutputReceipt, nullptr, {"ReceiptOutputType=0", "OutputReceipt()"}},
        {presenter.btnHoldReceipt, nullptr, {"ReceiptOutputType=1", "OutputReceipt()"}},
        {presenter.btnOutputAndHold, nullptr, {"ReceiptOutputType=2", "OutputReceipt()"}},
        {presenter.btnOpenScreen, nullptr, {"OpenScreen()"}},
        {presenter.btnCloseScreen, nullptr, {"CloseScreen()"}},
    });
    // The number was read from the driver after the title was printed in the first row of the
    // table, and the later rows left it alone.
    EXPECT_EQ(header.edtOpenDocumentNumber->text(), "1234");
    fake->setResult(TallyxMethod::PrintDocumentTitle, 1);
    // A failed title print clears the field, so the number of an earlier document cannot be taken
    // for the current one.
    header.btnPrintDocumentTitle->click();
    EXPECT_EQ(header.edtOpenDocumentNumber->text(), "");
}

TEST_F(TextPages, AllAttributesEvenWhenEachFails)
{
    TfmPrintAttribute page;
    fake->setResult(TallyxMethod::PrintAttribute, 1);
    page.btnPrintAttributes->click();
    const Trace trace = take();
    // Attributes 0 to 255 take three entries each: number, value, call. The full 768 entries show
    // that a failure does not end the loop.
    ASSERT_EQ(trace.size(), 3u * 256);
    EXPECT_EQ((Trace{trace[0], trace[1], trace[2]}),
              (Trace{"AttributeNumber=0", "AttributeValue= ", "PrintAttribute()"}));
    // Entry 765 is 3 times 255, the start of the last attribute.
    EXPECT_EQ(trace[765], "AttributeNumber=255");
}

TEST_F(TextPages, PresenterStatus)
{
    TfmPresenter page;
    set(TallyxProp::PresenterIn, true);
    set(TallyxProp::PresenterOut, false);
    page.btnGetStatus->click();
    EXPECT_EQ(memoText(page.Memo), "Бумага на входе в накопитель [да]\nБумага на выходе из накопителя [нет]");
    fake->setResult(TallyxMethod::GetECRStatus, 2);
    // Without a fresh status the previous sensor lines must disappear rather than be shown as
    // current.
    page.btnGetStatus->click();
    EXPECT_EQ(memoText(page.Memo), "");
}

TEST_F(TextPages, PrintBuffer)
{
    TfmPrintBuffer page;
    set(TallyxProp::PrintBufferLineNumber, 3);
    set(TallyxProp::LineNumber, 9);
    page.btnReadLineNumber->click();
    EXPECT_EQ(memoText(page.Memo), "Количество строк в буфере печати : 3\nКоличество напечатаных строк : 9");
    page.btnClear->click();
    // Drops the calls made so far, so the next trace starts with the full read.
    take();
    // Answers with the line number the page has just written, which ties each memo line to its own
    // request.
    fake->onCall(TallyxMethod::ReadPrintBufferLine, [](TFakeTallyx& f) {
        f.preset(TallyxProp::StringForPrinting, "строка " + f.value(TallyxProp::LineNumber).toString());
        return 0;
    });
    page.btnReadAll->click();
    // The line count is asked for first and sets the end of the loop. Line numbers start at 0, so
    // a count of 3 reads 0, 1 and 2.
    EXPECT_EQ(take(),
              (Trace{"PrintBufferFormat=2", "ReadPrintBufferLineNumber()", "LineNumber=0", "ReadPrintBufferLine()",
                     "LineNumber=1", "ReadPrintBufferLine()", "LineNumber=2", "ReadPrintBufferLine()"}));
    EXPECT_EQ(memoText(page.Memo), "000: строка 0\n001: строка 1\n002: строка 2");
    EXPECT_FALSE(page.btnStop->isEnabled());
    // An empty buffer gives an empty memo; a stop ends the reading after the current line.
    set(TallyxProp::PrintBufferLineNumber, 0);
    page.btnReadAll->click();
    EXPECT_EQ(memoText(page.Memo), "");
    set(TallyxProp::PrintBufferLineNumber, 5);
    fake->onCall(TallyxMethod::ReadPrintBufferLine, [&](TFakeTallyx&) {
        EXPECT_FALSE(page.btnReadLine->isEnabled());
        page.btnStop->click();
        return 0;
    });
    page.btnReadAll->click();
    // Three calls from the first full read, none for the empty buffer, and one before the stop.
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadPrintBufferLine), 4);
    page.seLineNumber->setValue(4);
    page.cbPrintBufferFormat->setCurrentIndex(1);
    take();
    page.btnReadLine->click();
    // Reading a single line asks for no count: the line number comes from the spin box and the
    // format from the list.
    EXPECT_EQ(take(), (Trace{"LineNumber=4", "PrintBufferFormat=1", "ReadPrintBufferLine()"}));
    page.btnClearPrintBuffer->click();
    EXPECT_EQ(take(), (Trace{"ClearPrintBuffer()"}));
    EXPECT_FALSE(page.btnStop->isEnabled());
}

// Adds nothing to the base fixture and serves to group the print tests under a name of their own.
// Time in them comes from ui.clock, which the handlers move forward by hand.
class PrintTestPage : public PageFixture
{};

TEST_F(PrintTestPage, PortLockLoopPrintsUnderTheLock)
{
    TfmPrintTest page;
    int repetitions = 0;
    bool othersOff = true;
    // Unlocking is the last driver call of a repetition, so this handler sees each repetition end
    // and can press Stop during the second.
    fake->onCall(TallyxMethod::UnlockPort, [&](TFakeTallyx&) {
        othersOff = othersOff && !page.btnStart->isEnabled() && !page.btnFontTest->isEnabled() &&
                    !page.btnPrintSpeedTest->isEnabled() && page.btnStop->isEnabled();
        if (++repetitions == 2)
            page.btnStop->click();
        ui.clock += 40; // the repetition's own time
        return 0;
    });
    page.btnStart->click();
    const Trace trace = take();
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    // 38 entries make one repetition: 4 up to the separator's wait, 3 for each of the 10 lines,
    // and 4 for feeding, cutting and unlocking.
    const Trace first(trace.begin(), trace.begin() + 38);
    Trace expected{"LockPort()", "StringForPrinting=-------------------------------", "PrintString()",
                   "WaitForPrinting()"};
    // The process number is part of each line, so printouts of several programs sharing one port
    // can be told apart.
    for (int i = 1; i <= 10; ++i)
        expected = Join(expected, {"StringForPrinting=" + std::to_string(i) + ": Строка для печати(ID:" + pid + ")",
                                   "PrintString()", "WaitForPrinting()"});
    expected = Join(expected, {"CutType=True", "FeedDocument()", "CutCheck()", "UnlockPort()"});
    EXPECT_EQ(first, expected);
    // The connection is dropped once, after the loop. Within a repetition just the lock is
    // released.
    EXPECT_EQ(trace.back(), "Disconnect()");
    EXPECT_EQ(repetitions, 2);
    EXPECT_TRUE(othersOff);
    // Two repetitions of 40 + 500 ms (and the waits' steps).
    EXPECT_EQ(page.lblRepCount->text(), "2");
    EXPECT_EQ(page.lblErrCount->text(), "0");
    EXPECT_EQ(page.lblErrRate->text(), "0,00");
    EXPECT_TRUE(page.btnStart->isEnabled());
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_FALSE(page.btnStopSpeedTest->isEnabled());
}

TEST_F(PrintTestPage, AFailedLockPrintsNothing)
{
    TfmPrintTest page;
    // The first lock is busy, the second raises: neither prints; the third locks.
    int locks = 0;
    // The return type is spelled out for the three outcomes: a busy code, an exception and a
    // successful lock.
    fake->onCall(TallyxMethod::LockPort, [&](TFakeTallyx&) -> int {
        ++locks;
        if (locks == 1)
            return 75;
        if (locks == 2)
            throw std::runtime_error("lock failed");
        // Stop is pressed while the lock is being granted. The repetition still prints in full,
        // which gives the 11 lines counted below: the separator and ten numbered ones.
        page.btnStop->click();
        return 0;
    });
    page.chbStopOnError->setChecked(true);
    page.btnStart->click();
    const Trace trace = take();
    EXPECT_EQ(locks, 3);
    // Just the third attempt held the lock, so there must be one unlock. Releasing after a failed
    // lock would show up here as a higher count.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "UnlockPort()"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "PrintString()"), 11);
    // Attempts without a lock count as repetitions too. With stop on error ticked, reaching the
    // third also shows that neither a busy lock nor a raised one ends the loop.
    EXPECT_EQ(page.lblRepCount->text(), "3");
    EXPECT_EQ(page.lblErrCount->text(), "0"); // a busy lock is no error
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(PrintTestPage, APrintErrorCountsAndStopsWhenAsked)
{
    TfmPrintTest page;
    page.chbStopOnError->setChecked(true);
    fake->setResults(TallyxMethod::PrintString, {0, 0, 0, 7}); // separator, lines 1 and 2, then line 3 fails
    page.btnStart->click();
    const Trace trace = take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "PrintString()"), 4);
    // The failed line ends the printing, but the paper is still cut and the port unlocked, so the
    // next user of the port is not blocked.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "CutCheck()"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "UnlockPort()"), 1);
    EXPECT_EQ(page.lblErrCount->text(), "1");
    // One error in one repetition. The rate is a percentage with two decimals and a comma.
    EXPECT_EQ(page.lblErrRate->text(), "100,00");
}

TEST_F(PrintTestPage, FontTestLeavesBothStopButtonsOff)
{
    TfmPrintTest page;
    set(TallyxProp::FontCount, 2);
    set(TallyxProp::PrintWidth, 120);
    set(TallyxProp::CharWidth, 10);
    page.btnFontTest->click();
    // The sample line fills the paper: a width of 120 divided by a character width of 10 gives 12
    // digits. The font is selected once before the per-font output, hence the doubled FontType=1.
    EXPECT_EQ(Only(take(), {"StringForPrinting", "FontType"}),
              (Trace{"FontType=1", "FontType=1", "StringForPrinting=Шрифт 1", "StringForPrinting=012345678901",
                     "FontType=2", "StringForPrinting=Шрифт 2", "StringForPrinting=012345678901"}));
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_FALSE(page.btnStopSpeedTest->isEnabled());
    EXPECT_TRUE(page.btnStart->isEnabled());
    set(TallyxProp::CharWidth, 0);
    set(TallyxProp::FontCount, 1);
    // A character width of zero cannot be used as a divisor, and the sample falls back to 40
    // digits.
    page.btnFontTest->click();
    EXPECT_EQ(Only(take(), {"StringForPrinting=0"}),
              (Trace{"StringForPrinting=0123456789012345678901234567890123456789"}));
}

TEST_F(PrintTestPage, SpeedTest)
{
    TfmPrintTest page;
    page.sePrintCount->setValue(3);
    // Three prints of 250 ms pass the 32-bit limit during the second one. Unsigned subtraction
    // still yields 750 ms, and 3 lines in 0.75 s is the expected 4,000.
    ui.clock = 0xFFFFFF00u; // the millisecond counter wraps during the test
    fake->onCall(TallyxMethod::PrintString, [&](TFakeTallyx&) {
        ui.clock += 250;
        // The speed test has its own stop button, and the one for the lock loop must stay off
        // meanwhile.
        EXPECT_TRUE(page.btnStopSpeedTest->isEnabled());
        EXPECT_FALSE(page.btnStop->isEnabled());
        return 0;
    });
    page.btnPrintSpeedTest->click();
    EXPECT_EQ(Only(take(), {"StringForPrinting"}),
              (Trace{"StringForPrinting=Строка  1", "StringForPrinting=Строка  2", "StringForPrinting=Строка  3"}));
    EXPECT_EQ(page.lblPrintSpeed->text(), "4,000");
    EXPECT_FALSE(page.btnStopSpeedTest->isEnabled());
}

TEST_F(PrintTestPage, ClosingTheWindowEndsTheLoop)
{
    QWidget window;
    // The window owns the page as its Qt parent and deletes it, so the test must not.
    auto* page = new TfmPrintTest(&window);
    window.show();
    // Closes the window from inside the running loop, where destroying the page at once would pull
    // it from under its own code.
    fake->onCall(TallyxMethod::UnlockPort, [&](TFakeTallyx&) {
        window.close();
        return 0;
    });
    page->btnStart->click();
    // The refused close acts as a stop request: the current repetition finishes, no second lock is
    // taken, and the port is disconnected.
    EXPECT_EQ(fake->callCount(TallyxMethod::LockPort), 1);
    EXPECT_EQ(take().back(), "Disconnect()");
    EXPECT_TRUE(window.isVisible()); // the close was refused while the loop ran
    // With the loop over, the same request is accepted.
    window.close();
    EXPECT_FALSE(window.isVisible());
}
