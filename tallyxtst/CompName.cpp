/*
 * Runs a modal dialog whose list is filled in the background by an avahi-browse process while the
 * name field is already usable. The constructor builds and translates the widgets and then starts
 * the process; its end leads through browseFinished to SetComputers and the computersListed
 * signal. The name field alone decides the result: picking a list item merely copies its text
 * there.
 */
#include "CompName.h"

#include "AvahiNames.h"
#include "LangTranslate.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so the setter works even during static
// initialization elsewhere.
QString& avahiBrowseProgram()
{
    static QString program;
    return program;
}

// How long the list may take before the dialog stops waiting for it.
constexpr int kBrowseTimeoutMs = 5000;

} // namespace

void TBrowseFolderDlg::SetAvahiBrowseProgram(const QString& program) { avahiBrowseProgram() = program; }

TBrowseFolderDlg::TBrowseFolderDlg(QWidget* parent, const QString& prompt, const QString& computerName)
    : QDialog(parent), FInitialName(computerName)
{
    setObjectName("dlgBrowseComputer");
    setWindowTitle("Обзор компьютеров");
    auto* layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName("lblPrompt");
    lblPrompt->setWordWrap(true);
    lblPrompt->setVisible(!prompt.isEmpty());
    layout->addWidget(lblPrompt);
    lstComputers = new QListWidget(this);
    lstComputers->setObjectName("lstComputers");
    layout->addWidget(lstComputers, 1);
    auto* nameLabel = new QLabel("Компьютер:", this);
    layout->addWidget(nameLabel);
    edtComputerName = new QLineEdit(computerName, this);
    edtComputerName->setObjectName("edtComputerName");
    nameLabel->setBuddy(edtComputerName);
    layout->addWidget(edtComputerName);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstComputers, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // The list reports an empty text when it loses its current item, for example on clear();
        // ignoring that keeps the typed name.
        if (!text.isEmpty())
            edtComputerName->setText(text);
    });
    connect(lstComputers, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto updateOk = [this] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!edtComputerName->text().trimmed().isEmpty());
    };
    connect(edtComputerName, &QLineEdit::textChanged, this, updateOk);
    // Called once by hand because the initial text was set before textChanged was connected.
    updateOk();
    resize(360, 380);
    TranslateComponent(this);
    startBrowse();
}

TBrowseFolderDlg::~TBrowseFolderDlg()
{
    if (FBrowse && FBrowse->state() != QProcess::NotRunning) {
        // Disconnecting comes first: waitForFinished can emit finished, which would run
        // browseFinished on a dialog being destroyed.
        FBrowse->disconnect(this);
        FBrowse->kill();
        FBrowse->waitForFinished(1000);
    }
}

QString TBrowseFolderDlg::FolderName() const { return edtComputerName->text().trimmed(); }

void TBrowseFolderDlg::SetComputers(const QStringList& names)
{
    lstComputers->clear();
    lstComputers->addItems(names);
    // A name kept from before may lack the ".local" that the list's names carry.
    auto found = lstComputers->findItems(FInitialName, Qt::MatchFixedString);
    if (found.isEmpty())
        found = lstComputers->findItems(FInitialName + ".local", Qt::MatchFixedString);
    if (!FInitialName.isEmpty() && !found.isEmpty()) {
        // With signals blocked, selecting the item does not overwrite the name field, which the
        // user may have edited while the list was loading.
        QSignalBlocker block(lstComputers);
        lstComputers->setCurrentItem(found.first());
    }
}

void TBrowseFolderDlg::startBrowse()
{
    QString program = avahiBrowseProgram();
    if (program.isEmpty())
        program = QStandardPaths::findExecutable("avahi-browse");
    if (program.isEmpty())
        return;
    FBrowse = new QProcess(this);
    connect(FBrowse, &QProcess::finished, this, &TBrowseFolderDlg::browseFinished);
    // QProcess emits no finished signal when the program fails to start, so the end of listing is
    // announced here. Other errors, such as the crash reported after a kill, are left to finished.
    connect(FBrowse, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit computersListed();
    });
    // Services of every type (-a) resolved to their hosts (-r), parsable output (-p), ending when
    // the list is more or less complete (-t), types as announced (-k, --no-db-lookup).
    FBrowse->start(program, {"-a", "-r", "-p", "-t", "-k"});
    // The process is the timer's context, so the callback is dropped if the process is destroyed
    // first. Killing it still leads to browseFinished, which lists the hosts printed so far.
    QTimer::singleShot(kBrowseTimeoutMs, FBrowse, [this] {
        if (FBrowse->state() != QProcess::NotRunning)
            FBrowse->kill();
    });
}

void TBrowseFolderDlg::browseFinished()
{
    QStringList names;
    for (const std::string& name : ParseAvahiHosts(FBrowse->readAllStandardOutput().toStdString()))
        names << QString::fromStdString(name);
    SetComputers(names);
    emit computersListed();
}

void TBrowseFolderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placed on the first show only; a later show keeps the position the user gave it.
    if (!FPlaced) {
        FPlaced = true;
        placeOnScreen();
    }
}

void TBrowseFolderDlg::placeOnScreen()
{
    // Centred on the screen, then moved as little as needed to lie wholly on it.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    // Left and top are corrected last, so a dialog larger than the screen keeps its top left
    // corner visible: 360 wide on an area from 0 to 319, it first moves to -40, then to 0.
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    move(frame.topLeft());
}

bool BrowseComputer(QWidget* parent, QString& computerName, const QString& prompt, int helpContext)
{
    // A help button would have nothing to show: none is added.
    (void)helpContext;
    TBrowseFolderDlg dialog(parent, prompt, computerName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    computerName = dialog.FolderName();
    return true;
}
