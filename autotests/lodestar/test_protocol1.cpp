/*
 * Checks TPrinterProtocol at two levels: its frame encoder and answer checker run without a port,
 * and whole commands go to the scripted fake device in TLine. A fixture test prepares the fake
 * first, calls Send, and then compares the bytes seen on the line with the command's answer and
 * error code. The protocol and the tests share line.Params, so ENQSent and NakCount can be read
 * after Send. The fault table is run by one parameterised test, which ends each row with a plain
 * command to show that the line has recovered.
 */
#include "PrinterProtocol1.h"

#include "LineFixture.h"

namespace {

const std::string kCommand = Bytes("FC");
// LEN counts the data bytes only. Here the check byte is 01 xor FC = FD; for kAnswerFrame it is 04
// xor FC xor 00 xor 11 xor 22 = CB.
const std::string kFrame = Bytes("02 01 FC FD"); // STX, LEN, data, LEN xor data
const std::string kAnswer = Bytes("FC 00 11 22");
const std::string kAnswerFrame = Bytes("02 04 FC 00 11 22 CB");
const std::string ENQ = Bytes("05"), ACK = Bytes("06"), NAK = Bytes("15");

std::string Times(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

class Protocol1Test : public ::testing::Test
{
protected:
    Protocol1Test()
    {
        // Short limits keep the cases that drain the line well inside the time bounds checked
        // below.
        options.DrainTimeoutMs = 20;
        options.DrainMaxTimeMs = 200;
        protocol = std::make_shared<TPrinterProtocol>(line.Port, line.Params, options);
        command.Command = kCommand;
        command.Timeout = 150;
    }

    // Members are destroyed in reverse order, so line, which holds the port and parameters handed
    // to the protocol, must stay declared before it.
    TLine line{TFakeProtocol::Std};
    TPrinterProtocolOptions options;
    std::shared_ptr<TPrinterProtocol> protocol;
    TCommandRec command;
};

TEST(Protocol1CodecTest, FramesCarryLengthAndXorCheck)
{
    TConnectionParams params;
    // Encoding touches no port, so a null one is enough here.
    TPrinterProtocol protocol(nullptr, params);
    // Worked check byte: 03 xor FC = FF, and xor 00 and 01 = FE. Without data only LEN 00 enters
    // the xor, so the check byte of the next case is 00.
    EXPECT_EQ(Hex(protocol.Encode(Bytes("FC 00 01"))), "02 03 FC 00 01 FE");
    EXPECT_EQ(Hex(protocol.Encode("")), "02 00 00");
    EXPECT_EQ(protocol.Encode(kCommand), kFrame);
    // The fake frames the data with its own encoder, which gives an independent result to compare
    // with.
    EXPECT_EQ(protocol.Encode(Bytes("10 1E 00 00 00")), TFakeRegister::StdFrame(Bytes("10 1E 00 00 00")));
    const std::string longest(255, '\x5A');
    EXPECT_EQ(protocol.Encode(longest), TFakeRegister::StdFrame(longest));
    // LEN is one byte, so 255 data bytes is the limit; 256 must be refused, or the length would
    // wrap to 00.
    EXPECT_EQ(ErrorCodeOf([&] { protocol.Encode(std::string(256, 'x')); }), E_INVALIDDATA);
}

TEST(Protocol1CodecTest, AnswerFrameCheck)
{
    using V = TFrameVerdict;
    // The checker expects exactly one frame: a missing byte is Incomplete, and a byte left over is
    // TooLong even if the part before it is good. The last two rows spoil first the check byte and
    // then a data byte (23 instead of 22 would need CA). Data must come back empty for each
    // verdict but Ok, so a damaged answer cannot reach the caller.
    const struct
    {
        const char* Frame;
        TFrameVerdict Verdict;
        const char* Data;
    } cases[] = {
        {"02 04 FC 00 11 22 CB", V::Ok, "FC 00 11 22"},
        {"02 00 00", V::Ok, ""},
        {"", V::NoStart, ""},
        {"03 00 00", V::NoStart, ""},
        {"02", V::Incomplete, ""},
        {"02 04 FC 00 11 22", V::Incomplete, ""},
        {"02 04 FC 00 11 22 CB 00", V::TooLong, ""},
        {"02 04 FC 00 11 22 CA", V::BadCheck, ""},
        {"02 04 FC 00 11 23 CB", V::BadCheck, ""},
    };
    for (const auto& c : cases) {
        const TFrameCheck check = TPrinterProtocol::CheckAnswerFrame(Bytes(c.Frame));
        EXPECT_EQ(check.Verdict, c.Verdict) << c.Frame;
        EXPECT_EQ(Hex(check.Data), c.Data) << c.Frame;
    }
    // Every frame the encoder makes passes.
    TConnectionParams params;
    TPrinterProtocol protocol(nullptr, params);
    // 0 and 255 are the two ends of the LEN range.
    for (size_t n : {0, 1, 37, 255}) {
        const std::string data(n, '\x9C');
        EXPECT_TRUE(TPrinterProtocol::CheckAnswerFrame(protocol.Encode(data)).Ok()) << n;
        EXPECT_EQ(TPrinterProtocol::CheckAnswerFrame(protocol.Encode(data)).Data, data) << n;
    }
}

TEST_F(Protocol1Test, CommandAfterNakToEnq)
{
    // The device holds no answer, so it replies NAK to ENQ, which is the server's cue to send the
    // command. The device confirms the frame with ACK, sends its answer and gets the server's ACK.
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(kAnswer));
    EXPECT_EQ(Hex(command.TxData), Hex(kFrame));
    EXPECT_EQ(Hex(command.RxData), Hex(kAnswerFrame)); // receipts are not part of it
    EXPECT_TRUE(line.Params.ENQSent);
    EXPECT_EQ(Hex(line.Received(6)), Hex(ENQ + kFrame + ACK));
    EXPECT_EQ(Hex(line.Fake.Sent()), Hex(NAK + ACK + kAnswerFrame));
    EXPECT_EQ(line.Fake.Commands(), std::vector<std::string>{kCommand});
}

TEST_F(Protocol1Test, AnswerHeldBeforeTheCommandIsReadAndDiscarded)
{
    // With an older answer waiting, the first ENQ gets ACK and that answer. The server has to
    // confirm it and ask again until it sees NAK; otherwise it would take 11 00 AA for the answer
    // to FC.
    line.Fake.HoldAnswer(Bytes("11 00 AA"));
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(kAnswer));
    EXPECT_EQ(Hex(line.Received(8)), Hex(ENQ + ACK + ENQ + kFrame + ACK));
    EXPECT_EQ(Hex(line.Fake.Sent()), Hex(ACK + TFakeRegister::StdFrame(Bytes("11 00 AA")) + NAK + ACK + kAnswerFrame));
}

