#pragma once

#include "DataBlock.h"
#include "common/TextMarker.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Type library LodestarLib: the automation interface ILodestar of the server's class and its
// dispatch table (member names, dispatch ids, parameters).

inline constexpr const char* kLodestarLibID = "{8388A0FE-11BA-4077-9FC2-4EA52FE4609C}";
inline constexpr const char* kILodestarIID = "{946341A6-F43F-4229-B011-B66BABBC2B5D}";
inline constexpr const char* kLodestarClassID = "{D8C75119-EDB4-48B0-B8C0-67D54986573E}";
inline constexpr const char* kLodestarProgID = "LodestarLib.Lodestar";
// The program's title (captions, the tray hint, message boxes).
inline constexpr const char* kLodestarTitle = N_("Лоудстар");
inline constexpr int kLodestarLibMajor = 1;
inline constexpr int kLodestarLibMinor = 3;

class ILodestar
{
public:
    virtual ~ILodestar() = default;

    virtual int32_t OpenPort(int32_t PortNumber, int32_t BaudRate, int32_t Timeout) = 0;
    virtual int32_t ClosePort() = 0;
    virtual std::string SendData(int32_t CmdTimeout, const std::string& TxData, int32_t& ResultCode) = 0;
    virtual std::string FileVersion() = 0;
    virtual std::string ResultDescription() = 0;
    virtual int32_t OpenCheck(int32_t PortNumber, int32_t Password) = 0;
    virtual int32_t CloseCheck(int32_t PortNumber) = 0;
    virtual int32_t Connect(int32_t AAppPID, const std::string& AAppName, const std::string& ACompName) = 0;
    virtual std::string GetComputerName() = 0;
    virtual int32_t ResultCode() = 0;
    virtual int32_t LockPort(int32_t PortNumber) = 0;
    virtual int32_t UnlockPort() = 0;
    virtual int32_t AdminUnlockPort(int32_t PortNumber) = 0;
    virtual int32_t AdminUnlockPorts() = 0;
    virtual int32_t ProtocolType() = 0;
    virtual void setProtocolType(int32_t value) = 0;
    virtual std::string RawAnswer() = 0;
    virtual std::string RawTxData() = 0;
};

// Invoke flags.
inline constexpr int32_t DISPATCH_METHOD = 1;
inline constexpr int32_t DISPATCH_PROPERTYGET = 2;
inline constexpr int32_t DISPATCH_PROPERTYPUT = 4;

// Failure statuses of a dispatch call.
inline constexpr int32_t E_FAIL_STATUS = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t DISP_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003u);
inline constexpr int32_t DISP_E_TYPEMISMATCH = static_cast<int32_t>(0x80020005u);
inline constexpr int32_t DISP_E_UNKNOWNNAME = static_cast<int32_t>(0x80020006u);
inline constexpr int32_t DISP_E_BADPARAMCOUNT = static_cast<int32_t>(0x8002000Eu);

// A dispatch call that failed as a whole: the peer gets the status and the message.
class EDispatchError : public std::runtime_error
{
public:
    EDispatchError(int32_t code, const std::string& message) : std::runtime_error(message), FCode(code) {}
    int32_t Code() const { return FCode; }

private:
    int32_t FCode;
};

enum class TLodestarParam
{
    Int,
    Text,
    OutInt
};

struct TLodestarMember
{
    const char* Name;
    int32_t DispID;
    bool IsProperty;
    bool Writable;
    std::vector<TLodestarParam> Params;
};

// The members in interface order.
const std::vector<TLodestarMember>& LodestarMembers();
// Dispatch id of a member name (case-insensitive); DISP_E_UNKNOWNNAME raised when unknown.
int32_t LodestarGetIDOfName(const std::string& name);
// Runs one call on the object; raises EDispatchError for an unknown member, wrong flags,
// argument count or type, and (as E_FAIL) for any exception the member lets out.
DataBlock::TInvokeResult LodestarInvoke(ILodestar& object, int32_t dispID, int32_t flags,
                                        const DataBlock::TDataValues& args);
