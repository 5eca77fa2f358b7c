#pragma once

#include "untPages.h"

class QPlainTextEdit;
class QPushButton;

// "Принтер IBM": long and short status of a register in its IBM printer mode, bit by bit.
class TfmIBMPrinter : public TPage
{
    Q_OBJECT
public:
    explicit TfmIBMPrinter(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnGetIBMStatus;
    QPushButton* btnGetShortIBMStatus;
    QPushButton* btnClear;

private:
    void btnGetIBMStatusClick();
    void btnGetShortIBMStatusClick();
};
