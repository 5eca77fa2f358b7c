/*
 * Ties the settings window to the running server: values move between ServerSettings and the
 * controls, and the TCP listener follows them. The constructor builds and wires the controls;
 * Start comes next, loading the settings, installing the change hooks and making the first apply.
 * An apply reads the controls, checks the port text, updates the listener and then saves. News of
 * ports and clients arrives through the hooks as an ID and a kind of change, is queued to the
 * window's thread and is looked up again there under the list's lock.
 */
#include "fmuMain.h"

#include "DcomFactory.h"
#include "LangTranslate.h"
#include "LangUtils.h"
#include "LodestarLib.h"
#include "LogFile.h"
#include "TCPServer.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "fmuAbout.h"
#include "oleMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Column captions are translated here, so callers pass the source strings. There may be fewer
// widths than columns, since the last section stretches over the space left: the ports list has
// five columns and four widths.
QTreeWidget* makeList(QWidget* parent, const char* name, const QStringList& columns, const QList<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (const QString& c : columns)
        captions << GetResText(c);
    list->setHeaderLabels(captions);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(true);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

// The results are UTF-8, which is what toStdString produces.
std::vector<std::string> toStdArgs(const QStringList& args)
{
    std::vector<std::string> out;
    for (const QString& a : args)
        out.push_back(a.toStdString());
    return out;
}

} // namespace

// Order matters here. CreateButtons puts PageControl into the window's layout, so the pages come
// first; TranslateComponent runs once the controls and the menu belong to the window;
// ConnectControls comes last, so that setting up a control does not call a handler while others
// are still missing.
TfmMain::TfmMain(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("fmMain");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    CreateCommonPage();
    CreatePortsPage();
    CreateClientsPage();
    CreateButtons();
    CreatePopupMenu();
    TranslateComponent(this);
    // The fixed-size window flag above is a hint for Windows alone; this call holds the size on
    // other platforms too.
    setFixedSize(420, 330);
    ConnectControls();
    FormCreate();
}

// The controls are created without a parent. Adding them to the layout hands them to tsCommon, and
// addTab hands tsCommon to PageControl, so the window's destruction frees them all.
void TfmMain::CreateCommonPage()
{
    tsCommon = new QWidget;
    tsCommon->setObjectName("tsCommon");
    lblTimeout = new QLabel("Таймаут блокировки COM порта, c:");
    lblTimeout->setObjectName("lblTimeout");
    edtTimeout = new QSpinBox;
    edtTimeout->setObjectName("edtTimeout");
    // ApplySettings multiplies this value by 1000. The top of the range, 32767 s, gives 32767000
    // ms, which still fits an int.
    edtTimeout->setRange(0, kMaxCloseTimeoutSeconds);
    chbAutoUnlock = new QCheckBox("Разблокировать порт при таймауте");
    chbAutoUnlock->setObjectName("chbAutoUnlock");
    chbAutoCancel = new QCheckBox("Отменить чек при таймауте");
    chbAutoCancel->setObjectName("chbAutoCancel");
    Label1 = new QLabel("Подключение");
    Label1->setObjectName("Label1");
    lblComPort = new QLabel("COM порт");
    lblComPort->setObjectName("lblComPort");
    chbTCPEnabled = new QCheckBox("Использовать TCP");
    chbTCPEnabled->setObjectName("chbTCPEnabled");
    lblTCPPort = new QLabel("Порт TCP:");
    lblTCPPort->setObjectName("lblTCPPort");
    edtTCPPort = new QLineEdit;
    edtTCPPort->setObjectName("edtTCPPort");
    // Five characters are enough for 65535 but also admit 99999 or letters, so ApplySettings still
    // has to check the text.
    edtTCPPort->setMaxLength(5);
    lblTCPError = new QLabel;
    lblTCPError->setObjectName("lblTCPError");
    lblTCPError->setWordWrap(true);
    lblTCPError->setStyleSheet("color: #b00000");
    lblTCPError->hide();
    {
        auto* layout = new QVBoxLayout(tsCommon);
        auto* timeoutRow = new QHBoxLayout;
        timeoutRow->addWidget(lblTimeout);
        timeoutRow->addWidget(edtTimeout);
        timeoutRow->addStretch();
        layout->addLayout(timeoutRow);
        layout->addWidget(chbAutoUnlock);
        layout->addWidget(chbAutoCancel);
        layout->addSpacing(8);
        layout->addWidget(Label1);
        layout->addWidget(lblComPort);
        layout->addWidget(chbTCPEnabled);
        auto* portRow = new QHBoxLayout;
        portRow->addWidget(lblTCPPort);
        portRow->addWidget(edtTCPPort);
        portRow->addStretch();
        layout->addLayout(portRow);
        layout->addWidget(lblTCPError);
        layout->addStretch();
    }
    PageControl->addTab(tsCommon, "Параметры");
}

