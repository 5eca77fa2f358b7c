#pragma once

#include "untPages.h"

class QPlainTextEdit;
class QPushButton;

// "Презентер": the receipt presenter: output, hold, the shutter and its sensors.
class TfmPresenter : public TPage
{
    Q_OBJECT
public:
    explicit TfmPresenter(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnOutputReceipt;
    QPushButton* btnHoldReceipt;
    QPushButton* btnOutputAndHold;
    QPushButton* btnOpenScreen;
    QPushButton* btnCloseScreen;
    QPushButton* btnGetStatus;

private:
    void btnGetStatusClick();
};
