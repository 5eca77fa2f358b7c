#pragma once

#include "TVmTallyx.h"
#include "untPages.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Операции ФН": a fiscal receipt step by step: open, items, subtotal, the extended closings,
// cash in and out, cancel, copy of the last document and the non-clearable sums.
class TfmFNOperation : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNOperation(QWidget* owner = nullptr);
    void UpdatePage() override;

    // The opening code of the receipt type: Приход 0, Возврат прихода 2, Расход 1, Возврат расхода 3.
    int GetCheckType() const;

    QLineEdit* edtName;
    QLineEdit* edtPrice;
    QLineEdit* edtQuantity;
    QCheckBox* chkSumm1EnabledPosition;
    QLineEdit* edtSumm1Position;
    QCheckBox* chbTaxValue;
    QLineEdit* edtTaxValue;
    QComboBox* cbPaymentTypeSign;
    QComboBox* cbPaymentItemSign;
    QCheckBox* chkDivisionalQuantity;
    QLineEdit* edtNumerator;
    QLineEdit* edtDenominator;
    QComboBox* cbMeasureUnit;
    QComboBox* cbTax1;
    QComboBox* cbCheckType;
    QComboBox* cbDepartment;
    QLineEdit* edtStringForPrint;
    QLineEdit* edtSumm1;
    QLineEdit* edtSumm2;
    QLineEdit* edtSumm14;
    QLineEdit* edtSumm15;
    QLineEdit* edtSumm16;
    QLineEdit* edtTaxValues[13]; // edtTaxValue1 ... edtTaxValue12 at 1..12
    QLineEdit* edtRoundingSumm;
    QComboBox* cbTaxSystem;
    QPlainTextEdit* memResult;

    QPushButton* btnOpenCheck;
    QPushButton* btnFNOpenCorrectionReceipt;
    QPushButton* btnFNOperation;
    QPushButton* btnFNOperationAgent;
    QPushButton* btnFNCloseCheckEx;
    QPushButton* FNCloseCheckEx3;
    QPushButton* FNCloseCheckEx4;
    QPushButton* btnFNGetClearableSumm;
    QPushButton* btnCancelCheck;
    QPushButton* btnCashIncome;
    QPushButton* btnCashOutcome;
    QPushButton* btnContinuePrint;
    QPushButton* btnSubtotal;
    QPushButton* btnRepeatDocument;
    QPushButton* btnSummEx;

private:
    QWidget* CreateItemFields(QWidget* panel);
    QWidget* CreateItemButtons(QWidget* panel);
    QWidget* CreateCloseFields(QWidget* panel);
    QWidget* CreateCloseButtons(QWidget* panel);
    QWidget* CreateReceiptButtons();
    // The item properties, every text converted before the first one is set.
    void SetItemProperties();
    void AddItemWithAgent();
    // The close properties with TaxValue1 .. TaxValue<taxCount>, then the closing method.
    void CloseCheck(int taxCount, int (TVmTallyx::*method)());
    void UpdateExPayments();
    void CashOperation(int (TVmTallyx::*method)());
    void btnFNGetClearableSummClick();
    void btnSubtotalClick();
    void UpdateDivisionalQuantity();
    void AddResultLine(const std::string& text);

    int64_t FSumm[14] = {}; // 3 .. 13
};
