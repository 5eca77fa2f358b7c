/*
 * Runs a repeated print, cut, register and receipt test on a worker thread while the page stays
 * usable. btnStartClick() resets the shared state and starts ThreadProc(), which calls Round()
 * until it returns false or a stop is asked for. Counters and flags are atomic and the error text
 * has a mutex, so the page can read them during the run; a timer copies the counters to the
 * labels. The worker ends by posting Finish(), which joins it and restores the buttons.
 */
#include "fmuTest.h"

#include "LangTranslate.h"
#include "NotifyThread.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "StressTestCounters.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <random>

TfmTest::TfmTest(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTest");
    setWindowTitle("Тест");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Открытие/отмена чека", this);
    box->setObjectName("gbReceiptTest");
    auto* column = new QVBoxLayout(box);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtCount = AddRow(fields, "Количество повторов:", "edtCount", CreateEdit(fields, "10"));
    lblRepCount = AddRow(fields, "Выполнено:", "lblRepCount", new QLabel("0", fields));
    lblErrorCount = AddRow(fields, "Кол-во ошибок:", "lblErrorCount", new QLabel("0", fields));
    column->addWidget(fields);
    lblError = new QLabel(box);
    lblError->setObjectName("lblError");
    lblError->setWordWrap(true);
    column->addWidget(lblError);
    chkStopOnError = new QCheckBox("Останавливать при ошибке", box);
    chkStopOnError->setObjectName("chkStopOnError");
    column->addWidget(chkStopOnError);
    auto* buttons = new QHBoxLayout;
    btnStart = AddLocalButton(box, "btnStart", "Начать", "", [this] { btnStartClick(); });
    btnStop = AddLocalButton(box, "btnStop", "Прервать", "", [this] { FStopFlag = true; });
    btnStop->setEnabled(false);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addStretch(1);
    column->addLayout(buttons);
    layout->addWidget(box);
    layout->addStretch(1);
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    TranslatePage();
}

// The worker uses this object's members, so it must have ended before they are destroyed. The flag
// comes first, otherwise Join() would wait for the whole run.
TfmTest::~TfmTest()
{
    FStopFlag = true;
    FThread.Join();
}

void TfmTest::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    // Enabling the page's buttons as a group knows nothing of the run, so Start and Stop are set
    // again from FRunning.
    if (value)
        ApplyRunState();
}

void TfmTest::ApplyRunState()
{
    btnStart->setEnabled(!FRunning);
    btnStop->setEnabled(FRunning);
}

void TfmTest::btnStartClick()
{
    if (FRunning)
        return;
    FStopFlag = true;
    FThread.Join();
    // Parsed before any counter is reset, so the results of the previous run stay on the page when
    // the text is bad.
    const int total = StrToInt(EditText(edtCount)); // a bad text starts nothing
    TDriver& driver = Driver();
    FRepCount = 0;
    FTotalCount = total;
    lblError->clear();
    // Cleared only after the join above; a worker still running would otherwise miss its stop
    // request.
    FStopFlag = false;
    FStopOnError = chkStopOnError->isChecked();
    FErrCount = 0;
    FResultCode = 0;
    {
        std::lock_guard<std::mutex> lock(FDescriptionLock);
        FResultDescription.clear();
    }
    FRunning = true;
    // Held from before the thread starts until Finish(), so that the worker is counted for as long
    // as it may use the driver.
    FWorkerCount = std::make_unique<TWorkerCount>();
    ApplyRunState();
    FThread.Start([this, &driver] { ThreadProc(driver); });
    Timer->start();
}

// The driver call has already run as the argument; this records its result. The description is
// fetched at once, before another call can replace the driver's last result. If fetching it
// throws, the error is still counted, with an empty text.
bool TfmTest::Failed(TDriver& driver, int result)
{
    FResultCode = result;
    if (result == 0)
        return false;
    std::string description;
    try {
        description = driver.ResultCodeDescription();
    } catch (...) {}
    {
        std::lock_guard<std::mutex> lock(FDescriptionLock);
        FResultDescription = description;
    }
    ++FErrCount;
    return true;
}

void TfmTest::PrintPhase(TDriver& driver)
{
    static thread_local std::mt19937 generator{std::random_device{}()};
    for (int line = 0; line < 10 && !FStopFlag; ++line) {
        // Taken anew for each line, so other operations can use the driver between two lines. It
        // is not acquired when the run is being stopped.
        TWorkerStep step(FStopFlag);
        if (!step.Acquired())
            break;
        driver.setStringForPrinting(RandomTestLine(generator));
        if (Failed(driver, driver.PrintString())) {
            if (FStopOnError)
                break;
        } else {
            driver.WaitForPrinting();
        }
    }
}

void TfmTest::RegisterPhase(TDriver& driver)
{
    for (int number = 193; number <= 208 && !FStopFlag; ++number) {
        TWorkerStep step(FStopFlag);
        if (!step.Acquired())
            break;
        driver.setRegisterNumber(number);
        if (Failed(driver, driver.GetCashReg()) && FStopOnError)
            break;
    }
}

bool TfmTest::Round(TDriver& driver)
{
    // Counted at the start, so a round that is cut short is included in the number shown.
    ++FRepCount;
    PrintPhase(driver);
    {
        TWorkerStep step(FStopFlag, false); // the cut runs also when the run was stopped
        driver.setCutType(true);
        if (Failed(driver, driver.CutCheck()) && FStopOnError)
            return false;
        driver.WaitForPrinting();
    }
    RegisterPhase(driver);
    // The driver is held from the opening to the cancel, so that no other operation lands
    // inside the open receipt.
    TWorkerStep step(FStopFlag, false);
    driver.setCheckType(0);
    const bool opened = !Failed(driver, driver.OpenCheck());
    if (!opened && FStopOnError)
        return false;
    // An open receipt is cancelled before the run ends, also when the run was stopped.
    const bool stop = FStopFlag;
    if (stop && !opened)
        return false;
    // Also sent after a failed opening when the run goes on, so one such round can add two errors.
    if (Failed(driver, driver.CancelCheck()) && FStopOnError)
        return false;
    // With a total of 10 the tenth round returns false. A total of 0 is never matched, as the
    // count is already 1 here, and the run then goes on until stopped.
    return !stop && FRepCount != FTotalCount;
}

void TfmTest::ThreadProc(TDriver& driver)
{
    try {
        while (!FStopFlag)
            if (!Round(driver))
                break;
    } catch (...) {
        // An exception must not leave the thread function, as that would terminate the program; it
        // is turned into a result code instead.
        FResultCode = -1;
    }
    // Posted, not called: Finish() joins this very thread and touches widgets, so it has to run on
    // the page's thread.
    TNotifyThread::Post(this, [this] { Finish(); });
}

void TfmTest::Finish()
{
    Timer->stop();
    FThread.Join();
    DisconnectFreeDriver();
    FRunning = false;
    FWorkerCount.reset();
    ApplyRunState();
    // The timer is already stopped, so the final counts are copied by hand.
    TimerTimer();
    if (FResultCode != 0 && FStopOnError) {
        std::lock_guard<std::mutex> lock(FDescriptionLock);
        lblError->setText(GetResText("Ошибка: ") + QString::number(FResultCode.load()) + ", " +
                          QString::fromStdString(FResultDescription));
    }
}

void TfmTest::TimerTimer()
{
    lblRepCount->setText(QString::number(FRepCount.load()));
    lblErrorCount->setText(QString::number(FErrCount.load()));
}
