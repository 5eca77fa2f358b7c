// The socket service's data-block codec: a stream of blocks as a peer sends them. Every value
// read writes back to the same bytes, every message decoded encodes back to a block that
// decodes to the same message, and only EDataBlockError ever comes out.

#include "DataBlock.h"
#include "FuzzSupport.h"

using namespace DataBlock;

namespace {

// Writes the value again and compares the result with the bytes it was read from, so a second
// encoding of the same value that the reader accepts fails here. Bytes 01 05 are the exception:
// they read as true and write as 01 01, so only the type byte, the length and the truth of the
// second byte are compared.
bool CanonicalValue(const TDataValue& Value, const std::string& Bytes)
{
    TBlockWriter writer;
    writer.Add(Value);
    // A Boolean byte other than 0 and 1 reads as true and writes as 1.
    if (std::holds_alternative<bool>(Value))
        return Bytes.size() == 2 && Bytes[0] == 1 && (Bytes[1] != 0) == std::get<bool>(Value);
    return writer.Payload() == Bytes;
}

// The position is worked out here from the size each value takes when written again, and each
// slice of the payload is compared at that place. A malformed value ends the walk without a
// failure; the values before it have been checked by then.
void ValuesRoundTrip(const std::string& Payload)
{
    TBlockReader reader(Payload);
    size_t pos = 0;
    while (!reader.AtEnd()) {
        TDataValue value;
        try {
            value = reader.Read();
        } catch (const EDataBlockError&) {
            return;
        }
        TBlockWriter writer;
        writer.Add(value);
        // A Boolean takes a type byte and a value byte whichever value it holds.
        const size_t size = std::holds_alternative<bool>(value) ? 2 : writer.Payload().size();
        // Must come before the slice is taken: substr cuts a count that runs past the end without
        // an error.
        FUZZ_CHECK(pos + size <= Payload.size());
        FUZZ_CHECK(CanonicalValue(value, Payload.substr(pos, size)));
        pos += size;
    }
    // Reached only when the reader got to the end without an error, so bytes it skipped uncounted
    // show up here.
    FUZZ_CHECK(pos == Payload.size());
}

// Compares decoded messages, not payload bytes, because a payload may hold a form the writer does
// not repeat, such as a Boolean byte of 5.
void MessageRoundTrip(const TDataBlock& Block)
{
    try {
        // The same action has a different payload in a request and in a result, so results are
        // handled apart and never reach the second switch.
        if (Block.IsResult()) {
            switch (Block.Action()) {
            case TBlockAction::CreateObject: {
                const int32_t id = DecodeCreateObjectResult(Block.Payload);
                FUZZ_CHECK(DecodeCreateObjectResult(EncodeCreateObjectResult(id).Payload) == id);
                break;
            }
            case TBlockAction::GetIDs: {
                const auto ids = DecodeGetIDsResult(Block.Payload);
                FUZZ_CHECK(DecodeGetIDsResult(EncodeGetIDsResult(ids).Payload) == ids);
                break;
            }
            case TBlockAction::Invoke: {
                const TInvokeResult r = DecodeInvokeResult(Block.Payload);
                const TInvokeResult back = DecodeInvokeResult(EncodeInvokeResult(r).Payload);
                FUZZ_CHECK(back.Result == r.Result && back.Outs == r.Outs);
                break;
            }
            case TBlockAction::Error: {
                const TErrorResult e = DecodeErrorResult(Block.Payload);
                const TErrorResult back = DecodeErrorResult(EncodeErrorResult(e).Payload);
                FUZZ_CHECK(back.Code == e.Code && back.Message == e.Message);
                break;
            }
            default: break;
            }
            return;
        }
        switch (Block.Action()) {
        case TBlockAction::CreateObject: {
            const std::string classID = DecodeCreateObject(Block.Payload);
            FUZZ_CHECK(DecodeCreateObject(EncodeCreateObject(classID).Payload) == classID);
            break;
        }
        case TBlockAction::FreeObject: {
            const int32_t id = DecodeFreeObject(Block.Payload);
            FUZZ_CHECK(DecodeFreeObject(EncodeFreeObject(id).Payload) == id);
            break;
        }
        case TBlockAction::GetIDs: {
            int32_t object = 0, object2 = 0;
            std::vector<std::string> names, names2;
            DecodeGetIDs(Block.Payload, object, names);
            DecodeGetIDs(EncodeGetIDs(object, names).Payload, object2, names2);
            FUZZ_CHECK(object == object2 && names == names2);
            break;
        }
        case TBlockAction::Invoke: {
            const TInvokeCall call = DecodeInvoke(Block.Payload);
            const TInvokeCall back = DecodeInvoke(EncodeInvoke(call).Payload);
            FUZZ_CHECK(back.ObjectID == call.ObjectID && back.DispID == call.DispID && back.Flags == call.Flags &&
                       back.Args == call.Args);
            break;
        }
        default: break;
        }
    } catch (const EDataBlockError&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string stream = FuzzBytes(Data, Size);
    size_t pos = 0;
    // pos never passes the end of the stream, so this unsigned subtraction cannot wrap; a tail
    // shorter than a header ends the run.
    while (stream.size() - pos >= kHeaderSize) {
        TBlockHeader header;
        try {
            header = DecodeHeader(stream.data() + pos, 4096);
        } catch (const EDataBlockError&) {
            return 0; // the connection ends here
        }
        FUZZ_CHECK(header.Length <= 4096);
        pos += kHeaderSize;
        // A block cut short, say Length 10 with 7 bytes left, is dropped undecoded.
        if (stream.size() - pos < header.Length)
            return 0;
        TDataBlock block{header.Signature, stream.substr(pos, header.Length)};
        pos += header.Length;
        // pos is already past the payload, so both sizes are taken off to get back to the header's
        // first byte.
        FUZZ_CHECK(EncodeBlock(block) == stream.substr(pos - kHeaderSize - header.Length, kHeaderSize + header.Length));
        // Runs for any signature, even one whose action MessageRoundTrip passes over.
        ValuesRoundTrip(block.Payload);
        MessageRoundTrip(block);
    }
    return 0;
}
