/*
 * Shows a driver control's connection properties in a modal form. The constructor copies the
 * current values into the widgets, and Apply copies them back. The control stays untouched while
 * the user edits, because the installed hook calls Apply only after the dialog was accepted.
 */
#include "DriverSettingsDialog.h"

#include "BaudRates.h"
#include "LangTranslate.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {

// The numbers are property values kept as item data, not list positions: TCP stands at index 3 but
// is stored as 6.
const std::pair<int, const char*> kConnectionTypes[] = {
    {0, N_("Локально")}, {1, N_("Удаленно (DCOM)")}, {2, N_("Удаленно (сервер)")}, {6, "TCP"}};

} // namespace

TDriverSettingsDialog::TDriverSettingsDialog(ITallyxControl& control, QWidget* parent)
    : QDialog(parent), FControl(control)
{
    setObjectName("fmDriverSettings");
    setWindowTitle("Свойства драйвера");

    cbConnectionType = new QComboBox(this);
    cbConnectionType->setObjectName("cbConnectionType");
    for (auto [code, name] : kConnectionTypes)
        cbConnectionType->addItem(name, code);
    // findData gives -1 for a code missing from the table, and qMax turns that into the first
    // entry.
    cbConnectionType->setCurrentIndex(
        qMax(0, cbConnectionType->findData(control.get(TallyxProp::ConnectionType).toInt())));

    seComNumber = new QSpinBox(this);
    seComNumber->setObjectName("seComNumber");
    seComNumber->setRange(1, 256);
    seComNumber->setValue(control.get(TallyxProp::ComNumber).toInt());

    cbBaudRate = new QComboBox(this);
    cbBaudRate->setObjectName("cbBaudRate");
    for (int code = 0; code <= 9; ++code)
        cbBaudRate->addItem(QString::number(IntToBaudRate(code)), code);
    // In this list code and index coincide, so the code serves as the index once it is held within
    // 0 to 9; 12 would select 9.
    cbBaudRate->setCurrentIndex(qBound(0, control.get(TallyxProp::BaudRate).toInt(), 9));

    // The address a TCP connection goes to: the IP address when it is in use, else the name.
    const TallyxProp host =
        control.get(TallyxProp::UseIPAddress).toBool() ? TallyxProp::IPAddress : TallyxProp::ComputerName;
    edtIPAddress = new QLineEdit(QString::fromStdString(control.get(host).toString()), this);
    edtIPAddress->setObjectName("edtIPAddress");
    seTCPPort = new QSpinBox(this);
    seTCPPort->setObjectName("seTCPPort");
    // The range has to come before the value: a QSpinBox starts with 0 to 99 and would cut a port
    // such as 8080 down to 99.
    seTCPPort->setRange(0, 65535);
    seTCPPort->setValue(control.get(TallyxProp::TCPPort).toInt());
    seTimeout = new QSpinBox(this);
    seTimeout->setObjectName("seTimeout");
    seTimeout->setRange(0, 600000);
    seTimeout->setValue(control.get(TallyxProp::Timeout).toInt());
    edtPassword = new QLineEdit(QString::number(control.get(TallyxProp::Password).toInt()), this);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so typed text cannot overflow
    // toInt in Apply.
    edtPassword->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,9}"), edtPassword));

    auto* form = new QFormLayout(this);
    form->addRow(N_("Тип подключения:"), cbConnectionType);
    form->addRow(N_("COM-порт:"), seComNumber);
    form->addRow(N_("Скорость:"), cbBaudRate);
    form->addRow(N_("IP-адрес:"), edtIPAddress);
    form->addRow(N_("TCP-порт:"), seTCPPort);
    form->addRow(N_("Таймаут, мс:"), seTimeout);
    form->addRow(N_("Пароль:"), edtPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last, when the labels and buttons already exist.
    TranslateComponent(this);
}

void TDriverSettingsDialog::Apply()
{
    FControl.set(TallyxProp::ConnectionType, cbConnectionType->currentData().toInt());
    FControl.set(TallyxProp::ComNumber, seComNumber->value());
    FControl.set(TallyxProp::BaudRate, cbBaudRate->currentData().toInt());
    FControl.set(TallyxProp::IPAddress, edtIPAddress->text().trimmed().toStdString());
    // Set even when the field was filled from ComputerName, since the text has just been stored as
    // IPAddress; ComputerName itself is not written.
    FControl.set(TallyxProp::UseIPAddress, true);
    FControl.set(TallyxProp::TCPPort, seTCPPort->value());
    FControl.set(TallyxProp::Timeout, seTimeout->value());
    // An empty field keeps the stored password; converting it would write 0.
    if (!edtPassword->text().isEmpty())
        FControl.set(TallyxProp::Password, edtPassword->text().toInt());
}

void InstallDriverSettingsDialog()
{
    // The dialog is a local object, so its widgets still exist after exec and Apply can read them.
    // Cancelling returns false with the control unchanged.
    SetShowPropertiesHook([](ITallyxControl& control) {
        TDriverSettingsDialog dialog(control, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.Apply();
        return true;
    });
}
