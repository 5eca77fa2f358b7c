/*
 * Declares a page that keeps its controls and print flags as public members, while the private
 * builders and handlers share one stop flag that ends the memo print.
 */
#pragma once

#include "PrintPageKit.h"
#include "untPages.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Текст": single strings in several ways, a memo printed line by line, non-fiscal documents.
class TfmPrintText : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintText(QWidget* owner = nullptr);
    ~TfmPrintText() override;
    void Initialize() override;

    QLineEdit* edtStringForPrinting;
    QSpinBox* seFontType;
    // Held by value, so its full definition is needed here and PrintPageKit.h is included; the
    // widgets are pointers and need only forward declarations.
    TPrintFlags Flags;
    QPlainTextEdit* Memo;
    QLabel* lblLineCount;
    QPushButton* btnPrintString;
    QPushButton* btnPrintWideString;
    QPushButton* btnPrintStringWithFont;
    QPushButton* btnPrintStringWithWrap;
    QPushButton* btnPrintText;
    QPushButton* btnOpenFile;
    QPushButton* btnSaveToFile;
    QPushButton* btnStop;
    QPushButton* btnOpenNonfiscalDocument;
    QPushButton* btnCloseNonFiscalDocument;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateStringGroup(QVBoxLayout* body);
    void CreateTextGroup(QVBoxLayout* body);
    void CreateDocumentGroup(QVBoxLayout* body);
    void SetString(bool withSlipCheck);
    void btnPrintTextClick();
    void btnOpenFileClick();
    void btnSaveToFileClick();
    void UpdateLineCount();

    // Set by the stop button and the destructor, cleared at the start of a memo print, and read
    // between lines.
    bool FStopFlag = false;
};
