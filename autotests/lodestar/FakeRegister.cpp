/*
 * Plays the device end of three serial link protocols on the master side of a pseudo-terminal and
 * injects faults on request. A single thread, started by the constructor, reads a byte and hands
 * it to the handler of the chosen protocol, which reads the rest of the frame and checks it. A
 * good command takes the next fault step, gets its answer from the handler or the default, and the
 * framed answer leaves through one function that applies the step's faults. Test code runs on
 * other threads: a mutex guards the script, the records and the held answer, atomics carry the
 * switches, and plugging goes through a request flag that the device thread clears.
 */
#include "FakeRegister.h"

#include "SerialPort.h"

#include <algorithm>

namespace {

constexpr uint8_t STX = 0x02, ENQ = 0x05, ACK = 0x06, NAK = 0x15;
constexpr uint16_t kPolyCcitt = 0x1021, kPolyCms = 0x8005;

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

} // namespace

// ---- codecs

uint8_t TFakeRegister::Xor(const std::string& Data)
{
    uint8_t x = 0;
    for (unsigned char c : Data)
        x = static_cast<uint8_t>(x ^ c);
    return x;
}

// Feeds the message bit by bit from the top, with no table. With polynomial 0x1021 the text
// "123456789" gives 0x29B1; empty data gives the start value 0xFFFF.
uint16_t TFakeRegister::Crc16(uint16_t Poly, const std::string& Data)
{
    uint32_t crc = 0xFFFF;
    for (unsigned char c : Data) {
        for (int bit = 7; bit >= 0; --bit) {
            // The bit about to leave the register is compared with the next message bit, and the
            // polynomial is folded in when they differ.
            const bool top = ((crc >> 15) & 1) != (((c >> bit) & 1) != 0);
            crc = (crc << 1) & 0xFFFF;
            if (top)
                crc ^= Poly;
        }
    }
    return static_cast<uint16_t>(crc);
}

// Low byte first: 0x1234 becomes 34 12.
std::string TFakeRegister::Word(uint16_t Value) { return Byte(Value & 0xFF) + Byte(Value >> 8); }

// The check byte covers the length and the data but not STX: data FC gives 02 01 FC FD, since 01 ^
// FC is FD. The length is one byte, so it matches the data only up to 255 bytes.
std::string TFakeRegister::StdFrame(const std::string& Data, uint8_t CheckXor)
{
    const std::string body = Byte(static_cast<int>(Data.size() & 0xFF)) + Data;
    return Byte(STX) + body + Byte(Xor(body) ^ CheckXor);
}

std::string TFakeRegister::Frame2(uint16_t Number, const std::string& Data, uint16_t CrcXor)
{
    // The length counts the two number bytes as well as the data, so three data bytes give 5. The
    // CRC is taken before stuffing and without the leading marker.
    const std::string body = Word(static_cast<uint16_t>(Data.size() + 2)) + Word(Number) + Data;
    const std::string raw = body + Word(Crc16(kPolyCcitt, body) ^ CrcXor);
    std::string frame = Byte(0x8F);
    // Stuffing covers the CRC too, so a raw 0x8F in a well-formed frame can only be its start.
    for (unsigned char c : raw) {
        if (c == 0x8F)
            frame += "\x9F\x81";
        else if (c == 0x9F)
            frame += "\x9F\x83";
        else
            frame += static_cast<char>(c);
    }
    return frame;
}

// Zero length and no number. The CRC of two zero bytes is 0x1D0F, so the frame is 8F 00 00 0F 1D
// and has nothing to stuff.
std::string TFakeRegister::SyncFrame2() { return Byte(0x8F) + Word(0) + Word(Crc16(kPolyCcitt, Word(0))); }

std::string TFakeRegister::Frame3(uint8_t Number, const std::string& Data, uint16_t CrcXor)
{
    // Here the length counts the data alone, unlike protocol 2, and nothing is stuffed.
    const std::string body = Byte(0) + Byte(Number) + Word(static_cast<uint16_t>(Data.size())) + Data;
    return Byte(0x82) + body + Word(Crc16(kPolyCms, body) ^ CrcXor);
}

std::string TFakeRegister::DefaultAnswer(const std::string& Command)
{
    // The explicit length 3 is needed because the literal starts with a zero byte, which would
    // otherwise end it at once.
    return (Command.empty() ? std::string("\xFF") : Command.substr(0, 1)) + std::string("\x00\x11\x22", 3);
}

// ---- set-up

