#pragma once

#include "ParamPage.h"

class QLabel;
class QLineEdit;

// The cashier who closes the archive; Next closes it, after the operator confirms.
class TfmBeforeCloseFN : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmBeforeCloseFN(QWidget* parent = nullptr);
    void Next() override;

    QLabel* lblInfo = nullptr;
    QLineEdit* edtCashier = nullptr;
};