void TfmMain::CreatePortsPage()
{
    tsPorts = new QWidget;
    tsPorts->setObjectName("tsPorts");
    lvPorts = makeList(tsPorts, "lvPorts", {N_("Порт"), N_("Состояние"), N_("Компьютер"), "PID", N_("Приложение")},
                       {70, 70, 90, 40});
    btnUnlockPort = new QPushButton("Разблокировать порт");
    btnUnlockPort->setObjectName("btnUnlockPort");
    // Stays disabled until lvPortsChange or PortsChanged finds that the current row's port is
    // locked.
    btnUnlockPort->setEnabled(false);
    {
        auto* layout = new QVBoxLayout(tsPorts);
        layout->addWidget(lvPorts);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(btnUnlockPort);
        layout->addLayout(row);
    }
    PageControl->addTab(tsPorts, "Порты");
}

void TfmMain::CreateClientsPage()
{
    tsClients = new QWidget;
    tsClients->setObjectName("tsClients");
    lvClients = makeList(tsClients, "lvClients", {"№", N_("Компьютер"), "PID", N_("Приложение")}, {70, 90, 40});
    lblClientCount = new QLabel("Количество клиентов:");
    lblClientCount->setObjectName("lblClientCount");
    edtClientCount = new QLineEdit;
    edtClientCount->setObjectName("edtClientCount");
    edtClientCount->setReadOnly(true);
    {
        auto* layout = new QVBoxLayout(tsClients);
        layout->addWidget(lvClients);
        auto* row = new QHBoxLayout;
        row->addWidget(lblClientCount);
        row->addWidget(edtClientCount);
        row->addStretch();
        layout->addLayout(row);
    }
    PageControl->addTab(tsClients, "Клиенты");
}

void TfmMain::CreateButtons()
{
    btnOK = new QPushButton("OK");
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton("Отмена");
    btnCancel->setObjectName("btnCancel");
    btnApply = new QPushButton("Применить");
    btnApply->setObjectName("btnApply");
    // Enabled by the first edit and disabled again by a successful apply.
    btnApply->setEnabled(false);
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(PageControl);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(btnOK);
        row->addWidget(btnCancel);
        row->addWidget(btnApply);
        layout->addLayout(row);
    }
}

void TfmMain::CreatePopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    miClose = PopupMenu->addAction("&Закрыть");
    miClose->setObjectName("miClose");
    PopupMenu->addSeparator();
    miProperties = PopupMenu->addAction("&Свойства");
    miProperties->setObjectName("miProperties");
    // The default entry does the same as a plain click on the tray icon: both open the settings.
    PopupMenu->setDefaultAction(miProperties);
    miAbout = PopupMenu->addAction("О программе...");
    miAbout->setObjectName("miAbout");
}

// The signals differ on purpose. clicked and textEdited fire for the user's actions and not for
// setChecked or setText, so filling the form does not mark it as modified. valueChanged of the
// spin box also fires for setValue, which is why LoadSettingsToForm blocks it.
void TfmMain::ConnectControls()
{
    connect(btnOK, &QPushButton::clicked, this, &TfmMain::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmMain::btnCancelClick);
    connect(btnApply, &QPushButton::clicked, this, &TfmMain::btnApplyClick);
    connect(miClose, &QAction::triggered, this, &TfmMain::miCloseClick);
    connect(miProperties, &QAction::triggered, this, &TfmMain::miPropertiesClick);
    connect(miAbout, &QAction::triggered, this, &TfmMain::miAboutClick);
    connect(edtTimeout, &QSpinBox::valueChanged, this, &TfmMain::ModifiedClick);
    connect(edtTCPPort, &QLineEdit::textEdited, this, &TfmMain::ModifiedClick);
    connect(chbAutoCancel, &QCheckBox::clicked, this, &TfmMain::ModifiedClick);
    connect(chbAutoUnlock, &QCheckBox::clicked, this, &TfmMain::ModifiedClick);
    connect(chbTCPEnabled, &QCheckBox::clicked, this, &TfmMain::chbTCPEnabledClick);
    connect(lvPorts, &QTreeWidget::currentItemChanged, this, &TfmMain::lvPortsChange);
    connect(btnUnlockPort, &QPushButton::clicked, this, &TfmMain::btnUnlockPortClick);
}

