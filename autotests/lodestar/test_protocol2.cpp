/*
 * Checks TPrinterProtocol2, where command frames carry a number that the answer must repeat. The
 * codec tests compare Encode and CheckAnswerFrame with literal bytes and with the fake device's
 * own framing, without a port. The fixture tests follow the number across Send calls: a
 * synchronisation frame fetches the device's number, and the command uses that number plus one.
 * Success moves it on, while a failure for want of an answer does not. Faults are scripted on the
 * fake before Send, and the frames it received show whether the server repeated a number or
 * synchronised again.
 */
#include "PrinterProtocol2.h"

#include "LineFixture.h"

namespace {

const std::string kCommand = Bytes("FC");
// A frame with LEN 0 has neither number nor data. The CRC of 00 00 is 0x1D0F, sent low byte first.
const std::string kSync = Bytes("8F 00 00 0F 1D");
// The first command is then numbered 0x1234, whose two bytes differ, so a swapped byte order would
// show.
constexpr uint16_t kDeviceNumber = 0x1233; // the device's number at synchronisation

std::string Frame(uint16_t number, const std::string& data = kCommand) { return TFakeRegister::Frame2(number, data); }

class Protocol2Test : public ::testing::Test
{
protected:
    Protocol2Test()
    {
        line.Fake.SetSyncNumber(kDeviceNumber);
        MakeProtocol();
        command.Command = kCommand;
        command.Timeout = 150;
    }
    // A test that changes options calls this again; the new object starts unsynchronised.
    void MakeProtocol() { protocol = std::make_shared<TPrinterProtocol2>(line.Port, line.Params, options); }

