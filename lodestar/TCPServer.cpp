/*
 * Keeps a TCP dispatcher in step with the wanted port and enabled state. Update compares them,
 * lets ConfirmStop ask about connected clients and drop the running listener, then starts a new
 * one if enabled. A declined prompt leaves the old listener serving.
 */
#include "TCPServer.h"

#include "LangTranslate.h"
#include "LodestarLib.h"
#include "ServerSettings.h"
#include "UiServices.h"

#include <QApplication>
#include <QThread>

#include <chrono>

TTCPServer::TTCPServer(QObject* parent) : QObject(parent) {}

TTCPServer::~TTCPServer()
{
    // Dropping the listener closes its connections and frees their objects.
    FServer.reset();
}

bool TTCPServer::Update()
{
    // Compared with the port asked for, not the one bound, so port 0 does not look like a change
    // at every Update.
    const bool changed = !FServer || FPort != FServer->RequestedPort() || FEnabled != FServer->Active();
    if (!changed)
        return true;
    if (!ConfirmStop())
        return false;
    if (FEnabled)
        Start();
    return true;
}

bool TTCPServer::ConfirmStop()
{
    if (!FServer)
        return true;
    if (FServer->ActiveConnections() > 0 &&
        !Ui().ask(QApplication::activeWindow(), GetResText(kLodestarTitle),
                  GetResText("К серверу подключены клиенты и они будут отключены.\r\nВы уверены ?"),
                  BoxKinds::WarningYesNo))
        return false;
    Stop();
    return true;
}

void TTCPServer::Start()
{
    Stop();
    // A copy, so the address cap is read from the settings at each start and stays fixed for this
    // listener.
    TSocketLimits limits = FLimits;
    limits.MaxConnectionsPerPeer = ServerSettings.TCPConnectionsPerAddress;
    auto server = std::make_unique<TSocketDispatcher>(limits);
    QString error;
    if (!server->ListenTcp(FPort, &error))
        throw ESocketServerError(error.toStdString());
    // Stored only once it listens: when ListenTcp fails, FServer stays null, as Stop has already
    // dropped the old one.
    FServer = std::move(server);
}

void TTCPServer::Stop()
{
    if (!FServer)
        return;
    if (FServer->ActiveConnections() > 0) {
        // Only the objects of the connections closed here are waited for; local clients stay.
        FServer->CloseConnections();
        const auto start = std::chrono::steady_clock::now();
        while (FServer->LiveObjects() > 0 || FServer->ActiveConnections() > 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(FStopTimeoutMs))
                throw ESocketServerError(GetResText("Истек таймаут. Не удается закрыть COM вызов").toStdString());
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    FServer.reset();
}
