// The socket service: caps, bad input, idle time-out, the TCP listener's updates, the local
// socket, registration and the settings record.
#include "DcomFactory.h"
#include "LodestarTestClient.h"
#include "Registry.h"
#include "ServerSettings.h"
#include "ServerTestSupport.h"
#include "SocketDispatcher.h"
#include "TCPServer.h"
#include "UiServices.h"
#include "VersionInfo.h"

#include "../common/TempDir.h"

#include <QLocalServer>
#include <QTcpServer>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace DataBlock;

namespace {

// Builds a header whose length field can lie about the payload. It encodes an empty block and
// overwrites bytes 4 to 7 with the length, lowest byte first: 1025 is 0x0401, so they become 01 04
// 00 00. No payload follows, whatever the length says.
std::string header(uint32_t signature, uint32_t length)
{
    std::string h = EncodeBlock(signature, {});
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return h;
}

// Caps low enough for a handful of clients to reach. Fields not set here keep the defaults of
// TSocketLimits, and tests that need another cap or a time-out change the returned copy.
TSocketLimits smallLimits()
{
    TSocketLimits limits;
    limits.MaxPayload = 1024;
    limits.MaxObjects = 2;
    limits.MaxConnections = 3;
    return limits;
}

// A full round trip to an object, used throughout as the probe that a connection is still served:
// a non-empty answer means the server read the call, found the object and replied.
std::string fileVersion(TBlockConnection& c, int32_t object) { return TRemoteLodestar(c, object).FileVersion(); }

// Each case gets its own connection, which creates an object, sends the bad bytes and must then be
// closed. The witness connection stays open through all cases and is probed after each one, so
// damage that spreads shows up beside the case that caused it.
TEST(SocketService, BadInputEndsOnlyThatConnection)
{
    TSocketDispatcher server(smallLimits());
    QString error;
    // Port 0 lets the system choose a free port, so the real number has to be read back from
    // ServerPort() before a client can connect.
    ASSERT_TRUE(server.ListenTcp(0, &error)) << error.toStdString();
    const auto port = static_cast<uint16_t>(server.ServerPort());

    // Put together by hand: four integers and then a stray byte. EncodeBlock later wraps it in a
    // correct header, so the refusal has to come from reading the payload and not from the header
    // checks.
    TBlockWriter badTag;
    badTag.AddInt(1).AddInt(7).AddInt(DISPATCH_PROPERTYGET).AddInt(1);
    std::string malformed = badTag.Payload() + std::string(1, '\x09');
    struct Case
    {
        const char* what;
        std::string bytes;
        // Set for bytes that are only the start of a header. The server may rightly wait for the
        // rest, so the client shuts its sending side to say that nothing more comes. The other
        // cases leave the socket open, and the server has to close it by its own decision.
        bool halfClose;
    };
    // Five bytes stop one byte into the length field. 1025 is one more than MaxPayload, and as no
    // payload is sent the server must refuse on the header alone. 999 is an id that the connection
    // was never given.
    const std::vector<Case> cases = {
        {"truncated header", header(0xDA02, 0).substr(0, 5), true},
        {"oversize length", header(0xDA02, 1025), false},
        {"unknown action", header(0xDA07, 0), false},
        {"not a block", header(0x12345678, 0), false},
        {"error block as a call", EncodeBlock(EncodeErrorResult({1, "x"})), false},
        {"result block from a client", EncodeBlock(EncodeCreateObjectResult(1)), false},
        {"bad object id", EncodeBlock(EncodeInvoke({999, 7, DISPATCH_PROPERTYGET, {}})), false},
        {"free of an unknown object", EncodeBlock(EncodeFreeObject(999)), false},
        {"unknown class id", EncodeBlock(EncodeCreateObject("{00000000-0000-0000-0000-000000000000}")), false},
        {"malformed payload", EncodeBlock(0xDA02, malformed), false},
    };
    // The count is static and so shared by the whole process; the test compares against this
    // starting value instead of assuming zero.
    const int objectsBefore = TDcomFactory::LiveObjectCount();
    TBlockConnection witness;
    // Client calls block until they are answered, so they go through RunClient, during which the
    // server's loop can run. A failed ASSERT inside the lambda leaves only the lambda, and the
    // test body after it still runs.
    RunClient([&] {
        ASSERT_TRUE(witness.ConnectTcp(port));
        const int32_t object = witness.CreateObject();
        for (const auto& c : cases) {
            TBlockConnection bad;
            ASSERT_TRUE(bad.ConnectTcp(port));
            bad.CreateObject(); // its object goes with the connection
            ASSERT_TRUE(bad.SendRaw(c.bytes)) << c.what;
            if (c.halfClose)
                ::shutdown(bad.Socket(), SHUT_WR);
            EXPECT_TRUE(bad.WaitClosed()) << c.what;
            EXPECT_FALSE(fileVersion(witness, object).empty()) << c.what;
        }
    });
    // The ended connections free their objects on the main thread: wait for that too.
    EXPECT_TRUE(PumpUntil([&] {
        // What may remain is the witness with its one object, both in this server and in the count
        // for the process.
        return server.ActiveConnections() == 1 && server.LiveObjects() == 1 &&
               TDcomFactory::LiveObjectCount() == objectsBefore + 1;
    }));
    // Repeats the condition with EXPECT_EQ, so that a time-out above also prints the actual
    // counts.
    EXPECT_EQ(server.LiveObjects(), 1);
    EXPECT_EQ(TDcomFactory::LiveObjectCount(), objectsBefore + 1);
}

TEST(SocketService, CapsOnObjectsAndConnectionsHold)
{
    TSocketDispatcher server(smallLimits());
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection a;
        ASSERT_TRUE(a.ConnectTcp(port));
        const int32_t first = a.CreateObject("d8c75119-edb4-48b0-b8c0-67d54986573e"); // case and braces do not matter
        a.CreateObject();
        // The third object is one over MaxObjects = 2. The client gets an error for it, and the
        // connection is then ended as well.
        EXPECT_THROW(a.CreateObject(), ERemoteError);
        EXPECT_TRUE(a.WaitClosed());

        // Waiting for the close of the first connection comes before this, since that connection
        // would otherwise hold one of the three slots. The three clients then own three objects
        // together, more than MaxObjects, which works because that cap counts per connection.
        TBlockConnection c[4];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(c[i].ConnectTcp(port));
            // ConnectTcp can succeed before the server has looked at the connection. The answered
            // call shows that the slot is really taken before the next client arrives.
            c[i].CreateObject();
        }
        ASSERT_TRUE(c[3].ConnectTcp(port)); // accepted by the system, told why and closed by the server
        const auto reason = c[3].ReadBlock(5000);
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->Action(), TBlockAction::Error);
        EXPECT_EQ(DecodeErrorResult(reason->Payload).Message, "Too many connections");
        EXPECT_TRUE(c[3].WaitClosed());
        // Object ids are counted per connection, so 1 is the first object of this one. The probe
        // shows that turning away the fourth client did not disturb those already served.
        EXPECT_FALSE(fileVersion(c[0], 1).empty());
        (void)first;
    });
}

