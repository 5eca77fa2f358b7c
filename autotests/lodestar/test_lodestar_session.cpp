// Client sessions: the automation object in process, full sessions through the socket
// service (TCP and the local socket) against a fake register on a pseudo-terminal, and the
// load of many clients on one register.
#include "FakeRegister.h"
#include "LodestarTestClient.h"
#include "ServerSettings.h"
#include "ServerTestSupport.h"
#include "SocketDispatcher.h"
#include "VersionInfo.h"
#include "oleMain.h"

#include "../common/TempDir.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <sys/socket.h>

using namespace DataBlock;

namespace {

const char kNoErrors[] = "Ошибок нет";

// The walk every transport must get the same answers to: connect, open, lock, send, a second
// client refused the lock but still served, unlock, a bad hex text, close and a reopen.
void FullSession(ILodestar& a, ILodestar& b, int port, TFakeRegister& reg)
{
    EXPECT_EQ(a.Connect(1234, "TallyxTst", "DESK1"), 0);
    EXPECT_EQ(a.ResultDescription(), kNoErrors);
    EXPECT_EQ(a.OpenPort(port, 6, 100), 0);
    EXPECT_EQ(a.LockPort(port), 0);
    int32_t code = -99;
    EXPECT_EQ(a.SendData(1000, "FC", code), "fc001122");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(a.ResultCode(), 0);
    EXPECT_EQ(a.ResultDescription(), "");
    EXPECT_EQ(a.RawTxData(), "0201fcfd");
    EXPECT_NE(a.RawAnswer().find("fc001122"), std::string::npos) << a.RawAnswer();

    EXPECT_EQ(b.Connect(99, "Kestrel", "DESK2"), 0);
    EXPECT_EQ(b.OpenPort(port, 1, 100), 0);
    EXPECT_EQ(b.LockPort(port), E_PORTLOCKED);
    EXPECT_EQ(b.ResultDescription(), "Порт заблокирован DESK1.1234.'TallyxTst'");
    EXPECT_EQ(b.ResultCode(), 0);
    EXPECT_EQ(b.SendData(1000, "11", code), "11001122"); // the lock is advisory
    EXPECT_EQ(a.UnlockPort(), 0);
    EXPECT_EQ(b.LockPort(port), 0);
    EXPECT_EQ(b.UnlockPort(), 0);

    EXPECT_EQ(a.SendData(1000, "0x10", code), "");
    EXPECT_EQ(code, -8);
    EXPECT_EQ(a.ResultCode(), -8);
    EXPECT_EQ(a.ResultDescription(), "Неверный формат данных");
    EXPECT_EQ(a.RawTxData(), "0201fcfd"); // the last good command's bytes stay

    EXPECT_EQ(a.ClosePort(), 0);
    EXPECT_EQ(b.SendData(1000, "12ab", code), "12001122ab"); // reopened for the command
    EXPECT_EQ(code, 0);
    EXPECT_EQ(reg.Commands(), (std::vector<std::string>{"\xFC", "\x11", std::string("\x12\xAB")}));
}

std::string echoAnswer(const std::string& command)
{
    return command.substr(0, 1) + std::string(1, '\0') + std::string("\x11\x22", 2) + command.substr(1);
}

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override { reg.SetAnswerHandler(echoAnswer); }
    TFakeRegister reg{TFakeProtocol::Std};
};

TEST_F(SessionTest, InProcess)
{
    reg.BindTo(41);
    TLodestar a, b;
    FullSession(a, b, 41, reg);
}

TEST_F(SessionTest, OverTcp)
{
    reg.BindTo(42);
    TSocketDispatcher server;
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    RunClient([&] {
        TBlockConnection c1, c2;
        ASSERT_TRUE(c1.ConnectTcp(static_cast<uint16_t>(server.ServerPort())));
        ASSERT_TRUE(c2.ConnectTcp(static_cast<uint16_t>(server.ServerPort())));
        TRemoteLodestar a(c1, c1.CreateObject()), b(c2, c2.CreateObject());
        FullSession(a, b, 42, reg);
    });
}

