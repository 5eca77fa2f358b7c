/*
 * Drives a shared printer port against a fake register and checks link sharing, advisory locks,
 * framing on the line and the idle timer that releases locks and cancels open receipts. A test
 * takes a link, sends commands under the port's lock, then compares the answer with the bytes and
 * commands the fake recorded and with the change events of the port list. The idle rules come from
 * the global ServerSettings, which the fixture saves and puts back. The last test parses a status
 * record without any port.
 */
#include "PrinterPort.h"

#include "LineFixture.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"

#include <QTest>

#include <atomic>
#include <mutex>

namespace {

constexpr int32_t kCom = 23;
// Client IDs must not be 0: LockerID() returns 0 for a free port, and UnlockPort(0) releases
// whoever holds it.
constexpr int32_t kClientA = 101, kClientB = 102;

// A fake register on COM 23, the settings restored afterwards, and the list's change events.
class PrinterPortTest : public ::testing::Test
{
protected:
    PrinterPortTest()
    {
        // The fake has to be bound to the COM number before a test opens a link to it.
        fake.BindTo(kCom);
        // The copy is taken before the changes below, so the destructor puts back what was there
        // before the test.
        saved = ServerSettings;
        ServerSettings.AutoPortClose = false;
        ServerSettings.AutoRecCancel = false;
        ServerSettings.CloseTimeout = 10000;
        // Events can come from other threads, since a test may create and drop links in its own
        // client threads. The list is therefore guarded by a mutex.
        portsLink.Owner().SetOnChange([this](TPrinterPort* port, TChangeType change) {
            std::lock_guard<std::mutex> guard(eventsLock);
            events.push_back({port->ID(), change});
        });
    }
    ~PrinterPortTest() override
    {
        // Members are destroyed in reverse order, so events and its mutex go before portsLink.
        // Clearing the callback first keeps it from touching them after that.
        portsLink.Owner().SetOnChange(nullptr);
        ServerSettings = saved;
    }

    // A client's link to COM 23, its port opened for commands.
    std::unique_ptr<TPrinterPortLink> Connect(int32_t protocolType = 0)
    {
        auto link = std::make_unique<TPrinterPortLink>(kCom, protocolType);
        TPrinterPort& port = link->Owner();
        // Short time-outs keep a failed exchange from holding up the run. They are set on the
        // port, so a second link to the same number sets them again for both.
        port.SetTimeout(100);
        port.SetServiceCommandTimeoutMs(200);
        // Each link opens the port as kClientA, so a test that wants it closed has to call
        // ClosePort with that same ID.
        port.OpenPort(kClientA);
        return link;
    }

    void Send(TPrinterPort& port, const std::string& data)
    {
        // The lock covers only the sending. Tests read the answer after it is released, which
        // works while one thread uses the port; the test with several clients holds the lock until
        // it has read its answer.
        TLockGuard lock(port);
        port.SendData(150, data);
    }

    std::vector<std::pair<int32_t, TChangeType>> Events()
    {
        // Returns a copy made under the mutex, so a test can compare it while further events
        // arrive.
        std::lock_guard<std::mutex> guard(eventsLock);
        return events;
    }