// A connection from an address that has its share is told why and closed; other addresses
// keep their slots, and a slot given back is taken again.
TEST(SocketService, OnePeerCannotTakeEverySlot)
{
    // With a total of 6 and a share of 2, the third connection from one address finds four slots
    // free. Its refusal can therefore come only from the cap per address.
    TSocketLimits limits = smallLimits();
    limits.MaxConnections = 6;
    limits.MaxConnectionsPerPeer = 2;
    TSocketDispatcher server(limits);
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection first[2], refused, other[2];
        for (auto& c : first) {
            ASSERT_TRUE(c.ConnectTcp(port, "127.0.0.1"));
            c.CreateObject();
        }
        ASSERT_TRUE(refused.ConnectTcp(port, "127.0.0.1"));
        // A call sent at once is dropped; the reason still arrives before the close.
        ASSERT_TRUE(refused.SendRaw(EncodeBlock(EncodeCreateObject(kLodestarClassID))));
        const auto reason = refused.ReadBlock(5000);
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->Action(), TBlockAction::Error);
        EXPECT_EQ(DecodeErrorResult(reason->Payload).Message, "Too many connections from 127.0.0.1");
        EXPECT_TRUE(refused.WaitClosed());

        for (auto& c : other) {
            ASSERT_TRUE(c.ConnectTcp(port, "127.0.0.2"));
            EXPECT_FALSE(fileVersion(c, c.CreateObject()).empty());
        }
        EXPECT_FALSE(fileVersion(first[1], 1).empty());

        first[0].Close();
        bool again = false;
        // At most 250 tries with pauses of 20 ms, about 5 seconds in all. A connection that is
        // still refused shows up as an exception from CreateObject, not as a failed ConnectTcp,
        // hence the try block around the call.
        for (int i = 0; i < 250 && !again; ++i) {
            TBlockConnection c;
            ASSERT_TRUE(c.ConnectTcp(port, "127.0.0.1"));
            try {
                again = !fileVersion(c, c.CreateObject()).empty();
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the close is not in yet
            }
        }
        EXPECT_TRUE(again);
    });
}

