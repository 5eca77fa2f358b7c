#pragma once

#include "Logger.h"
#include "SerialPort.h"

#include <cstdint>
#include <memory>
#include <string>

// One command exchange; a shared port keeps one and reuses it for every command.
struct TCommandRec
{
    uint16_t Code = 0; // command code for protocol 1's special cases
    std::string Name;
    std::string Command; // command bytes, unframed
    std::string Answer;  // out: answer bytes, unframed
    int32_t Timeout = 0; // ms allowed for the device to start answering
    std::string TxData;  // out: bytes written for this command
    std::string RxData;  // out: bytes read while getting the answer
};

// What a protocol's frame check says of one answer frame.
enum class TFrameVerdict
{
    Ok,
    NoStart,      // empty, or not the start byte first
    Incomplete,   // fewer bytes than the frame's length asks for
    TooLong,      // bytes after the frame's check
    BadLength,    // a length the frame cannot have
    BadEscape,    // an escape byte followed by anything but the two escaped codes
    WrongChannel, // protocol 3: another channel
    WrongNumber,  // protocol 3: not the command's frame number
    BadCheck      // the check byte or CRC does not match
};

// The verdict on one frame, with its data (and frame number where the protocol has one)
// when it is Ok.
struct TFrameCheck
{
    TFrameVerdict Verdict = TFrameVerdict::NoStart;
    std::string Data;
    uint16_t Number = 0;
    bool Ok() const { return Verdict == TFrameVerdict::Ok; }
};

// A link protocol of the register over one serial port.
class IPrinterProtocol
{
public:
    virtual ~IPrinterProtocol() = default;
    // Frames Command.Command, writes it, reads and checks the answer and fills Answer, TxData
    // and RxData; raises EDriverError on failure.
    virtual void Send(TCommandRec& Command) = 0;
    // The framed bytes of Data, with no line traffic.
    virtual std::string Encode(const std::string& Data) = 0;
    virtual void Sync() = 0;
    virtual void Reset() = 0;
};

using TPrinterProtocolPtr = std::shared_ptr<IPrinterProtocol>;
using TSerialPortPtr = std::shared_ptr<ISerialPort>;

// What the three protocols share: the logger named after the class, the port, the shared
// parameters (not owned) and the bytes of the current command.
class TPrinterProtocolBase : public IPrinterProtocol
{
protected:
    TPrinterProtocolBase(const std::string& AName, TSerialPortPtr APort, TConnectionParams& AParams)
        : FLogger(AName), FPort(std::move(APort)), FParams(AParams)
    {}
    [[noreturn]] void NoConnection() const { RaiseDriverError(E_NOCONNECTION, SNoConnection); }
    // Refuses, before anything is written, a command whose length the frame cannot carry.
    void CheckCommandLength(const std::string& Data, size_t MaxLength) const;

    TLogger FLogger;
    TSerialPortPtr FPort;
    TConnectionParams& FParams;
    std::string FOutput;    // answer bytes of the current command
    std::string FRawInput;  // bytes written
    std::string FRawOutput; // bytes read
};

class TPrinterProtocolFactory
{
public:
    virtual ~TPrinterProtocolFactory() = default;
    virtual TPrinterProtocolPtr Instance(TSerialPortPtr APort, TConnectionParams& AParams) const = 0;
};

class TPrinterProtocolStdFactory : public TPrinterProtocolFactory
{
public:
    TPrinterProtocolPtr Instance(TSerialPortPtr APort, TConnectionParams& AParams) const override;
};

class TPrinterProtocol2Factory : public TPrinterProtocolFactory
{
public:
    TPrinterProtocolPtr Instance(TSerialPortPtr APort, TConnectionParams& AParams) const override;
};

class TPrinterProtocol3Factory : public TPrinterProtocolFactory
{
public:
    TPrinterProtocolPtr Instance(TSerialPortPtr APort, TConnectionParams& AParams) const override;
};

// 1: protocol 2, 2: protocol 3, anything else: protocol 1.
const TPrinterProtocolFactory& GetProtocolFactory(int32_t ProtocolType);
