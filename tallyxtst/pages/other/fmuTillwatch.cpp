/*
 * Listens on a TCP or UDP port and shows the text lines that arrive. TCP data goes through one
 * TLineAssembler per client, kept in FClients, because a line may come in pieces; a timer brings
 * out an unfinished line once its client falls quiet. A datagram is split into lines directly.
 * Both ways meet in ServerData(), which decodes, shows and counts the lines. The listeners are
 * created when a port is first opened, so the other methods allow for their absence.
 */
#include "fmuTillwatch.h"

#include "CodePage.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "StringUtils.h"
#include "UiServices.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <netdb.h>

#include <stdexcept>

namespace {

// A port given as a decimal number or as a service name known to the system.
quint16 portOf(const QString& text, const char* protocol)
{
    bool ok = false;
    const uint number = text.trimmed().toUInt(&ok);
    // Port 0 passes and lets the system pick a free port. A number such as 70000 is not looked up
    // as a service name but goes on to the error below.
    if (ok && number <= 0xFFFF)
        return static_cast<quint16>(number);
    // The same name may be registered separately for TCP and UDP, hence the protocol. s_port is in
    // network byte order and needs ntohs().
    if (!ok && !text.trimmed().isEmpty())
        if (const servent* service = getservbyname(text.trimmed().toLocal8Bit().constData(), protocol))
            return ntohs(static_cast<uint16_t>(service->s_port));
    throw std::runtime_error(GetResText("Неверный номер порта: %1").arg(text).toStdString());
}

} // namespace

TfmTillwatch::TfmTillwatch(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTillwatch");
    setWindowTitle("Tillwatch");
    auto* layout = new QHBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The oldest lines drop out once the limit is reached, while the line counter keeps counting.
    Memo->setMaximumBlockCount(kMaxMemoLines);
    layout->addWidget(Memo, 1);
    layout->addWidget(CreateControls());
    QuietTimer = new QTimer(this);
    QuietTimer->setObjectName("QuietTimer");
    // Four checks per quiet period, so an unfinished line appears at most about a quarter of the
    // period late.
    QuietTimer->setInterval(static_cast<int>(kQuietMs / 4));
    connect(QuietTimer, &QTimer::timeout, this, [this] { QuietTimerTimer(); });
    TranslatePage();
}

// The sockets are children of the server and outlive this class's own members, so their handlers
// must be disconnected while FClients still exists.
TfmTillwatch::~TfmTillwatch() { CloseClients(); }

void TfmTillwatch::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    if (FFontSet) // looking the font up costs the start-up: done when first shown
        return;
    FFontSet = true;
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    Memo->setFont(font);
}

void TfmTillwatch::CreateListeners()
{
    // Both listeners are created together, so a test of FTCPServer also answers for FUDPServer.
    if (FTCPServer)
        return;
    FTCPServer = new QTcpServer(this);
    FUDPServer = new QUdpSocket(this);
    // Listeners on this computer's own addresses: no system proxy lookup.
    FTCPServer->setProxy(QNetworkProxy::NoProxy);
    FUDPServer->setProxy(QNetworkProxy::NoProxy);
    connect(FTCPServer, &QTcpServer::newConnection, this, [this] { ClientConnected(); });
    connect(FUDPServer, &QUdpSocket::readyRead, this, [this] { DatagramsArrived(); });
}

