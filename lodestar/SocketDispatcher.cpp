/*
 * Serves call blocks from TCP and Unix sockets, with accepting, reading, calls and writing all
 * driven by the Qt event loop. An accepted descriptor goes to AddConnection, which checks the caps
 * and either refuses it or wraps it in a connection. A connection gathers bytes until a block is
 * complete, then queues itself in FReady; RunReady takes one connection a turn, its session
 * executes the block, and reading resumes once the reply is out. On closing, a connection gives up
 * its socket first, then its objects, and ConnectionClosed drops it from both lists and deletes it
 * later.
 */
#include "SocketDispatcher.h"

#include "LangTranslate.h"
#include "LodestarLib.h"
#include "TerminationSignals.h"

#include <QFile>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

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

// Listeners hand the accepted socket to the dispatcher instead of making a Qt socket of it.
class TTcpListener : public QTcpServer
{
public:
    explicit TTcpListener(TSocketDispatcher* owner) : QTcpServer(owner), FOwner(owner) {}

protected:
    // Ownership of the descriptor passes on here: AddConnection ends up wrapping, refusing or
    // closing it.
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
    // Disconnect is true, so reply sends this block and then closes. Error results built elsewhere
    // in Execute pass false and leave the connection usable.
    return {EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, message})), true};
}

// Ids are looked up in this session's own map, so an id handed out on another connection gives
// null or a different object.
ILodestar* TSocketSession::find(int32_t id) const
{
    const auto it = FObjects.find(id);
    return it == FObjects.end() ? nullptr : it->second.get();
}

void TSocketSession::FreeAll()
{
    // One at a time, so an object's release sees the others still counted correctly.
    while (!FObjects.empty()) {
        // The node leaves the map before its object is released, so code run by the release finds
        // a map without it. The count drops only after the release returns.
        auto node = FObjects.extract(FObjects.begin());
        node.mapped().reset();
        --FObjectCount;
    }
}