    TFakeRegister fake{TFakeProtocol::Std};
    TServerSettings saved;
    // Gives access to the port list without holding a port: Count() still falls to 0 while this
    // link lives.
    TPrinterPortsLink portsLink;
    std::mutex eventsLock;
    std::vector<std::pair<int32_t, TChangeType>> events;
};

TEST_F(PrinterPortTest, ClientsOfOneNumberShareOnePortOfTheFirstProtocolType)
{
    auto a = Connect(0);
    // The port already exists with type 0, so the 2 asked for here has no effect.
    auto b = Connect(2);
    TPrinterPort& port = a->Owner();
    EXPECT_EQ(&b->Owner(), &port);
    EXPECT_EQ(port.ProtocolType(), 0);
    EXPECT_EQ(portsLink.Owner().Count(), 1);
    EXPECT_EQ(portsLink.Owner().ItemByPortNumber(kCom), &port);
    EXPECT_EQ(portsLink.Owner().ItemByID(port.ID()), &port);
    EXPECT_TRUE(port.GetOpened());

    Send(port, Bytes("FC")); // protocol 1 on the line: ENQ first
    EXPECT_EQ(Hex(port.GetAnswer()), Hex(TFakeRegister::DefaultAnswer(Bytes("FC"))));
    // The raw transmit data holds the frame alone. The ENQ that goes out first is seen only in
    // what the fake received.
    EXPECT_EQ(Hex(port.GetRawTxData()), Hex(TFakeRegister::StdFrame(Bytes("FC"))));
    EXPECT_EQ(fake.Received().substr(0, 1), "\x05");

    // The ID is copied because the port no longer exists once its last link is dropped.
    const int32_t id = port.ID();
    a.reset();
    EXPECT_EQ(portsLink.Owner().Count(), 1);
    b.reset(); // the last link: the port closes and leaves the list
    EXPECT_EQ(portsLink.Owner().Count(), 0);
    // Two links raise one insert and one remove. The extra parentheses keep the commas in the
    // template arguments from splitting the macro's arguments.
    EXPECT_EQ((Events()), (std::vector<std::pair<int32_t, TChangeType>>{{id, ctInsert}, {id, ctRemove}}));

    // A port of protocol type 7 speaks protocol 1.
    auto c = Connect(7);
    EXPECT_EQ(c->Owner().ProtocolType(), 7);
    // The exchange of FC above takes 6 bytes: ENQ, a frame of STX, length, command and checksum,
    // and the final ACK. Clearing the records before that ACK arrives would leave it in front of
    // the ENQ checked below.
    ASSERT_TRUE(WaitUntil([&] { return fake.Received().size() >= 6; })); // the first exchange
    fake.ClearRecords();
    Send(c->Owner(), Bytes("FC"));
    EXPECT_EQ(fake.Received().substr(0, 1), "\x05");
}

TEST_F(PrinterPortTest, LocksAreAdvisoryAndExclusive)
{
    auto a = Connect();
    TPrinterPort& port = a->Owner();
    EXPECT_TRUE(port.LockPort({kClientA, 11, "AppA", "HostA"}));
    EXPECT_FALSE(port.LockPort({kClientB, 22, "AppB", "HostB"}));
    EXPECT_TRUE(port.LockPort({kClientA, 11, "AppA2", "HostA"})); // the holder refreshes it
    EXPECT_EQ(port.LockerID(), kClientA);
    EXPECT_EQ(port.Locker().AppName, "AppA2");

    Send(port, Bytes("FC")); // B's commands still go through
    EXPECT_EQ(port.GetResultCode(), 0);

    EXPECT_FALSE(port.UnlockPort(kClientB));
    EXPECT_TRUE(port.Locked());
    EXPECT_TRUE(port.UnlockPort(kClientA));
    EXPECT_FALSE(port.Locked());
    EXPECT_EQ(port.LockerID(), 0);
    EXPECT_EQ(port.Locker().AppName, "AppA2"); // the names stay
    EXPECT_TRUE(port.LockPort({kClientB, 22, "AppB", "HostB"}));
    EXPECT_TRUE(port.UnlockPort(0)); // 0 releases whoever holds it
    // Releasing a port that is already free succeeds too, and still raises a change event.
    EXPECT_TRUE(port.UnlockPort(0));
    int changes = 0;
    for (auto& e : Events())
        changes += e.second == ctChange;
    // The six are the lock, its refresh, the release by A, the lock by B and the two releases with
    // 0.
    EXPECT_EQ(changes, 6); // refusals raise nothing
}

TEST_F(PrinterPortTest, ResultCodeIsTheAnswersErrorByte)
{
    auto a = Connect();
    TPrinterPort& port = a->Owner();
    // The error is the second byte of an answer, or the third when the answer starts with FF: "FC
    // 05" gives 5 and "FF 01 07" gives 7. An answer too short to hold that byte gives 0, as "FF
    // 01" does.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"", 0},         {"FC", 0}, {"FC 00", 0}, {"FC 05", 5},    {"FC 05 11 22", 5},
        {"FC 00 11", 0}, {"FF", 0}, {"FF 01", 0}, {"FF 01 07", 7}, {"FF 01 07 00", 7},
    };
    for (const auto& [answer, code] : cases) {
        fake.SetAnswerHandler([answer = std::string(answer)](const std::string&) { return Bytes(answer); });
        Send(port, Bytes("FC"));
        EXPECT_EQ(Hex(port.GetAnswer()), Hex(Bytes(answer)));
        EXPECT_EQ(port.GetResultCode(), code) << answer;
        EXPECT_EQ(port.GetResultDescription(), "");
    }
}

