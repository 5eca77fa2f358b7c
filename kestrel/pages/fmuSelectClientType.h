/*
 * Declares a wizard page whose list position becomes a controller flag when the operator moves on.
 */
#pragma once

#include "ParamPage.h"

class QListWidget;

// Legal entity or individual entrepreneur.
class TfmSelectClientType : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmSelectClientType(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QListWidget* lbClientType = nullptr;
};