TEST_F(SessionTest, OverTheLocalSocket)
{
    reg.BindTo(43);
    TTempDir dir;
    TSocketDispatcher server;
    ASSERT_TRUE(server.ListenLocal(QString::fromStdString(dir / "Lodestar.sock"), nullptr));
    RunClient([&] {
        TBlockConnection c;
        ASSERT_TRUE(c.ConnectUnix(dir / "Lodestar.sock"));
        // Two objects on one connection are two clients.
        TRemoteLodestar a(c, c.CreateObject()), b(c, c.CreateObject());
        FullSession(a, b, 43, reg);
        EXPECT_EQ(a.GetComputerName(), GetNetBIOSComputerName());
        EXPECT_EQ(a.FileVersion(), GetFileVersionInfoStr());
    });
}

// The server's bound on one call ------------------------------------------------------------

// A register that takes a command and never answers holds its client for the server's bound,
// not for the client's time-out, and the client is told; a register that answers is served
// whatever time-outs the client gives.
TEST(CallBound, AClientsTimeOutsAreCutToTheServersBound)
{
    const TServerSettings saved = ServerSettings;
    ServerSettings.MaxCallTime = 300;
    const std::string limited = "Нет связи: время вызова ограничено сервером (300 мс)";
    struct Case
    {
        TFakeProtocol protocol;
        int32_t type;
    } cases[] = {{TFakeProtocol::Std, 0}, {TFakeProtocol::P2, 1}, {TFakeProtocol::P3, 2}};
    for (const auto& c : cases) {
        TFakeRegister reg(c.protocol);
        reg.SetAnswerHandler(echoAnswer);
        reg.BindTo(45);
        TLodestar client;
        client.setProtocolType(c.type);
        ASSERT_EQ(client.OpenPort(45, 6, INT32_MAX), 0) << c.type;
        int32_t code = -99;
        EXPECT_EQ(client.SendData(INT32_MAX, "fc", code), "fc001122") << c.type;
        EXPECT_EQ(code, 0) << c.type;
        EXPECT_EQ(client.ResultDescription(), "") << c.type;

        TFaultStep silent;
        silent.NoAnswer = true;
        reg.Script({silent, silent, silent, silent, silent, silent, silent, silent});
        EXPECT_EQ(client.SendData(20000, "fc", code), "") << c.type;
        EXPECT_EQ(code, E_NOCONNECTION) << c.type;
        EXPECT_EQ(client.ResultDescription(), limited) << c.type;
        reg.Script({});
        reg.ForgetAnswer();
    }
    ServerSettings = saved;
}

// Turns ------------------------------------------------------------------------------------

// The polite clients' side of a slow register: the register answers a call only once every
// polite client has a block waiting at the server (or has no more), so every call of the
// greedy peer overlaps a waiting block of each polite one.
struct TPoliteGate
{
    explicit TPoliteGate(int clients = 1) : Waiting(static_cast<size_t>(clients)), Done(Waiting.size()) {}

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<bool> Waiting, Done;

    void Set(bool waiting, bool done = false, int client = 0)
    {
        std::lock_guard guard(Lock);
        Waiting[static_cast<size_t>(client)] = waiting;
        Done[static_cast<size_t>(client)] = done;
        Changed.notify_all();
    }
    void AwaitWaitingBlock()
    {
        std::unique_lock guard(Lock);
        Changed.wait_for(guard, std::chrono::seconds(10), [this] {
            for (size_t i = 0; i < Waiting.size(); ++i)
                if (!Waiting[i] && !Done[i])
                    return false;
            return true;
        });
    }
};