TEST_F(Protocol1Test, EmptyAnswerAndNoAnswerCommand)
{
    line.Fake.SetAnswerHandler([](const std::string&) { return std::string(); });
    protocol->Send(command);
    EXPECT_EQ(command.Answer, "");
    EXPECT_EQ(Hex(command.RxData), "02 00 00");

    // FE FB has no answer: the record keeps what the last command left.
    TCommandRec noAnswer = command;
    // The copy above also carries TxData of the first exchange, which lets the check after Send
    // see that the field was left alone.
    noAnswer.Code = 0xFE;
    noAnswer.Command = Bytes("FE FB 01");
    // Clearing the records before the closing ACK has arrived would count that ACK in the next
    // exchange.
    line.Received(6); // the first exchange, to its ACK
    line.Fake.ClearRecords();
    protocol->Send(noAnswer);
    EXPECT_EQ(Hex(noAnswer.TxData), Hex(kFrame)) << "left as it was";
    EXPECT_EQ(Hex(line.Received(6)), Hex(ENQ + protocol->Encode(Bytes("FE FB 01"))));

    // A one-byte command with code FE is guarded: it is answered as usual.
    noAnswer.Command = Bytes("FE");
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(noAnswer); }), 0);
}

TEST_F(Protocol1Test, Code2AnswerWithFiveInTheThirdByteIsMasked)
{
    // The answer has 5 + 32 = 37 bytes and 05 as its third. Send keeps bytes 0 to 4 and replaces
    // the 32 behind them with FF. Only the caller's view changes: the device still gets a normal
    // ACK.
    std::string answer = Bytes("02 00 05 01 02");
    for (int i = 0; i < 32; ++i)
        answer += static_cast<char>(i);
    line.Fake.SetAnswerHandler([answer](const std::string&) { return answer; });
    command.Code = 2;
    command.Command = Bytes("02 1E 00 00 00");
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(answer.substr(0, 5) + std::string(32, '\xFF')));
    const std::string expected = ENQ + protocol->Encode(command.Command) + ACK;
    EXPECT_EQ(Hex(line.Received(expected.size())), Hex(expected)); // the device got ACK

    // Short answers are not masked.
    line.Fake.SetAnswerHandler([](const std::string&) { return Bytes("02 00 05"); });
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), "02 00 05");
}