    TLine line{TFakeProtocol::P2};
    TPrinterProtocol2Options options;
    std::shared_ptr<TPrinterProtocol2> protocol;
    TCommandRec command;
};

TEST(Protocol2CodecTest, CrcIsCcittFalse)
{
    // 0x29B1 is the well-known check value of this CRC for the string. The fake's CRC is held to
    // it too, because the frame tests use the fake as their reference.
    EXPECT_EQ(Crc16Ccitt("123456789"), 0x29B1);
    EXPECT_EQ(TFakeRegister::Crc16(0x1021, "123456789"), 0x29B1);
}

TEST(Protocol2CodecTest, GoldenFrames)
{
    TConnectionParams params;
    TPrinterProtocol2 protocol(nullptr, params);
    EXPECT_EQ(Hex(protocol.Encode("")), "8F 00 00 0F 1D");
    EXPECT_EQ(protocol.Encode(""), TFakeRegister::SyncFrame2());

    // Encode takes the number from the object and does not advance it, so the calls below all
    // carry 0x1234.
    protocol.SetFrameNumber(0x1234);
    EXPECT_EQ(protocol.Encode(kCommand), Frame(0x1234));
    const std::string frame = protocol.Encode(kCommand);
    // LEN is 3, two number bytes and one data byte. LEN and number both go low byte first.
    EXPECT_EQ(Hex(frame.substr(0, 6)), "8F 03 00 34 12 FC");

    // 8F and 9F in the data are stuffed; LEN counts the bytes before stuffing.
    const std::string stuffed = protocol.Encode(Bytes("8F 9F"));
    // 8F becomes 9F 81 and 9F becomes 9F 83, which keeps a bare 8F for the start of a frame. LEN
    // stays 2 + 2 = 4 although the two data bytes take four on the line.
    EXPECT_EQ(Hex(stuffed.substr(0, 9)), "8F 04 00 34 12 9F 81 9F 83");
    EXPECT_EQ(stuffed, Frame(0x1234, Bytes("8F 9F")));

    // A length byte of 8F is stuffed too (141 data bytes + 2).
    const std::string data141(141, '\x01');
    EXPECT_EQ(Hex(protocol.Encode(data141).substr(0, 4)), "8F 9F 81 00");
    // So is a CRC byte: find data whose CRC holds 8F or 9F.
    for (int b = 0; b < 256; ++b) {
        const std::string data(1, static_cast<char>(b));
        const uint16_t crc = TFakeRegister::Crc16(0x1021, Bytes("03 00 34 12") + data);
        // The CRC is computed over the unstuffed bytes from LEN on, and either of its two bytes
        // may need the escape.
        if ((crc & 0xFF) == 0x8F || (crc & 0xFF) == 0x9F || (crc >> 8) == 0x8F || (crc >> 8) == 0x9F) {
            EXPECT_EQ(protocol.Encode(data), Frame(0x1234, data)) << b;
            EXPECT_NE(protocol.Encode(data).find('\x9F'), std::string::npos) << b;
        }
    }
    // LEN has 16 bits and includes the number, so 65535 - 2 = 65533 data bytes fit and one more
    // must be refused.
    EXPECT_EQ(ErrorCodeOf([&] { protocol.Encode(std::string(65534, 'x')); }), E_INVALIDDATA);
    EXPECT_EQ(protocol.Encode(std::string(65533, 'x')).substr(0, 3), Bytes("8F FF FF"));
}

TEST(Protocol2CodecTest, AnswerFrameCheck)
{
    using V = TFrameVerdict;
    const std::string good = Frame(0x1234, Bytes("FC 00 8F 9F"));
    const std::string sync = TFakeRegister::SyncFrame2();
    // An answer holds at least its number, so LEN 2 is a good answer without data, and a smaller
    // LEN is BadLength. That also keeps a bare synchronisation frame from passing as an answer.
    // Only 81 or 83 may follow 9F, so 9F 00 is BadEscape. Data stays empty unless the verdict is
    // Ok.
    const struct
    {
        std::string Frame;
        TFrameVerdict Verdict;
        const char* Data;
    } cases[] = {
        {good, V::Ok, "FC 00 8F 9F"},
        {Frame(0x0001, ""), V::Ok, ""},
        {"", V::NoStart, ""},
        {good.substr(1), V::NoStart, ""},
        {good.substr(0, 2), V::Incomplete, ""},
        {good.substr(0, good.size() - 1), V::Incomplete, ""},
        {good.substr(0, 7), V::Incomplete, ""}, // cut after an escape byte
        {good + Bytes("00"), V::TooLong, ""},
        {sync, V::BadLength, ""},
        {Bytes("8F 01 00 00 00 00 00"), V::BadLength, ""},
        {Bytes("8F 03 00 01 00 9F 00 00 00"), V::BadEscape, ""},
        {TFakeRegister::Frame2(0x1234, Bytes("FC"), 0x0001), V::BadCheck, ""},
    };
    for (const auto& c : cases) {
        const TFrameCheck check = TPrinterProtocol2::CheckAnswerFrame(c.Frame);
        EXPECT_EQ(check.Verdict, c.Verdict) << Hex(c.Frame);
        EXPECT_EQ(Hex(check.Data), c.Data) << Hex(c.Frame);
    }
    // The checker hands the number back without judging it; comparing it with the number sent is
    // left to the caller.
    EXPECT_EQ(TPrinterProtocol2::CheckAnswerFrame(good).Number, 0x1234);
}

TEST_F(Protocol2Test, FirstCommandSynchronisesThenCarriesTheNextNumber)
{
    // Traced: the server sends kSync, the device replies with 0x1233, the command goes out as
    // 0x1234, and the answer repeats 0x1234. Success then moves FrameNumber to 0x1235.
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
    EXPECT_EQ(Hex(command.TxData), Hex(Frame(kDeviceNumber + 1)));
    const std::string reply = Frame(kDeviceNumber, "");
    const std::string answer = Frame(kDeviceNumber + 1, TFakeRegister::DefaultAnswer(kCommand));
    EXPECT_EQ(Hex(command.RxData), Hex(reply + answer)); // the synchronisation reply too
    EXPECT_EQ(Hex(line.Received(kSync.size() + 6)), Hex(kSync + Frame(kDeviceNumber + 1)));
    EXPECT_EQ(protocol->FrameNumber(), kDeviceNumber + 2);

    // The next command needs no synchronisation.
    line.Fake.ClearRecords();
    protocol->Send(command);
    EXPECT_EQ(Hex(line.Received(6)), Hex(Frame(kDeviceNumber + 2)));
    EXPECT_EQ(Hex(command.RxData), Hex(Frame(kDeviceNumber + 2, TFakeRegister::DefaultAnswer(kCommand))));
}

TEST_F(Protocol2Test, FrameNumberWrapsAfterFFFF)
{
    // A reply of FFFE makes the first command FFFF, and the next wraps to 0000, which is an
    // ordinary number here. It sits at offsets 3 and 4, behind 8F and the two LEN bytes.
    line.Fake.SetSyncNumber(0xFFFE);
    protocol->Send(command);
    EXPECT_EQ(Hex(command.TxData.substr(3, 2)), "FF FF");
    protocol->Send(command);
    EXPECT_EQ(Hex(command.TxData.substr(3, 2)), "00 00");
}

TEST_F(Protocol2Test, AnswersWithEscapesAtBlockEnds)
{
    // LEN does not count escapes, so a reader that takes LEN bytes at once can stop between 9F and
    // its second byte. For FC 00 8F, LEN is 5, but number and data take six bytes on the line
    // because 8F travels as 9F 81.
    for (const std::string& answer : {Bytes("FC 00 8F"), Bytes("9F 01 02"), Bytes("FC 9F 8F 9F"), Bytes("8F")}) {
        line.Fake.SetAnswerHandler([answer](const std::string&) { return answer; });
        protocol->Send(command);
        EXPECT_EQ(Hex(command.Answer), Hex(answer));
    }
}

struct TFaultCase
{
    const char* Name;
    std::vector<TFaultStep> Script;
    // The server's frames: 'S' synchronisation, digits the command numbered device + n.
    const char* Line;
    // 0 means success, and the test then also requires the default answer.
    int32_t Code;
};

// Turns a pattern into line bytes: S1S2 is a synchronisation, the command as 0x1234, another
// synchronisation and the command as 0x1235. An offset is one digit, so 9 is the highest.
std::string ExpectedLine(const char* pattern)
{
    std::string line;
    for (const char* p = pattern; *p; ++p)
        line += *p == 'S' ? kSync : Frame(static_cast<uint16_t>(kDeviceNumber + (*p - '0')));
    return line;
}

// Two kinds of repeat are told apart. Without a usable answer the server sends the same number
// again, four times at most, so three missing answers still end well. A good frame with the wrong
// number means that the two sides are out of step, so the server synchronises and takes a new
// number, for five rounds at most.
std::vector<TFaultCase> FaultCases()
{
    TFaultStep none, noAnswer, bad, stale, garbage, inside, split, shortLen;
    noAnswer.NoAnswer = true;
    bad.BadCheck = 1;
    // The answer to 0x1234 comes back numbered 0x1233.
    stale.FrameDelta = -1;
    garbage.GarbageBefore = Bytes("55 9F 81 00 AA 8F"); // the escaped 8F is taken as a start
    inside.GarbageInside = Bytes("55 55");
    // Cuts between the two LEN bytes and again right after the number.
    split.SplitAt = {2, 5};
    split.SplitGapMs = 30;
    shortLen.GarbageBefore = Bytes("8F 01 00 00 00");
    // Removes the real answer whole, so the server sees only the bytes set above, whose LEN of 1
    // cannot hold a number.
    shortLen.TruncateBy = 1000;
    return {
        {"NoAnswerFourTimes", {noAnswer, noAnswer, noAnswer, noAnswer}, "S1111", E_NOCONNECTION},
        {"NoAnswerThreeTimes", {noAnswer, noAnswer, noAnswer}, "S1111", 0},
        {"DamagedCrcIsSentAgain", {bad}, "S11", 0},
        {"StaleAnswerResynchronises", {stale}, "S1S2", 0},
        {"StaleFiveTimes", {stale, stale, stale, stale, stale}, "S1S2S3S4S5", E_NOCONNECTION},
        {"GarbageBeforeFrame", {garbage}, "S11", 0},
        {"GarbageInsideFrame", {inside}, "S11", 0},
        {"AnswerInPieces", {split}, "S1", 0},
        {"LengthBelowTwo", {shortLen}, "S11", 0},
    };
}

class Protocol2FaultTest : public Protocol2Test, public ::testing::WithParamInterface<TFaultCase>
{};

TEST_P(Protocol2FaultTest, LineAndResult)
{
    const TFaultCase& c = GetParam();
    // The synchronisation reply goes well; the faults are the command's.
    line.Fake.Script(c.Script);
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = ErrorCodeOf([&] { protocol->Send(command); });
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(code, c.Code);
    const std::string expected = ExpectedLine(c.Line);
    EXPECT_EQ(Hex(line.Received(expected.size())), Hex(expected));
    if (code == 0) {
        EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, Protocol2FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Protocol2Test, FailedCommandKeepsItsNumberForTheNext)
{
    protocol->Send(command);
    TFaultStep noAnswer;
    noAnswer.NoAnswer = true;
    // The good command used offset 1, and this one sends offset 2 four times. The failure does not
    // advance the number, so the last Send uses offset 2 again.
    line.Fake.Script({noAnswer, noAnswer, noAnswer, noAnswer});
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    line.Fake.ClearRecords();
    protocol->Send(command);
    EXPECT_EQ(Hex(line.Received(6)), Hex(Frame(kDeviceNumber + 2)));
}

TEST_F(Protocol2Test, SilentDeviceFailsTheSynchronisationAtOnce)
{
    line.Fake.SetSilent(true);
    const auto start = std::chrono::steady_clock::now();
    // The synchronisation frame goes out once, without the four tries that a command gets.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(Hex(line.Received(kSync.size())), Hex(kSync));
    EXPECT_FALSE(protocol->Synchronized());
}

TEST_F(Protocol2Test, HuntInAStreamOfGarbageIsBounded)
{
    // Synchronises while the device still answers, so the first failure below comes from the hunt
    // for a command's answer.
    protocol->Send(command);
    line.Fake.SetSilent(true);
    line.Fake.SetBabble(true);
    // Bounded by the time-out in force...
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    // Four tries of 150 ms make 600 ms; the rest is slack.
    EXPECT_LT(MsSince(start), 4 * command.Timeout + 1000);
    // ...and by the byte count.
    options.MaxHuntBytes = 200;
    // The new object must synchronise first, so the hunt is now for that reply. Both time-outs are
    // set to a minute, which leaves the limit of 200 bytes to end it within five seconds.
    MakeProtocol();
    command.Timeout = 60000;
    line.Params.Timeout = 60000;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    EXPECT_LT(MsSince(start), 5000);
    line.Fake.SetBabble(false);
}

TEST_F(Protocol2Test, DeviceRemovedInTheMiddleOfTheAnswer)
{
    protocol->Send(command);
    TFaultStep unplug;
    // Four bytes are 8F, LEN and the low byte of the number, so the header itself is cut.
    unplug.UnplugAfter = 4;
    line.Fake.Script({unplug});
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_PORTUNAVAILABLE);
    EXPECT_FALSE(line.Port->Opened());

    line.Fake.Replug();
    line.Fake.ClearRecords();
    protocol->Send(command); // same number again; the port reopens
    // No kSync comes first: losing the port does not lose the synchronisation.
    EXPECT_EQ(Hex(line.Received(6)), Hex(Frame(kDeviceNumber + 2)));
    EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
}

TEST_F(Protocol2Test, TooLongCommandIsRefusedBeforeAnythingIsWritten)
{
    command.Command = std::string(65534, '\x01');
    // The protocol is not synchronised yet, so the length has to be checked before the
    // synchronisation frame is sent.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_INVALIDDATA);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(line.Fake.Received(), "");
}

TEST_F(Protocol2Test, SyncResynchronises)
{
    protocol->Send(command);
    line.Fake.ClearRecords();
    protocol->Sync();
    EXPECT_EQ(Hex(line.Received(kSync.size())), Hex(kSync));
    // The device replies with the last number it took, 0x1234, which gives 0x1235, the same as
    // before Sync. The bytes checked above are what show that the exchange took place.
    EXPECT_EQ(protocol->FrameNumber(), kDeviceNumber + 2);
}

} // namespace
