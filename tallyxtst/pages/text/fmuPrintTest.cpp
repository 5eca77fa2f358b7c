/*
 * Runs three printing tests against the shared driver: a repeated print under the port lock, a
 * sample of every font, and a speed measurement. The lock and speed tests loop inside their click
 * handlers and pump events on each pass, which lets a stop button set FStopFlag while the handler
 * is still on the stack. Both loops share that flag, so each clears it before starting. The lock
 * test hands each pass to PrintLocked once the port is locked, then passes its totals to
 * ShowCounters. The font test has no stop check and ends at the last font or the first failing
 * call.
 */
#include "fmuPrintTest.h"
#include "LangTranslate.h"

#include "LangUtils.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "ReportText.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "UploadBlocks.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {
// Milliseconds since the last call, through the clock of Ui(): the 32-bit counter's difference is
// right across its wrap, and the sum is kept in 64 bits.
class TElapsed
{
public:
    TElapsed() : FLast(Ui().tickCount()) {}
    uint64_t Now()
    {
        // Unsigned subtraction gives the right step even when the counter has wrapped: from
        // 4294967290 to 10 the difference is 16. This holds as long as less than one full turn of
        // the counter, about 49.7 days, passes between two calls.
        const quint32 tick = Ui().tickCount();
        FTotal += static_cast<quint32>(tick - FLast);
        FLast = tick;
        return FTotal;
    }

private:
    quint32 FLast;
    uint64_t FTotal = 0;
};
} // namespace

TfmPrintTest::TfmPrintTest(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintTest");
    setWindowTitle("Тесты");
    QVBoxLayout* body = CreatePageBody(this);
    CreateLockGroup(body);
    CreateSpeedGroup(body);
    CreateFontGroup(body);
    body->addStretch(1);
    KeepStopsOff(this, {btnStop, btnStopSpeedTest});
    TranslatePage();
}

TfmPrintTest::~TfmPrintTest() { FStopFlag = true; }

void TfmPrintTest::CreateLockGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbLock", N_("Печать с блокировкой"));
    QWidget* form = AddFormPanel(group);
    auto counter = [&](const QString& label, const QString& name) {
        return AddRow(form, label, name, new QLabel("0", form));
    };
    lblRepCount = counter("Количество повторов:", "lblRepCount");
    lblErrCount = counter("Количество ошибок:", "lblErrCount");
    lblTxSpeed = counter("Скорость, команд/c:", "lblTxSpeed");
    lblErrRate = counter("Процент ошибок:", "lblErrRate");
    lblTimeLeft = counter("Время теста, секунд:", "lblTimeLeft");
    lblCommandTime = counter("Время команды, мс.:", "lblCommandTime");
    chbStopOnError = new QCheckBox("Остановка при ошибке", group);
    chbStopOnError->setObjectName("chbStopOnError");
    group->layout()->addWidget(chbStopOnError);
    QWidget* buttons = AddButtonPanel(group);
    btnStart = AddDriverButton(buttons, "btnStart", "Начать", "LockPort, PrintString, UnlockPort",
                               [this] { btnStartClick(); });
    btnStop = AddLocalButton(buttons, "btnStop", N_("Прервать"), "", [this] { FStopFlag = true; });
    btnStop->setEnabled(false);
    LayButtons(buttons, {btnStart, btnStop});
}

void TfmPrintTest::CreateSpeedGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbSpeed", N_("Скорость печати"));
    QWidget* form = AddFormPanel(group);
    sePrintCount = AddRow(form, "Количество строк:", "sePrintCount", CreateSpin(form, 1, INT_MAX, 1));
    lblPrintSpeed = AddRow(form, "Скорость печати, строк/сек:", "lblPrintSpeed", new QLabel("0", form));
    QWidget* buttons = AddButtonPanel(group);
    btnPrintSpeedTest = AddDriverButton(buttons, "btnPrintSpeedTest", "Тест скорости печати", "PrintString",
                                        [this] { btnPrintSpeedTestClick(); });
    btnStopSpeedTest = AddLocalButton(buttons, "btnStopSpeedTest", N_("Прервать"), "", [this] { FStopFlag = true; });
    btnStopSpeedTest->setEnabled(false);
    LayButtons(buttons, {btnPrintSpeedTest, btnStopSpeedTest});
}

void TfmPrintTest::CreateFontGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbFonts", N_("Тест печати шрифтов"));
    QWidget* buttons = AddButtonPanel(group);
    btnFontTest = AddDriverButton(buttons, "btnFontTest", "Тест печати шрифтов", "PrintStringWithFont",
                                  [this] { btnFontTestClick(); });
    LayButtons(buttons, {btnFontTest});
}

// The caller must already hold the port lock. This method releases it on both ways out, by return
// and by exception, so the caller must not unlock again. The result is that of the last numbered
// line tried: 0 when all ten printed, otherwise the code of the line that stopped the loop.
int TfmPrintTest::PrintLocked()
{
    TDriver& driver = Driver();
    const qint64 pid = QCoreApplication::applicationPid();
    int result = 0;
    try {
        // The results of this separator line and its wait are ignored; it doesn't count towards
        // the errors.
        driver.setStringForPrinting(std::string(31, '-'));
        driver.PrintString();
        driver.WaitForPrinting();
        for (int i = 1; i <= 10; ++i) {
            // The process id tells apart the lines of several running copies that print to the
            // same device in turn.
            driver.setStringForPrinting(Format(RU_("%d: Строка для печати(ID:%d)"), {i, static_cast<long long>(pid)}));
            // The print's result counts; the wait only follows it.
            result = driver.PrintString();
            driver.WaitForPrinting();
            if (result != 0)
                break;
        }
        // Reached after a failed line as well, so the paper is still fed and cut. These results
        // don't replace the one already kept.
        driver.setCutType(true);
        driver.FeedDocument();
        driver.CutCheck();
    } catch (...) {
        // The lock is given up before the pause, which leaves other users of the port half a
        // second to take it. Waiting first would keep them out for that time.
        driver.UnlockPort();
        WaitPumping(500);
        throw;
    }
    driver.UnlockPort();
    WaitPumping(500);
    return result;
}