// One fault of the device; what the server wrote, its result and its counters.
struct TFaultCase
{
    const char* Name;
    std::vector<TFaultStep> Script;
    std::string Expected; // the server's bytes on the line
    int32_t Code;         // 0: success with the normal answer
    // Counts command frames refused with NAK. A NAK in reply to ENQ does not count, so the
    // NoAnswer row has 0.
    int32_t NakCount;
    // The defaults let the rows with an answering device leave out the last two fields.
    bool Silent = false;
    bool Babble = false;
};

// The device refuses the frame k times and then takes it.
TFaultStep Naks(int k)
{
    TFaultStep s;
    s.NakFrames = k;
    return s;
}

// The expected bytes spell out the retry rules. A frame refused with NAK goes out four times at
// most: Naks(2) gives three frames and success, Naks(4) four frames and failure. A damaged answer
// is fetched again through ENQ, so the device gets the command only once; DamagedAlways ends after
// the first answer and five fetches. An ENQ without a usable reply is also sent five times.
std::vector<TFaultCase> FaultCases()
{
    TFaultStep noAnswer, noReceipt, badOnce, badAlways, garbage, split, ffFirst;
    noAnswer.NoAnswer = true;
    noReceipt.NoReceipt = true;
    badOnce.BadCheck = 1;
    // More than the six answers that one Send reads before it gives up, so none of them is good.
    badAlways.BadCheck = 100;
    garbage.GarbageBefore = Bytes("55 55");
    // Cuts the seven-byte answer into 02, 04 FC, 00 11 and 22 CB. The 30 ms gaps are shorter than
    // the command's 150 ms time-out, so the pieces must be joined.
    split.SplitAt = {1, 3, 5};
    split.SplitGapMs = 30;
    ffFirst.BeforeReceipt = Bytes("FF");
    return {
        {"NakFourTimes", {Naks(4)}, ENQ + Times(kFrame, 4), E_NOCONNECTION, 4},
        {"NakTwiceThenAck", {Naks(2)}, ENQ + Times(kFrame, 3) + ACK, 0, 2},
        {"NoReceipt", {noReceipt}, ENQ + kFrame, E_NOCONNECTION, 0},
        {"FFBeforeAckIsSkipped", {ffFirst}, ENQ + kFrame + ACK, 0, 0},
        // No answer: "No Answer. repeat", ENQ, and the device's NAK ends it.
        {"NoAnswer", {noAnswer}, ENQ + kFrame + ENQ, E_NOCONNECTION, 0},
        // A damaged answer is refused and fetched again.
        {"DamagedOnce", {badOnce}, ENQ + kFrame + NAK + ENQ + ACK, 0, 0},
        {"DamagedAlways", {badAlways}, ENQ + kFrame + NAK + Times(ENQ + NAK, 5), E_NOCONNECTION, 0},
        // Garbage instead of STX: the answer is fetched through ENQ; the left-over bytes
        // fail two handshakes before the device's ACK comes up.
        {"GarbageBeforeAnswer", {garbage}, ENQ + kFrame + ENQ + ENQ + ENQ + ACK, 0, 0},
        {"AnswerInPieces", {split}, ENQ + kFrame + ACK, 0, 0},
        {"SilentDevice", {}, Times(ENQ, 5), E_NOCONNECTION, 0, true},
        {"BabblingDevice", {}, Times(ENQ, 5), E_NOCONNECTION, 0, true, true},
    };
}

class Protocol1FaultTest : public Protocol1Test, public ::testing::WithParamInterface<TFaultCase>
{};