void TfmMain::Start(const QStringList& args)
{
    // Creation: links and the socket server, the settings, the tray icon, the change hooks,
    // then the first apply.
    FPortsLink = std::make_unique<TPrinterPortsLink>();
    FClientsLink = std::make_unique<TClientsLink>();
    FServer = std::make_unique<TTCPServer>();

    FFromCommandLine = !args.isEmpty();
    if (FFromCommandLine)
        LoadSettingsFromCommandLine(ServerSettings, toStdArgs(args));
    else
        LoadSettingsFromRegistry(ServerSettings);
    // ApplySettings below reads the controls and not ServerSettings, so the loaded values must be
    // in the form before it runs.
    LoadSettingsToForm();
    GetPrinterPorts().UpdateTimers();

    // Without a tray FTrayIcon stays null, and HideWindow and changeEvent then leave the window
    // minimised instead of hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
        FTrayIcon->setToolTip(GetResText(kLodestarTitle));
        FTrayIcon->setContextMenu(PopupMenu);
        connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A context click already opens the menu set above; the other kinds of activation open
            // the settings.
            if (reason != QSystemTrayIcon::Context)
                ShowSettings();
        });
        FTrayIcon->show();
    }

    // The ID is read at once and the pointer is not kept, because the port may be gone when the
    // queued call runs. Queuing also moves the work to the window's thread, the only one that may
    // touch widgets, whichever thread made the change.
    GetPrinterPorts().SetOnChange([this](TPrinterPort* port, TChangeType change) {
        const int32_t id = port->ID();
        QMetaObject::invokeMethod(
            this, [this, id, change] { PortsChanged(id, change); }, Qt::QueuedConnection);
    });
    // Same scheme as for the ports. It matters most on removal, which TLodestar's destructor
    // reports: the object no longer exists when ClientsChanged runs.
    GetClientList().SetOnChange([this](TLodestar* client, TChangeType change) {
        const int32_t id = client->ID();
        QMetaObject::invokeMethod(
            this, [this, id, change] { ClientsChanged(id, change); }, Qt::QueuedConnection);
    });

    try {
        ApplySettings();
    } catch (const std::exception&) {
        // Reported by ApplySettings; the run goes on with TCP off.
    }
    // From here on a listener failure shows no tray message, and an apply saves the settings even
    // when they came from the command line.
    FStarting = false;
}

// The hooks capture this window, so they go first. The links go last: dropping the last one may
// delete the shared list, and the server's connections may still need it while FServer is being
// destroyed.
TfmMain::~TfmMain()
{
    GetPrinterPorts().SetOnChange(nullptr);
    GetClientList().SetOnChange(nullptr);
    FServer.reset();
    FClientsLink.reset();
    FPortsLink.reset();
}

// A pointer of 8 bytes means a 64-bit build; any other size is reported as 32-bit.
QString TfmMain::BuildWidthSuffix() { return sizeof(void*) == 8 ? " (64-bit)" : " (32-bit)"; }

void TfmMain::FormCreate()
{
    setWindowTitle(GetResText(kLodestarTitle) + " " + QString::fromStdString(GetFileVersionInfoStr()) +
                   BuildWidthSuffix());
}

// Overwrites whatever was typed but not applied. The TCP state is set before UpdateTCPControls,
// and chbAutoUnlock before the line that derives chbAutoCancel's state from it.
void TfmMain::LoadSettingsToForm()
{
    FillPortList();
    FillClientList();
    chbTCPEnabled->setChecked(ServerSettings.TCPEnabled);
    edtTCPPort->setText(QString::number(ServerSettings.TCPPort));
    UpdateTCPControls();
    // setValue would otherwise emit valueChanged, and ModifiedClick would enable Apply although
    // the user changed nothing.
    const QSignalBlocker block(edtTimeout);
    // Whole seconds are shown: 2500 ms appears as 2.
    edtTimeout->setValue(ServerSettings.CloseTimeout / 1000);
    chbAutoUnlock->setChecked(ServerSettings.AutoPortClose);
    chbAutoCancel->setChecked(ServerSettings.AutoRecCancel);
    chbAutoCancel->setEnabled(chbAutoUnlock->isChecked());
}

