/*
 * Edits the link settings held by the driver, opens and closes the connection, and waits for
 * device states. Initialize fills the lists that the other methods select from, so it has to run
 * before ReadDriverValues copies the driver's settings into the controls. The buttons carry values
 * the other way, from controls to driver, then make the call. They finish with ShowConnected, so
 * chkConnected follows the driver's state and not the operator's last click.
 */
#include "fmuConnection.h"

#include "BaseForm.h"
#include "ConnectionValues.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "StringUtils.h"
#include "untDriver.h"
#include "untUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

// The second value is what goes to the driver as PortNumber. It is not the row position: "TCP
// socket" is row 4 but code 128, so this list must be read through SelectedCode and not through
// currentIndex.
const TCodeRows kInterfaces = {
    {"RS-232", 0}, {"Bluetooth", 1}, {"USB", 2}, {"WiFi", 3}, {"TCP socket", 128},
};
constexpr int kTCPSocket = 128;

} // namespace

TfmConnection::TfmConnection(QWidget* owner) : TPage(owner)
{
    setObjectName("fmConnection");
    setWindowTitle("Связь");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(CreateParamsBox());
    chkConnected = new QCheckBox("Устройство подключено", left);
    chkConnected->setObjectName("chkConnected");
    // The tag sets this box apart from the settings, as it mirrors the driver's live connection.
    SetControlTag(chkConnected, kNoSaveTag);
    // The clicked signal comes from the user and not from setChecked, so ShowConnected can update
    // the box without starting another connection attempt.
    connect(chkConnected, &QCheckBox::clicked, this, [this](bool checked) {
        RunOperation([this, checked] {
            Driver().setConnected(checked);
            // The click has already flipped the box, so the driver's state is read back in case
            // the connection did not follow.
            ShowConnected();
        });
    });
    leftColumn->addWidget(chkConnected);
    auto* waits = new QWidget(left);
    waits->setObjectName("pnlWait");
    auto* waitForm = new QFormLayout(waits);
    waitForm->setContentsMargins(0, 0, 0, 0);
    seConnectionTimeout = AddRow(waits, "Таймаут ожидания:", "seConnectionTimeout", CreateSpin(waits, 0, INT_MAX, 0));
    leftColumn->addWidget(waits);
    leftColumn->addStretch(1);
    layout->addWidget(left, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    CreateButtons(buttons);
    column->addStretch(1);
    layout->addWidget(buttons);
    TranslatePage();
}

QWidget* TfmConnection::CreateParamsBox()
{
    auto* box = new QGroupBox("Параметры", this);
    box->setObjectName("gbParams");
    auto* form = new QFormLayout(box);
    cbCOMNumber = AddRow(box, "Порт:", "cbCOMNumber", CreateCombo(box));
    cbBaudRate = AddRow(box, "Скорость:", "cbBaudRate", CreateCombo(box));
    seTimeout = AddRow(box, "Таймаут:", "seTimeout", CreateSpin(box, 0, INT_MAX, 0));
    cbPortNumber = AddRow(box, "Интерфейс:", "cbPortNumber", CreateCombo(box));
    seTCPPortCode = AddRow(box, "TCP порт (код):", "seTCPPortCode", CreateSpin(box, 0, 255, 0));
    edtTCPPortReal = AddRow(box, "TCP порт:", "edtTCPPortReal", CreateEdit(box, ""));
    edtTCPPortReal->setReadOnly(true);
    // The labels are kept so that they can be greyed together with their fields. labelForField
    // gives null for a field without a label, which is why cbPortNumberChange tests each pointer.
    lblTCPPortCode = qobject_cast<QLabel*>(form->labelForField(seTCPPortCode));
    lblTCPPortReal = qobject_cast<QLabel*>(form->labelForField(edtTCPPortReal));
    connect(cbPortNumber, &QComboBox::currentIndexChanged, this, [this] { cbPortNumberChange(); });
    return box;
}

void TfmConnection::CreateButtons(QWidget* column)
{
    AddDriverButton(column, "btnConnect", "Установить связь", "Connect", [this] { btnConnectClick(); });
    AddDriverButton(column, "btnDisconnect", "Разорвать связь", "Disconnect", [this] {
        Driver().Disconnect();
        ShowConnected();
    });
    AddDriverButton(column, "btnGetExchangeParam", "Получить параметры", "GetExchangeParam",
                    [this] { btnGetExchangeParamClick(); });
    AddDriverButton(column, "btnSetExchangeParam", "Установить параметры", "SetExchangeParam",
                    [this] { btnSetExchangeParamClick(); });
    // Builds the handler shared by the three wait buttons, which differ only in the driver method
    // called. The method pointer is captured by value because the handler runs long after
    // CreateButtons has returned. The timeout is sent first, so each wait uses the value now on
    // the page.
    auto wait = [this](int (TDriver::*method)()) {
        return [this, method] {
            TDriver& driver = Driver();
            driver.setConnectionTimeout(seConnectionTimeout->value());
            (driver.*method)();
            ShowConnected();
        };
    };
    AddDriverButton(column, "btnWaitConnection", "Ожидать подключения", "WaitConnection",
                    wait(&TDriver::WaitConnection));
    AddDriverButton(column, "btnWaitForPrinting", "Ожидать завершения печати", "WaitForPrinting",
                    wait(&TDriver::WaitForPrinting));
    AddDriverButton(column, "btnWaitForCheckClose", "Ожидать закрытия чека", "WaitForCheckClose",
                    wait(&TDriver::WaitForCheckClose));
}

void TfmConnection::Initialize()
{
    FillComPorts(cbCOMNumber);
    FillBaudRates(cbBaudRate);
    FillCodeCombo(cbPortNumber, kInterfaces);
    cbPortNumber->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when row 0 is already current, and
    // the TCP fields would then keep their old enabled state.
    cbPortNumberChange();
}

void TfmConnection::cbPortNumberChange()
{
    const bool tcp = SelectedCode(cbPortNumber) == kTCPSocket;
    for (QWidget* control : {static_cast<QWidget*>(seTCPPortCode), static_cast<QWidget*>(edtTCPPortReal),
                             static_cast<QWidget*>(lblTCPPortCode), static_cast<QWidget*>(lblTCPPortReal)})
        if (control)
            control->setEnabled(tcp);
}

void TfmConnection::ReadDriverValues()
{
    TDriver& driver = Driver();
    seTimeout->setValue(driver.Timeout());
    SelectInRange(cbBaudRate, driver.BaudRate());
    // ComNumber counts from 1 and the list from 0, so port 3 selects row 2; btnConnectClick adds
    // the 1 back. BaudRate is used as a row number in both directions without a shift.
    SelectInRange(cbCOMNumber, driver.ComNumber() - 1);
    const int port = driver.TCPPort();
    edtTCPPortReal->setText(QString::number(port));
    // The full port number is shown in edtTCPPortReal, while the spin box holds its encoded form,
    // limited to 0..255. EncodeTCPPort takes 16 bits, hence the cast.
    seTCPPortCode->setValue(EncodeTCPPort(static_cast<uint16_t>(port)));
    seConnectionTimeout->setValue(driver.ConnectionTimeout());
    chkConnected->setChecked(driver.Connected());
}

// Refreshes only the connection box, leaving settings the operator may have edited. Without a
// driver it does nothing, and if the session is not acquired the box keeps its last state. The
// session object lives to the end of the method, so it covers the read in ShowConnected.
void TfmConnection::UpdatePage()
{
    if (!DriverExists())
        return;
    TDriverSession session; // a worker of another page lets it go before its next request
    if (session.Acquired())
        ShowConnected();
}

void TfmConnection::ShowConnected() { chkConnected->setChecked(Driver().Connected()); }

// Works from both the code on the page and the port now in the driver, so callers must use it
// before they overwrite TCPPort.
int TfmConnection::TCPPortToSend() { return TcpPortToSend(seTCPPortCode->value(), Driver().TCPPort()); }

void TfmConnection::btnConnectClick()
{
    TDriver& driver = Driver();
    driver.setComNumber(cbCOMNumber->currentIndex() + 1);
    driver.setBaudRate(cbBaudRate->currentIndex());
    driver.setTimeout(seTimeout->value());
    driver.setTCPPort(TCPPortToSend());
    driver.Connect();
    ShowConnected();
}

void TfmConnection::btnGetExchangeParamClick()
{
    TDriver& driver = Driver();
    // PortNumber tells the driver which interface is being asked about, so it is set before the
    // request.
    driver.setPortNumber(SelectedCode(cbPortNumber));
    // The fields are overwritten only on a result of 0; otherwise the values typed by the operator
    // stay.
    if (driver.GetExchangeParam() == 0) {
        seTimeout->setValue(driver.Timeout());
        SelectInRange(cbBaudRate, driver.BaudRate());
        seTCPPortCode->setValue(EncodeTCPPort(static_cast<uint16_t>(driver.TCPPort())));
    }
    ShowConnected();
}

void TfmConnection::btnSetExchangeParamClick()
{
    // All four values are placed in the driver before SetExchangeParam, which takes no arguments
    // and works from those properties.
    TDriver& driver = Driver();
    driver.setTimeout(seTimeout->value());
    driver.setBaudRate(cbBaudRate->currentIndex());
    driver.setTCPPort(TCPPortToSend());
    driver.setPortNumber(SelectedCode(cbPortNumber));
    driver.SetExchangeParam();
    ShowConnected();
}
