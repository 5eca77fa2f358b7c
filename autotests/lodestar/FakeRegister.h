#pragma once

// A fake register for tests and benchmarks: a real peer on the master side of a pseudo-terminal
// pair that speaks the device side of the three link protocols. Its frame and check-sum code
// is its own (not the server's), checked against published check values. It records every byte
// it receives and every byte it writes, and follows a script of faults, one step per command.

#include "autotests/common/PtyPair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum class TFakeProtocol
{
    Std,
    P2,
    P3
};

// What goes wrong with one command's exchange.
struct TFaultStep
{
    bool NoReceipt = false;      // protocol 1: the command frame gets neither ACK nor NAK
    int NakFrames = 0;           // protocol 1: NAK for this many sends of the command frame
    std::string BeforeReceipt;   // protocol 1: written before the ACK of the command frame
    bool NoAnswer = false;       // the command is taken but never answered
    int BadCheck = 0;            // this many sends of the answer carry a damaged check byte or CRC
    int TruncateBy = 0;          // bytes left off the end of the answer frame (its check)
    std::string GarbageBefore;   // written before the answer frame
    std::string GarbageInside;   // written after the answer frame's third byte
    int FrameDelta = 0;          // the answer's frame number = the command's + this (stale: -1)
    std::vector<size_t> SplitAt; // the answer frame is written in pieces cut here...
    int SplitGapMs = 0;          // ...with these gaps
    int UnplugAfter = -1;        // the device is pulled out after this many bytes of the answer frame
};

class TFakeRegister
{
public:
    using TAnswerHandler = std::function<std::string(const std::string& Command)>;

    explicit TFakeRegister(TFakeProtocol AProtocol);
    ~TFakeRegister();
    TFakeRegister(const TFakeRegister&) = delete;
    TFakeRegister& operator=(const TFakeRegister&) = delete;

    // Points COMn at this device (again after every Replug).
    void BindTo(int32_t ComNumber);
    // The device's path (a link to the pseudo-terminal's slave, gone while unplugged).
    std::string DevicePath() const;

    // Steps for the next commands, in order; commands beyond the script go well.
    void Script(std::vector<TFaultStep> Steps);
    // Answer bytes (unframed) for a command; the default is DefaultAnswer. The handler runs on
    // the fake's thread: it captures what it uses by value.
    void SetAnswerHandler(TAnswerHandler Handler);
    void SetThinkTime(int Ms) { FThinkMs = Ms; }
    // Paces the line at this speed (bits per second, 10 bits a byte) both ways; 0: no pacing.
    void SetPacing(int BitsPerSecond) { FBitsPerSecond = BitsPerSecond; }
    // Protocol 3: the reply to 0x90; -1 for none.
    void SetPselReply(int Byte) { FPselReply = Byte; }
    // Protocol 2: the frame number given in reply to the first synchronisation.
    void SetSyncNumber(uint16_t Number) { FLastNumber = Number; }
    // Records commands but never answers.
    void SetSilent(bool Value) { FSilent = Value; }
    // Writes a continuous stream of this byte while on.
    void SetBabble(bool Value, uint8_t Byte = 0x55)
    {
        FBabbleByte = Byte;
        FBabble = Value;
    }
    // Protocol 1: an answer the device still holds, offered to the next ENQ.
    void HoldAnswer(const std::string& Answer);
    // Drops a held answer and the rest of the script.
    void ForgetAnswer();
    void Unplug();
    // A new line in place of the pulled one (a new slave path, bound again).
    void Replug();

    // Recording of bytes and commands, on by default (off for long runs).
    void SetRecording(bool Value) { FRecording = Value; }
    std::string Received() const;
    std::string Sent() const;
    std::vector<std::string> Commands() const;
    void ClearRecords();

    // The fake's own codecs.
    static uint8_t Xor(const std::string& Data);
    // MSB first, initial 0xFFFF, no reflection, no final XOR.
    static uint16_t Crc16(uint16_t Poly, const std::string& Data);
    static std::string Word(uint16_t Value);
    static std::string StdFrame(const std::string& Data, uint8_t CheckXor = 0);
    static std::string Frame2(uint16_t Number, const std::string& Data, uint16_t CrcXor = 0);
    static std::string SyncFrame2();
    static std::string Frame3(uint8_t Number, const std::string& Data, uint16_t CrcXor = 0);
    // Command code, error 0, then two data bytes.
    static std::string DefaultAnswer(const std::string& Command);

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    bool ReadByte(uint8_t& C, int TimeoutMs);
    void Write(const std::string& Data);
    void WriteAnswerFrame(std::string Frame, TFaultStep& Step);
    void WriteHeldAnswer();
    // Faults that apply to one send of an answer only.
    static void ClearOneShotFaults(TFaultStep& Step);
    void DoUnplug();
    TFaultStep NextStep();
    std::string MakeAnswer(const std::string& Command);
    void Think();

    void HandleStd(uint8_t B);
    void HandleP2(uint8_t B);
    void HandleP3(uint8_t B);
    bool ReadUnstuffed(uint8_t& C);

    const TFakeProtocol FProtocol;
    std::unique_ptr<TPtyPair> FLine;
    int32_t FComNumber = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequest{0}; // 1 unplug, 2 replug; the thread runs it and clears it

    mutable std::mutex FLock;
    std::deque<TFaultStep> FScript;
    TAnswerHandler FHandler;
    std::string FReceived;
    std::string FSent;
    std::vector<std::string> FCommands;

    std::atomic<int> FThinkMs{0};
    std::atomic<int> FBitsPerSecond{0};
    std::atomic<int> FPselReply{0x91};
    std::atomic<bool> FSilent{false};
    std::atomic<bool> FRecording{true};
    std::atomic<bool> FBabble{false};
    std::atomic<uint8_t> FBabbleByte{0x55};
    int FByteTimeoutMs = 200;

    // Thread-only state.
    std::string FInput;
    size_t FInputPos = 0;
    Clock::time_point FRecvClock{};
    bool FHeldActive = false;
    std::string FHeldFrameData;
    TFaultStep FHeldStep;
    std::optional<TFaultStep> FNakedStep;
    std::atomic<uint16_t> FLastNumber{0x0100};
    bool FUnplugged = false;
};
