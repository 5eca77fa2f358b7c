#pragma once

#include "PageLoops.h"
#include "untDriver.h"
#include "untPages.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Тест": repeats a round of printing, cutting, reading registers and opening and cancelling a
// receipt in a worker, counting rounds and errors.
class TfmTest : public TPage
{
    Q_OBJECT
public:
    explicit TfmTest(QWidget* owner = nullptr);
    ~TfmTest() override;
    void EnableButtons(bool value) override;
    bool Running() const { return FRunning; }
    // Asks the worker to end ("Прервать"); any thread may call it.
    void RequestStop() { FStopFlag = true; }

    QLineEdit* edtCount;
    QLabel* lblRepCount;
    QLabel* lblErrorCount;
    QLabel* lblError;
    QCheckBox* chkStopOnError;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QTimer* Timer;

private:
    void btnStartClick();
    void ThreadProc(TDriver& driver);
    // One round; false ends the run.
    bool Round(TDriver& driver);
    void PrintPhase(TDriver& driver);
    void RegisterPhase(TDriver& driver);
    // Runs one driver step and records a failure; true when it failed.
    bool Failed(TDriver& driver, int result);
    void Finish();
    void TimerTimer();
    void ApplyRunState();

    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FStopOnError{false};
    std::atomic<int> FRepCount{0};
    std::atomic<int> FErrCount{0};
    std::atomic<int> FTotalCount{0};
    std::atomic<int> FResultCode{0};
    std::mutex FDescriptionLock;
    std::string FResultDescription;
    bool FRunning = false;
    std::unique_ptr<TWorkerCount> FWorkerCount;
    TPageWorker FThread;
};
