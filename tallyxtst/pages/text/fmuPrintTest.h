#pragma once

#include "untPages.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// "Тесты": a print loop under the driver's port lock with live counters, a print of every font,
// and a print-speed test.
class TfmPrintTest : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintTest(QWidget* owner = nullptr);
    ~TfmPrintTest() override;

    QLabel* lblRepCount;
    QLabel* lblErrCount;
    QLabel* lblTxSpeed;
    QLabel* lblErrRate;
    QLabel* lblTimeLeft;
    QLabel* lblCommandTime;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QCheckBox* chbStopOnError;
    QSpinBox* sePrintCount;
    QLabel* lblPrintSpeed;
    QPushButton* btnPrintSpeedTest;
    QPushButton* btnStopSpeedTest;
    QPushButton* btnFontTest;

private:
    void CreateLockGroup(QVBoxLayout* body);
    void CreateSpeedGroup(QVBoxLayout* body);
    void CreateFontGroup(QVBoxLayout* body);
    void btnStartClick();
    // One repetition under the lock; returns the result that counts.
    int PrintLocked();
    void ShowCounters(int repetitions, int errors, uint64_t elapsedMs);
    void btnFontTestClick();
    void btnPrintSpeedTestClick();

    bool FStopFlag = false;
};
