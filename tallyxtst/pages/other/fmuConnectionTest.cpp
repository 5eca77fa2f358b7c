/*
 * Runs two measurements of the link to the register: an endless status poll on a worker thread and
 * a short timed print on the calling thread. Start resets the counters, sets up the driver and
 * launches the worker. The worker shares only atomics with the page, and a timer copies them into
 * the labels. Whatever ends the loop, the worker's last act is to post Finish, which joins the
 * thread and returns the page to its idle state. FRunning marks the span between the two and
 * decides which buttons are enabled.
 */
#include "fmuConnectionTest.h"

#include "LangTranslate.h"
#include "LangUtils.h"
#include "NotifyThread.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "StressTestCounters.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Adds a caption and value pair below the rows already in the grid and returns the value label,
// which starts at "0" for TimerTimer to overwrite later.
QLabel* addCounter(QGridLayout* grid, QWidget* parent, const QString& caption, const char* name)
{
    // The row count is the first index past the existing rows, so the order of the calls is the
    // order on screen.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* value = new QLabel("0", parent);
    value->setObjectName(name);
    value->setMinimumWidth(60);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TfmConnectionTest::TfmConnectionTest(QWidget* owner) : TPage(owner)
{
    setObjectName("fmConnectionTest");
    setWindowTitle("Проверка связи");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateLoopBox());
    layout->addWidget(CreatePrintBox());
    layout->addStretch(1);
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // The labels are refreshed about three times a second, however fast the worker loops.
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    TranslatePage();
}

// The worker uses this object's atomics, so it has to be finished before they are destroyed. The
// flag goes up first because Join waits for the loop to notice it; a request already under way is
// waited for.
TfmConnectionTest::~TfmConnectionTest()
{
    FStopFlag = true;
    FThread.Join();
}

QWidget* TfmConnectionTest::CreateLoopBox()
{
    auto* box = new QGroupBox("Проверка связи", this);
    box->setObjectName("gbConnectionTest");
    auto* row = new QHBoxLayout(box);
    auto* grid = new QGridLayout;
    lblRepCount = addCounter(grid, box, N_("Количество повторов:"), "lblRepCount");
    lblErrCount = addCounter(grid, box, N_("Количество ошибок:"), "lblErrCount");
    lblTxSpeed = addCounter(grid, box, N_("Скорость, команд/c:"), "lblTxSpeed");
    lblErrRate = addCounter(grid, box, N_("Процент ошибок:"), "lblErrRate");
    lblTimeLeft = addCounter(grid, box, N_("Время теста, секунд:"), "lblTimeLeft");
    lblCommandTime = addCounter(grid, box, N_("Время команды, мс.:"), "lblCommandTime");
    row->addLayout(grid, 1);

    auto* checks = new QVBoxLayout;
    checks->addWidget(new QLabel("Проверять:", box));
    chbStopOnError = new QCheckBox("Остановка при ошибке", box);
    chbStopOnError->setObjectName("chbStopOnError");
    chkCheckFM = new QCheckBox("Связь с ФН", box);
    chkCheckFM->setObjectName("chkCheckFM");
    chkUseShortStatus = new QCheckBox("Использовать короткий запрос", box);
    chkUseShortStatus->setObjectName("chkUseShortStatus");
    // The worker reads the choices through these copies, never the widgets.
    connect(chkCheckFM, &QCheckBox::toggled, this, [this](bool on) { FCheckFM = on; });
    // The copy is atomic and is written on each toggle, so a change made during a run reaches the
    // worker at its next pass.
    connect(chkUseShortStatus, &QCheckBox::toggled, this, [this](bool on) { FUseShortStatus = on; });
    for (QCheckBox* check : {chbStopOnError, chkCheckFM, chkUseShortStatus})
        checks->addWidget(check);
    checks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnStart = AddLocalButton(box, "btnStart", "Начать", "", [this] { btnStartClick(); });
    btnStop = AddLocalButton(box, "btnStop", "Прервать", "", [this] { btnStopClick(); });
    // There is nothing to stop until a run starts; from then on ApplyRunState switches this
    // button.
    btnStop->setEnabled(false);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    checks->addLayout(buttons);
    row->addLayout(checks);
    return box;
}

QWidget* TfmConnectionTest::CreatePrintBox()
{
    auto* box = new QGroupBox("Тест соединения", this);
    box->setObjectName("gbPrintTest");
    auto* column = new QVBoxLayout(box);
    auto* note = new QLabel("Тест печатает 100 строк и выдает общее время печати.", box);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* row = new QHBoxLayout;
    btnConnectionTest = AddDriverButton(box, "btnConnectionTest", "Тест соединения", "PrintString",
                                        [this] { btnConnectionTestClick(); });
    row->addWidget(btnConnectionTest);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtTime = AddRow(fields, "Время теста, мс:", "edtTime", CreateEdit(fields, ""));
    edtTime->setReadOnly(true);
    row->addWidget(fields, 1);
    column->addLayout(row);
    return box;
}

// The base class knows nothing of the worker, so after it has enabled the buttons the run state is
// laid over the result. Without this, an operation ending in mid-run would make Start available
// again.
void TfmConnectionTest::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        ApplyRunState();
}

// Derives the enabled states from FRunning alone, so it can be called repeatedly. Call it after
// each change of FRunning.
void TfmConnectionTest::ApplyRunState()
{
    btnStart->setEnabled(!FRunning);
    btnStop->setEnabled(FRunning);
    btnConnectionTest->setEnabled(!FRunning);
    chkCheckFM->setEnabled(!FRunning);
    chbStopOnError->setEnabled(!FRunning);
}