// The register echoes each command once the gate opens; the command of polite client k
// (politeCommands[k]) answers its waiting block.
void AnswerThroughGate(TFakeRegister& reg, const std::shared_ptr<TPoliteGate>& gate,
                       const std::vector<std::string>& politeCommands = {})
{
    reg.SetAnswerHandler([gate, politeCommands](const std::string& command) {
        gate->AwaitWaitingBlock();
        const auto polite = std::find(politeCommands.begin(), politeCommands.end(), command);
        if (polite != politeCommands.end())
            gate->Set(false, false, static_cast<int>(polite - politeCommands.begin()));
        return echoAnswer(command);
    });
}

// A peer that sends 20 blocks at once and two clients that send one block at a time: after
// every call of the greedy peer each polite client's waiting block runs before the next one.
TEST(Turns, AfterACallTheOtherWaitingConnectionsGoFirst)
{
    constexpr int kGreedy = 20;
    constexpr int kPolite = 8;
    constexpr int kPoliteClients = 2;
    TFakeRegister reg(TFakeProtocol::Std);
    auto gate = std::make_shared<TPoliteGate>(kPoliteClients);
    AnswerThroughGate(reg, gate, {"\xB2", "\xC3"});
    reg.BindTo(44);
    TTempDir dir;
    TSocketDispatcher server;
    ASSERT_TRUE(server.ListenLocal(QString::fromStdString(dir / "Lodestar.sock"), nullptr));
    TBlockConnection greedy, polite[kPoliteClients];
    int32_t greedyObject = 0, politeObject[kPoliteClients] = {};
    RunClient([&] {
        ASSERT_TRUE(greedy.ConnectUnix(dir / "Lodestar.sock"));
        greedyObject = greedy.CreateObject();
        ASSERT_EQ(TRemoteLodestar(greedy, greedyObject).OpenPort(44, 6, 100), 0);
        for (int p = 0; p < kPoliteClients; ++p) {
            ASSERT_TRUE(polite[p].ConnectUnix(dir / "Lodestar.sock"));
            politeObject[p] = polite[p].CreateObject();
            ASSERT_EQ(TRemoteLodestar(polite[p], politeObject[p]).OpenPort(44, 6, 100), 0);
        }
    });
    int greedyAnswers = 0;
    std::vector<std::function<void()>> clients{[&] {
        std::string blocks;
        for (int i = 0; i < kGreedy; ++i)
            blocks += SendDataBlock(greedyObject, "a1");
        ASSERT_TRUE(greedy.SendRaw(blocks));
        while (greedyAnswers < kGreedy && greedy.ReadBlock(10000))
            ++greedyAnswers;
    }};
    for (int p = 0; p < kPoliteClients; ++p)
        clients.push_back([&, p] {
            const std::string hex = p == 0 ? "b2" : "c3";
            for (int i = 0; i < kPolite; ++i) {
                ASSERT_TRUE(polite[p].SendRaw(SendDataBlock(politeObject[p], hex)));
                gate->Set(true, false, p);
                ASSERT_TRUE(polite[p].ReadBlock(10000));
            }
            gate->Set(false, true, p);
        });
    RunClients(clients);
    EXPECT_EQ(greedyAnswers, kGreedy);
    std::string turns;
    for (const auto& command : reg.Commands())
        turns += command == "\xA1" ? 'G' : command == "\xB2" ? 'p' : 'q';
    ASSERT_EQ(turns.size(), static_cast<size_t>(kGreedy + kPoliteClients * kPolite)) << turns;
    // Between two greedy calls, while the polite clients have blocks, each of them runs once.
    const size_t lastPolite = turns.find_last_not_of('G');
    size_t from = turns.find('G');
    while (from < lastPolite) {
        const size_t next = turns.find('G', from + 1);
        if (next > lastPolite)
            break;
        const std::string between = turns.substr(from + 1, next - from - 1);
        EXPECT_TRUE(between == "pq" || between == "qp") << turns;
        from = next;
    }
}

