/*
 * Reads a memory dump from the device, either one block per click or all blocks in a background
 * thread. For the full read, btnStartClick requests the dump and its block count, ReadData resets
 * the shared fields and starts the worker, and ThreadProc collects the bytes in FDump. The worker
 * touches no widgets: it reports progress through FBlockNumber, which a timer shows, and its end
 * through a posted call to OnCompleted. FStopFlag asks the worker to stop, and FDump and the
 * result fields are read again after it has been joined.
 */
#include "fmuReadDump.h"

#include "DumpFormat.h"
#include "LangTranslate.h"
#include "NotifyThread.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "UiServices.h"
#include "fmuDump.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Each row pairs a caption with the code sent to the driver. The captions give the code in
// hexadecimal and the second value is decimal, so 86h stands beside 134.
const TCodeRows kDeviceCodes = {
    {N_("00h Стационарная проверка ФП"), 0}, {N_("01h Накопитель ФП1"), 1},
    {N_("02h Накопитель ФП2"), 2},           {N_("03h Часы"), 3},
    {N_("04h Энергонезависимая память"), 4}, {N_("05h Процессор ФП / Память программ ФП"), 5},
    {N_("06h Память программ"), 6},          {N_("07h Оперативная память"), 7},
    {N_("08h Образ файловой системы"), 8},   {N_("09h Образ uLinux"), 9},
    {N_("0Ah Исполняемый файл ПО"), 10},     {N_("86h Память программ КЯ"), 134},
};

} // namespace

TfmReadDump::TfmReadDump(QWidget* owner) : TPage(owner)
{
    setObjectName("fmReadDump");
    setWindowTitle("Дамп");
    auto* layout = new QVBoxLayout(this);
    cbDeviceCode = CreateCombo(this, 20);
    cbDeviceCode->setObjectName("cbDeviceCode");
    cbDeviceCode->setToolTip("DeviceCode");
    layout->addWidget(cbDeviceCode);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CreateBlockBox(), 3);
    boxes->addWidget(CreateReadBox(), 2);
    layout->addLayout(boxes, 1);
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    TranslatePage();
}

// The worker uses members of this page, so it has to end before they are destroyed. The flag is
// set first; otherwise Join would wait for all the remaining blocks.
TfmReadDump::~TfmReadDump()
{
    FStopFlag = true;
    FThread.Join();
}

QWidget* TfmReadDump::CreateBlockBox()
{
    auto* box = new QGroupBox("Поблочный доступ", this);
    box->setObjectName("gbBlocks");
    auto* column = new QVBoxLayout(box);
    auto* grid = new QGridLayout;
    btnDampRequest =
        AddDriverButton(box, "btnDampRequest", "Запрос дампа", "DampRequest", [this] { btnDampRequestClick(); });
    edtBlockCount = CreateEdit(box, "");
    edtBlockCount->setObjectName("edtBlockCount");
    edtBlockCount->setReadOnly(true);
    edtBlockCount->setToolTip("Количество блоков данных");
    btnGetData = AddDriverButton(box, "btnGetData", "Получить данные", "GetData", [this] { btnGetDataClick(); });
    edtBlockNumber = CreateEdit(box, "");
    edtBlockNumber->setObjectName("edtBlockNumber");
    edtBlockNumber->setReadOnly(true);
    edtBlockNumber->setToolTip("DataBlockNumber");
    grid->addWidget(btnDampRequest, 0, 0);
    grid->addWidget(edtBlockCount, 0, 1);
    grid->addWidget(btnGetData, 1, 0);
    grid->addWidget(edtBlockNumber, 1, 1);
    column->addLayout(grid);
    Memo = CreateReportMemo(box);
    Memo->setToolTip("DataBlock");
    column->addWidget(Memo, 1);
    btnInterruptDataStream = AddDriverButton(box, "btnInterruptDataStream", "Прервать выдачу данных",
                                             "InterruptDataStream", [] { Driver().InterruptDataStream(); });
    column->addWidget(btnInterruptDataStream);
    return box;
}

