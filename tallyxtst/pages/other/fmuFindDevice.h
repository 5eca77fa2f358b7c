#pragma once

#include "untPages.h"

class QPlainTextEdit;

// "Поиск устройства": the driver's device search and where it found the register.
class TfmFindDevice : public TPage
{
    Q_OBJECT
public:
    explicit TfmFindDevice(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;

private:
    void btnFindDeviceClick();
};