// A peer that sends 20 blocks and closes during the first call: that call ends and no other
// block of it starts a call, over TCP and the local socket. A peer that only shuts its sending
// side still gets every answer.
TEST(Turns, APeerThatClosesMidPipelineStartsNoMoreCalls)
{
    constexpr int kBlocks = 20;
    for (const bool tcp : {true, false})
        for (const bool halfClose : {false, true}) {
            SCOPED_TRACE(std::string(tcp ? "TCP" : "local") + (halfClose ? ", half-closed" : ", closed"));
            TFakeRegister reg(TFakeProtocol::Std);
            auto closed = std::make_shared<TPoliteGate>();
            AnswerThroughGate(reg, closed);
            reg.BindTo(46);
            TTempDir dir;
            TSocketDispatcher server;
            TBlockConnection peer;
            int32_t object = 0;
            if (tcp)
                ASSERT_TRUE(server.ListenTcp(0, nullptr));
            else
                ASSERT_TRUE(server.ListenLocal(QString::fromStdString(dir / "Lodestar.sock"), nullptr));
            closed->Set(true);
            RunClient([&] {
                ASSERT_TRUE(tcp ? peer.ConnectTcp(static_cast<uint16_t>(server.ServerPort()))
                                : peer.ConnectUnix(dir / "Lodestar.sock"));
                object = peer.CreateObject();
                ASSERT_EQ(TRemoteLodestar(peer, object).OpenPort(46, 6, 100), 0);
            });
            closed->Set(false);
            reg.ClearRecords();
            int answers = 0;
            RunClient([&] {
                std::string blocks;
                for (int i = 0; i < kBlocks; ++i)
                    blocks += SendDataBlock(object, "a1");
                ASSERT_TRUE(peer.SendRaw(blocks));
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (reg.Commands().empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_FALSE(reg.Commands().empty()) << "no call reached the register";
                if (halfClose)
                    ::shutdown(peer.Socket(), SHUT_WR);
                else
                    peer.Close();
                closed->Set(true);
                while (halfClose && answers < kBlocks && peer.ReadBlock(10000))
                    ++answers;
            });
            EXPECT_TRUE(PumpUntil([&] { return server.ActiveConnections() == 0; }));
            EXPECT_EQ(reg.Commands().size(), halfClose ? size_t(kBlocks) : size_t(1));
            EXPECT_EQ(answers, halfClose ? kBlocks : 0);
        }
}

// The automation object on its own --------------------------------------------------------

TEST(LodestarObject, HexText)
{
    EXPECT_EQ(HexToData("fc"), "\xFC");
    EXPECT_EQ(HexToData("FC"), "\xFC");
    EXPECT_EQ(HexToData("F"), "");
    EXPECT_EQ(HexToData("0a1B2"), std::string("\x0A\x1B"));
    EXPECT_EQ(DataToHex(std::string("\x00\xFF\x5a", 3)), "00ff5a");
    for (const char* bad : {"0x10", "g0", "0 ", "ф0"}) {
        try {
            HexToData(bad);
            ADD_FAILURE() << bad;
        } catch (const EDriverError& e) {
            EXPECT_EQ(e.ErrorCode(), -8);
            EXPECT_STREQ(e.what(), "Неверный формат данных");
        }
    }
}

TEST(LodestarObject, SendDataBeforeOpenPortAnswersNothing)
{
    TLodestar a;
    int32_t code = -1;
    EXPECT_EQ(a.SendData(100, "fc", code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(a.ResultDescription(), kNoErrors);
}

TEST(LodestarObject, OversizeInputIsInvalidData)
{
    TFakeRegister reg(TFakeProtocol::Std);
    reg.BindTo(44);
    TLodestar a;
    ASSERT_EQ(a.OpenPort(44, 6, 100), 0);
    int32_t code = 0;
    EXPECT_EQ(a.SendData(100, std::string(2 * 65535 + 2, 'a'), code), "");
    EXPECT_EQ(code, -8);
    EXPECT_EQ(a.ResultDescription(), "Неверный формат данных");
    EXPECT_TRUE(reg.Commands().empty());

    std::string cyrillic256;
    for (int i = 0; i < 256; ++i)
        cyrillic256 += "ж";
    EXPECT_EQ(a.Connect(1, cyrillic256, "PC"), 0);
    EXPECT_EQ(a.Connect(1, cyrillic256 + "ж", "PC"), -8);
    EXPECT_EQ(a.Connect(1, "app", std::string(257, 'x')), -8);
    EXPECT_EQ(a.AppName(), cyrillic256); // the refused call changed nothing
}

TEST(LodestarObject, OpenFailuresGiveThePortCodes)
{
    SetSerialPortPath(45, "/nonexistent/ttyLodestar");
    TLodestar a;
    EXPECT_EQ(a.OpenPort(45, 6, 100), -2);
    EXPECT_EQ(a.ResultCode(), -2);
    EXPECT_EQ(a.ResultDescription(), "СOM порт недоступен");
}

TEST(LodestarObject, MovingToAnotherPortLeavesNoLockBehind)
{
    TLodestar a, keeper51, keeper53; // the keepers keep ports 51 and 53 alive
    keeper51.CloseCheck(51);
    keeper53.CloseCheck(53);

    EXPECT_EQ(a.LockPort(51), 0);
    EXPECT_EQ(a.OpenCheck(53, 30), 0); // a moves from 51 to 53
    TPrinterPorts& ports = GetPrinterPorts();
    ASSERT_TRUE(ports.ItemByPortNumber(51));
    EXPECT_FALSE(ports.ItemByPortNumber(51)->Locked());
    EXPECT_EQ(keeper51.LockPort(51), 0);

    EXPECT_EQ(a.LockPort(54), 0); // moves on; the receipt flag stays on 53
    ASSERT_TRUE(ports.ItemByPortNumber(53));
    EXPECT_TRUE(ports.ItemByPortNumber(53)->CheckOpened());
}

TEST(LodestarObject, AdminUnlockFreesAPortLockedByAnotherClient)
{
    TLodestar a, b;
    ASSERT_EQ(a.Connect(1, "TallyxTst", "DESK1"), 0);
    ASSERT_EQ(b.Connect(2, "Admin", "DESK2"), 0);
    ASSERT_EQ(a.LockPort(61), 0);
    ASSERT_EQ(a.LockPort(62), 0); // a moves to 62: 61 is free again, 62 locked
    EXPECT_EQ(b.LockPort(62), -18);

    // One port by number; a port nobody opened is no error.
    EXPECT_EQ(b.AdminUnlockPort(62), 0);
    EXPECT_EQ(b.ResultCode(), 0);
    EXPECT_FALSE(GetPrinterPorts().ItemByPortNumber(62)->Locked());
    EXPECT_EQ(b.AdminUnlockPort(69), 0);
    EXPECT_EQ(b.LockPort(62), 0);
    EXPECT_EQ(a.LockPort(62), -18);

    // Every port at once, whoever holds them.
    TLodestar c;
    ASSERT_EQ(c.LockPort(63), 0);
    EXPECT_EQ(a.AdminUnlockPorts(), 0);
    TPrinterPorts& ports = GetPrinterPorts();
    ports.Lock();
    for (int i = 0; i < ports.Count(); ++i)
        EXPECT_FALSE(ports.GetItem(i)->Locked()) << ports.GetItem(i)->PortNumber();
    ports.Unlock();
    EXPECT_EQ(a.LockPort(62), 0);
}

TEST(LodestarObject, SharedPortKeepsTheSettingsOfItsFirstClient)
{
    TFakeRegister reg(TFakeProtocol::Std);
    reg.BindTo(46);
    TLodestar a, b;
    a.setProtocolType(0);
    ASSERT_EQ(a.OpenPort(46, 6, 100), 0);
    b.setProtocolType(2);
    ASSERT_EQ(b.OpenPort(46, 1, 500), 0);
    TPrinterPort* port = GetPrinterPorts().ItemByPortNumber(46);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->BaudRate(), 6);
    EXPECT_EQ(port->Timeout(), 100);
    EXPECT_EQ(port->ProtocolType(), 0);
    // A protocol type set afterwards only counts for the next port this client names.
    a.setProtocolType(1);
    EXPECT_EQ(GetPrinterPorts().ItemByPortNumber(46)->ProtocolType(), 0);
    TLodestar keeper;
    keeper.CloseCheck(47);
    a.CloseCheck(47);
    EXPECT_EQ(GetPrinterPorts().ItemByPortNumber(47)->ProtocolType(), 0); // made by keeper
    a.CloseCheck(48);
    EXPECT_EQ(GetPrinterPorts().ItemByPortNumber(48)->ProtocolType(), 1);
}

TEST(LodestarObject, ClientListFollowsConnectAndRelease)
{
    std::vector<std::pair<int32_t, TChangeType>> events;
    TClientsLink link;
    link.Owner().SetOnChange([&](TLodestar* c, TChangeType change) { events.emplace_back(c->ID(), change); });
    int32_t id = 0;
    {
        TLodestar a;
        id = a.ID();
        EXPECT_EQ(link.Owner().Count(), 0); // listed only after Connect
        a.Connect(1, "x", "y");
        a.Connect(2, "x2", "y2");
        EXPECT_EQ(link.Owner().Count(), 1);
        EXPECT_EQ(link.Owner().ItemByID(id)->AppPID(), 2u);
    }
    EXPECT_EQ(link.Owner().Count(), 0);
    link.Owner().SetOnChange(nullptr);
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, TChangeType>>{{id, ctInsert}, {id, ctRemove}}));
}