TSocketSession::TReply TSocketSession::Execute(const TDataBlock& block)
{
    if (block.IsResult() || block.Action() == TBlockAction::Error)
        return fatal("Unexpected data block");
    // Two levels of failure: the inner handlers turn a failed creation, name lookup or dispatch
    // into an ordinary error result, while whatever else throws, such as a payload that does not
    // decode, reaches the outer handler and ends the connection.
    try {
        switch (block.Action()) {
        case TBlockAction::CreateObject: {
            const std::string classID = DecodeCreateObject(block.Payload);
            if (!TDcomFactory::IsCreatableClass(classID))
                return fatal("Class not registered");
            // With the default of 16, a CreateObject while 16 objects are held ends the
            // connection, which frees those 16 too.
            if (static_cast<int>(FObjects.size()) >= FLimits.MaxObjects)
                return fatal("Too many objects");
            TDcomFactory::TObjectRef object;
            try {
                object = TDcomFactory::CreateObject(classID);
            } catch (const std::exception& e) {
                return {EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, e.what()})), false};
            }
            // After INT32_MAX the numbering wraps to 1, so ids still held must be skipped: with 1
            // and 2 in use the next object gets 3. The cap above guarantees a free id, so the loop
            // ends. Moving FNextID on after each use keeps a freed id from naming a new object
            // until the numbering wraps.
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
            // Same order as in FreeAll. A second FreeObject for this id finds nothing and is
            // fatal.
            auto node = FObjects.extract(it);
            node.mapped().reset();
            --FObjectCount;
            return {EncodeBlock(EncodeFreeObjectResult()), false};
        }
        case TBlockAction::GetIDs: {
            int32_t objectID = 0;
            std::vector<std::string> names;
            DecodeGetIDs(block.Payload, objectID, names);
            // The object only has to exist: the lookup below is given the name alone.
            if (!find(objectID))
                return fatal("Invalid object");
            std::vector<int32_t> ids;
            try {
                // One name that throws drops the ids gathered so far, so the reply holds an id for
                // every name or an error.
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
            // Only EDispatchError is a normal outcome of a call. Another exception type goes to
            // the outer handler and costs the peer its connection.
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
    // Reached by an action value that matches none of the cases.
    return fatal("Unexpected data block");
}

// Connection -----------------------------------------------------------------------------

namespace {

// One read buffer for every connection: they are all served on the main thread.
char gReadChunk[64 * 1024];

// The peer's address as text, an IPv4 address mapped into IPv6 written as IPv4.
std::string peerAddress(int socket)
{
    sockaddr_storage addr{};
    socklen_t size = sizeof addr;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return {};
    QHostAddress host(reinterpret_cast<const sockaddr*>(&addr));
    // The TCP listener is opened on QHostAddress::Any, so IPv4 clients can arrive in mapped form.
    // Bringing both forms to one text lets ConnectionsFrom count them as the same peer.
    bool isV4 = false;
    const quint32 v4 = host.toIPv4Address(&isV4);
    if (isV4)
        host = QHostAddress(v4);
    return host.toString().toStdString();
}

// Writes what the socket takes now: the count written, or -1 when the peer is gone.
ssize_t sendSome(int socket, const char* data, size_t size)
{
    for (;;) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // A full send buffer is not a failure: 0 tells flush to stop and wait until the socket is
        // writable.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void setNonBlocking(int socket)
{
    // The sends and receives on these sockets pass MSG_DONTWAIT as well, so they do not block even
    // if this flag cannot be set. Close-on-exec keeps a child program from holding the connection
    // open.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0)
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
}

// A refused connection: the reason is written, the sending side shut, and what the peer
// still sends is read and dropped until it closes or the linger time passes. Closing at once
// would reset the connection, and a reset can throw the reason away before the peer reads it.
class TRefusedConnection : public QObject
{
public:
    TRefusedConnection(int socket, int lingerMs, QObject* parent, std::function<void()> onClosed)
        : QObject(parent), FSocket(socket), FOnClosed(std::move(onClosed))
    {
        ::shutdown(FSocket, SHUT_WR);
        // Refuse has queued the reason before the sending side is shut, so the peer reads the
        // reason first and then the end of the stream.
        auto* notifier = new QSocketNotifier(FSocket, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            const ssize_t n = ::recv(FSocket, gReadChunk, sizeof gReadChunk, MSG_DONTWAIT);
            // Data is dropped and the wait goes on; end of stream or a lasting error finishes. The
            // three transient errors wait for the next activation.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                finish();
        });
        QTimer::singleShot(lingerMs, this, [this] { finish(); });
    }
    // The socket is still open here when the dispatcher goes during the linger. FOnClosed is not
    // called then, as it would change a counter of a dispatcher that is being destroyed.
    ~TRefusedConnection() override
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }

private:
    void finish()
    {
        // The peer's close and the timer can both lead here. The first sets FSocket to -1, so the
        // slot is given back once.
        if (FSocket < 0)
            return;
        ::close(FSocket);
        FSocket = -1;
        FOnClosed();
        deleteLater();
    }

    int FSocket;
    std::function<void()> FOnClosed;
};

} // namespace

TSocketConnection::TSocketConnection(int socket, std::string peer, TSocketDispatcher* owner,
                                     const TSocketLimits& limits)
    : QObject(owner), FSocket(socket), FPeer(std::move(peer)), FOwner(owner), FLimits(limits), FSession(limits),
      FLastActivity(Clock::now())
{
    FReadNotifier = new QSocketNotifier(FSocket, QSocketNotifier::Read, this);
    connect(FReadNotifier, &QSocketNotifier::activated, this, [this] { ReadArrived(); });
    FWriteNotifier = new QSocketNotifier(FSocket, QSocketNotifier::Write, this);
    // A socket is writable nearly all the time, so an enabled notifier would fire on every turn of
    // the loop. reply turns it on only while output is left over.
    FWriteNotifier->setEnabled(false);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, [this] { writable(); });
    FSendTimer = new QTimer(this);
    FSendTimer->setSingleShot(true);
    connect(FSendTimer, &QTimer::timeout, this, [this] { Close(); });
}

