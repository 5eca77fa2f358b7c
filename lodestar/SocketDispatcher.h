#pragma once

#include "DataBlock.h"
#include "DcomFactory.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QLocalServer;
class QSocketNotifier;

// Caps and time-outs of the socket service (defaults for the program; tests shorten them).
struct TSocketLimits
{
    uint32_t MaxPayload = DataBlock::kDefaultMaxPayload; // bytes of one block's payload
    int MaxObjects = 16;                                 // objects of one connection
    int MaxConnections = 128;                            // connections of one listener
    int IdleTimeoutMs = 100 * 60 * 1000;                 // 0: none
    int CheckIntervalMs = 60000;                         // how often the idle time is checked
    int CallTimeoutMs = 120000;                          // wait for the main thread to run a call
    int SendTimeoutMs = 10000;                           // a peer that does not read is dropped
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

// One connection: a thread that reads blocks, has the main thread run each call, and writes
// the result. Ends on a malformed block, the peer's close, the idle time-out or Stop.
class TSocketDispatcherThread
{
public:
    TSocketDispatcherThread(int socket, TSocketDispatcher* owner, const TSocketLimits& limits);
    ~TSocketDispatcherThread();

    void Start();
    // Shuts the socket down and cancels a wait for the main thread; the thread then ends.
    void Stop();
    void Join();
    bool Finished() const { return FFinished.load(); }
    const std::shared_ptr<TSocketSession>& Session() const { return FSession; }

private:
    void ClientExecute();
    bool ProcessBlock(const DataBlock::TDataBlock& block);
    bool SendAll(const std::string& bytes);
    // Runs fn on the main thread and waits for it, at most CallTimeoutMs; false on time-out or stop.
    bool RunOnMainThread(std::function<void()> fn);

    int FSocket;
    TSocketDispatcher* FOwner;
    TSocketLimits FLimits;
    std::shared_ptr<TSocketSession> FSession;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::chrono::steady_clock::time_point FLastActivity;

    struct TWait;
    std::mutex FWaitLock;
    std::shared_ptr<TWait> FCurrentWait;
};

// A listener (TCP or a Unix socket) with one thread per accepted connection. Lives on the
// main thread; calls of every connection are run there.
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
    // Closes every connection; their objects are freed on the main thread shortly after.
    void CloseConnections();
    // Objects of this listener's connections, those being closed included.
    int LiveObjects() const;

    // Called on the main thread when a connection's thread has ended.
    void ConnectionFinished(TSocketDispatcherThread* connection);

signals:
    void ConnectionsChanged();

private:
    void AddConnection(int socket);
    friend class TTcpListener;
    friend class TLocalListener;

    TSocketLimits FLimits;
    QTcpServer* FTcp = nullptr;
    QLocalServer* FLocal = nullptr;
    QSocketNotifier* FInherited = nullptr;
    int FRequestedPort = 0;
    QString FLocalPath;
    std::vector<std::unique_ptr<TSocketDispatcherThread>> FConnections;
};

// The per-user socket path: $XDG_RUNTIME_DIR/Lodestar.sock, else /tmp/Lodestar-<uid>/Lodestar.sock
// (the folder made with mode 0700 and checked to be the user's own).
QString DefaultLocalSocketPath(QString* error = nullptr);