// A full share (or the full total) closed by its peers and opened again at once: the closes
// are read before anyone is refused, so every new connection is served.
TEST(SocketService, SlotsOfClosedPeersAreFreeAtOnce)
{
    // Sixteen connections fill the share per address in the first case and the total in the
    // second. There perPeer is 0, which sets no cap per address: all sixteen come from one address
    // and must be served.
    struct Case
    {
        int total, perPeer;
    } cases[] = {{128, 16}, {16, 0}};
    for (const auto& c : cases) {
        TSocketLimits limits;
        limits.MaxConnections = c.total;
        limits.MaxConnectionsPerPeer = c.perPeer;
        TSocketDispatcher server(limits);
        ASSERT_TRUE(server.ListenTcp(0, nullptr));
        const auto port = static_cast<uint16_t>(server.ServerPort());
        constexpr int kCount = 16;
        // Held by pointer outside the lambda, so the connections outlive RunClient and clear() can
        // close them together at a chosen moment.
        std::vector<std::unique_ptr<TBlockConnection>> first;
        RunClient([&] {
            for (int i = 0; i < kCount; ++i) {
                first.push_back(std::make_unique<TBlockConnection>());
                ASSERT_TRUE(first.back()->ConnectTcp(port, "127.0.0.1"));
                first.back()->CreateObject();
            }
        });
        // Closed and connected again while the server's loop stands still: it sees the closes
        // and the new connections in one round.
        first.clear();
        // These connects run outside RunClient. They can still succeed, because the system
        // completes a TCP connection to a listening port before the server accepts it.
        TBlockConnection again[kCount];
        for (auto& a : again)
            ASSERT_TRUE(a.ConnectTcp(port, "127.0.0.1"));
        int served = 0;
        // Only now does the loop run again, with sixteen closes and sixteen new connections
        // waiting. A server that counted the new ones before reading the closes would refuse them
        // here.
        RunClient([&] {
            for (auto& a : again) {
                try {
                    served += a.CreateObject() > 0;
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
            }
        });
        EXPECT_EQ(served, kCount) << c.total << " " << c.perPeer;
    }
}

// Blocks sent in a row by one connection take turns with the other connections' blocks.
TEST(SocketService, PipelinedBlocksDoNotHoldUpOtherConnections)
{
    TSocketDispatcher server(smallLimits());
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection greedy, other;
        ASSERT_TRUE(greedy.ConnectTcp(port));
        ASSERT_TRUE(other.ConnectTcp(port));
        const int32_t greedyObject = greedy.CreateObject();
        const int32_t otherObject = other.CreateObject();
        constexpr int kCalls = 2000;
        const std::string call = EncodeBlock(EncodeInvoke({greedyObject, 7, DISPATCH_PROPERTYGET, {}}));
        std::string calls;
        for (int i = 0; i < kCalls; ++i)
            calls += call;
        // All 2000 calls are on their way before the other client asks for anything, so its single
        // call arrives behind a long queue.
        ASSERT_TRUE(greedy.SendRaw(calls));
        EXPECT_FALSE(fileVersion(other, otherObject).empty());
        // When the other connection had its answer, the greedy one had not had all of its own.
        int waiting = 0;
        ::ioctl(greedy.Socket(), FIONREAD, &waiting);
        // Taking turns must not lose anything: each of the 2000 calls still gets its answer.
        int answers = 0;
        while (answers < kCalls && greedy.ReadBlock(10000))
            ++answers;
        EXPECT_EQ(answers, kCalls);
        // The size of one expected answer, worked out by encoding the same result locally.
        // FIONREAD gave the unread bytes, so the bound says that fewer than 1000 of the 2000
        // answers had arrived when the other client was served. For answers of 50 bytes that would
        // be less than 50000.
        const size_t answerSize = EncodeBlock(EncodeInvokeResult({GetFileVersionInfoStr(), {}})).size();
        EXPECT_LT(static_cast<size_t>(waiting), answerSize * kCalls / 2) << answerSize;
    });
}

