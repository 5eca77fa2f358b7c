/*
 * Turns calls and results of the socket protocol into byte blocks and back. The encoders append
 * tagged values through TBlockWriter and pair the payload with a signature; EncodeBlock then puts
 * the 8-byte header in front. On the receiving side DecodeHeader checks the header and gives the
 * payload length, and the decoder for that action reads the payload with TBlockReader. A decoder
 * must read the fields in the order its encoder wrote them, and it finishes with ExpectEnd, so
 * leftover bytes raise EDataBlockError.
 */
#include "DataBlock.h"

namespace DataBlock {

namespace {

// Low byte first whatever the host's byte order: 0xDA02 goes out as 02 DA 00 00.
void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t getU32(const char* bytes)
{
    uint32_t value = 0;
    // The uint8_t step stops a byte of 0x80 or more from sign-extending where char is signed,
    // which would set all the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return value;
}

// Relies on the TBlockAction values being contiguous from Error (1) to FreeObject (5), so 0 and 6
// are refused. An action added beyond either end needs this range widened.
bool knownAction(uint32_t action)
{
    return action >= static_cast<uint32_t>(TBlockAction::Error) &&
           action <= static_cast<uint32_t>(TBlockAction::FreeObject);
}

TDataBlock makeBlock(uint32_t signature, const TBlockWriter& writer) { return {signature, writer.Payload()}; }

} // namespace

TBlockHeader DecodeHeader(const char* bytes, uint32_t maxPayload)
{
    TBlockHeader header{getU32(bytes), getU32(bytes + 4)};
    // Clears only the action byte, so 0xDA02 compares as 0xDA00, while stray bits in the upper
    // half stay and make the comparison fail.
    const uint32_t family = header.Signature & 0xFFFFFF00u;
    if ((family != kCallSignature && family != kResultSignature) || !knownAction(header.Signature & 0xFF))
        throw EDataBlockError("Invalid data block signature");
    // The length is only the peer's claim; refusing it here lets the caller stop before it reads
    // or allocates the payload.
    if (header.Length > maxPayload)
        throw EDataBlockError("Data block too large");
    return header;
}

std::string EncodeBlock(uint32_t signature, const std::string& payload)
{
    std::string out;
    out.reserve(kHeaderSize + payload.size());
    putU32(out, signature);
    putU32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    return out;
}

// Writes the tag byte, then the body: Int 5 becomes 02 05 00 00 00, "ab" becomes 03 02 00 00 00 61
// 62, and an empty value is its tag alone. A type added to TDataValue needs its own branch,
// because the last one takes whatever is left as a string and std::get would throw.
TBlockWriter& TBlockWriter::Add(const TDataValue& value)
{
    if (std::holds_alternative<TEmpty>(value)) {
        FPayload.push_back(static_cast<char>(TValueTag::Empty));
    } else if (const bool* b = std::get_if<bool>(&value)) {
        FPayload.push_back(static_cast<char>(TValueTag::Bool));
        FPayload.push_back(*b ? 1 : 0);
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
        FPayload.push_back(static_cast<char>(TValueTag::Int));
        putU32(FPayload, static_cast<uint32_t>(*i));
    } else {
        const std::string& s = std::get<std::string>(value);
        FPayload.push_back(static_cast<char>(TValueTag::String));
        putU32(FPayload, static_cast<uint32_t>(s.size()));
        FPayload += s;
    }
    return *this;
}

uint32_t TBlockReader::readU32()
{
    // FPos never passes the end, so the subtraction cannot wrap below zero.
    if (FData.size() - FPos < 4)
        throw EDataBlockError("Truncated data block");
    const uint32_t value = getU32(FData.data() + FPos);
    FPos += 4;
    return value;
}

TDataValue TBlockReader::Read()
{
    if (FPos >= FData.size())
        throw EDataBlockError("Truncated data block");
    const auto tag = static_cast<uint8_t>(FData[FPos++]);
    switch (static_cast<TValueTag>(tag)) {
    case TValueTag::Empty: return TEmpty{};
    case TValueTag::Bool:
        if (FPos >= FData.size())
            throw EDataBlockError("Truncated data block");
        // Any non-zero byte reads as true, although the writer emits only 1.
        return FData[FPos++] != 0;
    case TValueTag::Int: return static_cast<int32_t>(readU32());
    case TValueTag::String: {
        const uint32_t size = readU32();
        // Compared with the bytes left rather than as FPos + size, which could wrap where size_t
        // is 32 bits. A size of 10 with 4 bytes left raises.
        if (size > FData.size() - FPos)
            throw EDataBlockError("Truncated data block");
        std::string s = FData.substr(FPos, size);
        FPos += size;
        return s;
    }
    }
    // Reached for tag bytes above 3, which match no case.
    throw EDataBlockError("Unknown value tag");
}

// Nothing is converted: a Bool where an Int belongs raises, and the read position has already
// moved past it.
int32_t TBlockReader::ReadInt()
{
    const TDataValue v = Read();
    if (const int32_t* i = std::get_if<int32_t>(&v))
        return *i;
    throw EDataBlockError("Integer value expected");
}

std::string TBlockReader::ReadString()
{
    // Not const, so that the text can be moved out instead of copied.
    TDataValue v = Read();
    if (std::string* s = std::get_if<std::string>(&v))
        return std::move(*s);
    throw EDataBlockError("Text value expected");
}

// The count travels as a signed Int, so FF FF FF FF reads as -1 and is refused before the cast
// could make it huge. The cap also bounds the callers' loops.
uint32_t TBlockReader::ReadCount(uint32_t maxCount)
{
    const int32_t count = ReadInt();
    if (count < 0 || static_cast<uint32_t>(count) > maxCount)
        throw EDataBlockError("Invalid count in data block");
    return static_cast<uint32_t>(count);
}

void TBlockReader::ExpectEnd() const
{
    if (!AtEnd())
        throw EDataBlockError("Unexpected data at the end of a block");
}

// Calls ------------------------------------------------------------------------------------

TDataBlock EncodeCreateObject(const std::string& classID)
{
    return makeBlock(CallSignature(TBlockAction::CreateObject), TBlockWriter().AddString(classID));
}

TDataBlock EncodeFreeObject(int32_t objectID)
{
    return makeBlock(CallSignature(TBlockAction::FreeObject), TBlockWriter().AddInt(objectID));
}

TDataBlock EncodeGetIDs(int32_t objectID, const std::vector<std::string>& names)
{
    TBlockWriter w;
    // The count goes ahead of the names so the reader knows where to stop. Callers must keep to
    // kMaxListCount names, since DecodeGetIDs refuses a longer list.
    w.AddInt(objectID).AddInt(static_cast<int32_t>(names.size()));
    for (const auto& n : names)
        w.AddString(n);
    return makeBlock(CallSignature(TBlockAction::GetIDs), w);
}

TDataBlock EncodeInvoke(const TInvokeCall& call)
{
    TBlockWriter w;
    w.AddInt(call.ObjectID).AddInt(call.DispID).AddInt(call.Flags).AddInt(static_cast<int32_t>(call.Args.size()));
    for (const auto& a : call.Args)
        w.Add(a);
    return makeBlock(CallSignature(TBlockAction::Invoke), w);
}

std::string DecodeCreateObject(const std::string& payload)
{
    // The reader keeps a reference to the payload, not a copy, so the payload must outlive it.
    TBlockReader r(payload);
    std::string id = r.ReadString();
    r.ExpectEnd();
    return id;
}

int32_t DecodeFreeObject(const std::string& payload)
{
    TBlockReader r(payload);
    const int32_t id = r.ReadInt();
    r.ExpectEnd();
    return id;
}

// Fills the outputs while reading, so after an exception they may hold part of a message; use them
// only after a normal return.
void DecodeGetIDs(const std::string& payload, int32_t& objectID, std::vector<std::string>& names)
{
    TBlockReader r(payload);
    objectID = r.ReadInt();
    const uint32_t count = r.ReadCount(kMaxListCount);
    names.clear();
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(r.ReadString());
    r.ExpectEnd();
}

TInvokeCall DecodeInvoke(const std::string& payload)
{
    TBlockReader r(payload);
    TInvokeCall call;
    call.ObjectID = r.ReadInt();
    call.DispID = r.ReadInt();
    call.Flags = r.ReadInt();
    const uint32_t count = r.ReadCount(kMaxListCount);
    // Arguments keep the type their tags give; matching them to the member's parameters is left to
    // LodestarInvoke.
    for (uint32_t i = 0; i < count; ++i)
        call.Args.push_back(r.Read());
    r.ExpectEnd();
    return call;
}

// Results ----------------------------------------------------------------------------------

TDataBlock EncodeCreateObjectResult(int32_t objectID)
{
    return makeBlock(ResultSignature(TBlockAction::CreateObject), TBlockWriter().AddInt(objectID));
}

TDataBlock EncodeFreeObjectResult() { return {ResultSignature(TBlockAction::FreeObject), {}}; }

TDataBlock EncodeGetIDsResult(const std::vector<int32_t>& ids)
{
    TBlockWriter w;
    w.AddInt(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids)
        w.AddInt(id);
    return makeBlock(ResultSignature(TBlockAction::GetIDs), w);
}

// The result value is written even when empty, so that the count of out values has a fixed place
// behind it. A default TInvokeResult encodes as 00, then 02 00 00 00 00.
TDataBlock EncodeInvokeResult(const TInvokeResult& result)
{
    TBlockWriter w;
    w.Add(result.Result).AddInt(static_cast<int32_t>(result.Outs.size()));
    for (const auto& o : result.Outs)
        w.Add(o);
    return makeBlock(ResultSignature(TBlockAction::Invoke), w);
}

// Carries the Error action instead of that of the failed call, so a receiver must look at the
// action before it picks a result decoder.
TDataBlock EncodeErrorResult(const TErrorResult& error)
{
    return makeBlock(ResultSignature(TBlockAction::Error), TBlockWriter().AddInt(error.Code).AddString(error.Message));
}

int32_t DecodeCreateObjectResult(const std::string& payload)
{
    TBlockReader r(payload);
    const int32_t id = r.ReadInt();
    r.ExpectEnd();
    return id;
}

std::vector<int32_t> DecodeGetIDsResult(const std::string& payload)
{
    TBlockReader r(payload);
    const uint32_t count = r.ReadCount(kMaxListCount);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(r.ReadInt());
    r.ExpectEnd();
    return ids;
}

TInvokeResult DecodeInvokeResult(const std::string& payload)
{
    TBlockReader r(payload);
    TInvokeResult result;
    result.Result = r.Read();
    const uint32_t count = r.ReadCount(kMaxListCount);
    for (uint32_t i = 0; i < count; ++i)
        result.Outs.push_back(r.Read());
    r.ExpectEnd();
    return result;
}

TErrorResult DecodeErrorResult(const std::string& payload)
{
    TBlockReader r(payload);
    TErrorResult e;
    e.Code = r.ReadInt();
    e.Message = r.ReadString();
    r.ExpectEnd();
    return e;
}

} // namespace DataBlock
