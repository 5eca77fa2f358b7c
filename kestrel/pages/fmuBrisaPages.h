#pragma once

#include "ParamPage.h"

class QComboBox;
class QLabel;
class QLineEdit;

// Saves the registration report of GetController().RegParams in the retail chain's format
// (the "Сохранить в формате Brisa..." button of the registration report page).
void SaveBrisaRegReport(QWidget* parent);

// Saves the file that describes the register for the retail chain.
class TfmKKTParamsBrisa : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmKKTParamsBrisa(QWidget* parent = nullptr);
    void Next() override;

    QLineEdit* edtFactoryCode = nullptr;
    QLineEdit* edtAutomatNumber = nullptr;
    QComboBox* cbbModelFN = nullptr;
};

// Reads the registration parameters the chain prepared.
class TfmOpenRegParamsBrisa : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmOpenRegParamsBrisa(QWidget* parent = nullptr);
    void Next() override;

    QLabel* lblInfo = nullptr;
};

// The cashier, the FFD version and the reason of a retail-chain registration.
class TfmRegParamsBrisa : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmRegParamsBrisa(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLineEdit* edtCashierName = nullptr;
    QLineEdit* edtCashierPosition = nullptr;
    QLineEdit* edtCashierINN = nullptr;
    QLineEdit* edtFNSSite = nullptr;
    QLineEdit* edtSenderEmail = nullptr;
    QComboBox* cbbFFD = nullptr;
    QLabel* lblReasonCode = nullptr;
    QComboBox* cbbReasonCode = nullptr;
};
