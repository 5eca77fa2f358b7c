#pragma once

#include "ParamPage.h"

class QLabel;

// The oldest driver the wizard works with.
inline constexpr unsigned kMinDriverVersion[4] = {4, 13, 0, 594};

// The first page: connect the register; refuses to go on without a recent enough driver.
class TfmConnectDevice : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmConnectDevice(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLabel* lbl1 = nullptr;
    QLabel* lblInfo = nullptr;

private:
    // The warning that keeps the operator on the page; empty when the driver is fine.
    QString DriverWarning();
};

// "4.13.0.594"
QString MinDriverVersionStr();