TEST_F(PrinterPortTest, SeveralClientsGetOneCommandAtATimeAndTheirOwnAnswers)
{
    auto link = Connect();
    // Echoing the command with a 00 added makes each answer unique to its sender, so an answer
    // handed to the wrong client is noticed.
    fake.SetAnswerHandler([](const std::string& cmd) { return cmd + Bytes("00"); });
    constexpr int kClients = 4, kCommands = 15;
    std::atomic<int> wrong{0};
    {
        // The inner scope matters: a jthread joins when destroyed, so all clients have finished
        // before the totals are checked.
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                TPrinterPortLink own(kCom, 0);
                for (int i = 0; i < kCommands; ++i) {
                    const std::string cmd = {static_cast<char>(0x30 + c), static_cast<char>(i)};
                    // The answer is kept in the shared port, so the lock has to last from SendData
                    // until GetAnswer has been read. Otherwise another client's command could
                    // replace it.
                    own.Owner().Lock();
                    try {
                        own.Owner().SendData(500, cmd);
                        if (own.Owner().GetAnswer() != cmd + Bytes("00"))
                            ++wrong;
                    } catch (...) {
                        // A throw counts as a wrong answer. Catching it here also makes sure that
                        // Unlock is reached, and an exception leaving the thread function would
                        // end the process.
                        ++wrong;
                    }
                    own.Owner().Unlock();
                }
            });
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(fake.Commands().size(), static_cast<size_t>(kClients * kCommands));
    // Every exchange on the line is whole: ENQ, frame, ACK, again and again. The last ACK may
    // still be on its way to the fake register: wait for it, within a bound.
    const size_t expectedBytes = static_cast<size_t>(kClients * kCommands) * 7;
    WaitUntil([&] { return fake.Received().size() >= expectedBytes; }, 2000);
    const std::string line = fake.Received();
    size_t pos = 0, exchanges = 0;
    // The walk stops at the first place that does not start with ENQ and STX, so a repeated or
    // mixed exchange leaves pos short of the end.
    while (pos < line.size() && line[pos] == '\x05' && pos + 5 < line.size() && line[pos + 1] == '\x02') {
        pos += 1 + 5 + 1;
        ++exchanges;
    }
    EXPECT_EQ(exchanges, static_cast<size_t>(kClients * kCommands));
    // On failure the dump starts up to 14 bytes, or two exchanges, before the break.
    EXPECT_EQ(pos, line.size()) << Hex(line.substr(pos > 14 ? pos - 14 : 0, 60));
}

TEST_F(PrinterPortTest, IdleLockIsReleasedAndCommandsKeepIt)
{
    ServerSettings.AutoPortClose = true;
    ServerSettings.CloseTimeout = 150;
    auto a = Connect();
    TPrinterPort& port = a->Owner();
    // The settings were changed directly, so the timers are told to take them up.
    portsLink.Owner().UpdateTimers();
    ASSERT_TRUE(port.LockPort({kClientA, 1, "App", "Host"}));
    // Eight waits of 40 ms add up to 320 ms, over twice the 150 ms time-out. The lock lasts only
    // if each command starts the idle time again.
    for (int i = 0; i < 8; ++i) { // a command every 40 ms keeps the lock
        QTest::qWait(40);
        Send(port, Bytes("FC"));
        ASSERT_TRUE(port.Locked()) << i;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port.Locked(); }, 1000));

    // Off: the lock stays.
    ServerSettings.AutoPortClose = false;
    portsLink.Owner().UpdateTimers();
    ASSERT_TRUE(port.LockPort({kClientA, 1, "App", "Host"}));
    // Twice the time-out that was in force before, so a timer left running would have released the
    // lock by now.
    QTest::qWait(300);
    EXPECT_TRUE(port.Locked());
}