// Both repetitions and elapsedMs must be above zero, as they are divisors; the caller skips the
// call while no time has passed. For 50 repetitions, 2 errors and 20000 ms the labels show 2 per
// second (2.5 cut down), 4.00 percent, 20 seconds and 400 ms. A repetition here is a whole pass of
// the loop, with its pauses, not a single driver command.
void TfmPrintTest::ShowCounters(int repetitions, int errors, uint64_t elapsedMs)
{
    const auto elapsed = static_cast<double>(elapsedMs);
    lblRepCount->setText(QString::number(repetitions));
    lblErrCount->setText(QString::number(errors));
    lblTxSpeed->setText(QString::number(static_cast<int64_t>(repetitions * 1000.0 / elapsed)));
    lblErrRate->setText(
        QString::fromStdString(Format("%.2f", {errors * 100.0 / repetitions}, SystemReportFormats().decimalSeparator)));
    lblTimeLeft->setText(QString::number(elapsedMs / 1000));
    lblCommandTime->setText(QString::number(elapsedMs / static_cast<uint64_t>(repetitions)));
}

void TfmPrintTest::btnStartClick()
{
    TStopOnClose stopOnClose(this, FStopFlag);
    FStopFlag = false;
    btnStop->setEnabled(true); // every other button stays off while the loop runs
    TDriver& driver = Driver();
    TElapsed clock;
    int repetitions = 0, errors = 0, result = 0;
    try {
        while (!FStopFlag) {
            // Counted before the lock is tried, so a pass that finds the port busy raises the
            // repetitions and lowers the error rate.
            ++repetitions;
            try {
                result = driver.LockPort();
            } catch (...) {
                result = -1; // no lock: never print as if locked
            }
            // Any nonzero lock result lands here, including the -1 set for an exception. The short
            // wait keeps the loop from spinning while the port is taken.
            if (result != 0) {
                WaitPumping(100);
                result = 0; // a busy lock is no error
            } else {
                result = PrintLocked();
            }
            if (result != 0)
                ++errors;
            const uint64_t elapsed = clock.Now();
            // The first passes may fall within one clock tick; dividing by that zero must be
            // avoided, so the labels keep their old values.
            if (elapsed != 0)
                ShowCounters(repetitions, errors, elapsed);
            // Lets a click on the stop button be handled; the flag is then seen at the loop
            // condition, after the current pass is complete.
            PumpEvents();
            if (result != 0 && chbStopOnError->isChecked())
                break;
        }
    } catch (...) {
        // The connection is dropped on this path and on the normal one, so the test never ends
        // with the driver left connected by its own calls.
        driver.Disconnect();
        throw;
    }
    driver.Disconnect();
}

void TfmPrintTest::btnFontTestClick()
{
    TDriver& driver = Driver();
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(false);
    const std::string sample = DigitSample(110);
    // Font 1 is queried first because the number of fonts is read from the driver after a metrics
    // call.
    driver.setFontType(1);
    if (driver.GetFontMetrics() != 0)
        return;
    const int count = driver.FontCount();
    for (int f = 1; f <= count; ++f) {
        driver.setFontType(f);
        if (driver.GetFontMetrics() != 0)
            return;
        // Gives the characters that fit on one line: a print width of 384 and a character width of
        // 12 give 32. A width of zero or less would break the division, so 40 is used instead.
        const int perLine = driver.CharWidth() > 0 ? driver.PrintWidth() / driver.CharWidth() : 40;
        driver.setStringForPrinting(Format("%s %d", {GetRes("Шрифт"), f}));
        if (driver.PrintStringWithFont() != 0)
            return;
        // A negative count cast to size_t would become huge and let the whole sample through; the
        // lower bound of 0 turns it into an empty line. A count beyond the sample's length is cut
        // at its end by substr.
        driver.setStringForPrinting(sample.substr(0, static_cast<size_t>(std::max(perLine, 0))));
        if (driver.PrintStringWithFont() != 0)
            return;
    }
}

void TfmPrintTest::btnPrintSpeedTestClick()
{
    TStopOnClose stopOnClose(this, FStopFlag);
    btnStopSpeedTest->setEnabled(true);
    FStopFlag = false;
    lblPrintSpeed->setText("0");
    // Read once, so changing the spin box while events are pumped doesn't alter the length of this
    // run.
    const int count = sePrintCount->value();
    TElapsed clock;
    TDriver& driver = Driver();
    driver.setFontType(1);
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(false);
    double speed = 0;
    for (int i = 1; i <= count && !FStopFlag; ++i) {
        driver.setStringForPrinting(Format("%s %d", {GetRes("Строка "), i}));
        if (driver.PrintString() != 0)
            return;
        const uint64_t elapsed = clock.Now();
        // This is the average since the start, not the speed of the last line: 5 lines after 2000
        // ms give 2.500. While no time has passed, the former value stays, which is 0 at first.
        if (elapsed > 0)
            speed = i * 1000.0 / static_cast<double>(elapsed);
        lblPrintSpeed->setText(QString::fromStdString(Format("%.3f", {speed}, SystemReportFormats().decimalSeparator)));
        PumpEvents();
    }
}
