#include "SocketDispatcher.h"

#include "LangTranslate.h"
#include "LodestarLib.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DataBlock;
using Clock = std::chrono::steady_clock;

// Listeners hand the accepted socket to the dispatcher instead of making a Qt socket of it.
class TTcpListener : public QTcpServer
{
public:
    explicit TTcpListener(TSocketDispatcher* owner) : QTcpServer(owner), FOwner(owner) {}

protected:
    void incomingConnection(qintptr socket) override { FOwner->AddConnection(static_cast<int>(socket)); }

private:
    TSocketDispatcher* FOwner;
};

class TLocalListener : public QLocalServer
{
public:
    explicit TLocalListener(TSocketDispatcher* owner) : QLocalServer(owner), FOwner(owner) {}

protected:
    void incomingConnection(quintptr socket) override { FOwner->AddConnection(static_cast<int>(socket)); }

private:
    TSocketDispatcher* FOwner;
};

// Session ------------------------------------------------------------------------------------

TSocketSession::TReply TSocketSession::fatal(const std::string& message)
{
    return {EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, message})), true};
}

ILodestar* TSocketSession::find(int32_t id) const
{
    const auto it = FObjects.find(id);
    return it == FObjects.end() ? nullptr : it->second.get();
}

void TSocketSession::FreeAll()
{
    // One at a time, so an object's release sees the others still counted correctly.
    while (!FObjects.empty()) {
        auto node = FObjects.extract(FObjects.begin());
        node.mapped().reset();
        --FObjectCount;
    }
}

TSocketSession::TReply TSocketSession::Execute(const TDataBlock& block)
{
    if (block.IsResult() || block.Action() == TBlockAction::Error)
        return fatal("Unexpected data block");
    try {
        switch (block.Action()) {
        case TBlockAction::CreateObject: {
            const std::string classID = DecodeCreateObject(block.Payload);
            if (!TDcomFactory::IsCreatableClass(classID))
                return fatal("Class not registered");
            if (static_cast<int>(FObjects.size()) >= FLimits.MaxObjects)
                return fatal("Too many objects");
            TDcomFactory::TObjectRef object;
            try {
                object = TDcomFactory::CreateObject(classID);
            } catch (const std::exception& e) {
                return {EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, e.what()})), false};
            }
            while (FObjects.count(FNextID))
                FNextID = FNextID == INT32_MAX ? 1 : FNextID + 1;
            const int32_t id = FNextID;
            FNextID = FNextID == INT32_MAX ? 1 : FNextID + 1;
            FObjects.emplace(id, std::move(object));
            ++FObjectCount;
            return {EncodeBlock(EncodeCreateObjectResult(id)), false};
        }
        case TBlockAction::FreeObject: {
            const auto it = FObjects.find(DecodeFreeObject(block.Payload));
            if (it == FObjects.end())
                return fatal("Invalid object");
            auto node = FObjects.extract(it);
            node.mapped().reset();
            --FObjectCount;
            return {EncodeBlock(EncodeFreeObjectResult()), false};
        }
        case TBlockAction::GetIDs: {
            int32_t objectID = 0;
            std::vector<std::string> names;
            DecodeGetIDs(block.Payload, objectID, names);
            if (!find(objectID))
                return fatal("Invalid object");
            std::vector<int32_t> ids;
            try {
                for (const auto& name : names)
                    ids.push_back(LodestarGetIDOfName(name));
            } catch (const EDispatchError& e) {
                return {EncodeBlock(EncodeErrorResult({e.Code(), e.what()})), false};
            }
            return {EncodeBlock(EncodeGetIDsResult(ids)), false};
        }
        case TBlockAction::Invoke: {
            const TInvokeCall call = DecodeInvoke(block.Payload);
            ILodestar* object = find(call.ObjectID);
            if (!object)
                return fatal("Invalid object");
            try {
                return {EncodeBlock(EncodeInvokeResult(LodestarInvoke(*object, call.DispID, call.Flags, call.Args))),
                        false};
            } catch (const EDispatchError& e) {
                return {EncodeBlock(EncodeErrorResult({e.Code(), e.what()})), false};
            }
        }
        case TBlockAction::Error: break;
        }
    } catch (const std::exception& e) {
        return fatal(e.what());
    }
    return fatal("Unexpected data block");
}

// Connection thread ------------------------------------------------------------------------

struct TSocketDispatcherThread::TWait
{
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Cancelled = false;
};

