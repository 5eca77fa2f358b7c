#pragma once

#include "untPages.h"

// "Перезагрузка": reboots the register.
class TfmReboot : public TPage
{
    Q_OBJECT
public:
    explicit TfmReboot(QWidget* owner = nullptr);
};
