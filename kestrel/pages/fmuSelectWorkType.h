#pragma once

#include "ParamPage.h"

class QLabel;
class QListWidget;

// The job: registration, re-registration, report, archive close or the OFD link set-up.
class TfmSelectWorkType : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmSelectWorkType(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QListWidget* listBox = nullptr;
    QLabel* lblDevice = nullptr;
};