QWidget* TfmReadDump::CreateReadBox()
{
    auto* box = new QGroupBox("Загрузка всех блоков", this);
    box->setObjectName("gbReadAll");
    auto* column = new QVBoxLayout(box);
    btnStart = AddLocalButton(box, "btnStart", "Закачать данные", "GetData", [this] { btnStartClick(); });
    btnStop = AddLocalButton(box, "btnStop", "Прервать", "", [this] { btnStopClick(); });
    btnStop->setEnabled(false);
    btnViewData = AddLocalButton(box, "btnViewData", "Посмотреть...", "", [this] { btnViewDataClick(); });
    btnSaveDump = AddLocalButton(box, "btnSaveDump", "Сохранить", "", [this] { btnSaveDumpClick(); });
    ProgressBar = new QProgressBar(box);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->hide();
    column->addWidget(ProgressBar);
    lblCount = new QLabel("Получено блоков:", box);
    lblCount->setObjectName("lblCount");
    lblCount->hide();
    column->addWidget(lblCount);
    column->addStretch(1);
    return box;
}

void TfmReadDump::Initialize()
{
    FillCodeCombo(cbDeviceCode, kDeviceCodes);
    cbDeviceCode->setCurrentIndex(0);
}

// The base class may switch every button on, so the run state is applied afterwards. While the
// worker runs, a request to enable the buttons thus still leaves only the stop button active.
void TfmReadDump::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        ApplyRunState();
}

void TfmReadDump::ApplyRunState()
{
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!FRunning);
    // Set after the loop, because the loop also covers btnStop and gives it the opposite state.
    btnStop->setEnabled(FRunning);
}

void TfmReadDump::btnDampRequestClick()
{
    TDriver& driver = Driver();
    driver.setDeviceCode(SelectedCode(cbDeviceCode));
    // DataBlockNumber holds the number of blocks after DampRequest but the number of the current
    // block after GetData, so each handler copies it straight after its own call.
    if (driver.DampRequest() == 0)
        edtBlockCount->setText(QString::number(driver.DataBlockNumber()));
    else
        edtBlockCount->clear();
}

void TfmReadDump::btnGetDataClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // On a failure both the number and the text are emptied, so an earlier block is not taken for
    // the new one.
    if (driver.GetData() != 0) {
        edtBlockNumber->clear();
        return;
    }
    edtBlockNumber->setText(QString::number(driver.DataBlockNumber()));
    QStringList lines;
    for (const std::string& line : DataBlockHexLines(driver.DataBlock()))
        lines << QString::fromStdString(line);
    Memo->setPlainText(lines.join('\n'));
}

void TfmReadDump::btnStartClick()
{
    if (FRunning)
        return;
    // The previous worker ends before anything it touched is reset, and before this thread
    // takes the driver.
    FStopFlag = true;
    FThread.Join();
    // The request and the start of the worker run inside one operation. The block count is read
    // only after the result of DampRequest has been checked.
    RunOperation([this] {
        TDriver& driver = Driver();
        driver.setDeviceCode(SelectedCode(cbDeviceCode));
        Check(driver.DampRequest());
        FCount = driver.DataBlockNumber();
        ReadData(driver);
    });
}

// Every field the worker reads or writes is reset before the thread starts, because the two run
// side by side from then on. The order matters when adding a field here.
void TfmReadDump::ReadData(TDriver& driver)
{
    FThread.Join();
    FDump.clear();
    FResultCode = 0;
    FResultCodeDescription.clear();
    FBlockNumber = 0;
    // btnStartClick set this flag to end the previous worker. Left as true, it would end the new
    // loop before its first block.
    FStopFlag = false;
    ProgressBar->setRange(0, FCount);
    ProgressBar->setValue(0);
    ProgressBar->show();
    TimerTimer(); // the count of this run, from 0
    lblCount->show();
    // Set before the thread starts, so that the buttons already follow the running state however
    // quickly the worker ends.
    FRunning = true;
    FWorkerCount = std::make_unique<TWorkerCount>();
    FThread.Start([this, &driver] { ThreadProc(driver); });
    Timer->start();
}