// The disabled edit takes the button colour as its background, so that it reads as inactive; the
// colours come from the window's own palette, which this method leaves unchanged.
void TfmMain::UpdateTCPControls()
{
    const bool on = chbTCPEnabled->isChecked();
    edtTCPPort->setEnabled(on);
    lblTCPPort->setEnabled(on);
    QPalette pal = edtTCPPort->palette();
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtTCPPort->setPalette(pal);
}

void TfmMain::ApplySettings()
{
    // Kept so that the settings can be put back when the user declines to drop the connected
    // clients.
    const TServerSettings saved = ServerSettings;
    bool ok = false;
    const int port = edtTCPPort->text().trimmed().toInt(&ok);
    // The text must be a number even with TCP off, but the range counts only with TCP on: "0"
    // passes while the box is unchecked, "70000" fails once it is checked, and an empty text fails
    // either way. The throw comes before anything is changed.
    if (!ok || (chbTCPEnabled->isChecked() && (port < 1 || port > 65535)))
        throw std::runtime_error(GetRes("Порт TCP должен быть числом от 1 до 65535"));
    ServerSettings.TCPPort = port;
    ServerSettings.TCPEnabled = chbTCPEnabled->isChecked();
    ServerSettings.CloseTimeout = edtTimeout->value() * 1000;
    ServerSettings.AutoPortClose = chbAutoUnlock->isChecked();
    ServerSettings.AutoRecCancel = chbAutoCancel->isChecked();
    try {
        FServer->setPort(ServerSettings.TCPPort);
        FServer->setEnabled(ServerSettings.TCPEnabled);
        if (FServer->Update()) {
            btnApply->setEnabled(false);
            // After a listener failure TCP is unchecked, so a further apply succeeds with TCP off.
            // The flag keeps that success from wiping the message that explains why.
            if (!FTCPFailed)
                ShowTCPError({});
            // What is saved is what the window shows: a failed listen at start-up unchecked TCP
            // without saving, and only an apply of that state saves it.
            if (!(FStarting && FFromCommandLine))
                SaveSettingsToRegistry(ServerSettings);
        } else {
            // The user refused and the listener was left alone, so the settings and the server's
            // wanted state return to the old values. The controls keep the edits and Apply keeps
            // its state.
            ServerSettings = saved;
            FServer->setPort(saved.TCPPort);
            FServer->setEnabled(saved.TCPEnabled);
        }
        GetPrinterPorts().UpdateTimers();
    } catch (const std::exception& e) {
        // Only TCP is switched off here; the port, the time-out and the two automatic options keep
        // the values just taken from the form, though they are not saved by this call.
        ServerSettings.TCPEnabled = false;
        // setChecked does not emit clicked, so chbTCPEnabledClick does not run and cannot clear
        // the failure flag set below.
        chbTCPEnabled->setChecked(false);
        UpdateTCPControls();
        FServer->setEnabled(false);
        FTCPFailed = true;
        ShowTCPError(QString::fromUtf8(e.what()));
        GetPrinterPorts().UpdateTimers();
        // Start swallows the exception so that the server runs on without TCP; the OK and Apply
        // handlers show it in a dialog.
        throw;
    }
}

// An empty text clears and hides the label and is not logged. Any other text goes to the label,
// the log and stderr.
void TfmMain::ShowTCPError(const QString& text)
{
    lblTCPError->setText(text);
    lblTCPError->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    GetLogFile()->Error(text.toStdString());
    std::fprintf(stderr, "Lodestar: %s\n", text.toLocal8Bit().constData());
    // During start-up no dialog reports the failure, so the tray message is what a user with a
    // hidden window sees.
    if (FStarting && FTrayIcon)
        FTrayIcon->showMessage(GetResText(kLodestarTitle), text, QSystemTrayIcon::Warning);
}

// Reloads the form from ServerSettings, which is why Cancel can simply hide the window: edits left
// behind are replaced at the next opening.
void TfmMain::ShowSettings()
{
    LoadSettingsToForm();
    const bool applyEnabled = btnApply->isEnabled();
    show();
    // Clears just the minimised bit, since a window minimised by HideWindow would otherwise stay
    // down after show().
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    btnApply->setEnabled(applyEnabled);
}

void TfmMain::HideWindow()
{
    if (FTrayIcon)
        hide();
    else
        showMinimized();
}

