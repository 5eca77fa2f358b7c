#pragma once

#include "untPages.h"

#include <array>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Необнуляемые суммы": the non-clearable sums by receipt type, short and extended.
class TfmNonClearableSumm : public TPage
{
    Q_OBJECT
public:
    explicit TfmNonClearableSumm(QWidget* owner = nullptr);

    QComboBox* cbCheckType;
    QPlainTextEdit* Memo;
    QPushButton* btnFNGetNonClearableSumm;
    QPushButton* btnFNGetNonClearableSummEx;
    QPushButton* btnReadAllNonClearableSumm;

private:
    void btnFNGetNonClearableSummClick();
    void btnFNGetNonClearableSummExClick();
    void btnReadAllNonClearableSummClick();
};

// "Товары": read, update and delete one goods record, and its eight cash registers.
class TfmWares : public TPage
{
    Q_OBJECT
public:
    explicit TfmWares(QWidget* owner = nullptr);

    QSpinBox* edtWareCode;
    QSpinBox* edtDepartment;
    QLineEdit* edtPrice;
    QLineEdit* edtStringForPrinting;
    std::array<QComboBox*, 4> cbTax;
    QPlainTextEdit* memOut;
    QPushButton* btnReadWare;
    QPushButton* btnUpdateWare;
    QPushButton* btnDeleteWare;
    QPushButton* btnGetWareBaseCashRegs;

private:
    void btnReadWareClick();
    void btnUpdateWareClick();
    void btnDeleteWareClick();
    void btnGetWareBaseCashRegsClick();
    // The tax groups read from a record that no list row names (above 4): written back as read.
    std::array<std::optional<int>, 4> FUnlistedTax;
};