// A peer that sends calls and never reads their results is dropped after the send time-out;
// the server waits for it without stopping, and the other connections are served meanwhile.
TEST(SocketService, APeerThatDoesNotReadIsDroppedAndHoldsUpNobody)
{
    TSocketLimits limits = smallLimits();
    // Kept short so that the drop falls inside the probing loop below.
    limits.SendTimeoutMs = 300;
    TSocketDispatcher server(limits);
    // The local socket's buffers are fixed, so they fill soon.
    TTempDir dir;
    ASSERT_TRUE(server.ListenLocal(QString::fromStdString(dir / "Lodestar.sock"), nullptr));
    RunClient([&] {
        TBlockConnection deaf, other;
        ASSERT_TRUE(deaf.ConnectUnix(dir / "Lodestar.sock"));
        ASSERT_TRUE(other.ConnectUnix(dir / "Lodestar.sock"));
        const int32_t deafObject = deaf.CreateObject();
        const int32_t otherObject = other.CreateObject();
        const std::string call = EncodeBlock(EncodeInvoke({deafObject, 7, DISPATCH_PROPERTYGET, {}}));
        std::string calls;
        for (int i = 0; i < 100000; ++i)
            calls += call;
        timeval giveUp{5, 0}; // should the server never drop it
        ::setsockopt(deaf.Socket(), SOL_SOCKET, SO_SNDTIMEO, &giveUp, sizeof giveUp);
        const auto start = std::chrono::steady_clock::now();
        bool sent = true;
        // The send blocks once the buffers are full, so it needs its own thread while this one
        // goes on probing. The thread writes the captured flag, which may be read only after
        // join().
        std::thread flood([&] { sent = deaf.SendRaw(calls); }); // stops when the server drops it
        // Twenty rounds with pauses of 20 ms last at least 400 ms. They cover both the 300 ms in
        // which the server waits for the deaf peer and the moment of the drop.
        for (int i = 0; i < 20; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_FALSE(fileVersion(other, otherObject).empty());
            // The bound is below the send time-out of 300 ms, so a server that stood still for the
            // whole wait would fail it.
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200)) << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        flood.join();
        // A failed send alone proves little, as the client's own 5 second limit would cause it
        // too. The upper bound of 3 seconds below tells the server's drop from that limit, and the
        // lower bound shows that the time-out was waited out.
        EXPECT_FALSE(sent);
        const auto dropped = std::chrono::steady_clock::now() - start;
        EXPECT_GT(dropped, std::chrono::milliseconds(300));
        EXPECT_LT(dropped, std::chrono::seconds(3));
        EXPECT_FALSE(fileVersion(other, otherObject).empty());
    });
    // Both clients are gone once the lambda has returned. The server has to notice this and free
    // their objects, including the one of the dropped peer.
    EXPECT_TRUE(PumpUntil([&] { return server.ActiveConnections() == 0 && server.LiveObjects() == 0; }));
}

TEST(SocketService, CallErrorsAreAnsweredAndTheConnectionGoesOn)
{
    TSocketDispatcher server(smallLimits());
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection c;
        ASSERT_TRUE(c.ConnectTcp(port));
        const int32_t object = c.CreateObject();
        // Names are matched without regard to case, and the ids come back in the order of the
        // names asked for.
        EXPECT_EQ(c.GetIDs(object, {"connect", "SendData"}), (std::vector<int32_t>{15, 5}));
        // A try block instead of EXPECT_THROW, because the error code has to be checked too.
        // ADD_FAILURE is reached only when nothing was thrown.
        try {
            c.GetIDs(object, {"Nonexistent"});
            ADD_FAILURE();
        } catch (const ERemoteError& e) {
            EXPECT_EQ(e.Code, DISP_E_UNKNOWNNAME);
        }
        try {
            c.Invoke(object, 1, DISPATCH_METHOD, {int32_t(1)});
            ADD_FAILURE();
        } catch (const ERemoteError& e) {
            EXPECT_EQ(e.Code, DISP_E_BADPARAMCOUNT);
        }
        // Two failed calls lie behind this connection, and it is still served: an error in a call
        // is an answer, unlike a breach of the protocol.
        EXPECT_FALSE(fileVersion(c, object).empty());
        c.FreeObject(object);
        EXPECT_THROW(c.FreeObject(object), ERemoteError); // the second free breaks the protocol
        EXPECT_TRUE(c.WaitClosed());
    });
}

