#pragma once

#include "ParamPage.h"

class QLabel;

// The last page of every chain.
class TfmFinalMessage : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmFinalMessage(QWidget* parent = nullptr);
    void Next() override;

    QLabel* lblInfo = nullptr;
};
