#pragma once

#include "ParamPage.h"

class QLabel;
class QLineEdit;

// User, operator, settlement address and place, sender e-mail and cashier INN.
class TfmUserParams : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmUserParams(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLineEdit* edtUser = nullptr;
    QLineEdit* edtOperator = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtPaymentPlace = nullptr;
    QLineEdit* edtSenderEmail = nullptr;
    QLineEdit* edtCashierINN = nullptr;
    QLabel* lblCashierINNNote = nullptr;
};