TEST(SocketService, IdleConnectionsAreDroppedAfterTheTimeoutOnly)
{
    TSocketLimits limits = smallLimits();
    // The idle check runs every 20 ms, so a silent connection should go soon after its full second
    // and not much later.
    limits.IdleTimeoutMs = 1000;
    limits.CheckIntervalMs = 20;
    TSocketDispatcher server(limits);
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection silent, busy;
        ASSERT_TRUE(silent.ConnectTcp(port));
        ASSERT_TRUE(busy.ConnectTcp(port));
        const int32_t object = busy.CreateObject();
        // A fresh connection counts as active from its connect, not from some zero time.
        EXPECT_FALSE(silent.WaitClosed(300));
        // Fifteen pauses of 100 ms make at least 1.5 seconds, longer than the time-out, while no
        // single gap comes near it. The busy connection can survive only if each call starts its
        // idle time anew.
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fileVersion(busy, object);
        }
        EXPECT_TRUE(silent.WaitClosed(5000));
        EXPECT_FALSE(fileVersion(busy, object).empty());
    });
}

TEST(SocketService, LocalSocketIsPrivateAndNotTakenOver)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir / "Lodestar.sock");
    {
        // A stale socket file from a server that is gone is replaced.
        QLocalServer stale;
        ASSERT_TRUE(stale.listen(path));
    }
    TSocketDispatcher server;
    QString error;
    ASSERT_TRUE(server.ListenLocal(path, &error)) << error.toStdString();
    struct stat st
    {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    // The mask removes the file type bits. 0600 leaves reading and writing, and with it
    // connecting, to the owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A path with a living server behind it must be refused with an error text. The client
    // afterwards shows that the attempt left the first server reachable on its socket.
    TSocketDispatcher second;
    QString secondError;
    EXPECT_FALSE(second.ListenLocal(path, &secondError));
    EXPECT_FALSE(secondError.isEmpty());
    RunClient([&] {
        TBlockConnection c;
        ASSERT_TRUE(c.ConnectUnix(path.toStdString()));
        EXPECT_FALSE(fileVersion(c, c.CreateObject()).empty());
    });

    // The default path is taken from this variable and depends on the folder's mode: with 0700 it
    // is Lodestar.sock in that folder. The environment belongs to the whole process, so the
    // variable is removed again at the end.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.path()));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(DefaultLocalSocketPath(), path);
    ::chmod(dir.path().c_str(), 0755); // a folder others can enter is not used
    EXPECT_NE(DefaultLocalSocketPath(), path);
    qunsetenv("XDG_RUNTIME_DIR");
}

// Puts a recording object in place of the real user interface, so questions are answered from a
// list and can be checked. The pointer is cleared in TearDown, before the member it points to is
// destroyed.
class TCPServerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUiServices(&ui); }
    void TearDown() override { SetUiServices(nullptr); }
    TRecordingUiServices ui;
};

TEST_F(TCPServerTest, ListenerChangesOnlyWhenPortOrStateChange)
{
    TTCPServer tcp;
    tcp.setPort(0);
    tcp.setEnabled(true);
    ASSERT_TRUE(tcp.Update());
    // Kept to compare addresses: an Update that changes nothing must leave this very object in
    // place. After the move to a new port the pointer is not used again.
    TSocketDispatcher* listener = tcp.Server();
    ASSERT_TRUE(listener && listener->Active());
    const auto port = static_cast<uint16_t>(listener->ServerPort());

    TBlockConnection client;
    int32_t object = 0;
    RunClient([&] {
        ASSERT_TRUE(client.ConnectTcp(port));
        object = client.CreateObject();
    });
    // Applying unchanged settings keeps the listener and its clients.
    ASSERT_TRUE(tcp.Update());
    // The setting is still 0 while the listener has a real port from the system. Comparing those
    // two numbers would look like a change and cost the clients their connection.
    EXPECT_EQ(tcp.Server(), listener);
    RunClient([&] { EXPECT_FALSE(fileVersion(client, object).empty()); });
    EXPECT_TRUE(ui.messages.isEmpty());
    client.Close();
    // The server must have seen the close before the port changes. If it still counted a client,
    // Update would ask for confirmation and the check for no messages would fail.
    ASSERT_TRUE(PumpUntil([&] { return listener->ActiveConnections() == 0; }));

    // A new port without connections: the listener moves without a question.
    const int newPort = FreeTcpPort();
    tcp.setPort(newPort);
    ASSERT_TRUE(tcp.Update());
    ASSERT_TRUE(tcp.Server());
    EXPECT_EQ(tcp.Server()->ServerPort(), newPort);
    EXPECT_TRUE(ui.messages.isEmpty());

    tcp.setEnabled(false);
    ASSERT_TRUE(tcp.Update());
    EXPECT_EQ(tcp.Server(), nullptr);
}

