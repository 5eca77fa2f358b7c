#pragma once

#include "untPages.h"

// "Обнуление": the register's reset functions; each asks before it runs.
class TfmResetSettings : public TPage
{
    Q_OBJECT
public:
    explicit TfmResetSettings(QWidget* owner = nullptr);
};