// Load ---------------------------------------------------------------------------------------

std::string commandHex(int client, int seq)
{
    char text[16];
    std::snprintf(text, sizeof text, "30%02x%04x", client, seq);
    return text;
}

// A forgotten receipt and lock, end to end: a TCP client opens a receipt under its lock and
// falls silent; after the idle time-out the server cancels the receipt on the register and
// frees the port for the next client.
TEST(IdleTimeout, CancelsTheOpenReceiptAndUnlocksThroughAClientSession)
{
    const TServerSettings saved = ServerSettings;
    ServerSettings.AutoPortClose = true;
    ServerSettings.AutoRecCancel = true;
    ServerSettings.CloseTimeout = 150;
    TFakeRegister reg(TFakeProtocol::Std);
    reg.BindTo(64);
    reg.SetAnswerHandler([](const std::string& cmd) {
        if (cmd[0] == '\x11') { // status: a receipt is open (mode 8), port byte 1
            std::string answer("\x11\x00", 2);
            answer.resize(48, '\0');
            answer[15] = 0x48;
            answer[17] = 0x01;
            return answer;
        }
        return echoAnswer(cmd);
    });
    TSocketDispatcher server;
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto port = static_cast<uint16_t>(server.ServerPort());
    RunClient([&] {
        TBlockConnection c1, c2;
        ASSERT_TRUE(c1.ConnectTcp(port));
        ASSERT_TRUE(c2.ConnectTcp(port));
        TRemoteLodestar a(c1, c1.CreateObject()), b(c2, c2.CreateObject());
        EXPECT_EQ(a.Connect(1, "Cash", "POS1"), 0);
        EXPECT_EQ(b.Connect(2, "Cash", "POS2"), 0);
        EXPECT_EQ(a.OpenPort(64, 6, 200), 0);
        EXPECT_EQ(a.LockPort(64), 0);
        EXPECT_EQ(a.OpenCheck(64, 30), 0);
        int32_t code = -1;
        EXPECT_EQ(a.SendData(1000, "FC", code), "fc001122");
        EXPECT_EQ(b.LockPort(64), -18);
        // a says nothing more; b waits past the time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (b.LockPort(64) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(b.ResultCode(), 0);
        EXPECT_EQ(a.LockPort(64), -18); // b holds it now
    });
    const std::vector<std::string> commands = reg.Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "\xFC");
    EXPECT_EQ(commands[1], std::string("\x11\x1E\x00\x00\x00", 5)); // status with the receipt's password
    EXPECT_EQ(commands[2], std::string("\x88\x1E\x00\x00\x00", 5)); // the receipt cancelled
    ServerSettings = saved;
}