TEST_F(TCPServerTest, TurningOffWithClientsAsksAndKeepsLocalClients)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir / "Lodestar.sock");
    // A dispatcher of its own beside the one inside TTCPServer, so stopping TCP has no reason to
    // touch its clients.
    TSocketDispatcher local;
    ASSERT_TRUE(local.ListenLocal(path, nullptr));

    TTCPServer tcp;
    tcp.setPort(0);
    tcp.setEnabled(true);
    ASSERT_TRUE(tcp.Update());
    const auto port = static_cast<uint16_t>(tcp.Server()->ServerPort());

    TBlockConnection remote1, remote2, localClient;
    int32_t localObject = 0;
    RunClient([&] {
        ASSERT_TRUE(remote1.ConnectTcp(port));
        ASSERT_TRUE(remote2.ConnectTcp(port));
        remote1.CreateObject();
        remote2.CreateObject();
        ASSERT_TRUE(localClient.ConnectUnix(path.toStdString()));
        localObject = localClient.CreateObject();
    });

    // Refused: nothing changes, the clients are still served.
    ui.confirmAnswers = {false};
    tcp.setEnabled(false);
    // The new value is only a wish until Update applies it. When the user says no, Update returns
    // false and the listener keeps running.
    EXPECT_FALSE(tcp.Update());
    // One question for both connected clients, not one for each. The Russian text says that
    // clients are connected and will be disconnected, and asks whether the user is sure.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(ui.messages[0].text, "К серверу подключены клиенты и они будут отключены.\r\nВы уверены ?");
    ASSERT_TRUE(tcp.Server());
    RunClient([&] { EXPECT_FALSE(TRemoteLodestar(remote1, 1).FileVersion().empty()); });

    // Accepted: the TCP clients go, the local client stays, and the stop does not wait for it.
    ui.confirmAnswers = {true};
    // The setting was not changed again after the refusal. It is still off, so a second Update
    // asks once more and this time goes through.
    EXPECT_TRUE(tcp.Update());
    EXPECT_EQ(tcp.Server(), nullptr);
    RunClient([&] {
        EXPECT_TRUE(remote1.WaitClosed());
        EXPECT_TRUE(remote2.WaitClosed());
        EXPECT_FALSE(fileVersion(localClient, localObject).empty());
    });
    EXPECT_EQ(local.LiveObjects(), 1);
}

TEST_F(TCPServerTest, AFailedListenIsAClearError)
{
    QTcpServer taken;
    // Holds a port on all addresses for the length of the test, so the listen below is bound to
    // fail.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    TTCPServer tcp;
    tcp.setPort(taken.serverPort());
    tcp.setEnabled(true);
    try {
        tcp.Update();
        ADD_FAILURE() << "no error";
    } catch (const ESocketServerError& e) {
        // The message must name the port, so that the user can see which setting to change.
        EXPECT_NE(std::string(e.what()).find(std::to_string(taken.serverPort())), std::string::npos) << e.what();
    }
    EXPECT_EQ(tcp.Server(), nullptr);
    // Above 65535, the highest TCP port. It has to be refused and not cut to 16 bits, which would
    // quietly listen on 70000 - 65536 = 4464.
    tcp.setPort(70000);
    EXPECT_THROW(tcp.Update(), ESocketServerError);
}