QWidget* TfmTillwatch::CreateControls()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlControls");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* protocol = new QGroupBox("Протокол:", panel);
    protocol->setObjectName("gbProtocol");
    auto* radios = new QVBoxLayout(protocol);
    rbTCP = new QRadioButton("TCP", protocol);
    rbTCP->setObjectName("rbTCP");
    rbTCP->setChecked(true);
    rbUDP = new QRadioButton("UDP", protocol);
    rbUDP->setObjectName("rbUDP");
    radios->addWidget(rbTCP);
    radios->addWidget(rbUDP);
    column->addWidget(protocol);
    column->addWidget(new QLabel("Порт:", panel));
    edtPort = CreateEdit(panel, "4000", 100);
    edtPort->setObjectName("edtPort");
    column->addWidget(edtPort);
    btnOpenPort = AddLocalButton(panel, "btnOpenPort", "Открыть порт", "", [this] { btnOpenPortClick(); });
    btnClosePort = AddLocalButton(panel, "btnClosePort", "Закрыть порт", "", [this] { btnClosePortClick(); });
    btnClosePort->setEnabled(false);
    btnClear = AddLocalButton(panel, "btnClear", "Очистить", "", [this] { btnClearClick(); });
    btnSaveData = AddLocalButton(panel, "btnSaveData", "Сохранить", "", [this] { btnSaveDataClick(); });
    chbShowData = new QCheckBox("Отображать данные", panel);
    chbShowData->setObjectName("chbShowData");
    chbShowData->setChecked(true);
    chbCP866 = new QCheckBox("Кодировка CP866", panel);
    chbCP866->setObjectName("chbCP866");
    chbCP866->setChecked(true);
    column->addWidget(chbShowData);
    column->addWidget(chbCP866);
    column->addWidget(new QLabel("Количество пакетов: ", panel));
    lblLineCount = new QLabel("0", panel);
    lblLineCount->setObjectName("lblLineCount");
    column->addWidget(lblLineCount);
    column->addStretch(1);
    return panel;
}

// Asks the sockets, not the edit field: the field may hold a service name or 0, or have been
// changed since the port was opened. 0 means that nothing is listening.
quint16 TfmTillwatch::ListeningPort() const
{
    if (!FTCPServer)
        return 0;
    if (FTCPServer->isListening())
        return FTCPServer->serverPort();
    if (FUDPServer->state() == QAbstractSocket::BoundState)
        return FUDPServer->localPort();
    return 0;
}

// The buttons change only after the port is open. A bad port or a failed listen or bind throws
// before that, so the user can correct the field and press the button again.
void TfmTillwatch::btnOpenPortClick()
{
    CreateListeners();
    FLineCount = 0;
    lblLineCount->setText("0");
    if (rbTCP->isChecked()) {
        FTCPServer->close();
        if (!FTCPServer->listen(QHostAddress::AnyIPv4, portOf(edtPort->text(), "tcp")))
            throw std::runtime_error(FTCPServer->errorString().toStdString());
    } else {
        FUDPServer->close();
        if (!FUDPServer->bind(QHostAddress::AnyIPv4, portOf(edtPort->text(), "udp")))
            throw std::runtime_error(FUDPServer->errorString().toStdString());
    }
    btnOpenPort->setEnabled(false);
    btnClosePort->setEnabled(true);
    btnClosePort->setFocus();
}

void TfmTillwatch::btnClosePortClick()
{
    if (FTCPServer) {
        // Both are closed whatever protocol is selected, as the selection may have changed since
        // the port was opened.
        FUDPServer->close();
        FTCPServer->close();
    }
    // Closing the server ends only the listening; connections already accepted stay open until
    // closed here.
    CloseClients();
    btnClosePort->setEnabled(false);
    btnOpenPort->setEnabled(true);
    btnOpenPort->setFocus();
}

void TfmTillwatch::CloseClients()
{
    // The map is emptied first, so a handler that still ran would find no client and return.
    const std::map<QTcpSocket*, TLineAssembler> clients = std::move(FClients);
    FClients.clear();
    for (const auto& [socket, assembler] : clients) {
        // abort() emits disconnected, which would lead into ClientClosed(); the link is cut before
        // that.
        socket->disconnect(this);
        TLineAssembler rest = assembler;
        std::string line;
        // Text received without a line end is shown, not lost with the connection.
        if (rest.Flush(line) && Memo)
            ServerData({line});
        socket->abort();
        socket->deleteLater();
    }
}

void TfmTillwatch::btnClearClick()
{
    Memo->clear();
    FBlankLineShown = false;
}

void TfmTillwatch::ClientConnected()
{
    // One signal may stand for several waiting connections, so they are taken until none is left.
    // Each is entered in FClients before its signals are connected, since ClientData() ignores
    // unknown sockets.
    while (QTcpSocket* socket = FTCPServer->nextPendingConnection()) {
        FClients.emplace(socket, TLineAssembler());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ClientData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ClientClosed(socket); });
    }
}

