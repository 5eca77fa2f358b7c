#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// Data blocks of the socket service. Each block is a 32-bit signature and a 32-bit payload
// length (both little-endian) followed by the payload. A call's signature is 0xDA00 or'd with
// its action; the result's is 0xDB00 or'd with the same action. The payload is a sequence of
// tagged values.
namespace DataBlock {

enum class TBlockAction : uint8_t
{
    Error = 1,        // result only: int32 code, string message
    Invoke = 2,       // call: int32 object, int32 dispid, int32 flags, int32 argc, args
                      // result: value, int32 outc, out values
    GetIDs = 3,       // call: int32 object, int32 count, names; result: int32 count, dispids
    CreateObject = 4, // call: string class id; result: int32 object
    FreeObject = 5,   // call: int32 object; result: nothing
};

inline constexpr uint32_t kCallSignature = 0xDA00;
inline constexpr uint32_t kResultSignature = 0xDB00;
inline constexpr size_t kHeaderSize = 8;
// Default cap on a block's payload.
inline constexpr uint32_t kDefaultMaxPayload = 256 * 1024;

enum class TValueTag : uint8_t
{
    Empty = 0,
    Bool = 1,
    Int = 2,
    String = 3
};

struct TEmpty
{
    bool operator==(const TEmpty&) const = default;
};
using TDataValue = std::variant<TEmpty, bool, int32_t, std::string>;
using TDataValues = std::vector<TDataValue>;

// A block that breaks the format: the connection that sent it ends.
class EDataBlockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct TBlockHeader
{
    uint32_t Signature = 0;
    uint32_t Length = 0;

    bool IsResult() const { return (Signature & kResultSignature) == kResultSignature; }
    TBlockAction Action() const { return static_cast<TBlockAction>(Signature & 0xFF); }
};

struct TDataBlock
{
    uint32_t Signature = 0;
    std::string Payload; // raw bytes

    bool IsResult() const { return (Signature & kResultSignature) == kResultSignature; }
    TBlockAction Action() const { return static_cast<TBlockAction>(Signature & 0xFF); }
};

inline uint32_t CallSignature(TBlockAction action) { return kCallSignature | static_cast<uint32_t>(action); }
inline uint32_t ResultSignature(TBlockAction action) { return kResultSignature | static_cast<uint32_t>(action); }

// Reads the 8 header bytes; raises when the signature is not a call or result of a known
// action or the length passes maxPayload.
TBlockHeader DecodeHeader(const char* bytes, uint32_t maxPayload = kDefaultMaxPayload);
// Header and payload as bytes.
std::string EncodeBlock(uint32_t signature, const std::string& payload);

// Appends tagged values to a payload.
class TBlockWriter
{
public:
    TBlockWriter& Add(const TDataValue& value);
    TBlockWriter& AddInt(int32_t value) { return Add(TDataValue(value)); }
    TBlockWriter& AddString(const std::string& value) { return Add(TDataValue(value)); }
    const std::string& Payload() const { return FPayload; }

private:
    std::string FPayload;
};

// Reads tagged values from a payload; raises EDataBlockError on anything malformed.
class TBlockReader
{
public:
    explicit TBlockReader(const std::string& payload) : FData(payload) {}

    TDataValue Read();
    int32_t ReadInt();
    std::string ReadString();
    // A count that must be in 0..maxCount.
    uint32_t ReadCount(uint32_t maxCount);
    bool AtEnd() const { return FPos == FData.size(); }
    // Raises unless every byte was read.
    void ExpectEnd() const;

private:
    uint32_t readU32();
    const std::string& FData;
    size_t FPos = 0;
};

// Messages --------------------------------------------------------------------------------

struct TInvokeCall
{
    int32_t ObjectID = 0;
    int32_t DispID = 0;
    int32_t Flags = 0;
    TDataValues Args;
};

struct TInvokeResult
{
    TDataValue Result;
    TDataValues Outs;
};

struct TErrorResult
{
    int32_t Code = 0;
    std::string Message;
};

// Cap on the arguments or names of one call.
inline constexpr uint32_t kMaxListCount = 64;

TDataBlock EncodeCreateObject(const std::string& classID);
TDataBlock EncodeFreeObject(int32_t objectID);
TDataBlock EncodeGetIDs(int32_t objectID, const std::vector<std::string>& names);
TDataBlock EncodeInvoke(const TInvokeCall& call);

TDataBlock EncodeCreateObjectResult(int32_t objectID);
TDataBlock EncodeFreeObjectResult();
TDataBlock EncodeGetIDsResult(const std::vector<int32_t>& ids);
TDataBlock EncodeInvokeResult(const TInvokeResult& result);
TDataBlock EncodeErrorResult(const TErrorResult& error);

std::string DecodeCreateObject(const std::string& payload);
int32_t DecodeFreeObject(const std::string& payload);
void DecodeGetIDs(const std::string& payload, int32_t& objectID, std::vector<std::string>& names);
TInvokeCall DecodeInvoke(const std::string& payload);

int32_t DecodeCreateObjectResult(const std::string& payload);
std::vector<int32_t> DecodeGetIDsResult(const std::string& payload);
TInvokeResult DecodeInvokeResult(const std::string& payload);
TErrorResult DecodeErrorResult(const std::string& payload);

inline std::string EncodeBlock(const TDataBlock& block) { return EncodeBlock(block.Signature, block.Payload); }

} // namespace DataBlock
