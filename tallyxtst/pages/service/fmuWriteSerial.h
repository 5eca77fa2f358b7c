#pragma once

#include "untPages.h"

class QComboBox;
class QLineEdit;

// "Программирование": the factory number, the decimal point and the service-centre password.
class TfmWriteSerial : public TPage
{
    Q_OBJECT
public:
    explicit TfmWriteSerial(QWidget* owner = nullptr);

    QLineEdit* edtSerialNumber;
    QComboBox* cbPointPosition;
    QLineEdit* edtSCPassword;
    QLineEdit* edtNewSCPassword;

private:
    QWidget* CreateSerialBox();
    QWidget* CreatePointBox();
    QWidget* CreatePasswordBox();
};