// An exception keeps the window open, so that the user can correct the value that was rejected.
void TfmMain::btnOKClick()
{
    try {
        ApplySettings();
    } catch (const std::exception& e) {
        Ui().showError(this, QString::fromUtf8(e.what()));
        return;
    }
    HideWindow();
}

void TfmMain::btnCancelClick() { HideWindow(); }

void TfmMain::btnApplyClick()
{
    try {
        ApplySettings();
    } catch (const std::exception& e) {
        Ui().showError(this, QString::fromUtf8(e.what()));
    }
}

// Goes through closeEvent, so the question about connected clients is asked here as well.
void TfmMain::miCloseClick() { close(); }

void TfmMain::miPropertiesClick() { ShowSettings(); }

void TfmMain::miAboutClick()
{
    ShowAboutBox(this, GetResText(kLodestarTitle),
                 {GetResText("Версия: ") + QString::fromStdString(GetFileVersionInfoStr()) + BuildWidthSuffix()});
}

// Shared by the time-out, the port text and both automatic options. Cancelling a receipt on
// time-out can be chosen only together with unlocking the port.
void TfmMain::ModifiedClick()
{
    btnApply->setEnabled(true);
    chbAutoCancel->setEnabled(chbAutoUnlock->isChecked());
}

// A click on the box is a new decision about TCP, so the old failure no longer holds its message;
// the next successful apply removes it.
void TfmMain::chbTCPEnabledClick()
{
    btnApply->setEnabled(true);
    FTCPFailed = false;
    UpdateTCPControls();
}

// The row holds an ID and no pointer, so the port is looked up under the lock and may turn out to
// be gone. With no current row or no such port the button is disabled.
void TfmMain::lvPortsChange()
{
    bool locked = false;
    if (QTreeWidgetItem* item = lvPorts->currentItem()) {
        TPrinterPorts& ports = GetPrinterPorts();
        ports.Lock();
        if (TPrinterPort* port = ports.ItemByID(item->data(0, Qt::UserRole).toInt()))
            locked = port->Locked();
        ports.Unlock();
    }
    btnUnlockPort->setEnabled(locked);
}

void TfmMain::btnUnlockPortClick()
{
    QTreeWidgetItem* item = lvPorts->currentItem();
    if (!item)
        return;
    TPrinterPorts& ports = GetPrinterPorts();
    ports.Lock();
    // Client IDs start at 1, so 0 stands for no client: this is the administrator's unlock, as in
    // AdminUnlockPort. The row is not touched here; PortsChanged redraws it on a ctChange.
    if (TPrinterPort* port = ports.ItemByID(item->data(0, Qt::UserRole).toInt()))
        port->UnlockPort(0);
    ports.Unlock();
}

// Rows are matched by the ID stored under UserRole in column 0, not by their position or text.
// Returns null when no row has it.
QTreeWidgetItem* TfmMain::FindRow(QTreeWidget* list, int32_t id) const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            return list->topLevelItem(i);
    return nullptr;
}

// Columns 1 to 4 are blanked first, so a port that became free does not keep showing its last
// holder. Both callers hold the ports lock, which the port reference depends on.
void TfmMain::UpdatePortItem(QTreeWidgetItem* item, const TPrinterPort& port)
{
    for (int c = 1; c < 5; ++c)
        item->setText(c, {});
    if (port.Locked()) {
        const TLockerRec locker = port.Locker();
        item->setText(1, GetResText("занят"));
        item->setText(2, QString::fromStdString(locker.CompName));
        item->setText(3, QString::number(locker.AppPID));
        item->setText(4, QString::fromStdString(locker.AppName));
    } else {
        item->setText(1, GetResText("свободен"));
    }
}

// setCurrentItem below emits currentItemChanged, and lvPortsChange then takes the ports lock again
// on the same thread, so that lock must allow nested use.
void TfmMain::FillPortList()
{
    TPrinterPorts& ports = GetPrinterPorts();
    ports.Lock();
    lvPorts->setUpdatesEnabled(false);
    lvPorts->clear();
    for (int i = 0; i < ports.Count(); ++i) {
        const TPrinterPort& port = *ports.GetItem(i);
        auto* item = new QTreeWidgetItem(lvPorts);
        item->setText(0, QString("COM %1").arg(port.PortNumber()));
        item->setData(0, Qt::UserRole, port.ID());
        UpdatePortItem(item, port);
    }
    if (lvPorts->topLevelItemCount() > 0) {
        lvPorts->setCurrentItem(lvPorts->topLevelItem(0));
        lvPorts->scrollToItem(lvPorts->topLevelItem(0));
    }
    lvPorts->setUpdatesEnabled(true);
    ports.Unlock();
    // With an empty list no row becomes current, so this call is what disables the unlock button.
    lvPortsChange();
}

