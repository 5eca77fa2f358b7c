#pragma once

#include "ParamPage.h"

class QLabel;

// Prints the report on the current state of settlements.
class TfmCalculationStateReport : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmCalculationStateReport(QWidget* parent = nullptr);
    void Next() override;

    QLabel* lblInfo = nullptr;
};
