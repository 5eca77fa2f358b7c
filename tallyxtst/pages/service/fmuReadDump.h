#pragma once

#include "PageLoops.h"
#include "untDriver.h"
#include "untPages.h"

#include <atomic>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// "Дамп": reads a memory area of the register as data blocks, block by block or all at once in
// a worker, and saves or shows the collected dump.
class TfmReadDump : public TPage
{
    Q_OBJECT
public:
    explicit TfmReadDump(QWidget* owner = nullptr);
    ~TfmReadDump() override;
    void Initialize() override;
    // While the worker runs only "Прервать" is usable, also after an operation bracket.
    void EnableButtons(bool value) override;
    bool Running() const { return FRunning; }
    // Asks the worker to end ("Прервать"); any thread may call it.
    void RequestStop() { FStopFlag = true; }
    // The collected dump (raw bytes); read it only while no worker runs.
    const std::string& Dump() const { return FDump; }

    QComboBox* cbDeviceCode;
    QPushButton* btnDampRequest;
    QLineEdit* edtBlockCount;
    QPushButton* btnGetData;
    QLineEdit* edtBlockNumber;
    QPlainTextEdit* Memo;
    QPushButton* btnInterruptDataStream;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnViewData;
    QPushButton* btnSaveDump;
    QProgressBar* ProgressBar;
    QLabel* lblCount;
    QTimer* Timer;

private:
    QWidget* CreateBlockBox();
    QWidget* CreateReadBox();
    void btnDampRequestClick();
    void btnGetDataClick();
    void btnStartClick();
    void btnStopClick();
    void btnViewDataClick();
    void btnSaveDumpClick();
    void ReadData(TDriver& driver);
    void ThreadProc(TDriver& driver);
    void OnCompleted();
    void TimerTimer();
    void ApplyRunState();

    std::string FDump;
    std::atomic<int> FCount{0};
    std::atomic<bool> FStopFlag{false};
    std::atomic<int> FBlockNumber{0};
    int FResultCode = 0;
    std::string FResultCodeDescription;
    bool FRunning = false;
    std::unique_ptr<TWorkerCount> FWorkerCount;
    TPageWorker FThread;
};
