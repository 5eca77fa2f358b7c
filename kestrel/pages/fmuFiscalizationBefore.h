#pragma once

#include "ParamPage.h"
#include "slip.h"

class QLabel;
class QPlainTextEdit;

// The collected parameters before they are written; Next writes the registration.
class TfmFiscalizationBefore : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmFiscalizationBefore(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLabel* lbl1 = nullptr;
    QPlainTextEdit* Memo = nullptr;

private:
    TSlip FSlip;
};
