#pragma once

#include "TallyxControl.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

// The driver's own settings dialog for programs with a user interface: the connection
// properties of the control.
class TDriverSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDriverSettingsDialog(ITallyxControl& control, QWidget* parent = nullptr);
    // Writes the edited values to the control; a TCP connection then goes to the IP address.
    void Apply();

    QComboBox* cbConnectionType;
    QSpinBox* seComNumber;
    QComboBox* cbBaudRate;
    QLineEdit* edtIPAddress;
    QSpinBox* seTCPPort;
    QSpinBox* seTimeout;
    QLineEdit* edtPassword;

private:
    ITallyxControl& FControl;
};

// Makes ShowProperties of every driver object show the dialog.
void InstallDriverSettingsDialog();
