#pragma once

#include "untPages.h"

class QComboBox;
class QLineEdit;
class QTimer;

// "Прошивка": starts a firmware update by the driver (DFU over USB or XMODEM over RS-232) after
// warnings the user may stop at, and polls the driver's update status.
class TfmFirmwareUpdate : public TPage
{
    Q_OBJECT
public:
    explicit TfmFirmwareUpdate(QWidget* owner = nullptr);

    QLineEdit* edtFileName;
    QComboBox* cbUpdateMethod;
    QLineEdit* edtFWUpdateStatus;
    QTimer* Timer;

private:
    void btnOpenFileClick();
    void btnUpdateFirmwareClick();
    void CheckConnectionType();
    void TimerTimer();
};
