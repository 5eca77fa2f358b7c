#pragma once

#include "SocketDispatcher.h"

#include <QObject>

#include <memory>
#include <stdexcept>

// A socket server that failed to start or stop; the message says why.
class ESocketServerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The optional TCP service: the wanted port and on/off state, and the running listener.
class TTCPServer : public QObject
{
    Q_OBJECT
public:
    explicit TTCPServer(QObject* parent = nullptr);
    ~TTCPServer() override;

    int Port() const { return FPort; }
    void setPort(int value) { FPort = value; }
    bool Enabled() const { return FEnabled; }
    void setEnabled(bool value) { FEnabled = value; }

    // Brings the listener in line with Port and Enabled. Only a missing listener or a change
    // of port or state touches it; dropping connected clients asks first. False when the user
    // refused (nothing changed). Raises ESocketServerError when the listener cannot start or
    // its connections cannot be closed in time.
    bool Update();

    TSocketDispatcher* Server() const { return FServer.get(); }
    // Caps and time-outs of the next listener; its cap per peer address is the one of
    // ServerSettings.
    void setLimits(const TSocketLimits& limits) { FLimits = limits; }
    // How long a stop waits for the closed connections' objects (ms).
    void setStopTimeoutMs(int value) { FStopTimeoutMs = value; }

private:
    bool ConfirmStop();
    void Start();
    void Stop();

    int FPort = 211;
    bool FEnabled = false;
    std::unique_ptr<TSocketDispatcher> FServer;
    TSocketLimits FLimits;
    int FStopTimeoutMs = 1000;
};
