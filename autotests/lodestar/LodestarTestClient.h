#pragma once

// A client of the server's socket service for tests and benchmarks: a blocking connection
// speaking data blocks, and an ILodestar proxy over one remote object.
#include "DataBlock.h"
#include "LodestarLib.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// An error block answered by the server.
class ERemoteError : public std::runtime_error
{
public:
    ERemoteError(int32_t code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int32_t Code;
};

// The connection ended (or broke) before a result came.
class EConnectionLost : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TBlockConnection
{
public:
    TBlockConnection() = default;
    ~TBlockConnection();
    TBlockConnection(const TBlockConnection&) = delete;
    TBlockConnection& operator=(const TBlockConnection&) = delete;

    // To the loopback address, from sourceAddress when given (say "127.0.0.2").
    bool ConnectTcp(uint16_t port, const char* sourceAddress = nullptr);
    bool ConnectUnix(const std::string& path);
    void Close();
    int Socket() const { return FSocket; }

    // Sends raw bytes (false when the peer is gone).
    bool SendRaw(const std::string& bytes);
    // The next block, or none when the peer closed or nothing came within timeoutMs.
    std::optional<DataBlock::TDataBlock> ReadBlock(int timeoutMs = 10000);
    // True when the server closed the connection within timeoutMs.
    bool WaitClosed(int timeoutMs = 5000);

    // One call: sends the block and reads the result; raises ERemoteError for an error block
    // and EConnectionLost when no result comes.
    DataBlock::TDataBlock Call(const DataBlock::TDataBlock& block, int timeoutMs = 10000);

    int32_t CreateObject(const std::string& classID = kLodestarClassID, int timeoutMs = 10000);
    void FreeObject(int32_t objectID);
    std::vector<int32_t> GetIDs(int32_t objectID, const std::vector<std::string>& names);
    DataBlock::TInvokeResult Invoke(int32_t objectID, int32_t dispID, int32_t flags,
                                    const DataBlock::TDataValues& args);

private:
    bool readExactly(char* buffer, size_t size, int timeoutMs);
    int FSocket = -1;
};

// ILodestar over one remote object of a connection.
class TRemoteLodestar : public ILodestar
{
public:
    TRemoteLodestar(TBlockConnection& connection, int32_t objectID) : FConnection(connection), FObject(objectID) {}

    int32_t OpenPort(int32_t PortNumber, int32_t BaudRate, int32_t Timeout) override;
    int32_t ClosePort() override;
    std::string SendData(int32_t CmdTimeout, const std::string& TxData, int32_t& ResultCode) override;
    std::string FileVersion() override;
    std::string ResultDescription() override;
    int32_t OpenCheck(int32_t PortNumber, int32_t Password) override;
    int32_t CloseCheck(int32_t PortNumber) override;
    int32_t Connect(int32_t AAppPID, const std::string& AAppName, const std::string& ACompName) override;
    std::string GetComputerName() override;
    int32_t ResultCode() override;
    int32_t LockPort(int32_t PortNumber) override;
    int32_t UnlockPort() override;
    int32_t AdminUnlockPort(int32_t PortNumber) override;
    int32_t AdminUnlockPorts() override;
    int32_t ProtocolType() override;
    void setProtocolType(int32_t value) override;
    std::string RawAnswer() override;
    std::string RawTxData() override;

    int32_t ObjectID() const { return FObject; }

private:
    DataBlock::TDataValue call(int32_t dispID, const DataBlock::TDataValues& args = {},
                               int32_t flags = DISPATCH_METHOD);
    int32_t callInt(int32_t dispID, const DataBlock::TDataValues& args = {}, int32_t flags = DISPATCH_METHOD);
    std::string callText(int32_t dispID, const DataBlock::TDataValues& args = {}, int32_t flags = DISPATCH_METHOD);

    TBlockConnection& FConnection;
    int32_t FObject;
};

// A SendData call of the object as one block on the wire, for raw pipelines.
inline std::string SendDataBlock(int32_t objectID, const std::string& hex)
{
    return DataBlock::EncodeBlock(
        DataBlock::EncodeInvoke({objectID, 5, DISPATCH_METHOD, {int32_t(5000), hex, int32_t(0)}}));
}