TFakeRegister::TFakeRegister(TFakeProtocol AProtocol) : FProtocol(AProtocol), FLine(std::make_unique<TPtyPair>())
{
    // Started in the body, when all members are initialised: FThread is declared before the flags
    // and the lock that Run uses.
    FThread = std::thread([this] { Run(); });
}

TFakeRegister::~TFakeRegister()
{
    // The loop and a waiting ReadByte both look at this flag. The join must come before the
    // members go, as the thread still uses them.
    FStop = true;
    FThread.join();
    if (FComNumber != 0)
        SetSerialPortPath(FComNumber, "");
}

void TFakeRegister::BindTo(int32_t ComNumber)
{
    // Kept so that Replug can point the same number at the new path; 0 means not bound.
    FComNumber = ComNumber;
    SetSerialPortPath(ComNumber, DevicePath());
}

std::string TFakeRegister::DevicePath() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLine ? FLine->DevicePath() : std::string();
}

void TFakeRegister::Script(std::vector<TFaultStep> Steps)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Replaces whatever was left of an earlier script.
    FScript.assign(Steps.begin(), Steps.end());
}

void TFakeRegister::SetAnswerHandler(TAnswerHandler Handler)
{
    std::lock_guard<std::mutex> guard(FLock);
    FHandler = std::move(Handler);
}

void TFakeRegister::HoldAnswer(const std::string& Answer)
{
    std::lock_guard<std::mutex> guard(FLock);
    FHeldActive = true;
    FHeldFrameData = Answer;
    // An empty step, so the held answer goes out without faults left over from an earlier command.
    FHeldStep = {};
}

void TFakeRegister::ForgetAnswer()
{
    std::lock_guard<std::mutex> guard(FLock);
    FHeldActive = false;
    FHeldStep = {};
    FScript.clear();
}

void TFakeRegister::Unplug()
{
    // The device thread does the work, since it may be in the middle of using the line. The wait
    // ends when it has cleared the request, or after about 1000 sleeps of a millisecond, whichever
    // is first.
    FRequest = 1;
    for (int i = 0; i < 1000 && FRequest != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TFakeRegister::Replug()
{
    FRequest = 2;
    for (int i = 0; i < 1000 && FRequest != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The path is asked for only after the wait, because the new pair brings its own path.
    if (FComNumber != 0)
        SetSerialPortPath(FComNumber, DevicePath());
}

std::string TFakeRegister::Received() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FReceived;
}

std::string TFakeRegister::Sent() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FSent;
}

std::vector<std::string> TFakeRegister::Commands() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCommands;
}

void TFakeRegister::ClearRecords()
{
    std::lock_guard<std::mutex> guard(FLock);
    FReceived.clear();
    FSent.clear();
    FCommands.clear();
}

// ---- the device's thread

void TFakeRegister::Run()
{
    while (!FStop) {
        // Requests are served between frames, so a handler doesn't have the line replaced under
        // it.
        if (const int request = FRequest.load()) {
            if (request == 1) {
                DoUnplug();
            } else {
                // The new pair is made before the lock is taken; only the swap needs it, as
                // DevicePath may be reading FLine.
                auto line = std::make_unique<TPtyPair>();
                std::lock_guard<std::mutex> guard(FLock);
                FLine = std::move(line);
                FUnplugged = false;
                FHeldActive = false; // a device plugged in afresh holds nothing
                FHeldStep = {};
                FNakedStep.reset();
                // Unread bytes of the old line are dropped too, while the script, the records and
                // the last frame number carry over.
                FInput.clear();
                FInputPos = 0;
            }
            // Cleared last, because Unplug and Replug take zero to mean that the work is done.
            FRequest = 0;
        }
        if (FUnplugged) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Each pass writes 64 bytes, and the shorter read below keeps the stream going while
        // commands are still served.
        if (FBabble)
            Write(std::string(64, static_cast<char>(FBabbleByte.load())));
        uint8_t b = 0;
        if (!ReadByte(b, FBabble ? 1 : 5))
            continue;
        switch (FProtocol) {
        case TFakeProtocol::Std: HandleStd(b); break;
        case TFakeProtocol::P2: HandleP2(b); break;
        case TFakeProtocol::P3: HandleP3(b); break;
        }
    }
}