void TfmTillwatch::ClientData(QTcpSocket* socket)
{
    auto it = FClients.find(socket);
    if (it == FClients.end())
        return;
    // TCP is a stream: a receive may end inside a line, or between the CR and the LF.
    const QByteArray data = socket->readAll();
    // Returns the lines completed by this data; an unfinished rest stays in the assembler. The
    // time passed in is what the quiet check later compares with.
    std::vector<std::string> lines = it->second.Add(std::string_view(data.constData(), data.size()), Ui().tickCount());
    if (!lines.empty())
        ServerData(lines);
    // A running timer is left alone: restarting it at every receive would keep delaying the check
    // for the other clients.
    if (it->second.PendingSize() > 0 && !QuietTimer->isActive())
        QuietTimer->start();
}

// One timer serves all clients. It stops when no client has an unfinished line, and ClientData()
// starts it again.
void TfmTillwatch::QuietTimerTimer()
{
    bool pending = false;
    const uint32_t now = Ui().tickCount();
    for (auto& [socket, assembler] : FClients) {
        std::string line;
        if (assembler.TakeQuietLine(now, kQuietMs, line))
            ServerData({line});
        pending = pending || assembler.PendingSize() > 0;
    }
    if (!pending)
        QuietTimer->stop();
}

void TfmTillwatch::ClientClosed(QTcpSocket* socket)
{
    auto it = FClients.find(socket);
    if (it == FClients.end())
        return;
    // Reads what arrived just before the close, so that Flush() then gives the true last line.
    ClientData(socket);
    std::string line;
    if (it->second.Flush(line))
        ServerData({line});
    FClients.erase(it);
    // Deleted later because this runs inside a signal of the same socket.
    socket->deleteLater();
}

void TfmTillwatch::DatagramsArrived()
{
    // Takes every waiting datagram: readyRead is not emitted again while one remains unread.
    while (FUDPServer->hasPendingDatagrams()) {
        const QByteArray data = FUDPServer->receiveDatagram().data();
        // A datagram is a whole message: its lines as a string list splits them.
        std::vector<std::string> lines = SplitTextLines(std::string(data.constData(), data.size()));
        if (!lines.empty())
            ServerData(lines);
    }
}

// CP866 bytes go to 1251 and from there to UTF-8; with the box cleared they are taken as 1251
// already. The box is read as a line arrives, so switching it does not change lines already shown.
QString TfmTillwatch::GetLineData(const std::string& line) const
{
    return QString::fromStdString(Cp1251ToUtf8(chbCP866->isChecked() ? Str866To1251(line) : line));
}

void TfmTillwatch::ServerData(const std::vector<std::string>& lines)
{
    if (chbShowData->isChecked()) {
        QStringList texts;
        for (const std::string& line : lines)
            texts << GetLineData(line);
        QString text = texts.join('\n');
        // A single empty line leaves the document as empty as before, and the next append would
        // take its place. With the flag set, "ABC" is added as "\nABC" and the empty line is kept.
        if (FBlankLineShown && Memo->document()->isEmpty())
            text.prepend('\n'); // below the empty line shown before
        Memo->appendPlainText(text);
        FBlankLineShown = Memo->document()->isEmpty();
    }
    // Counts lines, also while display is off: a datagram of three lines adds 3.
    FLineCount += static_cast<int64_t>(lines.size());
    lblLineCount->setText(QString::number(FLineCount));
}

void TfmTillwatch::btnSaveDataClick()
{
    QString name = Ui().getSaveFileNameIn(this, QString(), "Tillwatch.txt", GetResText("Текстовый файл (*.txt)"));
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".txt";
    std::vector<std::string> lines;
    const QString text = Memo->toPlainText();
    // Splitting an empty text gives one empty string, so without this test an untouched memo would
    // be saved as one blank line. If a blank line was really received, the flag lets it through.
    if (!text.isEmpty() || FBlankLineShown)
        for (const QString& line : text.split('\n'))
            lines.push_back(line.toStdString());
    // The file is 8-bit text: characters that code page 1251 lacks are written as "?".
    SaveLinesToFile1251(name.toStdString(), lines);
}