TEST(SessionLoad, ManyClientsOnOneRegisterEachGetTheirOwnAnswers)
{
    constexpr int kClients = 32;
    constexpr int kCommands = 200;
    TFakeRegister reg(TFakeProtocol::Std);
    reg.SetAnswerHandler(echoAnswer);
    reg.BindTo(61);
    TFakeRegister other(TFakeProtocol::Std);
    other.BindTo(62);

    TSocketLimits limits;
    limits.MaxConnectionsPerPeer = kClients + 1; // every client comes from the loopback address
    TSocketDispatcher server(limits);
    ASSERT_TRUE(server.ListenTcp(0, nullptr));
    const auto tcpPort = static_cast<uint16_t>(server.ServerPort());

    std::atomic<int> good{0};
    std::vector<std::function<void()>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back([&, i] {
            TBlockConnection c;
            ASSERT_TRUE(c.ConnectTcp(tcpPort));
            TRemoteLodestar o(c, c.CreateObject());
            ASSERT_EQ(o.Connect(1000 + i, "load", "PC"), 0);
            ASSERT_EQ(o.OpenPort(61, 6, 200), 0);
            for (int k = 0; k < kCommands; ++k) {
                const std::string hex = commandHex(i, k);
                int32_t code = -99;
                const std::string answer = o.SendData(2000, hex, code);
                if (code == 0 && answer == hex.substr(0, 2) + "001122" + hex.substr(2))
                    ++good;
                else
                    ADD_FAILURE() << "client " << i << " command " << k << ": " << code << " " << answer;
            }
        });
    }
    // One more client, on its own register, loses its device half way.
    std::vector<int32_t> unpluggedCodes;
    clients.push_back([&] {
        TBlockConnection c;
        ASSERT_TRUE(c.ConnectTcp(tcpPort));
        TRemoteLodestar o(c, c.CreateObject());
        ASSERT_EQ(o.OpenPort(62, 6, 50), 0);
        for (int k = 0; k < 20; ++k) {
            if (k == 10)
                other.Unplug();
            int32_t code = 0;
            o.SendData(200, "fc", code);
            unpluggedCodes.push_back(code);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    RunClients(clients, 120000);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(good.load(), kClients * kCommands);
    // The register saw whole frames only: exactly the commands sent, each once.
    const auto commands = reg.Commands();
    EXPECT_EQ(commands.size(), static_cast<size_t>(kClients * kCommands));
    std::set<std::string> seen;
    for (const auto& cmd : commands)
        seen.insert(DataToHex(cmd));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kClients * kCommands));
    for (int i = 0; i < kClients; i += 7)
        EXPECT_TRUE(seen.count(commandHex(i, kCommands - 1)));
    ASSERT_EQ(unpluggedCodes.size(), 20u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(unpluggedCodes[k], 0) << k;
    for (int k = 10; k < 20; ++k)
        EXPECT_TRUE(unpluggedCodes[k] == -1 || unpluggedCodes[k] == -2) << k << ": " << unpluggedCodes[k];
    EXPECT_LT(seconds, 120.0);
    std::printf("load: %d commands in %.2f s\n", kClients * kCommands, seconds);
}

} // namespace
