/*
 * Searches the serial ports for registers, lists those found and points the driver at the chosen
 * one. Start creates one search object per eligible port, and a timer calls UpdateView to poll
 * them, add the successful ones to the list and stop once all have finished. FSearchDevices keeps
 * the searches alive after that, because Next finds the chosen one there by its port number. Stop
 * ends the searches but keeps their results, while ReleaseSearches drops them as well.
 */
#include "fmuSearchDevice.h"

#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"
#include "untUtils.h"
#include "untUtils2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Firmware older than 24.10.2018 is refused (days since 1899-12-30).
constexpr double kMinFirmwareDate = 43397;

} // namespace

TfmSearchDevice::TfmSearchDevice(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmSearchDevice");
    setWindowTitle("Поиск устройств");
    lblStatus = new QLabel("Поиск устройств...", this);
    lblStatus->setObjectName("lblStatus");
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    gifProgress = new QProgressBar(this);
    gifProgress->setObjectName("gifProgress");
    // An equal minimum and maximum make Qt show a busy indicator, as the progress of a search is
    // not known.
    gifProgress->setRange(0, 0);
    gifProgress->setTextVisible(false);
    gifProgress->setFixedSize(120, 12);
    gifProgress->setVisible(false);
    lvDevices = new QListWidget(this);
    lvDevices->setObjectName("lvDevices");
    lvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    lblNext = new QLabel("Выберите устройство и нажмите \"Далее\"", this);
    lblNext->setObjectName("lblNext");
    btnStop = new QPushButton("Остановить поиск", this);
    btnStop->setObjectName("btnStop");
    btnStart = new QPushButton("Повторить поиск", this);
    btnStart->setObjectName("btnStart");
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(100);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(lblStatus);
    statusRow->addWidget(gifProgress);
    statusRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblNext);
    buttons->addStretch();
    buttons->addWidget(btnStop);
    buttons->addWidget(btnStart);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(statusRow);
    layout->addWidget(lvDevices, 1);
    layout->addLayout(buttons);

    connect(Timer, &QTimer::timeout, this, [this] { UpdateView(); });
    connect(lvDevices, &QListWidget::itemSelectionChanged, this, [this] { UpdateNextButton(); });
    connect(lvDevices, &QListWidget::itemClicked, this, [this] { UpdateNextButton(); });
    connect(lvDevices, &QListWidget::itemDoubleClicked, this, [] { GetController().Next(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(btnStart, &QPushButton::clicked, this, [this] {
        RunGuarded(this, [this] {
            Stop();
            Start();
        });
    });
}

TfmSearchDevice::~TfmSearchDevice()
{
    // The timer stops first, so that no tick polls searches that are being released.
    Timer->stop();
    ReleaseSearches();
}

void TfmSearchDevice::ReleaseSearches()
{
    for (auto& search : FSearchDevices)
        search->Stop();
    FSearchDevices.clear();
}

void TfmSearchDevice::UpdateNextButton() { GetController().EnableNext(!lvDevices->selectedItems().isEmpty()); }

// Next stays disabled until a row is selected. The driver is disconnected before the search
// because a serial port it still held could not normally be opened again.
void TfmSearchDevice::FormShow()
{
    GetController().EnableNext(false);
    DisconnectDriver();
    Start();
}

void TfmSearchDevice::Start()
{
    gifProgress->setVisible(true);
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    lvDevices->clear();
    FPorts.Clear();
    // Searches of an earlier run are stopped and dropped before new ones start; otherwise their
    // results would be listed again and two searches could compete for one port.
    ReleaseSearches();
    FPorts.EnumPorts();
    for (int i = 0; i < FPorts.Count(); ++i) {
        const TSerialPortRec& port = FPorts.Items(i);
        // Any one of the three conditions skips the port: either identifier is enough without the
        // other, and a port without a usable COM number cannot be searched.
        if (port.vid() == 0x0E8D || port.pid() == 0x2012 || port.ComNumber < 0)
            continue;
        auto search = std::make_shared<TVmTallyxSearchDevice>();
        search->SetParams({port.ComNumber, 0, 300});
        FSearchDevices.push_back(search);
        search->Search();
    }
    Timer->start();
    // Called at once, after the timer starts, so that it can also stop it. With no eligible port
    // the search list is empty, AllFinished returns true and the page shows the end of the search
    // immediately.
    UpdateView();
}

// Leaves the rows and the timer alone: the next tick that sees every search finished updates the
// buttons and stops the timer.
void TfmSearchDevice::Stop()
{
    for (auto& search : FSearchDevices)
        search->Stop();
}

bool TfmSearchDevice::AllFinished() const
{
    for (const auto& search : FSearchDevices)
        if (!search->GetState().Finished)
            return false;
    return true;
}

void TfmSearchDevice::UpdateView()
{
    // Sampled before the rows are added. A search that ends during this pass leaves the flag
    // false, so the timer runs on and a later tick shows the final state; when it is true, this
    // pass handles all results.
    const bool finished = AllFinished();
    if (finished) {
        gifProgress->setVisible(false);
        lblStatus->setText("Поиск завершен");
        btnStart->setEnabled(true);
        btnStop->setEnabled(false);
    } else {
        lblStatus->setText("Поиск устройств..");
        btnStart->setEnabled(false);
    }
    for (auto& search : FSearchDevices) {
        const TSearchState state = search->GetState();
        if (!state.Finished || !state.Succeded || state.Added)
            continue;
        auto* item = new QListWidgetItem(state.Text, lvDevices);
        // The port number is the link from the row back to its search, which Next looks up.
        item->setData(Qt::UserRole, search->GetParams().PortNumber);
        // Each new row takes the selection, so after several finds the last one added is selected,
        // and Next becomes available through the selection signal.
        lvDevices->setCurrentItem(item);
        item->setSelected(true);
        // Marks the search as shown; without it each later tick would add the same register again.
        search->Added();
    }
    if (finished)
        Timer->stop();
}

void TfmSearchDevice::Prev()
{
    Stop();
    // Undoes the disabling done by FormShow, which would otherwise carry over to the page shown
    // next.
    GetController().EnableNext(true);
}

void TfmSearchDevice::Home()
{
    GetController().EnableNext(true);
    Stop();
}

void TfmSearchDevice::CloseEvent() { Stop(); }

void TfmSearchDevice::Next()
{
    // Without a chosen register the wizard would talk to whatever the driver pointed at last.
    const QList<QListWidgetItem*> selected = lvDevices->selectedItems();
    std::shared_ptr<TVmTallyxSearchDevice> chosen;
    if (!selected.isEmpty()) {
        const int port = selected.first()->data(Qt::UserRole).toInt();
        for (auto& search : FSearchDevices)
            if (search->GetParams().PortNumber == port)
                chosen = search;
    }
    // Tested before anything is stopped or changed, so the search goes on if nothing is selected.
    if (!chosen)
        throw EInputError("Выберите устройство");

    // The searches end before the driver connects, since one of them might still be using a port.
    Stop();
    TController& controller = GetController();
    controller.NextPageClass = "TfmSelectWorkType";
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    driver.Disconnect();
    const TSearchParamsRec params = chosen->GetParams();
    controller.KKTName = chosen->GetName().toStdString();
    controller.KKTSN = chosen->GetSerial().toStdString();
    driver.setConnectionType(0);
    driver.setProtocolType(0);
    driver.setComNumber(params.PortNumber);
    // The search holds the speed as a baud rate, while the driver expects its own code for it.
    driver.setBaudRate(TVmTallyxBaudrate::BaudrateToCode(params.Baudrate));
    driver.setTimeout(1000);
    // The status request fills the driver's properties, so it has to succeed before ECRSoftDate is
    // read.
    CheckResult(driver.GetECRStatus());
    const double softDate = driver.ECRSoftDate();
    // The fraction of the date is the time of day and is dropped: 43397.6 becomes 43397 and
    // passes, 43396.9 becomes 43396 and is refused.
    if (std::floor(softDate) < kMinFirmwareDate)
        throw EInputError(QString("Прошивка ККТ устарела (%1).\r\n Требуется обновить прошивку")
                              .arg(DateTimeToStr(softDate))
                              .toStdString());
}
