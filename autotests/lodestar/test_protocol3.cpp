/*
 * Checks TPrinterProtocol3, which writes a selection byte, waits for the device to accept it and
 * then sends one numbered frame. The codec tests need no port; the fixture tests send commands to
 * the fake device and compare the line bytes, the result and line.Params. Two things outlive a
 * Send: the frame number, which is used up once the selection succeeds even if the answer is bad,
 * and line.Params.Timeout, which must be back at its old value. The faults scripted here are not
 * retried: the frame goes out once and a bad answer ends the command.
 */
#include "PrinterProtocol3.h"

#include "LineFixture.h"

namespace {

const std::string kCommand = Bytes("FC");
const std::string PSEL = Bytes("90");

std::string Frame(uint8_t number, const std::string& data = kCommand) { return TFakeRegister::Frame3(number, data); }

class Protocol3Test : public ::testing::Test
{
protected:
    Protocol3Test()
    {
        protocol = std::make_shared<TPrinterProtocol3>(line.Port, line.Params);
        command.Command = kCommand;
        command.Timeout = 150;
    }

    TLine line{TFakeProtocol::P3};
    std::shared_ptr<TPrinterProtocol3> protocol;
    TCommandRec command;
};

TEST(Protocol3CodecTest, CrcIsCrc16Cms)
{
    // Polynomial 0x8005, initial 0xFFFF, no reflection, no final XOR: CRC-16/CMS.
    EXPECT_EQ(Crc16Cms("123456789"), 0xAEE7);
    // Holds the fake's CRC to the same check value, because the frame tests use it as their
    // reference.
    EXPECT_EQ(TFakeRegister::Crc16(0x8005, "123456789"), 0xAEE7);
}

TEST(Protocol3CodecTest, GoldenFrames)
{
    TConnectionParams params;
    TPrinterProtocol3 protocol(nullptr, params);
    // A new protocol stands at number 1, and Encode uses the current number as it is.
    EXPECT_EQ(protocol.Encode(kCommand), Frame(1));
    // Behind 82 come the channel 00, the number, and LEN with its low byte first. LEN counts the
    // data only, here 1.
    EXPECT_EQ(Hex(protocol.Encode(kCommand).substr(0, 6)), "82 00 01 01 00 FC");
    // 300 is 0x012C, so this length needs both LEN bytes and shows their order.
    const std::string data300(300, '\x8F');
    EXPECT_EQ(Hex(protocol.Encode(data300).substr(3, 2)), "2C 01");
    EXPECT_EQ(protocol.Encode(data300), Frame(1, data300));
    // The largest 16-bit LEN is 65535, so 65536 data bytes must be refused.
    EXPECT_EQ(ErrorCodeOf([&] { protocol.Encode(std::string(65536, 'x')); }), E_INVALIDDATA);
}

TEST(Protocol3CodecTest, AnswerFrameCheck)
{
    using V = TFrameVerdict;
    const std::string good = Frame(7, Bytes("FC 00 11"));
    std::string otherChannel = good;
    // The CRC is left as it was, so this frame has two faults; the verdict WrongChannel shows that
    // the channel is judged before the CRC.
    otherChannel[1] = '\x01';
    // The checker is told to expect number 7, so an otherwise good frame numbered 8 is refused.
    // Empty data is BadLength: an answer here needs at least one byte.
    const struct
    {
        std::string Frame;
        TFrameVerdict Verdict;
        const char* Data;
    } cases[] = {
        {good, V::Ok, "FC 00 11"},
        {"", V::NoStart, ""},
        {good.substr(1), V::NoStart, ""},
        {good.substr(0, 4), V::Incomplete, ""},
        {good.substr(0, good.size() - 1), V::Incomplete, ""},
        {good + Bytes("00"), V::TooLong, ""},
        {otherChannel, V::WrongChannel, ""},
        {Frame(8, Bytes("FC")), V::WrongNumber, ""},
        {Frame(7, ""), V::BadLength, ""},
        {TFakeRegister::Frame3(7, Bytes("FC"), 0x0100), V::BadCheck, ""},
    };
    for (const auto& c : cases) {
        const TFrameCheck check = TPrinterProtocol3::CheckAnswerFrame(c.Frame, 7);
        EXPECT_EQ(check.Verdict, c.Verdict) << Hex(c.Frame);
        EXPECT_EQ(Hex(check.Data), c.Data) << Hex(c.Frame);
    }
}

TEST_F(Protocol3Test, SelectionThenFrameNumberedFromTwo)
{
    // The number is stepped before it is used, from 1 to 2. The frame is written only after the
    // device has accepted PSEL with 91.
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
    EXPECT_EQ(Hex(command.TxData), Hex(Frame(2))); // PSEL is not part of it
    EXPECT_EQ(Hex(command.RxData), Hex(Frame(2, TFakeRegister::DefaultAnswer(kCommand))));
    EXPECT_EQ(Hex(line.Received(8)), Hex(PSEL + Frame(2)));
    EXPECT_EQ(Hex(line.Fake.Sent()), Hex(Bytes("91") + Frame(2, TFakeRegister::DefaultAnswer(kCommand))));
}

TEST_F(Protocol3Test, FrameNumbersRunTo255ThenFromOne)
{
    // 254 steps to 255, and 255 steps to 1, so 0 is left out. The number is at offset 2, behind 82
    // and the channel.
    protocol->SetFrameNumber(254);
    protocol->Send(command);
    EXPECT_EQ(static_cast<uint8_t>(command.TxData[2]), 255);
    protocol->Send(command);
    EXPECT_EQ(static_cast<uint8_t>(command.TxData[2]), 1);
}

TEST_F(Protocol3Test, SelectionRefusedOrUnanswered)
{
    // 06 is a reply other than the accepting 91, and -1 means no reply; both must end with the
    // same code and message.
    for (int reply : {0x06, -1}) {
        line.Fake.SetPselReply(reply);
        line.Fake.ClearRecords();
        std::string message;
        EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }, &message), 1) << reply;
        EXPECT_EQ(message, "Многоканальный протокол не поддерживается.");
        EXPECT_EQ(Hex(line.Received(1)), "90"); // nothing else is written
        // A command that fails at the selection uses up no number.
        EXPECT_EQ(protocol->FrameNumber(), 1);
    }
}

