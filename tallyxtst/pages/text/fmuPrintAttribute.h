#pragma once

#include "untPages.h"

class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Реквизиты": one attribute printed, or all 256 with a blank value.
class TfmPrintAttribute : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintAttribute(QWidget* owner = nullptr);

    QSpinBox* seAttributeNumber;
    QPlainTextEdit* memAttribute;
    QPushButton* btnPrintAttribute;
    QPushButton* btnPrintAttributes;
};
