#pragma once

#include "DataBlock.h"
#include "DcomFactory.h"
#include "ServerSettings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QLocalServer;
class QSocketNotifier;
class QTimer;

// Caps and time-outs of the socket service (defaults for the program; tests shorten them).
struct TSocketLimits
{
    uint32_t MaxPayload = DataBlock::kDefaultMaxPayload;          // bytes of one block's payload
    int MaxObjects = 16;                                          // objects of one connection
    int MaxConnections = 128;                                     // connections of one listener
    int MaxConnectionsPerPeer = kDefaultTCPConnectionsPerAddress; // TCP connections from one address
    int IdleTimeoutMs = 100 * 60 * 1000;                          // 0: none
    int CheckIntervalMs = 60000;                                  // how often the idle time is checked
    int SendTimeoutMs = 10000;                                    // a peer that does not read is dropped
    int RefusalLingerMs = 1000; // a refused connection stays open this long so that its reason arrives
};

// The objects one connection created. Touched only on the main thread.
class TSocketSession
{
public:
    struct TReply
    {
        std::string Bytes;       // the result block, or empty
        bool Disconnect = false; // the block broke the protocol: end the connection
    };

    explicit TSocketSession(const TSocketLimits& limits) : FLimits(limits) {}
    ~TSocketSession() { FreeAll(); }

    // Runs one call block and gives the result block.
    TReply Execute(const DataBlock::TDataBlock& block);
    void FreeAll();
    int ObjectCount() const { return FObjectCount.load(); }

private:
    TReply fatal(const std::string& message);
    ILodestar* find(int32_t id) const;

    TSocketLimits FLimits;
    std::map<int32_t, TDcomFactory::TObjectRef> FObjects;
    int32_t FNextID = 1;
    std::atomic<int> FObjectCount{0};
};

class TSocketDispatcher;

// One connection, served on the main thread, where its calls must run anyway: the event loop
// watches the socket, a complete block waits for its turn among the connections (first come,
// first served), and its result is written back without blocking. One block at a time: while
// a block waits or its result is still going out, nothing more is read; after a call, the
// connections whose data came in meanwhile queue before this one's next block, so each gets one
// turn a round. Ends on a malformed block, the peer's close, the idle time-out, a peer that
// stops reading, or Close.
class TSocketConnection : public QObject
{
public:
    using Clock = std::chrono::steady_clock;

    TSocketConnection(int socket, std::string peer, TSocketDispatcher* owner, const TSocketLimits& limits);
    ~TSocketConnection() override;

    // Closes the socket and frees the connection's objects at once; the owner drops it.
    void Close();
    bool Closed() const { return FSocket < 0; }
    // The peer's address (TCP), empty for a local connection.
    const std::string& Peer() const { return FPeer; }
    const TSocketSession& Session() const { return FSession; }
    Clock::time_point LastActivity() const { return FLastActivity; }
    // Runs the next complete block (its turn has come) and writes the result.
    void RunBlock();
    int Socket() const { return FSocket; }
    // Open and reading: no block of it waits and no result is going out.
    bool WaitsForInput() const;
    // Reads what has come in; a complete block then asks for its turn.
    void ReadArrived();

private:
    void writable();
    // After a read or a written result: a complete block asks for a turn, else reading goes on.
    void nextTurn();
    bool hasCompleteBlock() const;
    // The socket is gone both ways: the peer reset it or it hung up.
    bool peerReset() const;
    void reply(std::string bytes, bool closeAfter);
    void outputDone();
    // Writes what the socket takes now; false when the connection ended.
    bool flush();
    void setReading(bool on);

    int FSocket;
    std::string FPeer;
    TSocketDispatcher* FOwner;
    TSocketLimits FLimits;
    TSocketSession FSession;
    QSocketNotifier* FReadNotifier = nullptr;
    QSocketNotifier* FWriteNotifier = nullptr;
    QTimer* FSendTimer = nullptr;
    std::string FInput; // received, not yet run
    std::string FOutput;
    size_t FOutputPos = 0;
    bool FCloseAfterOutput = false;
    bool FPeerClosed = false;
    bool FExecuting = false;
    Clock::time_point FLastActivity;
};

// A listener (TCP or a Unix socket) whose connections are served on the main thread, where
// their calls are run.
class TSocketDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit TSocketDispatcher(const TSocketLimits& limits = {}, QObject* parent = nullptr);
    ~TSocketDispatcher() override;

    // Listens on every address at port (0: a free one). False with the reason on failure.
    bool ListenTcp(int port, QString* error);
    // Listens on a Unix socket at path (mode 0600). A path that another server answers on is
    // not taken over; a stale one is replaced.
    bool ListenLocal(const QString& path, QString* error);
    // Accepts on a listening Unix socket handed over by the service manager. Its file stays
    // where it is when the listener goes (the service manager owns it).
    bool ListenInherited(int socket, QString* error);

    bool Active() const;
    // The port asked for, and the one listened on.
    int RequestedPort() const { return FRequestedPort; }
    int ServerPort() const;
    QString LocalPath() const { return FLocalPath; }

    int ActiveConnections() const;
    // Open connections from one peer address.
    int ConnectionsFrom(const std::string& peer) const;
    // Closes every connection and frees their objects.
    void CloseConnections();
    // Objects of this listener's connections.
    int LiveObjects() const;

    // A connection with a complete block: it runs after those already waiting.
    void Schedule(TSocketConnection* connection);
    // The connections waiting for input read what has come in: after a call, so that their
    // blocks queue before the next block of the connection that had the call, and before a
    // connection is refused, so that peers that have closed give their slots back.
    void TakeArrivals();
    // No call of any connection starts any more: the server is ending. So also once a
    // termination signal has come (HandleTerminationSignals), before the event loop sees it.
    static void StopCalls();
    static bool CallsStopped();
    // Called by a connection that has closed: it is dropped on the next turn of the loop.
    void ConnectionClosed(TSocketConnection* connection);

signals:
    void ConnectionsChanged();

private:
    void AddConnection(int socket);
    // Tells a connection over a cap why, then closes it.
    void Refuse(int socket, const std::string& reason);
    void CheckIdle();
    // Runs the block of the first waiting connection, one a turn of the event loop.
    void RunReady();
    void postRun();
    friend class TTcpListener;
    friend class TLocalListener;

    TSocketLimits FLimits;
    QTcpServer* FTcp = nullptr;
    QLocalServer* FLocal = nullptr;
    QSocketNotifier* FInherited = nullptr;
    QTimer* FIdleTimer = nullptr;
    int FRequestedPort = 0;
    QString FLocalPath;
    std::vector<TSocketConnection*> FConnections; // children of this object
    std::deque<TSocketConnection*> FReady;        // connections waiting for their turn
    bool FRunPosted = false;
    int FRefused = 0; // refused connections still lingering
};

// The per-user socket path: $XDG_RUNTIME_DIR/Lodestar.sock, else /tmp/Lodestar-<uid>/Lodestar.sock
// (the folder made with mode 0700 and checked to be the user's own).
QString DefaultLocalSocketPath(QString* error = nullptr);