struct TFaultCase
{
    const char* Name;
    TFaultStep Step;
    int32_t Code;
};

std::vector<TFaultCase> FaultCases()
{
    std::vector<TFaultCase> cases;
    // Each row starts from a fresh TFaultStep, so it has only the fault that its lambda sets.
    auto add = [&](const char* name, int32_t code, auto change) {
        TFaultStep s;
        change(s);
        cases.push_back({name, s, code});
    };
    add("NoAnswer", E_NOCONNECTION, [](TFaultStep& s) { s.NoAnswer = true; });
    add("StaleFrameNumber", E_NOCONNECTION, [](TFaultStep& s) { s.FrameDelta = -1; });
    add("DamagedCrc", E_NOCONNECTION, [](TFaultStep& s) { s.BadCheck = 1; });
    // Cutting two bytes removes the whole CRC, and cutting one in the next row leaves half of it;
    // neither may pass as a shorter frame.
    add("MissingCrc", E_NOCONNECTION, [](TFaultStep& s) { s.TruncateBy = 2; });
    add("HalfCrc", E_NOCONNECTION, [](TFaultStep& s) { s.TruncateBy = 1; });
    // The answer must start with its first byte: one stray byte before it fails the command, as
    // the server does not hunt for the start.
    add("GarbageBeforeFrame", E_NOCONNECTION, [](TFaultStep& s) { s.GarbageBefore = Bytes("55"); });
    add("GarbageInsideFrame", E_NOCONNECTION, [](TFaultStep& s) { s.GarbageInside = Bytes("55"); });
    add("AnswerInPieces", 0, [](TFaultStep& s) {
        // Cuts after the start byte, between the two LEN bytes and after the first data byte.
        s.SplitAt = {1, 4, 6};
        s.SplitGapMs = 30;
    });
    return cases;
}

class Protocol3FaultTest : public Protocol3Test, public ::testing::WithParamInterface<TFaultCase>
{};

TEST_P(Protocol3FaultTest, ResultAndTimeoutRestored)
{
    const TFaultCase& c = GetParam();
    line.Fake.Script({c.Step});
    // A marker that shows whether a failed Send has touched Answer.
    command.Answer = "previous";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), c.Code);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_EQ(Hex(line.Received(8)), Hex(PSEL + Frame(2)));
    // A time-out left over from this command would change how long later ones wait, so it must be
    // restored after a failure too.
    EXPECT_EQ(line.Params.Timeout, 100); // the connection's own again
    if (c.Code == 0) {
        EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
    } else {
        EXPECT_EQ(command.Answer, "previous") << "a damaged answer is never returned";
    }

    // The next command goes well, with the next number.
    line.Fake.ClearRecords();
    protocol->Send(command);
    // The first command spent number 2 whether it failed or not. With number 3 in use, a late
    // answer to frame 2 would be refused for its number.
    EXPECT_EQ(Hex(line.Received(8)), Hex(PSEL + Frame(3)));
}

INSTANTIATE_TEST_SUITE_P(Faults, Protocol3FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Protocol3Test, EmptyAnswerFails)
{
    line.Fake.SetAnswerHandler([](const std::string&) { return std::string(); });
    // The frame itself is sound, but the answer check refuses empty data, so the command fails.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
}

TEST_F(Protocol3Test, BabblingDeviceFails)
{
    line.Fake.SetSilent(true);
    line.Fake.SetBabble(true);
    const auto start = std::chrono::steady_clock::now();
    // The stream can upset the selection or the answer, and these give different codes, so only
    // failure is required.
    EXPECT_NE(ErrorCodeOf([&] { protocol->Send(command); }), 0);
    EXPECT_LT(MsSince(start), 2000);
    line.Fake.SetBabble(false);
}

TEST_F(Protocol3Test, DeviceRemovedInTheMiddleOfTheAnswer)
{
    TFaultStep unplug;
    unplug.UnplugAfter = 5;
    line.Fake.Script({unplug});
    // Here a lost port gives the same code as a missing answer; the closed port checked below is
    // what tells them apart.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_NOCONNECTION);
    EXPECT_EQ(line.Params.Timeout, 100);
    EXPECT_FALSE(line.Port->Opened());
    line.Fake.Replug();
    protocol->Send(command);
    EXPECT_EQ(Hex(command.Answer), Hex(TFakeRegister::DefaultAnswer(kCommand)));
}

TEST_F(Protocol3Test, TooLongCommandIsRefusedBeforeAnythingIsWritten)
{
    command.Command = std::string(65536, '\x01');
    // The length is checked before the selection, so not even PSEL may reach the device.
    EXPECT_EQ(ErrorCodeOf([&] { protocol->Send(command); }), E_INVALIDDATA);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(line.Fake.Received(), "");
}

} // namespace
