#pragma once

#include "untPages.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TMemoListing;

// "Регистры": one operation, cash or extended cash register by number.
class TfmTotalizers : public TPage
{
    Q_OBJECT
public:
    explicit TfmTotalizers(QWidget* owner = nullptr);

    QSpinBox* seRegisterNumber;
    QLineEdit* edtRegName;
    QLineEdit* edtRegContent;
    QPushButton* btnGetOperationReg;
    QPushButton* btnGetCashReg;
    QPushButton* btnGetCashRegEx;

private:
    // Shows name and content on success, empties both otherwise.
    void ShowRegister(int resultCode, const std::string& name, const std::string& content);
};

// "Денежные регистры": all cash registers or all extended ones, and the synchronisation of the
// registers with the fiscal storage's counters.
class TfmCashTotalizer : public TPage
{
    Q_OBJECT
public:
    explicit TfmCashTotalizer(QWidget* owner = nullptr);
    ~TfmCashTotalizer() override;

    QPlainTextEdit* Memo;
    QPushButton* btnReadAll;
    QPushButton* btnReadExCashReg;
    QPushButton* btnReadFNCounters;
    QPushButton* btnStop;

private:
    std::unique_ptr<TMemoListing> FListing;
};

// "Операционные регистры": all operation registers, three pairs joined into 32-bit totals.
class TfmWorkTotalizer : public TPage
{
    Q_OBJECT
public:
    explicit TfmWorkTotalizer(QWidget* owner = nullptr);
    ~TfmWorkTotalizer() override;

    QPlainTextEdit* Memo;
    QPushButton* btnReadAll;
    QPushButton* btnStop;

private:
    std::unique_ptr<TMemoListing> FListing;
};