TSocketConnection::~TSocketConnection()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

void TSocketConnection::Close()
{
    if (FSocket < 0)
        return;
    // The notifiers go off before the descriptor is closed: the system may give the same number to
    // the next socket, and they would then watch that one.
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    FSendTimer->stop();
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    // Set before the objects are freed, so code run by a release sees the connection as closed and
    // a nested Close returns at its first check.
    FSocket = -1;
    FInput.clear();
    FOutput.clear();
    // Objects are freed on the spot, unless one of them is running a call just now.
    if (!FExecuting)
        FSession.FreeAll();
    // Deletion is deferred, so methods up the call stack can still return through this object, as
    // reply does when flush has closed it.
    FOwner->ConnectionClosed(this);
}

void TSocketConnection::setReading(bool on)
{
    // After the peer's end of stream a socket stays readable, and an enabled notifier would fire
    // without end.
    if (FSocket >= 0)
        FReadNotifier->setEnabled(on && !FPeerClosed);
}

void TSocketConnection::ReadArrived()
{
    if (FSocket < 0)
        return;
    // One read of at most 64 KiB a call. What is left keeps the socket readable, so a 100 KiB
    // block takes at least two reads with other events handled in between.
    const ssize_t n = ::recv(FSocket, gReadChunk, sizeof gReadChunk, MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            Close();
        return;
    }
    if (n == 0)
        FPeerClosed = true; // the peer sent all it will: the blocks already in still run, unless it is gone (RunBlock)
    else
        FInput.append(gReadChunk, static_cast<size_t>(n));
    nextTurn();
}

bool TSocketConnection::hasCompleteBlock() const
{
    const size_t available = FInput.size();
    if (available < kHeaderSize)
        return false;
    try {
        const TBlockHeader header = DecodeHeader(FInput.data(), FLimits.MaxPayload);
        // The subtraction cannot wrap, since shorter input has already returned. With 5 bytes
        // after the header, a Length of 5 is complete and 6 is not; a Length of 0 is complete with
        // the header alone.
        return available - kHeaderSize >= header.Length;
    } catch (const EDataBlockError&) {
        return true; // taken in its turn, to be answered and end the connection
    }
}

bool TSocketConnection::WaitsForInput() const { return FSocket >= 0 && FReadNotifier->isEnabled(); }

void TSocketConnection::nextTurn()
{
    // While a result is still going out nothing is decided; outputDone calls again after its last
    // byte.
    if (FSocket < 0 || FOutputPos < FOutput.size())
        return;
    // Blocks come before the peer's close: a client that sends two blocks and shuts its sending
    // side still gets both results. An incomplete block left at that point is dropped with the
    // connection.
    if (hasCompleteBlock()) {
        // With reading off while a block waits, FInput stays below one full block plus one read
        // chunk, however fast the peer sends.
        setReading(false);
        FOwner->Schedule(this);
    } else if (FPeerClosed) {
        Close();
    } else {
        setReading(true);
    }
}

bool TSocketConnection::peerReset() const
{
    // POLLERR and POLLHUP are reported without being asked for. A peer that shut only its sending
    // side shows as readable, not hung up, so it is still served.
    pollfd pfd{FSocket, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL));
}