bool TFakeRegister::ReadByte(uint8_t& C, int TimeoutMs)
{
    if (FUnplugged)
        return false;
    // Bytes are handed out from FInput, and the line is read again only when it is used up.
    if (FInputPos >= FInput.size()) {
        FInput.clear();
        FInputPos = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
        char buf[4096];
        for (;;) {
            // Reading comes before the deadline check, so bytes already waiting are taken even
            // when the time is up.
            const ssize_t n = ::read(FLine->Master(), buf, sizeof buf);
            if (n > 0) {
                FInput.assign(buf, static_cast<size_t>(n));
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || FStop || FRequest != 0)
                return false;
            pollfd pfd{FLine->Master(), POLLIN, 0};
            // Slices of at most 5 ms let a stop or a plug request cut a longer wait short.
            poll(&pfd, 1, static_cast<int>(std::min<int64_t>(left, 5)));
        }
    }
    C = static_cast<uint8_t>(FInput[FInputPos++]);
    if (FRecording) {
        std::lock_guard<std::mutex> guard(FLock);
        FReceived += static_cast<char>(C);
    }
    // On a paced line the byte arrives one byte time after the previous one.
    if (const int bps = FBitsPerSecond) {
        // FRecvClock is the moment the byte would have arrived on a real line. At 9600 bits per
        // second a byte takes about 1.04 ms, so ten bytes read in one go are stamped from now to
        // about 9.4 ms ahead; after a quiet spell the clock catches up with now.
        const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / bps);
        FRecvClock = std::max(FRecvClock, Clock::now() - byteTime) + byteTime;
    }
    return true;
}

void TFakeRegister::Write(const std::string& Data)
{
    if (FUnplugged || Data.empty())
        return;
    if (FRecording) {
        std::lock_guard<std::mutex> guard(FLock);
        FSent += Data;
    }
    const int bps = FBitsPerSecond;
    if (bps == 0) {
        FLine->Write(Data);
        return;
    }
    // The device answers after the last byte it got has arrived, then at line speed.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / bps);
    auto due = std::max(FRecvClock, Clock::now());
    size_t done = 0;
    while (done < Data.size()) {
        std::this_thread::sleep_until(due);
        size_t count = 1;
        // Bytes already overdue go out in the same write: waking three byte times late sends four.
        // Moving the due time by whole byte times keeps a late wake-up from slowing the average
        // speed.
        const auto now = Clock::now();
        while (done + count < Data.size() && due + byteTime * count <= now)
            ++count;
        FLine->Write(Data.substr(done, count));
        done += count;
        due += byteTime * count;
    }
}

void TFakeRegister::DoUnplug()
{
    std::lock_guard<std::mutex> guard(FLock);
    FLine->Hangup();
    // From here ReadByte and Write return at once, until a replug makes a new line.
    FUnplugged = true;
}

TFaultStep TFakeRegister::NextStep()
{
    std::lock_guard<std::mutex> guard(FLock);
    // Past the end of the script a default step is given, which has no faults.
    if (FScript.empty())
        return {};
    TFaultStep step = FScript.front();
    FScript.pop_front();
    return step;
}

std::string TFakeRegister::MakeAnswer(const std::string& Command)
{
    TAnswerHandler handler;
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FRecording)
            FCommands.push_back(Command);
        // The handler is copied and then called without the lock, so it may call methods that take
        // this non-recursive mutex, and the test may replace it meanwhile.
        handler = FHandler;
    }
    return handler ? handler(Command) : DefaultAnswer(Command);
}

