#pragma once

#include "ParamPage.h"
#include "slip.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The registration as the register holds it after the write: shown, printed, saved.
class TfmFiscalizationInfo : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmFiscalizationInfo(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    void btnPrintReceiptClick();
    void btnSaveClick();
    void btnSaveBrisaClick();

    QLabel* lblInfo = nullptr;
    QLabel* lblRegister = nullptr;
    QLabel* lblContinue = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btnPrintReceipt = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveBrisa = nullptr;

    // A busy register gets this many tries per printed line, this far apart.
    int PrintTries = 5;
    int PrintRetryWaitMs = 50;

    // Saves the report in the retail chain's format (set by the retail-chain unit).
    static std::function<void(QWidget* parent)>& BrisaSaver();

private:
    void ReadBack();
    QStringList MemoLines() const;
    TSlip FSlip;
};
