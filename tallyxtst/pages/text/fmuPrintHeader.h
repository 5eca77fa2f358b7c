/*
 * Declares a page whose controls are public pointers set in the constructor; the title print has a
 * named handler because it also writes a result back to the page.
 */
#pragma once

#include "untPages.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Клише": document title, cliché, trailer and document end.
class TfmPrintHeader : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintHeader(QWidget* owner = nullptr);

    QLineEdit* edtDocumentName;
    QSpinBox* seDocumentNumber;
    QLineEdit* edtOpenDocumentNumber;
    QCheckBox* chkFinishDocumentMode;
    QPushButton* btnPrintDocumentTitle;
    QPushButton* btnPrintCliche;
    QPushButton* btnPrintTrailer;
    QPushButton* btnFinishDocument;

private:
    void btnPrintDocumentTitleClick();
};