// Status answer: command, error, then the fields; the mode at byte 15, the port at byte 17.
std::string StatusAnswer(uint8_t mode, uint8_t portByte)
{
    std::string answer = Bytes("11 00");
    // 48 bytes are the command and error bytes plus a 46-byte record, the length the parser test
    // at the end uses. Fields not set here read as zero.
    answer.resize(48, '\0');
    answer[15] = static_cast<char>(mode);
    answer[17] = static_cast<char>(portByte);
    return answer;
}

TEST_F(PrinterPortTest, OpenReceiptIsCancelledOnIdle)
{
    ServerSettings.AutoPortClose = true;
    ServerSettings.AutoRecCancel = true;
    ServerSettings.CloseTimeout = 50;
    fake.SetAnswerHandler([](const std::string& cmd) {
        if (cmd[0] == '\x11')
            return StatusAnswer(0x48, 0x01);
        return Bytes("88 00");
    });
    auto a = Connect();
    TPrinterPort& port = a->Owner();
    // The number is sent lowest byte first after the command code, so 0x01020304 appears as 04 03
    // 02 01 in both the status command and the cancel.
    port.OpenCheck(0x01020304);
    portsLink.Owner().UpdateTimers();
    // The flag clears only after the whole sequence: the timer asks for the status, mode 0x48
    // counts as an open receipt, and the cancel command is sent and answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.CheckOpened(); }, 2000));
    EXPECT_EQ(port.Status().ModeFr, 0x48);
    EXPECT_EQ(port.Status().PortFR, 0x01);
    const auto commands = fake.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(Hex(commands[0]), "11 04 03 02 01");
    EXPECT_EQ(Hex(commands[1]), "88 04 03 02 01");

    // No more commands once the flag is clear.
    QTest::qWait(150);
    // 150 ms is three time-outs, enough for further commands to show up if the timer still sent
    // them.
    EXPECT_EQ(fake.Commands().size(), 2u);
}

TEST_F(PrinterPortTest, StatusAnswerLeavesNoCodeForClientCommands)
{
    // The server's status command gets an answer whose first byte is a special code of
    // protocol 1; the next client command is still framed, answered and read as any other.
    ServerSettings.AutoRecCancel = true;
    // This answer carries every value from 0 to 31, including the line's own control codes such as
    // ENQ and ACK. They must come back unchanged as data.
    std::string masked = Bytes("02 00 05 01 02");
    for (int i = 0; i < 32; ++i)
        masked += static_cast<char>(i);
    const struct
    {
        const char* Status;
        std::string Command;
        std::string Answer;
    } cases[] = {
        {"FE 00", Bytes("10 FB 00 00 00"), Bytes("10 00 AA BB")},
        {"02 00", Bytes("02 1E 00 00 00"), masked},
    };
    for (const auto& c : cases) {
        const std::string status = Bytes(c.Status);
        const std::string answer = c.Answer;
        fake.SetAnswerHandler([status, answer](const std::string& cmd) { return cmd[0] == '\x11' ? status : answer; });
        auto a = Connect();
        TPrinterPort& port = a->Owner();
        port.OpenCheck(1);
        // The handler is called directly and AutoPortClose is still off, so exactly one status
        // command is expected without any waiting.
        port.TimerExpired(); // the status command only: the mode is not "receipt open"
        ASSERT_EQ(fake.Commands().size(), 1u) << c.Status;
        Send(port, c.Command);
        EXPECT_EQ(Hex(port.GetAnswer()), Hex(answer)) << c.Status;
        EXPECT_EQ(Hex(port.GetRawAnswer()), Hex(TFakeRegister::StdFrame(answer))) << c.Status;
        ASSERT_EQ(fake.Commands().size(), 2u) << c.Status;
        EXPECT_EQ(Hex(fake.Commands()[1]), Hex(c.Command));
        port.CloseCheck();
        // The records are cleared in each pass so that the counts of 1 and 2 hold for the next
        // case.
        fake.ClearRecords();
    }
}