TEST_F(TCPServerTest, TheCapPerAddressComesFromTheSettings)
{
    // The settings are one global record shared with the other tests. It is put back right after
    // Update and before any client connects, so the cap must have been taken over when the
    // listener was made.
    const TServerSettings saved = ServerSettings;
    ServerSettings.TCPConnectionsPerAddress = 1;
    TTCPServer tcp;
    tcp.setPort(0);
    tcp.setEnabled(true);
    ASSERT_TRUE(tcp.Update());
    ServerSettings = saved;
    const auto port = static_cast<uint16_t>(tcp.Server()->ServerPort());
    RunClient([&] {
        TBlockConnection a, b, c;
        ASSERT_TRUE(a.ConnectTcp(port, "127.0.0.1"));
        EXPECT_FALSE(fileVersion(a, a.CreateObject()).empty());
        ASSERT_TRUE(b.ConnectTcp(port, "127.0.0.1"));
        // The connect itself succeeds; the refusal reaches the client as the answer to its first
        // call.
        EXPECT_THROW(b.CreateObject(), ERemoteError);
        ASSERT_TRUE(c.ConnectTcp(port, "127.0.0.2"));
        EXPECT_FALSE(fileVersion(c, c.CreateObject()).empty());
    });
}

// Registration --------------------------------------------------------------------------------

