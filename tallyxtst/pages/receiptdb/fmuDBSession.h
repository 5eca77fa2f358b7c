#pragma once

#include "untDriver.h"
#include "untPages.h"

#include <atomic>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Контрольная лента": prints a shift's documents from the driver's receipt database, or lists
// the receipt totals of the shift.
class TfmDBSession : public TPage
{
    Q_OBJECT
public:
    explicit TfmDBSession(QWidget* owner = nullptr);

    QLineEdit* edtSessionNumber;
    QLineEdit* edtSerialNumber;
    QLineEdit* edtDBFilePath;
    QPlainTextEdit* Memo;
    QPushButton* btnStopPrintKL;

private:
    // Runs a loop over the shift's documents on this thread with only "Прервать" usable.
    void RunLoop(void (TfmDBSession::*loop)());
    bool QueryShift(TDriver& driver);
    void PrintTape();
    void ListTotals();
    void NoDocuments();

    std::atomic<bool> FStopFlag{false};
};
