/*
 * Talks to a block server over TCP loopback or a Unix socket, and wraps one remote object in typed
 * calls. A proxy method turns its arguments into an invoke request, Call sends the encoded block
 * and waits for one reply, and the result is decoded on the way back. The calls are synchronous
 * and share one socket, so a connection must be made first and each reply read before the next
 * request. Raw sending and waiting for a close are there for use without the request and reply
 * cycle.
 */
#include "LodestarTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace DataBlock;

TBlockConnection::~TBlockConnection() { Close(); }

void TBlockConnection::Close()
{
    if (FSocket >= 0)
        ::close(FSocket);
    // Marks the socket as gone, so closing again, as the destructor may do, does nothing.
    FSocket = -1;
}

bool TBlockConnection::ConnectTcp(uint16_t port, const char* sourceAddress)
{
    Close();
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding first lets the caller choose the address the server sees, such as 127.0.0.2. The
    // port stays 0, so the system picks one.
    if (sourceAddress) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, sourceAddress, &source.sin_addr) != 1 ||
            ::bind(FSocket, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            Close();
            return false;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    // Sends small blocks at once instead of letting Nagle's algorithm hold them back, which would
    // add delay to short calls.
    int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool TBlockConnection::ConnectUnix(const std::string& path)
{
    Close();
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit together with its closing zero byte, which the copy below includes.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    return true;
}

bool TBlockConnection::SendRaw(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TBlockConnection::readExactly(char* buffer, size_t size, int timeoutMs)
{
    // One deadline covers the whole read, so a peer that trickles bytes can't extend it. Timeout,
    // close and error all give false, and bytes already taken are not put back, so the stream may
    // then stand in the middle of a block.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pfd{FSocket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(FSocket, buffer + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

std::optional<TDataBlock> TBlockConnection::ReadBlock(int timeoutMs)
{
    char header[kHeaderSize];
    if (!readExactly(header, sizeof header, timeoutMs))
        return std::nullopt;
    const TBlockHeader h = DecodeHeader(header, UINT32_MAX);
    TDataBlock block{h.Signature, std::string(h.Length, '\0')};
    // The payload gets a fresh timeout, so a block can take up to twice timeoutMs. An empty
    // payload skips the read.
    if (h.Length && !readExactly(block.Payload.data(), h.Length, timeoutMs))
        return std::nullopt;
    return block;
}

bool TBlockConnection::WaitClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{FSocket, POLLIN, 0};
        // Waits in steps of 50 ms, so the method can run past its deadline by about that much.
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
        // Data that still arrives is read and thrown away; an end of stream or a hard error such
        // as a reset counts as closed.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

TDataBlock TBlockConnection::Call(const TDataBlock& block, int timeoutMs)
{
    if (!SendRaw(EncodeBlock(block)))
        throw EConnectionLost("send failed");
    auto result = ReadBlock(timeoutMs);
    if (!result)
        throw EConnectionLost("no result");
    // Looked at before the action check below, since an error block carries its own action rather
    // than the request's. The server's code and message reach the caller as ERemoteError, while
    // transport trouble and mismatched replies become EConnectionLost.
    if (result->Action() == TBlockAction::Error) {
        const TErrorResult e = DecodeErrorResult(result->Payload);
        throw ERemoteError(e.Code, e.Message);
    }
    if (!result->IsResult() || result->Action() != block.Action())
        throw EConnectionLost("unexpected block");
    return *result;
}

int32_t TBlockConnection::CreateObject(const std::string& classID, int timeoutMs)
{
    return DecodeCreateObjectResult(Call(EncodeCreateObject(classID), timeoutMs).Payload);
}

// Waits for the reply even though its payload is not used; otherwise the next call would read it
// as its own.
void TBlockConnection::FreeObject(int32_t objectID) { Call(EncodeFreeObject(objectID)); }

std::vector<int32_t> TBlockConnection::GetIDs(int32_t objectID, const std::vector<std::string>& names)
{
    return DecodeGetIDsResult(Call(EncodeGetIDs(objectID, names)).Payload);
}

TInvokeResult TBlockConnection::Invoke(int32_t objectID, int32_t dispID, int32_t flags, const TDataValues& args)
{
    return DecodeInvokeResult(Call(EncodeInvoke({objectID, dispID, flags, args})).Payload);
}

// Proxy ------------------------------------------------------------------------------------

TDataValue TRemoteLodestar::call(int32_t dispID, const TDataValues& args, int32_t flags)
{
    // Only the return value is passed on; a method with output arguments has to use Invoke itself,
    // as SendData does.
    return FConnection.Invoke(FObject, dispID, flags, args).Result;
}

int32_t TRemoteLodestar::callInt(int32_t dispID, const TDataValues& args, int32_t flags)
{
    // std::get throws std::bad_variant_access if the server returned another type, so a wrong
    // result type shows up as an exception.
    return std::get<int32_t>(call(dispID, args, flags));
}

std::string TRemoteLodestar::callText(int32_t dispID, const TDataValues& args, int32_t flags)
{
    return std::get<std::string>(call(dispID, args, flags));
}

int32_t TRemoteLodestar::OpenPort(int32_t PortNumber, int32_t BaudRate, int32_t Timeout)
{
    // The first argument is the dispatch number that selects the remote method; it must agree with
    // the server's numbering.
    return callInt(1, {PortNumber, BaudRate, Timeout});
}
int32_t TRemoteLodestar::ClosePort() { return callInt(2); }
std::string TRemoteLodestar::SendData(int32_t CmdTimeout, const std::string& TxData, int32_t& ResultCode)
{
    // The last argument only holds the place of the output parameter. Its value comes back as the
    // first entry of Outs, and at() throws if there is none.
    const TInvokeResult r = FConnection.Invoke(FObject, 5, DISPATCH_METHOD, {CmdTimeout, TxData, int32_t(0)});
    ResultCode = std::get<int32_t>(r.Outs.at(0));
    return std::get<std::string>(r.Result);
}
std::string TRemoteLodestar::FileVersion() { return callText(7, {}, DISPATCH_PROPERTYGET); }
std::string TRemoteLodestar::ResultDescription() { return callText(8, {}, DISPATCH_PROPERTYGET); }
int32_t TRemoteLodestar::OpenCheck(int32_t PortNumber, int32_t Password) { return callInt(13, {PortNumber, Password}); }
int32_t TRemoteLodestar::CloseCheck(int32_t PortNumber) { return callInt(14, {PortNumber}); }
int32_t TRemoteLodestar::Connect(int32_t AAppPID, const std::string& AAppName, const std::string& ACompName)
{
    return callInt(15, {AAppPID, AAppName, ACompName});
}
std::string TRemoteLodestar::GetComputerName() { return callText(21); }
int32_t TRemoteLodestar::ResultCode() { return callInt(3, {}, DISPATCH_PROPERTYGET); }
int32_t TRemoteLodestar::LockPort(int32_t PortNumber) { return callInt(4, {PortNumber}); }
int32_t TRemoteLodestar::UnlockPort() { return callInt(6); }
int32_t TRemoteLodestar::AdminUnlockPort(int32_t PortNumber) { return callInt(9, {PortNumber}); }
int32_t TRemoteLodestar::AdminUnlockPorts() { return callInt(10); }
int32_t TRemoteLodestar::ProtocolType() { return callInt(201, {}, DISPATCH_PROPERTYGET); }
// Shares number 201 with the getter; the flag alone tells writing from reading.
void TRemoteLodestar::setProtocolType(int32_t value) { call(201, {value}, DISPATCH_PROPERTYPUT); }
std::string TRemoteLodestar::RawAnswer() { return callText(202, {}, DISPATCH_PROPERTYGET); }
std::string TRemoteLodestar::RawTxData() { return callText(203, {}, DISPATCH_PROPERTYGET); }
