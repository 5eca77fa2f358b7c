#pragma once

#include "PageLoops.h"
#include "untDriver.h"
#include "untPages.h"

#include <atomic>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Проверка связи": repeats a status request in a worker and shows the rate of requests and
// errors; a one-shot print timing test.
class TfmConnectionTest : public TPage
{
    Q_OBJECT
public:
    explicit TfmConnectionTest(QWidget* owner = nullptr);
    ~TfmConnectionTest() override;
    // Every action button stays off while the worker runs, also after an operation bracket.
    void EnableButtons(bool value) override;
    bool Running() const { return FRunning; }
    // Asks the worker to end ("Прервать"); any thread may call it.
    void RequestStop() { FStopFlag = true; }
    int64_t RepCount() const { return FRepCount.load(); }
    int64_t ErrCount() const { return FErrCount.load(); }

    QLabel* lblRepCount;
    QLabel* lblErrCount;
    QLabel* lblTxSpeed;
    QLabel* lblErrRate;
    QLabel* lblTimeLeft;
    QLabel* lblCommandTime;
    QCheckBox* chbStopOnError;
    QCheckBox* chkCheckFM;
    QCheckBox* chkUseShortStatus;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnConnectionTest;
    QLineEdit* edtTime;
    QTimer* Timer;

private:
    QWidget* CreateLoopBox();
    QWidget* CreatePrintBox();
    void btnStartClick();
    void btnStopClick();
    void btnConnectionTestClick();
    void ThreadProc(TDriver& driver);
    void Finish();
    void TimerTimer();
    void ApplyRunState();

    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FStopOnError{false};
    std::atomic<bool> FCheckFM{false};
    std::atomic<bool> FUseShortStatus{false};
    std::atomic<int64_t> FRepCount{0};
    std::atomic<int64_t> FErrCount{0};
    std::atomic<int64_t> FSpeed{0};
    std::atomic<double> FErrRate{0};
    std::atomic<uint32_t> FTimeLeft{0};
    std::atomic<int> FResultCode{0};
    uint32_t FTickCount = 0;
    bool FRunning = false;
    std::unique_ptr<TWorkerCount> FWorkerCount;
    TPageWorker FThread;
};