// Prepares a run in a fixed order: end the old worker, reset the counters, copy the choices,
// configure the driver, then start the thread. A busy driver leaves by the early return with
// FRunning still false, so no worker or timer is started.
void TfmConnectionTest::btnStartClick()
{
    if (FRunning)
        return;
    // A previous worker has ended (its finish routine ran); join it before any state is reset.
    FStopFlag = true;
    FThread.Join();
    TDriver& driver = Driver(); // created here, on this thread, if there is none
    FRepCount = 0;
    FErrCount = 0;
    FSpeed = 0;
    FErrRate = 0;
    FTimeLeft = 0;
    FResultCode = 0;
    FStopFlag = false;
    FStopOnError = chbStopOnError->isChecked();
    FCheckFM = chkCheckFM->isChecked();
    FUseShortStatus = chkUseShortStatus->isChecked();
    {
        // The session covers only the two settings below. Its block closes before the worker
        // starts, because the worker has to acquire the driver for its own steps.
        TDriverSession session;
        if (!session.Acquired()) {
            Ui().showError(this, GetResText("Драйвер занят другой операцией"));
            return;
        }
        driver.setCheckFMConnection(FCheckFM);
        driver.setStatusCommand(FUseShortStatus ? 1 : 2);
    }
    FRunning = true;
    FWorkerCount = std::make_unique<TWorkerCount>();
    ApplyRunState();
    // FTickCount is a plain integer, not an atomic. It is written before the thread starts and not
    // changed during the run, so the worker can read it without a lock.
    FTickCount = Ui().tickCount();
    // The driver is passed in by reference, so the worker does not have to call Driver() on its
    // own thread.
    FThread.Start([this, &driver] { ThreadProc(driver); });
    Timer->start();
}

// Only raises the flag and returns at once. The buttons change later, when the worker has left its
// loop and Finish has run.
void TfmConnectionTest::btnStopClick() { FStopFlag = true; }

// Worker body: one status request per pass until the stop flag, a step that is not acquired, or an
// error with stop on error chosen. It touches no widget; results go out through the atomics.
void TfmConnectionTest::ThreadProc(TDriver& driver)
{
    try {
        while (!FStopFlag) {
            // Acquired anew on every pass and released at its end, so the driver is not held for
            // the whole run. A pass that fails to acquire is not counted as a repeat.
            TWorkerStep step(FStopFlag);
            if (!step.Acquired())
                break;
            ++FRepCount;
            // Starting from -1 makes a request that throws count as an error, since the catch
            // below leaves the value unchanged.
            int result = -1;
            try {
                if (FCheckFM)
                    result = driver.FNGetStatus();
                else if (FUseShortStatus)
                    result = driver.GetShortECRStatus();
                else
                    result = driver.GetDeviceMetrics();
            } catch (...) {}
            FResultCode = result;
            if (result != 0)
                ++FErrCount;
            // Unsigned subtraction stays right when the tick counter wraps: a start at 4294967000
            // and a reading of 200 give 496 ms.
            const uint32_t elapsed = Ui().tickCount() - FTickCount;
            FTimeLeft = elapsed;
            const TConnectionRates rates = ComputeRates(FRepCount, FErrCount, elapsed);
            // Without valid rates the labels keep the last good figures.
            if (rates.Valid) {
                FSpeed = rates.Speed;
                FErrRate = rates.ErrRate;
            }
            if (result != 0 && FStopOnError)
                break;
        }
    } catch (...) {}
    // The last step on every way out of the loop, exceptions included. The posted call does the
    // clean-up, because a thread cannot join itself.
    TNotifyThread::Post(this, [this] { Finish(); });
}

// Closes a run. The join comes before the disconnect so that the worker has let go of the driver,
// and FRunning falls before ApplyRunState reads it.
void TfmConnectionTest::Finish()
{
    Timer->stop();
    FThread.Join();
    DisconnectFreeDriver();
    FRunning = false;
    FWorkerCount.reset();
    ApplyRunState();
    TimerTimer(); // the final counters, also of a run shorter than one tick
}

// Copies the atomics into the labels. Repeats and elapsed time are each read once, so the command
// time is worked out from the same repeat count that is displayed.
void TfmConnectionTest::TimerTimer()
{
    const int64_t reps = FRepCount;
    const uint32_t elapsed = FTimeLeft;
    lblRepCount->setText(QString::number(reps));
    lblErrCount->setText(QString::number(FErrCount.load()));
    lblTxSpeed->setText(QString::number(FSpeed.load()));
    lblErrRate->setText(
        QString::fromStdString(Format("%.2f", {FErrRate.load()}, SystemReportFormats().decimalSeparator)));
    // Despite its name, FTimeLeft holds the milliseconds elapsed since the start. The division
    // drops the fraction, so 2999 ms shows as 2.
    lblTimeLeft->setText(QString::number(elapsed / 1000));
    lblCommandTime->setText(QString::number(CommandTimeMs(elapsed, reps)));
}

// Prints the same string up to 100 times, cuts, and shows the total in milliseconds. The first
// failed line ends the loop: if the fifth fails, the other 95 are not sent. The time includes the
// cut.
void TfmConnectionTest::btnConnectionTestClick()
{
    TDriver& driver = Driver();
    driver.setStringForPrinting(GetRes("Строка для печати"));
    const quint32 start = Ui().tickCount();
    for (int i = 0; i < 100; ++i)
        if (driver.PrintString() != 0)
            break;
    driver.setCutType(true);
    driver.CutCheck();
    edtTime->setText(QString::number(Ui().tickCount() - start));
}
