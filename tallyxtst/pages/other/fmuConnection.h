#pragma once

#include "untPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Связь": the driver's serial and TCP parameters, connecting and disconnecting, the exchange
// parameters of an interface and the waits.
class TfmConnection : public TPage
{
    Q_OBJECT
public:
    explicit TfmConnection(QWidget* owner = nullptr);
    void Initialize() override;
    void UpdatePage() override;

    QComboBox* cbCOMNumber;
    QComboBox* cbBaudRate;
    QSpinBox* seTimeout;
    QComboBox* cbPortNumber;
    QSpinBox* seTCPPortCode;
    QLineEdit* edtTCPPortReal;
    QCheckBox* chkConnected;
    QSpinBox* seConnectionTimeout;

protected:
    void ReadDriverValues() override;

private:
    QWidget* CreateParamsBox();
    void CreateButtons(QWidget* column);
    void cbPortNumberChange();
    void ShowConnected();
    // The TCP port for the code field: the driver's port when the code was left as shown.
    int TCPPortToSend();
    void btnConnectClick();
    void btnGetExchangeParamClick();
    void btnSetExchangeParamClick();

    QLabel* lblTCPPortCode = nullptr;
    QLabel* lblTCPPortReal = nullptr;
};
