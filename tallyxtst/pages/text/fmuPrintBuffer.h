/*
 * Declares the widget side of the print buffer page: public control pointers, two private click
 * handlers for the reads that take more than one driver call, and a stop flag that starts false
 * and belongs to one page object.
 */
#pragma once

#include "untPages.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Буфер": the register's print buffer: cleared, counted, read by line or whole.
class TfmPrintBuffer : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintBuffer(QWidget* owner = nullptr);
    ~TfmPrintBuffer() override;

    QSpinBox* seLineNumber;
    QComboBox* cbPrintBufferFormat;
    QPlainTextEdit* Memo;
    QPushButton* btnClearPrintBuffer;
    QPushButton* btnReadLineNumber;
    QPushButton* btnReadLine;
    QPushButton* btnReadAll;
    QPushButton* btnStop;
    QPushButton* btnClear;

private:
    void btnReadLineNumberClick();
    void btnReadAllClick();

    bool FStopFlag = false;
};
