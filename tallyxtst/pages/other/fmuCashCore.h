#pragma once

#include "untPages.h"

class QLineEdit;
class QPushButton;
class QSpinBox;

// "CashCore": the driver's text for one error code.
class TfmCashCore : public TPage
{
    Q_OBJECT
public:
    explicit TfmCashCore(QWidget* owner = nullptr);

    QSpinBox* edtErrorCode;
    QPushButton* btnOpenDrawer;
    QLineEdit* edtErrorDescription;

private:
    void btnOpenDrawerClick();
};