void TfmMain::FillClientList()
{
    TClients& clients = GetClientList();
    clients.Lock();
    lvClients->setUpdatesEnabled(false);
    lvClients->clear();
    for (int i = 0; i < clients.Count(); ++i) {
        const TLodestar& client = *clients.GetItem(i);
        auto* item = new QTreeWidgetItem(lvClients);
        item->setText(0, QString::number(i + 1));
        item->setData(0, Qt::UserRole, client.ID());
        item->setText(1, QString::fromStdString(client.CompName()));
        item->setText(2, QString::number(client.AppPID()));
        item->setText(3, QString::fromStdString(client.AppName()));
    }
    if (lvClients->topLevelItemCount() > 0) {
        lvClients->setCurrentItem(lvClients->topLevelItem(0));
        lvClients->scrollToItem(lvClients->topLevelItem(0));
    }
    lvClients->setUpdatesEnabled(true);
    edtClientCount->setText(QString::number(clients.Count()));
    clients.Unlock();
}

// Runs some time after the change, so the list may have moved on. An insert is skipped if the port
// is already gone or FillPortList has already added its row; a removal without a row deletes null,
// which does nothing.
void TfmMain::PortsChanged(int32_t id, TChangeType change)
{
    TPrinterPorts& ports = GetPrinterPorts();
    ports.Lock();
    TPrinterPort* port = ports.ItemByID(id);
    QTreeWidgetItem* row = FindRow(lvPorts, id);
    switch (change) {
    case TChangeType::ctInsert:
        if (port && !row) {
            row = new QTreeWidgetItem(lvPorts);
            row->setText(0, QString("COM %1").arg(port->PortNumber()));
            row->setData(0, Qt::UserRole, id);
            UpdatePortItem(row, *port);
        }
        break;
    case TChangeType::ctRemove: delete row; break;
    case TChangeType::ctChange:
        if (port && row) {
            UpdatePortItem(row, *port);
            // The current row did not change, so no signal would refresh the button; it has to
            // follow the port's new state here.
            if (row == lvPorts->currentItem())
                btnUnlockPort->setEnabled(port->Locked());
        }
        break;
    }
    ports.Unlock();
    // Once the row is gone another one, or none, is current, and the button must match it.
    if (change == TChangeType::ctRemove)
        lvPortsChange();
}

// Handles inserts and removals; the rows show nothing that a ctChange would update. The count is
// refreshed for every kind and is taken from the client list, not from the rows.
void TfmMain::ClientsChanged(int32_t id, TChangeType change)
{
    TClients& clients = GetClientList();
    clients.Lock();
    QTreeWidgetItem* row = FindRow(lvClients, id);
    if (change == TChangeType::ctInsert) {
        TLodestar* client = clients.ItemByID(id);
        if (client && !row) {
            row = new QTreeWidgetItem(lvClients);
            row->setText(0, QString::number(clients.IndexOf(client) + 1));
            row->setData(0, Qt::UserRole, id);
            row->setText(1, QString::fromStdString(client->CompName()));
            row->setText(2, QString::number(client->AppPID()));
            row->setText(3, QString::fromStdString(client->AppName()));
        }
    } else if (change == TChangeType::ctRemove) {
        delete row;
    }
    edtClientCount->setText(QString::number(clients.Count()));
    clients.Unlock();
}

// Asks only while client objects exist; a refusal ignores the event and the server keeps running.
// The explicit quit() is needed because main turns off quitting when the last window closes.
void TfmMain::closeEvent(QCloseEvent* event)
{
    if (TDcomFactory::LiveObjectCount() > 0 &&
        !Ui().ask(this, GetResText(kLodestarTitle), GetResText("К серверу подключены клиенты. Закрыть программу?"),
                  BoxKinds::WarningYesNo)) {
        event->ignore();
        return;
    }
    event->accept();
    TSocketDispatcher::StopCalls();
    QCoreApplication::quit();
}

void TfmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising sends the window to the tray. The hide is queued so that it happens after the
    // state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && FTrayIcon)
        QMetaObject::invokeMethod(
            this, [this] { hide(); }, Qt::QueuedConnection);
}