void TSocketConnection::RunBlock()
{
    if (FSocket < 0 || !hasCompleteBlock())
        return;
    // A peer that has gone both ways (reset, or closed when our last result reached it) reads
    // no result: its blocks start no call.
    if (peerReset()) {
        Close();
        return;
    }
    TBlockHeader header;
    try {
        // hasCompleteBlock lets a bad header through on purpose, so that it fails here and the
        // peer gets the error before the close.
        header = DecodeHeader(FInput.data(), FLimits.MaxPayload);
    } catch (const EDataBlockError& e) {
        reply(EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, e.what()})), true);
        return;
    }
    // The block holds its own copy of the payload, so FInput can be cut before the call. A
    // following block then starts at position 0, where the next header is looked for.
    TDataBlock block{header.Signature, FInput.substr(kHeaderSize, header.Length)};
    FInput.erase(0, kHeaderSize + header.Length);
    // Activity means a block starting or ending, not bytes arriving: a peer that trickles in an
    // incomplete block still runs into the idle limit. The second stamp keeps a long call from
    // counting as idle time afterwards.
    FLastActivity = Clock::now();
    // If something closes the connection during the call, Close sees this flag and leaves the
    // objects alone.
    FExecuting = true;
    TSocketSession::TReply result = FSession.Execute(block);
    FExecuting = false;
    FLastActivity = Clock::now();
    // Closed during the call: the result has nowhere to go, and the objects Close left are freed
    // now that the call has returned.
    if (FSocket < 0) {
        FSession.FreeAll();
        return;
    }
    // What came in during the call queues before this connection's next block.
    FOwner->TakeArrivals();
    reply(std::move(result.Bytes), result.Disconnect);
}

void TSocketConnection::reply(std::string bytes, bool closeAfter)
{
    // No unsent bytes are overwritten, because nextTurn schedules no block while output remains.
    FOutput = std::move(bytes);
    FOutputPos = 0;
    if (closeAfter) {
        FCloseAfterOutput = true;
        FPeerClosed = true; // nothing more is read or run
        FInput.clear();
    }
    // False means flush has already closed the connection, so there is nothing left to finish.
    if (!flush())
        return;
    if (FOutputPos < FOutput.size()) {
        // The peer reads slowly: the rest goes out when the socket takes it, within the limit.
        setReading(false);
        FWriteNotifier->setEnabled(true);
        // Started once for a result and not restarted by partial writes, so the default 10 seconds
        // cover the whole remainder, not each piece.
        FSendTimer->start(FLimits.SendTimeoutMs);
        return;
    }
    outputDone();
}

void TSocketConnection::outputDone()
{
    FOutput.clear();
    FOutputPos = 0;
    // Closing waits for this point so that the error of a fatal block is handed to the socket
    // first. Otherwise nextTurn only queues the next block, so many small blocks in a row do not
    // nest calls.
    if (FCloseAfterOutput)
        Close();
    else
        nextTurn();
}

// True does not mean all is sent. If the socket takes 6000 of 10000 bytes and then no more,
// FOutputPos is 6000 and the result is still true, so callers compare the position with the size.
bool TSocketConnection::flush()
{
    while (FOutputPos < FOutput.size()) {
        const ssize_t n = sendSome(FSocket, FOutput.data() + FOutputPos, FOutput.size() - FOutputPos);
        if (n < 0) {
            Close();
            return false;
        }
        if (n == 0)
            break;
        FOutputPos += static_cast<size_t>(n);
    }
    return true;
}

void TSocketConnection::writable()
{
    // With output left the notifier and the send timer stay on, and the next activation continues
    // from FOutputPos.
    if (FSocket < 0 || !flush() || FOutputPos < FOutput.size())
        return;
    FWriteNotifier->setEnabled(false);
    FSendTimer->stop();
    outputDone();
}

// Dispatcher -------------------------------------------------------------------------------

TSocketDispatcher::TSocketDispatcher(const TSocketLimits& limits, QObject* parent) : QObject(parent), FLimits(limits)
{
    if (FLimits.IdleTimeoutMs > 0) {
        FIdleTimer = new QTimer(this);
        connect(FIdleTimer, &QTimer::timeout, this, [this] { CheckIdle(); });
        // At least 1 ms, since a Qt timer with interval 0 fires on every turn of the loop. A
        // connection may outlive its limit by up to one interval: with the defaults, 100 minutes
        // and up to one more.
        FIdleTimer->start(std::max(1, FLimits.CheckIntervalMs));
    }
}

TSocketDispatcher::~TSocketDispatcher()
{
    // The listeners go before the connections, so no new connection can arrive while the existing
    // ones are being closed.
    delete FTcp;
    FTcp = nullptr;
    delete FLocal;
    FLocal = nullptr;
    if (FInherited) {
        ::close(static_cast<int>(FInherited->socket()));
        delete FInherited;
        FInherited = nullptr;
    }
    CloseConnections();
    // The closed connections are children: they go with this object.
    FConnections.clear();
    // Only ListenLocal sets the path, so the file of an inherited socket is left in place.
    if (!FLocalPath.isEmpty())
        QLocalServer::removeServer(FLocalPath);
}