TEST(Registration, RegisterTwiceKeepsOneEntryAndUnregisterRemovesTheRecord)
{
    TDcomFactory::UpdateRegistry(true);
    // The second run finds the records of the first and must not add the entry again.
    TDcomFactory::UpdateRegistry(true);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(AppIDKeyPath()));
    for (const char* name : {"LaunchPermission", "AccessPermission"}) {
        const std::string record = reg.ReadBinaryData(name).toStdString();
        // Counts how often the SID of Authenticated Users occurs, searching on from one character
        // after each hit.
        size_t count = 0;
        for (size_t at = record.find("S-1-5-11"); at != std::string::npos; at = record.find("S-1-5-11", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << name << ": " << record;
        // rfind with position 0 can match only at the start, so this checks a prefix: the owner is
        // a SID of the S-1-22-1 form, which Samba uses for Unix users.
        EXPECT_EQ(record.rfind("O:S-1-22-1-", 0), 0u) << record;
    }
    ASSERT_TRUE(reg.OpenKeyReadOnly(ClassKeyPath() + "\\LocalServer32"));
    // The empty name stands for the default value of a key.
    EXPECT_FALSE(reg.ReadString("").isEmpty());
    ASSERT_TRUE(reg.OpenKeyReadOnly(ProgIDKeyPath() + "\\CLSID"));
    EXPECT_EQ(reg.ReadString(""), kLodestarClassID);
    reg.CloseKey();

    TDcomFactory::UpdateRegistry(false);
    TRegistry after;
    EXPECT_FALSE(after.KeyExists(AppIDKeyPath()));
    EXPECT_FALSE(after.KeyExists(ClassKeyPath()));
    EXPECT_FALSE(after.KeyExists(ClassKeyPath() + "\\LocalServer32"));
    EXPECT_FALSE(after.KeyExists(ProgIDKeyPath()));
}

TEST(Registration, AnExistingRecordGainsTheEntryOnce)
{
    const std::string existing = "O:S-1-5-32-544G:S-1-5-18D:(A;;0x1;;;S-1-5-32-544)";
    // The entry goes to the end of the list with the access mask of the existing one, and the
    // owner, group and earlier entries stay as they were. A second call finds the SID and returns
    // the text unchanged.
    const std::string once = AddAuthenticatedUsersEntry(existing);
    EXPECT_EQ(once, existing + "(A;;0x1;;;S-1-5-11)");
    EXPECT_EQ(AddAuthenticatedUsersEntry(once), once);
}

// Settings -------------------------------------------------------------------------------------

TEST(ServerSettingsTest, CommandLineSwitches)
{
    // The number after /p is in seconds and stored in milliseconds: 45 gives 45000, -5 gives 0,
    // and 3000000 is held to 32767, giving 32767000. /t alone turns TCP on with port 211, while
    // /t0 sets port 0 and leaves TCP off. Switches are case-sensitive, so /P45 changes nothing.
    struct Case
    {
        std::vector<std::string> args;
        int32_t port;
        bool tcp, autoClose, autoCancel;
        int32_t timeout;
    } cases[] = {
        {{}, 211, false, false, false, 10000},
        {{"-Embedding"}, 211, false, false, false, 10000},
        {{"/t0"}, 0, false, false, false, 10000},
        {{"/t"}, 211, true, false, false, 10000},
        {{"/t2100"}, 2100, true, false, false, 10000},
        {{"/p"}, 211, false, false, false, 10000},
        {{"/p45"}, 211, false, false, false, 45000},
        {{"/P45"}, 211, false, false, false, 10000},
        {{"/p3000000"}, 211, false, false, false, 32767000},
        {{"/p-5"}, 211, false, false, false, 0},
        {{"/a", "-r", "x"}, 211, false, true, true, 10000},
    };
    for (const auto& c : cases) {
        TServerSettings s;
        LoadSettingsFromCommandLine(s, c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(s.TCPPort, c.port) << what;
        EXPECT_EQ(s.TCPEnabled, c.tcp) << what;
        EXPECT_EQ(s.AutoPortClose, c.autoClose) << what;
        EXPECT_EQ(s.AutoRecCancel, c.autoCancel) << what;
        EXPECT_EQ(s.CloseTimeout, c.timeout) << what;
    }
}

TEST(ServerSettingsTest, RegistryRoundTripAndBadValues)
{
    // Starts without a key, so the first load shows the fallback values. For CloseTimeout that is
    // 10 here, whereas a load from the command line starts from 10000.
    TRegistry().DeleteKey(kServerSettingsKey);
    TServerSettings s;
    LoadSettingsFromRegistry(s);
    EXPECT_EQ(s.CloseTimeout, 10);
    EXPECT_EQ(s.TCPPort, 211);
    EXPECT_FALSE(s.TCPEnabled);

    // Filled by position: port, TCPEnabled, AutoPortClose, AutoRecCancel, CloseTimeout. The
    // remaining fields keep their defaults.
    TServerSettings saved{2100, true, true, false, 5000};
    SaveSettingsToRegistry(saved);
    LoadSettingsFromRegistry(s);
    EXPECT_EQ(s.TCPPort, 2100);
    EXPECT_TRUE(s.TCPEnabled);
    EXPECT_TRUE(s.AutoPortClose);
    EXPECT_FALSE(s.AutoRecCancel);
    EXPECT_EQ(s.CloseTimeout, 5000);
    EXPECT_EQ(s.TCPConnectionsPerAddress, 16); // never written: the administrator's settings
    EXPECT_EQ(s.MaxCallTime, 120000);
    // Pairs of the stored number and the one expected to count, where 0 means that the default
    // applies. Stored 4 gives a cap of 4 and a call time of 400; 0 and -3 both give 16 and 120000.
    for (const auto& [stored, loaded] : {std::pair{4, 4}, {0, 0}, {-3, 0}}) {
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(kServerSettingsKey, false));
            reg.WriteInteger("TCPConnectionsPerAddress", stored);
            reg.WriteInteger("MaxCallTime", stored * 100);
        }
        // Read on every start, also with a switch (the record is reset there).
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/t47314"}, {"-Embedding"}}) {
            // The same record is loaded again and again, so a value left over from the previous
            // round would be caught as well.
            if (args.empty())
                LoadSettingsFromRegistry(s);
            else
                LoadSettingsFromCommandLine(s, args);
            EXPECT_EQ(s.TCPConnectionsPerAddress, loaded ? loaded : 16) << stored;
            EXPECT_EQ(s.MaxCallTime, loaded ? loaded * 100 : 120000) << stored;
        }
    }

    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kServerSettingsKey, false));
        reg.WriteInteger("CloseTimeout", -20);
        reg.WriteString("TCPPort", "abc"); // wrong type: the load stops here
    }
    LoadSettingsFromRegistry(s);
    // CloseTimeout is read before the port, so its -20 still arrives and is raised to 0.
    EXPECT_EQ(s.CloseTimeout, 0);
    EXPECT_EQ(s.TCPPort, 211);
    // The key still holds true from the save above. False shows that the values after the
    // unreadable port are not taken from the registry.
    EXPECT_FALSE(s.TCPEnabled);
    EXPECT_TRUE(s.AutoPortClose);
    // Leaves no key behind that a later load in the same registry would pick up.
    TRegistry().DeleteKey(kServerSettingsKey);
}

} // namespace
