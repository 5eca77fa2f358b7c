#pragma once

#include "untDriver.h"
#include "untPages.h"

class QLineEdit;

// "Авторизация": writes, rewrites and resets the device authorisation key.
class TfmAuthKey : public TPage
{
    Q_OBJECT
public:
    explicit TfmAuthKey(QWidget* owner = nullptr);

    QLineEdit* edtAuthKey;

private:
    void WriteKey(int (TDriver::*method)());
};