bool TSocketDispatcher::ListenTcp(int port, QString* error)
{
    // Checked before the cast to 16 bits, where 65536 would turn into 0 and open an arbitrary free
    // port.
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
    // A set FTcp also tells AddConnection that its sockets are TCP, which turns on the address
    // lookup and the cap per peer.
    FTcp = server;
    // Stays 0 when a free port was asked for, while ServerPort gives the real one.
    // TTCPServer::Update compares with this value.
    FRequestedPort = port;
    return true;
}

bool TSocketDispatcher::ListenInherited(int socket, QString* error)
{
    // The notifier below accepts until the queue is empty. On a blocking socket that last accept4
    // would hang the main thread.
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
        // Removing the file of a running server would cut it off from new clients, so a connection
        // is tried first. A file left by a server that has ended refuses it.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kLocalProbeTimeoutMs)) {
            if (error)
                *error = GetResText("Сокет уже занят другим сервером: %1").arg(path);
            return false;
        }
    }
    // Binding fails while a file exists at the path, even one nobody listens on.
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
    // Kept only on success, because the destructor removes the file at this path.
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
    // A closing connection is still listed while its objects are released, so Closed is tested to
    // keep it out of the count.
    int count = 0;
    for (const auto* c : FConnections)
        if (!c->Closed())
            ++count;
    return count;
}

int TSocketDispatcher::ConnectionsFrom(const std::string& peer) const
{
    int count = 0;
    for (const auto* c : FConnections)
        if (!c->Closed() && c->Peer() == peer)
            ++count;
    return count;
}

void TSocketDispatcher::CloseConnections()
{
    // Close may drop a connection from the list: walk a copy.
    const auto connections = FConnections;
    for (auto* c : connections)
        c->Close();
}

int TSocketDispatcher::LiveObjects() const
{
    int count = 0;
    for (const auto* c : FConnections)
        count += c->Session().ObjectCount();
    return count;
}

void TSocketDispatcher::AddConnection(int socket)
{
    setNonBlocking(socket);
    std::string peer;
    if (FTcp) {
        // Without this a small result could be held back until the peer acknowledges earlier data,
        // slowing each call and reply.
        int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        peer = peerAddress(socket);
    }
    // Both tests are functions because they are asked again after TakeArrivals, which may have
    // closed connections.
    const auto overTotal = [this] { return ActiveConnections() >= FLimits.MaxConnections; };
    const auto overShare = [this, &peer] {
        return FTcp && FLimits.MaxConnectionsPerPeer > 0 && ConnectionsFrom(peer) >= FLimits.MaxConnectionsPerPeer;
    };
    // Connections whose peers have closed count until their close is read: read it first.
    if (overTotal() || overShare())
        TakeArrivals();
    if (overTotal()) {
        Refuse(socket, "Too many connections");
        return;
    }
    if (overShare()) {
        Refuse(socket, "Too many connections from " + peer);
        return;
    }
    FConnections.push_back(new TSocketConnection(socket, std::move(peer), this, FLimits));
    emit ConnectionsChanged();
}

void TSocketDispatcher::Refuse(int socket, const std::string& reason)
{
    const std::string bytes = EncodeBlock(EncodeErrorResult({E_FAIL_STATUS, reason}));
    // The result fits in an empty send buffer; a peer that already filled it learns nothing.
    if (sendSome(socket, bytes.data(), bytes.size()) < 0 || FRefused >= FLimits.MaxConnections) {
        ::close(socket);
        return;
    }
    // Lingering sockets have the same cap as open connections: with 128, up to 128 refused ones
    // wait beside 128 served. Above that a refused socket is closed at once.
    ++FRefused;
    new TRefusedConnection(socket, FLimits.RefusalLingerMs, this, [this] { --FRefused; });
}