// Runs in the worker thread. With three blocks and a stop after the second, FDump keeps two
// blocks, the result stays 0 and the data stream is interrupted. If the second GetData returns an
// error instead, FDump keeps the first block, the code is stored and no interruption is sent.
void TfmReadDump::ThreadProc(TDriver& driver)
{
    try {
        for (int i = 0; i < FCount && !FStopFlag; ++i) {
            TWorkerStep step(FStopFlag);
            // Leaving the loop here stores no error, so the run counts as stopped.
            if (!step.Acquired())
                break;
            const int result = driver.GetData();
            if (result != 0) {
                FResultCode = result;
                // The description is fetched within the same step as the failed call, before
                // another operation can replace the driver's last result.
                FResultCodeDescription = driver.ResultCodeDescription();
                break;
            }
            FDump += driver.DataBlock(); // raw bytes, no code page
            // The count goes up only after the bytes have been appended, so after the block with
            // index 0 the progress shows 1.
            FBlockNumber = i + 1;
        }
        if (FResultCode == 0) { // all blocks read, or stopped by the user
            TWorkerStep step(FStopFlag, false);
            driver.InterruptDataStream();
        }
    } catch (const std::exception& e) {
        // Any nonzero code makes OnCompleted show a message, so an exception is reported in the
        // same way as a driver error. The handlers also keep exceptions from leaving the thread
        // function, which would skip the post below.
        FResultCode = -1;
        FResultCodeDescription = e.what();
    } catch (...) {
        FResultCode = -1;
    }
    // Posted, not called directly, because OnCompleted joins this very thread and changes widgets.
    TNotifyThread::Post(this, [this] { OnCompleted(); });
}

void TfmReadDump::OnCompleted()
{
    Timer->stop();
    FThread.Join(); // the worker's results are read only after it ended
    // Must come before EnableButtons, since ApplyRunState reads it to decide which buttons come
    // back.
    FRunning = false;
    FWorkerCount.reset();
    {
        TDriverSession session; // the result panel reads the driver's last result
        EnableButtons(true);
    }
    ProgressBar->hide();
    lblCount->hide();
    // A stop by the user leaves the code at 0 and ends without a message.
    if (FResultCode != 0)
        Ui().showMessage(
            this, ApplicationTitle(),
            GetResText("Ошибка %1: %2").arg(FResultCode).arg(QString::fromStdString(FResultCodeDescription)) + "\n\r",
            TBoxIcon::Warning);
}

void TfmReadDump::btnStopClick()
{
    // The worker ends after the block it is reading; the buttons come back when it has ended.
    FStopFlag = true;
    btnStop->setEnabled(false);
    ProgressBar->hide();
}

// Serves both the timer and ReadData, which calls it once by hand to show 0. It only reads the
// counter, so it may run while the worker is busy.
void TfmReadDump::TimerTimer()
{
    ProgressBar->setValue(FBlockNumber);
    lblCount->setText(GetResText("Получено блоков: %1").arg(FBlockNumber.load()));
}

void TfmReadDump::btnViewDataClick()
{
    // If the driver can't be taken, the code 0 and an empty description are passed on and the
    // viewer still opens. The inner block ends the session before the modal dialog, so the driver
    // is not held while the user looks at the dump.
    TDeviceRec device;
    {
        TDriverSession session;
        if (session.Acquired()) {
            TDriver& driver = Driver();
            device.Code = driver.DeviceCode();
            device.Description = driver.DeviceCodeDescription();
        }
    }
    ShowDumpDlg(this, FDump, device);
}

void TfmReadDump::btnSaveDumpClick()
{
    // Saves what the last run collected, which may be only the first blocks if it was stopped or
    // failed.
    const QString name = Ui().getSaveFileName(this, QString(), GetResText("Все файлы(*.*) (*)"));
    if (!name.isEmpty())
        SaveDumpFile(name, FDump);
}