TSocketDispatcherThread::TSocketDispatcherThread(int socket, TSocketDispatcher* owner, const TSocketLimits& limits)
    : FSocket(socket), FOwner(owner), FLimits(limits), FSession(std::make_shared<TSocketSession>(limits)),
      FLastActivity(Clock::now())
{}

TSocketDispatcherThread::~TSocketDispatcherThread()
{
    Stop();
    Join();
    ::close(FSocket);
}

void TSocketDispatcherThread::Start()
{
    FThread = std::thread([this] { ClientExecute(); });
}

void TSocketDispatcherThread::Stop()
{
    FTerminated = true;
    ::shutdown(FSocket, SHUT_RDWR);
    std::lock_guard lock(FWaitLock);
    if (FCurrentWait) {
        std::lock_guard waitLock(FCurrentWait->Lock);
        FCurrentWait->Cancelled = true;
        FCurrentWait->Done.notify_all();
    }
}

void TSocketDispatcherThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

bool TSocketDispatcherThread::RunOnMainThread(std::function<void()> fn)
{
    auto wait = std::make_shared<TWait>();
    {
        std::lock_guard lock(FWaitLock);
        if (FTerminated)
            return false;
        FCurrentWait = wait;
    }
    QMetaObject::invokeMethod(
        FOwner,
        [wait, fn = std::move(fn)] {
            fn();
            std::lock_guard lock(wait->Lock);
            wait->Finished = true;
            wait->Done.notify_all();
        },
        Qt::QueuedConnection);
    bool finished;
    {
        std::unique_lock lock(wait->Lock);
        wait->Done.wait_for(lock, std::chrono::milliseconds(FLimits.CallTimeoutMs),
                            [&] { return wait->Finished || wait->Cancelled; });
        finished = wait->Finished;
    }
    std::lock_guard lock(FWaitLock);
    FCurrentWait.reset();
    return finished;
}

bool TSocketDispatcherThread::SendAll(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TSocketDispatcherThread::ProcessBlock(const TDataBlock& block)
{
    auto reply = std::make_shared<TSocketSession::TReply>();
    auto session = FSession;
    if (!RunOnMainThread([session, block, reply] { *reply = session->Execute(block); }))
        return false;
    if (!reply->Bytes.empty() && !SendAll(reply->Bytes))
        return false;
    return !reply->Disconnect;
}

void TSocketDispatcherThread::ClientExecute()
{
    timeval sendTimeout{FLimits.SendTimeoutMs / 1000, (FLimits.SendTimeoutMs % 1000) * 1000};
    ::setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    std::string buffer;
    std::vector<char> chunk(64 * 1024);
    bool connected = true;
    while (connected && !FTerminated) {
        if (FLimits.IdleTimeoutMs > 0 &&
            Clock::now() - FLastActivity > std::chrono::milliseconds(FLimits.IdleTimeoutMs))
            break;
        pollfd pfd{FSocket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, FLimits.IdleTimeoutMs > 0 ? FLimits.CheckIntervalMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || FTerminated)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = ::recv(FSocket, chunk.data(), chunk.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk.data(), static_cast<size_t>(n));
        while (connected && buffer.size() >= kHeaderSize) {
            TBlockHeader header;
            try {
                header = DecodeHeader(buffer.data(), FLimits.MaxPayload);
            } catch (const EDataBlockError& e) {
                SendAll(EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, e.what()})));
                connected = false;
                break;
            }
            if (buffer.size() - kHeaderSize < header.Length)
                break;
            TDataBlock block{header.Signature, buffer.substr(kHeaderSize, header.Length)};
            buffer.erase(0, kHeaderSize + header.Length);
            FLastActivity = Clock::now();
            connected = ProcessBlock(block);
            FLastActivity = Clock::now();
        }
    }
    ::shutdown(FSocket, SHUT_RDWR);
    FFinished = true;
    TSocketDispatcher* owner = FOwner;
    QMetaObject::invokeMethod(
        owner, [owner, self = this] { owner->ConnectionFinished(self); }, Qt::QueuedConnection);
}

// Dispatcher -------------------------------------------------------------------------------

TSocketDispatcher::TSocketDispatcher(const TSocketLimits& limits, QObject* parent) : QObject(parent), FLimits(limits) {}

