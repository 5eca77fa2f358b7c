/*
 * Collects a network address and port, typed or picked from devices found over UDP, and checks the
 * link before the wizard may go on. FormShow turns Next off, fills the fields from the driver and
 * starts the search; found devices arrive through DeviceFound as table rows, and a click copies a
 * row into the fields. A successful check stores the device's name and serial number in the
 * controller and turns Next on. Leaving, closing or destroying the page stops the search.
 */
#include "fmuTCPParams.h"

#include "untController.h"
#include "untDriver.h"
#include "untUtils.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

// Returns a reference to one static value shared by all pages of this class. The constructor hands
// it to the search, so set another port before creating the page.
quint16& TfmTCPParams::ListenPort()
{
    static quint16 port = kTCPSearchPort;
    return port;
}

TfmTCPParams::TfmTCPParams(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmTCPParams");
    setWindowTitle("Параметры подключения по TCP");
    edtIP = new QLineEdit("192.168.1.2", this);
    edtIP->setObjectName("edtIP");
    // Limits the characters only, not the form of the address: "1..2" passes here.
    edtIP->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), edtIP));
    edtTCPPort = new QLineEdit("7779", this);
    edtTCPPort->setObjectName("edtTCPPort");
    edtTCPPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtTCPPort));
    btnCheckConnection = new QPushButton("Проверить связь c ККТ", this);
    btnCheckConnection->setObjectName("btnCheckConnection");
    lblSearch = new QLabel("Устройства в сети (поиск по UDP) :", this);
    lblSearch->setObjectName("lblSearch");
    gifProgress = new QProgressBar(this);
    gifProgress->setObjectName("gifProgress");
    // Equal limits of 0 and 0 make Qt show a busy bar without a percentage.
    gifProgress->setRange(0, 0);
    gifProgress->setTextVisible(false);
    gifProgress->setFixedSize(120, 12);
    gifProgress->setVisible(false);
    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setColumnCount(3);
    ListView->setHeaderLabels({"Зав.Номер", "IP адрес", "Порт"});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionsClickable(false);
    ListView->setColumnWidth(0, 150);
    ListView->setColumnWidth(1, 120);
    ListView->header()->setStretchLastSection(true);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow("IP адрес:", edtIP);
    form->addRow("Порт:", edtTCPPort);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(gifProgress);
    searchRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(btnCheckConnection, 0, Qt::AlignLeft);
    layout->addWidget(lblInfo);
    layout->addLayout(searchRow);
    layout->addWidget(ListView, 1);

    connect(btnCheckConnection, &QPushButton::clicked, this, [this] { btnCheckConnectionClick(); });
    connect(ListView, &QTreeWidget::itemClicked, this, [this] { ListViewClick(); });
    // The callback holds this page's pointer, so the search must not report devices after the page
    // is gone; the page owns the search and stops it in the destructor.
    FSearch = std::make_unique<TTCPDeviceSearch>([this](TTCPSearchItem* item) { DeviceFound(item); }, ListenPort());
}

// Runs while FSearch and the child widgets still exist, as StopSearch touches both.
TfmTCPParams::~TfmTCPParams() { StopSearch(); }

// Can run more than once for one showing, for example from Next and later from the destructor.
void TfmTCPParams::StopSearch()
{
    FSearch->Stop();
    gifProgress->setVisible(false);
}

void TfmTCPParams::FormShow()
{
    TController& controller = GetController();
    // Next stays off until btnCheckConnectionClick succeeds, so an address merely read from the
    // driver does not count as checked.
    controller.EnableNext(false);
    TVmTallyx& driver = Driver();
    edtIP->setText(QString::fromStdString(driver.ComputerName()));
    edtTCPPort->setText(QString::number(driver.TCPPort()));
    edtIP->setFocus();
    ListView->clear();
    lblInfo->clear();
    driver.Disconnect();
    // Without discovery (another program holds the port) the address can still be typed.
    if (FSearch->Start())
        gifProgress->setVisible(true);
    else
        lblInfo->setText("Поиск устройств по UDP недоступен: " + FSearch->ErrorText());
}

void TfmTCPParams::DeviceFound(TTCPSearchItem* item)
{
    // Passing ListView as the parent adds the row to the table, which then owns it. The column
    // order (serial, address, port) is what ListViewClick relies on.
    auto* row = new QTreeWidgetItem(ListView, {item->Serial(), item->IP(), QString::number(item->Port())});
    row->setTextAlignment(1, Qt::AlignCenter);
}

void TfmTCPParams::ListViewClick()
{
    QTreeWidgetItem* row = ListView->currentItem();
    if (!row)
        return;
    // The serial in column 0 is not copied, because the check reads the number from the device
    // itself.
    edtIP->setText(row->text(1));
    edtTCPPort->setText(row->text(2));
}

void TfmTCPParams::btnCheckConnectionClick()
{
    RunGuarded(this, [this] {
        TController& controller = GetController();
        // Declared before the exchange, so the guard ends on the early return as well as on
        // success.
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        // The link settings must be in the driver before GetECRStatus, whose result decides
        // whether the device answers.
        driver.setConnectionType(6);
        driver.setProtocolType(0);
        driver.setComputerName(edtIP->text().toStdString());
        driver.setUseIPAddress(false);
        driver.setTCPPort(StrToInt(edtTCPPort->text()));
        driver.setTCPConnectionTimeout(2000);
        if (driver.GetECRStatus() != 0) {
            lblInfo->setText("Нет связи с устройством");
            // An earlier check with another address may have turned Next on, so a failed one turns
            // it off again.
            controller.EnableNext(false);
            return;
        }
        CheckResult(driver.ReadSerialNumber());
        const QString serial = QString::fromStdString(driver.SerialNumber()).trimmed();
        const QString model = QString::fromStdString(driver.UDescription()).trimmed();
        lblInfo->setText(QString("Найдено устройство %1, Зав. номер: %2").arg(model, serial) +
                         "\r\nДля продолжения нажмите \"Далее\"");
        controller.KKTName = model.toStdString();
        controller.KKTSN = serial.toStdString();
        // Comes last, so Next opens only after the name and number that the next page displays are
        // stored.
        controller.EnableNext(true);
    });
}

void TfmTCPParams::Next()
{
    DisconnectDriver();
    GetController().NextPageClass = "TfmSelectWorkType";
    StopSearch();
}

void TfmTCPParams::Prev()
{
    DisconnectDriver();
    StopSearch();
    // The Next state lives in the controller and FormShow switched it off, so it must be restored
    // for the page being returned to.
    GetController().EnableNext(true);
}

void TfmTCPParams::Home()
{
    StopSearch();
    GetController().EnableNext(true);
}

void TfmTCPParams::CloseEvent() { StopSearch(); }
