#pragma once

// A serial line to a fake register: the fake on the master side of a pseudo-terminal, a real
// TComPort on the slave side, through the COMn resolver.

#include "FakeRegister.h"

#include "BinUtils.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Bytes from hex text such as "02 01 FC FD".
inline std::string Bytes(const std::string& Hex) { return HexToStr(Hex); }

inline std::string Hex(const std::string& Data) { return StrToHex(Data); }

// Runs Fn and gives the EDriverError code it raised (0 when none, 1 for other exceptions).
inline int32_t ErrorCodeOf(const std::function<void()>& Fn, std::string* Message = nullptr)
{
    try {
        Fn();
    } catch (const EDriverError& e) {
        if (Message)
            *Message = e.what();
        return e.ErrorCode();
    } catch (const std::exception& e) {
        if (Message)
            *Message = e.what();
        return 1;
    }
    return 0;
}

// Waits, at most TimeoutMs, until Done holds.
inline bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 2000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int64_t MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
}

class TLine
{
public:
    static constexpr int32_t kCom = 57;

    explicit TLine(TFakeProtocol Protocol, int32_t Timeout = 100) : Fake(Protocol)
    {
        Fake.BindTo(kCom);
        Params.ComNumber = kCom;
        Params.BaudRate = 6;
        Params.Timeout = Timeout;
        Port = CreateComPort(Params);
        Port->Open();
    }

    // The server's bytes as the fake got them, once Count of them have arrived.
    std::string Received(size_t Count)
    {
        WaitUntil([&] { return Fake.Received().size() >= Count; }, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // nothing more should come
        return Fake.Received();
    }

    TFakeRegister Fake;
    TConnectionParams Params;
    std::shared_ptr<ISerialPort> Port;
};
