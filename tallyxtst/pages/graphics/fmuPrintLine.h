#pragma once

#include "PrintPageKit.h"
#include "untPages.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Линия": one raster line given in hex printed N times, or a black line of N bytes.
class TfmPrintLine : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintLine(QWidget* owner = nullptr);

    QLineEdit* edtLineData;
    QSpinBox* seLineNumber;
    QCheckBox* chkLineSwapBytes;
    TPrintFlags Flags;
    QSpinBox* seLineCount;
    QSpinBox* seByteCount;
    QPushButton* btnPrintLine;
    QPushButton* btnPrintBlackLine;

private:
    void btnPrintBlackLineClick();
};