void TFakeRegister::Think()
{
    if (FBitsPerSecond != 0)
        std::this_thread::sleep_until(FRecvClock); // the command's last byte has arrived
    if (const int ms = FThinkMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Garbage, pieces and the pulled plug of the first send; the check damage of each send.
void TFakeRegister::ClearOneShotFaults(TFaultStep& Step)
{
    Step.GarbageBefore.clear();
    Step.GarbageInside.clear();
    Step.SplitAt.clear();
    Step.TruncateBy = 0;
}

void TFakeRegister::WriteAnswerFrame(std::string Frame, TFaultStep& Step)
{
    // The cut comes first, then the garbage goes in, so SplitAt and UnplugAfter count bytes of the
    // damaged frame, not counting GarbageBefore. The minimum keeps a large TruncateBy from
    // wrapping below zero.
    if (Step.TruncateBy > 0)
        Frame.resize(Frame.size() - std::min<size_t>(Frame.size(), static_cast<size_t>(Step.TruncateBy)));
    if (!Step.GarbageInside.empty() && Frame.size() > 3)
        Frame.insert(3, Step.GarbageInside);
    Write(Step.GarbageBefore);
    // Zero pulls the plug before the first frame byte. SplitAt is not used on this path.
    if (Step.UnplugAfter >= 0) {
        Write(Frame.substr(0, static_cast<size_t>(Step.UnplugAfter)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the bytes reach the port
        DoUnplug();
        Step = {};
        return;
    }
    size_t from = 0;
    // Cuts are offsets from the frame's start and must ascend: 2 and 5 in a seven-byte frame give
    // pieces of 2, 3 and 2 bytes.
    for (size_t cut : Step.SplitAt) {
        cut = std::min(cut, Frame.size());
        Write(Frame.substr(from, cut - from));
        from = cut;
        std::this_thread::sleep_for(std::chrono::milliseconds(Step.SplitGapMs));
    }
    Write(Frame.substr(from));
    ClearOneShotFaults(Step);
}

// Protocol 1, device side: ENQ is answered ACK (an answer is held, and follows) or NAK (ready);
// a command frame is answered ACK (then the answer frame) or NAK (bad check); the answer
// stays held until the host's ACK.
void TFakeRegister::HandleStd(uint8_t B)
{
    bool held;
    {
        std::lock_guard<std::mutex> guard(FLock);
        held = FHeldActive;
    }
    if (B == ACK) {
        std::lock_guard<std::mutex> guard(FLock);
        FHeldActive = false;
        return;
    }
    if (B == ENQ) {
        FNakedStep.reset(); // a new exchange
        if (FSilent)
            return;
        if (!held) {
            Write(Byte(NAK));
            return;
        }
        Write(Byte(ACK));
        WriteHeldAnswer();
        return;
    }
    if (B != STX)
        return;
    uint8_t len = 0;
    if (!ReadByte(len, FByteTimeoutMs))
        return;
    std::string body;
    // Runs once more than the length says, to take the check byte as well; body is therefore not
    // empty even for length 0.
    for (int i = 0; i <= len; ++i) {
        uint8_t c = 0;
        if (!ReadByte(c, FByteTimeoutMs))
            return;
        body += static_cast<char>(c);
    }
    const std::string data = body.substr(0, len);
    // A damaged frame is refused before a step is taken, so it uses up nothing of the script.
    if (static_cast<uint8_t>(body.back()) != Xor(Byte(len) + data)) {
        Write(Byte(NAK));
        return;
    }
    if (FSilent)
        return;
    // The frame sent again after a NAK belongs to the step that NAKed it.
    TFaultStep step = FNakedStep ? *FNakedStep : NextStep();
    FNakedStep.reset();
    if (step.NoReceipt)
        return;
    // With NakFrames 2 the first two sends are refused and the third goes on with the rest of the
    // same step.
    if (step.NakFrames > 0) {
        --step.NakFrames;
        FNakedStep = step;
        Write(Byte(NAK));
        return;
    }
    Write(step.BeforeReceipt);
    Write(Byte(ACK));
    const std::string answer = MakeAnswer(data);
    Think();
    // The command has been recorded and its handler run by now; dropping the held answer makes the
    // next ENQ get a NAK.
    if (step.NoAnswer) {
        std::lock_guard<std::mutex> guard(FLock);
        FHeldActive = false;
        FHeldStep = {};
        return;
    }
    {
        std::lock_guard<std::mutex> guard(FLock);
        // Held before it is sent, so an ENQ from a host that missed it brings the same answer
        // again.
        FHeldActive = true;
        FHeldFrameData = answer;
        FHeldStep = step;
    }
    WriteHeldAnswer();
}

// The held answer goes out with its step's faults; the test thread may replace or drop the held
// answer meanwhile, so the step is taken and its one-shot faults cleared under the lock.
void TFakeRegister::WriteHeldAnswer()
{
    std::string data;
    TFaultStep step;
    uint8_t damage = 0;
    {
        std::lock_guard<std::mutex> guard(FLock);
        data = FHeldFrameData;
        // Counts sends rather than commands: with 2, the first two sends have every check bit
        // flipped and the third is good.
        if (FHeldStep.BadCheck > 0) {
            --FHeldStep.BadCheck;
            damage = 0xFF;
        }
        step = FHeldStep;
        ClearOneShotFaults(FHeldStep);
    }
    // Sent outside the lock, because Write takes the same lock to record and may sleep on a paced
    // line.
    WriteAnswerFrame(StdFrame(data, damage), step);
}

bool TFakeRegister::ReadUnstuffed(uint8_t& C)
{
    if (!ReadByte(C, FByteTimeoutMs))
        return false;
    // Undoes the stuffing of Frame2: 9F 81 is 8F and 9F 83 is 9F. Another second byte fails the
    // read, and the frame is abandoned.
    if (C != 0x9F)
        return true;
    uint8_t next = 0;
    if (!ReadByte(next, FByteTimeoutMs))
        return false;
    if (next == 0x81)
        C = 0x8F;
    else if (next == 0x83)
        C = 0x9F;
    else
        return false;
    return true;
}

// Protocol 2, device side: the synchronisation frame is answered with the last frame number
// the device saw; a command frame with its own number.
void TFakeRegister::HandleP2(uint8_t B)
{
    if (B != 0x8F)
        return;
    std::string raw;
    auto take = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint8_t c = 0;
            if (!ReadUnstuffed(c))
                return false;
            raw += static_cast<char>(c);
        }
        return true;
    };
    if (!take(2))
        return;
    const uint16_t len = static_cast<uint16_t>(static_cast<uint8_t>(raw[0]) | (static_cast<uint8_t>(raw[1]) << 8));
    // The length leaves out the CRC, hence two more; a length of 5 means seven further bytes after
    // unstuffing.
    if (!take(static_cast<size_t>(len) + 2))
        return;
    const std::string body = raw.substr(0, raw.size() - 2);
    const uint16_t crc =
        static_cast<uint16_t>(static_cast<uint8_t>(raw[raw.size() - 2]) | (static_cast<uint8_t>(raw.back()) << 8));
    if (crc != Crc16(kPolyCcitt, body) || FSilent)
        return;
    if (len == 0) {
        Write(Frame2(FLastNumber, ""));
        return;
    }
    // A length of 1 has no room for the frame number read below.
    if (len < 2)
        return;
    const uint16_t number = static_cast<uint16_t>(static_cast<uint8_t>(body[2]) | (static_cast<uint8_t>(body[3]) << 8));
    // Stored before the faults apply, so an unanswered command still changes the reply to the next
    // synchronisation.
    FLastNumber = number;
    TFaultStep step = NextStep();
    const std::string answer = MakeAnswer(body.substr(4));
    Think();
    if (step.NoAnswer)
        return;
    const uint16_t damage = step.BadCheck > 0 ? 0x0101 : 0;
    // The cast wraps the number: command 0 with a delta of -1 is answered as 0xFFFF. Nothing is
    // held, so a repeated command counts as a new one and takes another step.
    WriteAnswerFrame(Frame2(static_cast<uint16_t>(number + step.FrameDelta), answer, damage), step);
}

// Protocol 3, device side: PSEL 0x90 is confirmed with 0x91; a frame is answered with the
// same frame number.
void TFakeRegister::HandleP3(uint8_t B)
{
    if (B == 0x90) {
        if (FPselReply >= 0 && !FSilent)
            Write(Byte(FPselReply));
        return;
    }
    if (B != 0x82)
        return;
    std::string body;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = 0;
        if (!ReadByte(c, FByteTimeoutMs))
            return;
        body += static_cast<char>(c);
    }
    // The first header byte is not examined, though the CRC covers it; the length is in the third
    // and fourth.
    const size_t len = static_cast<uint8_t>(body[2]) | (static_cast<uint8_t>(body[3]) << 8);
    std::string rest;
    for (size_t i = 0; i < len + 2; ++i) {
        uint8_t c = 0;
        if (!ReadByte(c, FByteTimeoutMs))
            return;
        rest += static_cast<char>(c);
    }
    // The CRC covers the four header bytes and the data, so the two trailing bytes stay out of
    // body.
    body += rest.substr(0, len);
    const uint16_t crc =
        static_cast<uint16_t>(static_cast<uint8_t>(rest[len]) | (static_cast<uint8_t>(rest[len + 1]) << 8));
    if (crc != Crc16(kPolyCms, body) || FSilent)
        return;
    const auto number = static_cast<uint8_t>(body[1]);
    TFaultStep step = NextStep();
    const std::string answer = MakeAnswer(body.substr(4));
    Think();
    if (step.NoAnswer)
        return;
    const uint16_t damage = step.BadCheck > 0 ? 0x0101 : 0;
    // The number is one byte here, so 0 with a delta of -1 becomes 255.
    WriteAnswerFrame(Frame3(static_cast<uint8_t>(number + step.FrameDelta), answer, damage), step);
}