TSocketDispatcher::~TSocketDispatcher()
{
    delete FTcp;
    FTcp = nullptr;
    delete FLocal;
    FLocal = nullptr;
    if (FInherited) {
        ::close(static_cast<int>(FInherited->socket()));
        delete FInherited;
        FInherited = nullptr;
    }
    for (auto& c : FConnections)
        c->Stop();
    for (auto& c : FConnections) {
        c->Join();
        c->Session()->FreeAll();
    }
    FConnections.clear();
    if (!FLocalPath.isEmpty())
        QLocalServer::removeServer(FLocalPath);
}

bool TSocketDispatcher::ListenTcp(int port, QString* error)
{
    if (port < 0 || port > 65535) {
        if (error)
            *error = GetResText("Неверный номер порта TCP: %1").arg(port);
        return false;
    }
    auto* server = new TTcpListener(this);
    server->setMaxPendingConnections(FLimits.MaxConnections);
    if (!server->listen(QHostAddress::Any, static_cast<quint16>(port))) {
        if (error) {
            *error = GetResText("Не удается открыть порт TCP %1: %2").arg(port).arg(server->errorString());
            if (server->serverError() == QAbstractSocket::SocketAccessError && port < 1024)
                *error += GetResText(" (порт ниже 1024 требует права CAP_NET_BIND_SERVICE)");
        }
        delete server;
        return false;
    }
    FTcp = server;
    FRequestedPort = port;
    return true;
}

bool TSocketDispatcher::ListenInherited(int socket, QString* error)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (error)
            *error = GetResText("Не удается открыть сокет %1: %2")
                         .arg(socket)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    FInherited = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(FInherited, &QSocketNotifier::activated, this, [this, socket] {
        for (;;) {
            const int accepted = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0)
                return; // EAGAIN: no more waiting clients; other errors end this round only
            AddConnection(accepted);
        }
    });
    return true;
}

bool TSocketDispatcher::ListenLocal(const QString& path, QString* error)
{
    {
        // Time for another server on the path to answer.
        constexpr int kLocalProbeTimeoutMs = 200;
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kLocalProbeTimeoutMs)) {
            if (error)
                *error = GetResText("Сокет уже занят другим сервером: %1").arg(path);
            return false;
        }
    }
    QLocalServer::removeServer(path);
    auto* server = new TLocalListener(this);
    if (!server->listen(path)) {
        if (error)
            *error = GetResText("Не удается открыть сокет %1: %2").arg(path, server->errorString());
        delete server;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    FLocal = server;
    FLocalPath = path;
    return true;
}

bool TSocketDispatcher::Active() const
{
    return (FTcp && FTcp->isListening()) || (FLocal && FLocal->isListening()) || FInherited;
}

int TSocketDispatcher::ServerPort() const { return FTcp ? FTcp->serverPort() : 0; }

int TSocketDispatcher::ActiveConnections() const
{
    int count = 0;
    for (const auto& c : FConnections)
        if (!c->Finished())
            ++count;
    return count;
}

void TSocketDispatcher::CloseConnections()
{
    for (auto& c : FConnections)
        c->Stop();
}

int TSocketDispatcher::LiveObjects() const
{
    int count = 0;
    for (const auto& c : FConnections)
        count += c->Session()->ObjectCount();
    return count;
}

void TSocketDispatcher::AddConnection(int socket)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0)
        ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    if (FTcp) {
        int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (ActiveConnections() >= FLimits.MaxConnections) {
        ::close(socket);
        return;
    }
    auto connection = std::make_unique<TSocketDispatcherThread>(socket, this, FLimits);
    connection->Start();
    FConnections.push_back(std::move(connection));
    emit ConnectionsChanged();
}

void TSocketDispatcher::ConnectionFinished(TSocketDispatcherThread* connection)
{
    for (auto it = FConnections.begin(); it != FConnections.end(); ++it) {
        if (it->get() != connection)
            continue;
        connection->Join();
        connection->Session()->FreeAll();
        FConnections.erase(it);
        emit ConnectionsChanged();
        return;
    }
}

QString DefaultLocalSocketPath(QString* error)
{
    const uid_t uid = ::getuid();
    auto ownPrivateFolder = [uid](const QByteArray& dir) {
        struct stat st
        {};
        return ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && ownPrivateFolder(runtime))
        return QFile::decodeName(runtime) + "/Lodestar.sock";
    const QByteArray folder = "/tmp/Lodestar-" + QByteArray::number(uid);
    ::mkdir(folder.constData(), 0700);
    if (!ownPrivateFolder(folder)) {
        if (error)
            *error = GetResText("Папка сокета небезопасна: %1").arg(QFile::decodeName(folder));
        return {};
    }
    return QFile::decodeName(folder) + "/Lodestar.sock";
}
