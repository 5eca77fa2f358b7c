#pragma once

#include "PrinterPort.h"
#include "ServerSettings.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TClientsLink;
class TTCPServer;

// The server's main window: the tray icon's owner, the settings dialog and the live view of
// the shared ports and the connected clients. Created hidden; it lives for the whole run.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    // Builds the window; Start brings the server up.
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Start-up: the links, the socket server, the settings (args: the command line without
    // the program name; none selects the saved settings), the tray icon, the change hooks and
    // the first apply. Once, after construction.
    void Start(const QStringList& args);

    void ShowSettings();
    // Takes the dialog's values into the settings and the socket server; raises on a bad
    // port text or a socket server that cannot start (TCP is then off for the run).
    void ApplySettings();

    TTCPServer* Server() const { return FServer.get(); }
    QSystemTrayIcon* TrayIcon() const { return FTrayIcon; }
    // The caption's build width, " (64-bit)" or " (32-bit)".
    static QString BuildWidthSuffix();

    QTabWidget* PageControl;
    QWidget* tsCommon;
    QLabel* lblTimeout;
    QSpinBox* edtTimeout; // the edit and its up-down arrows, range 0..32767 s
    QCheckBox* chbAutoCancel;
    QCheckBox* chbAutoUnlock;
    QLabel* Label1;
    QLabel* lblComPort;
    QCheckBox* chbTCPEnabled;
    QLabel* lblTCPPort;
    QLineEdit* edtTCPPort;
    QLabel* lblTCPError; // why the TCP service is not running, when it failed
    QWidget* tsPorts;
    QTreeWidget* lvPorts;
    QPushButton* btnUnlockPort;
    QWidget* tsClients;
    QTreeWidget* lvClients;
    QLabel* lblClientCount;
    QLineEdit* edtClientCount;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnApply;
    QMenu* PopupMenu;
    QAction* miClose;
    QAction* miProperties;
    QAction* miAbout;

    void btnOKClick();
    void btnCancelClick();
    void btnApplyClick();
    void miCloseClick();
    void miPropertiesClick();
    void miAboutClick();
    void ModifiedClick();
    void chbTCPEnabledClick();
    void lvPortsChange();
    void btnUnlockPortClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateCommonPage();
    void CreatePortsPage();
    void CreateClientsPage();
    void CreateButtons();
    void CreatePopupMenu();
    void ConnectControls();
    void FormCreate();
    void LoadSettingsToForm();
    void UpdateTCPControls();
    void FillPortList();
    void FillClientList();
    void UpdatePortItem(QTreeWidgetItem* item, const TPrinterPort& port);
    void PortsChanged(int32_t id, TChangeType change);
    void ClientsChanged(int32_t id, TChangeType change);
    QTreeWidgetItem* FindRow(QTreeWidget* list, int32_t id) const;
    void ShowTCPError(const QString& text);
    // Hides the window, or minimises it where there is no tray to bring it back from.
    void HideWindow();

    std::unique_ptr<TTCPServer> FServer;
    QSystemTrayIcon* FTrayIcon = nullptr;
    std::unique_ptr<TPrinterPortsLink> FPortsLink;
    std::unique_ptr<TClientsLink> FClientsLink;
    // Settings from the command line are used for the run; start-up does not save them.
    bool FFromCommandLine = false;
    bool FStarting = true;
    // TCP was switched off because the listener failed: the error stays shown until TCP is
    // switched again.
    bool FTCPFailed = false;
};