namespace {

// Shared by all dispatchers of the process, and nothing sets it back.
std::atomic<bool> gCallsStopped{false};

} // namespace

void TSocketDispatcher::StopCalls() { gCallsStopped = true; }

bool TSocketDispatcher::CallsStopped() { return gCallsStopped || TerminationSignalled(); }

void TSocketDispatcher::Schedule(TSocketConnection* connection)
{
    // One entry per connection, so one with many blocks waiting still gets a single turn a round.
    if (std::find(FReady.begin(), FReady.end(), connection) == FReady.end())
        FReady.push_back(connection);
    postRun();
}

void TSocketDispatcher::postRun()
{
    if (FRunPosted)
        return;
    // At most one RunReady is pending. It is queued rather than called, so the caller's stack
    // unwinds before a block runs.
    FRunPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { RunReady(); }, Qt::QueuedConnection);
}

void TSocketDispatcher::RunReady()
{
    // Cleared before the block runs: a Schedule during the run must be able to post the next turn.
    // Once calls are stopped, the queue is left as it is and no further turn is posted from here.
    FRunPosted = false;
    if (FReady.empty() || CallsStopped())
        return;
    TSocketConnection* connection = FReady.front();
    // Taken out before RunBlock, which may queue the same connection again. With A and B waiting,
    // A's next block lands behind B, giving A, B, A.
    FReady.pop_front();
    connection->RunBlock();
    // One block a turn: the loop looks at timers, signals and new sockets before the next.
    if (!FReady.empty())
        postRun();
}

void TSocketDispatcher::TakeArrivals()
{
    // Gathered first and read afterwards, since ReadArrived may close a connection and change
    // FConnections during the walk. Entry i of both vectors is the same connection.
    std::vector<TSocketConnection*> waiting;
    std::vector<pollfd> fds;
    for (auto* c : FConnections) {
        if (c->WaitsForInput()) {
            waiting.push_back(c);
            fds.push_back({c->Socket(), POLLIN, 0});
        }
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0)
        return;
    // In the order of the list; a connection may close here (it is deleted later).
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0)
            waiting[i]->ReadArrived();
}

void TSocketDispatcher::ConnectionClosed(TSocketConnection* connection)
{
    // Also out of the queue, or RunReady would later use a deleted object.
    FReady.erase(std::remove(FReady.begin(), FReady.end(), connection), FReady.end());
    const auto it = std::find(FConnections.begin(), FConnections.end(), connection);
    if (it == FConnections.end())
        return;
    FConnections.erase(it);
    connection->deleteLater();
    emit ConnectionsChanged();
}

void TSocketDispatcher::CheckIdle()
{
    const auto now = TSocketConnection::Clock::now();
    const auto limit = std::chrono::milliseconds(FLimits.IdleTimeoutMs);
    // A copy, because Close removes the connection from FConnections.
    const auto connections = FConnections;
    for (auto* c : connections)
        if (!c->Closed() && now - c->LastActivity() > limit)
            c->Close();
}

QString DefaultLocalSocketPath(QString* error)
{
    const uid_t uid = ::getuid();
    // lstat does not follow a symbolic link, so a link fails the folder test. The mask rejects
    // group and other rights: 0700 passes, while 0750 leaves 050 and fails.
    auto ownPrivateFolder = [uid](const QByteArray& dir) {
        struct stat st
        {};
        return ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && ownPrivateFolder(runtime))
        return QFile::decodeName(runtime) + "/Lodestar.sock";
    // The user id in the name gives each user a separate folder. The result of mkdir is not
    // needed: whether the folder is new or was there before, the check below decides.
    const QByteArray folder = "/tmp/Lodestar-" + QByteArray::number(uid);
    ::mkdir(folder.constData(), 0700);
    if (!ownPrivateFolder(folder)) {
        if (error)
            *error = GetResText("Папка сокета небезопасна: %1").arg(QFile::decodeName(folder));
        return {};
    }
    return QFile::decodeName(folder) + "/Lodestar.sock";
}