TEST_F(PrinterPortTest, ReceiptStaysWhenTheModeIsNotOpenOrTheStatusFails)
{
    ServerSettings.AutoPortClose = true;
    ServerSettings.AutoRecCancel = true;
    ServerSettings.CloseTimeout = 40;
    // None of these may lead to a cancel. The last one has the open-receipt mode 0x48 together
    // with an error byte, so the mode alone is not enough.
    const std::vector<std::string> answers = {
        StatusAnswer(0x01, 0x08),                       // byte 17 would read as mode 8: not the mode byte
        Bytes("11 05"),                                 // a 2-byte error answer
        Bytes("FF 11"),                                 // FF answers shorter than 3 bytes
        StatusAnswer(0x48, 0x00).replace(1, 1, "\x33"), // an error byte
    };
    for (const std::string& status : answers) {
        fake.ClearRecords();
        fake.SetAnswerHandler([status](const std::string&) { return status; });
        auto a = Connect();
        TPrinterPort& port = a->Owner();
        port.OpenCheck(7);
        portsLink.Owner().UpdateTimers();
        // Waiting for a second command shows that the timer goes on after an answer it cannot act
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.Commands().size() >= 2; }, 2000)) << Hex(status);
        for (const std::string& cmd : fake.Commands())
            EXPECT_EQ(Hex(cmd), "11 07 00 00 00"); // status again on the next tick, never a cancel
        EXPECT_TRUE(port.CheckOpened());
        port.CloseCheck();
    }
}

TEST_F(PrinterPortTest, NoStatusWhileThePortIsClosedOrNoReceiptIsOpen)
{
    ServerSettings.AutoPortClose = true;
    ServerSettings.AutoRecCancel = true;
    ServerSettings.CloseTimeout = 30;
    auto a = Connect();
    TPrinterPort& port = a->Owner();
    portsLink.Owner().UpdateTimers();
    QTest::qWait(120); // no receipt open
    port.OpenCheck(1);
    // The receipt is marked open before the port is closed, so only the closed port can explain
    // the silence that follows.
    port.ClosePort(kClientA);
    ServerSettings.AutoPortClose = true;
    portsLink.Owner().UpdateTimers();
    QTest::qWait(120); // port closed
    EXPECT_TRUE(fake.Commands().empty());
}

TEST_F(PrinterPortTest, TimerOfAGonePortNeverFires)
{
    ServerSettings.AutoPortClose = true;
    ServerSettings.CloseTimeout = 20;
    auto a = Connect();
    const int32_t id = a->Owner().ID();
    // The lock gives a late timer something to do: releasing it would raise a change event after
    // the remove.
    ASSERT_TRUE(a->Owner().LockPort({kClientA, 1, "App", "Host"}));
    a.reset();
    const size_t count = Events().size();
    // Five time-outs pass, so a timer that outlived its port would have fired by now.
    QTest::qWait(100);
    EXPECT_EQ(Events().size(), count);
    EXPECT_EQ(Events().back(), (std::pair<int32_t, TChangeType>{id, ctRemove}));
}

TEST(StatusRecTest, FieldsAreReadAtTheirOffsets)
{
    std::string data;
    // Each byte holds its offset plus one, so a field's value tells where it was read. The record
    // starts after the command and error bytes: answer byte 15 is offset 13 and reads 14. Numbers
    // are lowest byte first, so 04 05 gives 0x0504.
    for (int i = 0; i < 46; ++i)
        data += static_cast<char>(i + 1);
    const TStatusRec s = ParseStatusRec(data);
    EXPECT_EQ(s.OperatorNumber, 1);
    EXPECT_EQ(s.VersionFR, "\x02\x03");
    EXPECT_EQ(s.BuildFR, 0x0504);
    EXPECT_EQ(s.DocNumber, 0x0B0A);
    EXPECT_EQ(s.ModeFr, 14); // answer byte 15
    EXPECT_EQ(s.PortFR, 16); // answer byte 17
    EXPECT_EQ(s.VersionFP, "\x11\x12");
    EXPECT_EQ(s.SerialNumber, 0x2221201Fu);
    EXPECT_EQ(s.INN, data.substr(40, 6));
    // Fourteen bytes end exactly at the mode. Fields beyond the end of a short record stay 0 or
    // empty instead of being read past it.
    const TStatusRec shortRec = ParseStatusRec(data.substr(0, 14));
    EXPECT_EQ(shortRec.ModeFr, 14);
    EXPECT_EQ(shortRec.PortFR, 0);
    EXPECT_EQ(shortRec.INN, "");
}

} // namespace