TEST_P(Protocol1FaultTest, LineResultAndCounters)
{
    const TFaultCase& c = GetParam();
    line.Fake.Script(c.Script);
    line.Fake.SetSilent(c.Silent);
    line.Fake.SetBabble(c.Babble);
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = ErrorCodeOf([&] { protocol->Send(command); });
    // Retries multiply the single time-outs, so the bound is on the whole Send.
    EXPECT_LT(MsSince(start), 5000);
    line.Fake.SetBabble(false);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(line.Params.NakCount, c.NakCount);
    // A failed command must clear ENQSent, or the next one would rely on a handshake that no
    // longer holds.
    EXPECT_EQ(line.Params.ENQSent, c.Code == 0);
    std::string received = line.Received(c.Expected.size());
    if (c.Babble) // the drains read for a while; only the server's bytes count
        received.erase(std::remove(received.begin(), received.end(), '\x55'), received.end());
    EXPECT_EQ(Hex(received), Hex(c.Expected));
    if (c.Code == 0) {
        EXPECT_EQ(Hex(command.Answer), Hex(kAnswer));
    }

    // The next command on the same line goes well.
    line.Fake.SetSilent(false);
    // A failed row can leave an answer waiting in the fake. Dropping it here and emptying Answer
    // ensure that the result below comes from the second Send.
    line.Fake.ForgetAnswer();
    command.Answer.clear();
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), 0);
    EXPECT_EQ(Hex(command.Answer), Hex(kAnswer));
}

INSTANTIATE_TEST_SUITE_P(Faults, Protocol1FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Protocol1Test, DamagedAnswerFailsAlsoWithoutTheHandshake)
{
    // Without ENQ the answer cannot be fetched again: the command fails as with the handshake,
    // never succeeds with an empty answer.
    TFaultStep badAlways;
    badAlways.BadCheck = 100;
    for (bool doNotSendEnq : {false, true}) {
        line.Params.DoNotSendENQ = doNotSendEnq;
        line.Fake.ForgetAnswer();
        // Each round needs its own good command, because the failure that ends a round clears
        // ENQSent.
        protocol->Send(command); // leaves ENQSent set
        ASSERT_TRUE(line.Params.ENQSent);
        line.Fake.Script({badAlways});
        // A marker: a failed Send must leave Answer untouched, not empty it.
        command.Answer = "old";
        EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION) << doNotSendEnq;
        EXPECT_EQ(command.Answer, "old") << doNotSendEnq;
        EXPECT_FALSE(line.Params.ENQSent) << doNotSendEnq;
    }
}

TEST_F(Protocol1Test, DeviceRemovedInTheMiddleOfTheAnswer)
{
    TFaultStep unplug;
    // Three bytes are STX, LEN and FC, so the device vanishes while the server is reading the
    // rest.
    unplug.UnplugAfter = 3;
    line.Fake.Script({unplug});
    const auto start = std::chrono::steady_clock::now();
    // A lost port is reported apart from a silent device, which gives E_NOCONNECTION.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_PORTUNAVAILABLE);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_FALSE(line.Port->Opened());
    EXPECT_EQ(Hex(line.Received(6)), Hex(ENQ + kFrame));
    EXPECT_FALSE(line.Params.ENQSent);

    // Still gone: the port cannot open.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_PORTUNAVAILABLE);

    // Back again: the next command reopens the port.
    line.Fake.Replug();
    line.Fake.ClearRecords();
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(kAnswer));
    EXPECT_EQ(Hex(line.Received(6)), Hex(ENQ + kFrame + ACK));
}

TEST_F(Protocol1Test, TooLongCommandIsRefusedBeforeAnythingIsWritten)
{
    command.Command = std::string(256, '\x01');
    std::string message;
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }, &message), E_INVALIDDATA);
    EXPECT_EQ(message, "Неверный формат данных");
    // Gives a wrongly sent byte time to reach the fake; an immediate check could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(line.Fake.Received(), "");
}

TEST_F(Protocol1Test, DrainOfAStreamingDeviceIsBounded)
{
    // ENQ answered by ENQ in an endless stream: each handshake drains at most the cap.
    options.DrainMaxBytes = 50;
    // The time cap lies far above the 3000 ms checked below, so the drains must be ended by the
    // cap of 50 bytes.
    options.DrainMaxTimeMs = 10000;
    protocol = std::make_shared<TPrinterProtocol>(line.Port, line.Params, options);
    line.Fake.SetSilent(true);
    line.Fake.SetBabble(true, 0x05);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 3000);
    line.Fake.SetBabble(false);
}

} // namespace
