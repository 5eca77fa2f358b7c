#pragma once

#include "untPages.h"

#include <atomic>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Кодировки": prints the memo's lines in a chosen font to see how characters come out, and
// fills the memo with test tables of character codes.
class TfmTestEncoding : public TPage
{
    Q_OBJECT
public:
    explicit TfmTestEncoding(QWidget* owner = nullptr);
    void Initialize() override;

    QPlainTextEdit* Memo;
    QLabel* lblStrCount;
    QSpinBox* seFontType;
    QPushButton* btnPrint;
    QPushButton* btnStop;

private:
    QWidget* CreateButtons();
    void btnPrintClick();
    void PrintLines();
    void btnLoadClick();
    void btnSaveClick();
    void btnFontClick();
    void SetLines(const std::vector<std::string>& lines);
    void MemoChange();

    std::atomic<bool> FStopFlag{false};
};
