#pragma once

#include "TVmTallyx.h"
#include "untPages.h"

#include <cstdint>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Чек коррекции (ФФД 1.05)": correction receipts of the three generations (one sum, twelve
// and sixteen sums) and the correction basis sent between opening and building.
class TfmFNOperation2 : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNOperation2(QWidget* owner = nullptr);

    QComboBox* cbCorrectionType;
    QComboBox* cbCalculationSign;
    QComboBox* cbTaxSystem;
    QLineEdit* edtSumm[17]; // edtSumm1 ... edtSumm16 at 1..16
    QLineEdit* edtDocNumber;
    QDateEdit* dtpDate;
    QPlainTextEdit* Memo;
    QPushButton* btnFNBuildCorrectionReceipt;
    QPushButton* btnFNBeginCorrectionReceipt;
    QPushButton* btnFNBuildCorrectionReceipt2;
    QPushButton* btnFNBuildCorrectionReceipt3;
    QPushButton* btnCorrectionReceiptWithTags;

private:
    int CalculationSign() const;
    // The sums 1 .. count, converted before anything is sent.
    std::vector<int64_t> ReadSumms(int count) const;
    void BuildCorrection(const std::vector<int64_t>& summs, int (TVmTallyx::*method)());
    void SendTags();
    void AddResultLines();
    void btnFNBuildCorrectionReceiptClick();
    void btnCorrectionReceiptWithTagsClick();
};
