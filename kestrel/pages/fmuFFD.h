#pragma once

#include "ParamPage.h"

class QComboBox;

// The FFD version of the registration: 1.05 or 1.2.
class TfmFFD : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmFFD(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QComboBox* cbbFFD = nullptr;
};
