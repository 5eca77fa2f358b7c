#pragma once

#include "untPages.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "КТ": a product code of format version 1.05 sent to the register, by marking type.
class TfmFNKTN : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNKTN(QWidget* owner = nullptr);
    void UpdatePage() override;

    QComboBox* cbMarkingType;
    QLabel* lblDataInfo;
    QPlainTextEdit* memBarcode;
    QRadioButton* rbASCII;
    QRadioButton* rbHEX;
    QLineEdit* edtGTIN;
    QPushButton* btnFNSendItemCodeData;

private:
    void cbMarkingTypeChange();
    void btnFNSendItemCodeDataClick();
};

// The memo's text as one line: its line breaks removed.
QString MemoTextWithoutBreaks(const QPlainTextEdit* memo);
