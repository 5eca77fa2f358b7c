// Data-block codec and the dispatch table of ILodestar.
#include "DataBlock.h"
#include "LodestarLib.h"

#include <gtest/gtest.h>

using namespace DataBlock;

namespace {

// Takes ints so that values above 0x7F, such as 0xDA, can be listed without a cast at each one;
// zero bytes are kept too, where a plain string literal would end at the first.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Both header fields are 32-bit little-endian, so 0xDA04 travels as 04 DA 00 00. The length counts
// the payload alone: 1 tag byte + 4 length bytes + 2 letters = 7, without the 8 header bytes.
TEST(DataBlockCodec, CreateObjectCallHasTheDocumentedLayout)
{
    const std::string wire = EncodeBlock(EncodeCreateObject("AB"));
    // signature 0xDA04, length 7, then the tagged text: tag 3, length 2, "AB"
    EXPECT_EQ(wire, bytes({0x04, 0xDA, 0, 0, 7, 0, 0, 0, 3, 2, 0, 0, 0, 'A', 'B'}));
    const TBlockHeader h = DecodeHeader(wire.data());
    EXPECT_FALSE(h.IsResult());
    EXPECT_EQ(h.Action(), TBlockAction::CreateObject);
    EXPECT_EQ(h.Length, 7u);
    // A result carries every bit of 0xDB00.
    EXPECT_TRUE(DecodeHeader(EncodeBlock(EncodeFreeObjectResult()).data()).IsResult());
}

TEST(DataBlockCodec, MessagesRoundTrip)
{
    // The explicit size 4 keeps the zero byte inside the text; without it the string would stop at
    // "fc" and the test would not show that text travels by length.
    TInvokeCall call{7, 5, DISPATCH_METHOD, {int32_t(-1), std::string("fc\0x", 4), true, TEmpty{}}};
    const TInvokeCall back = DecodeInvoke(EncodeInvoke(call).Payload);
    EXPECT_EQ(back.ObjectID, 7);
    EXPECT_EQ(back.DispID, 5);
    EXPECT_EQ(back.Flags, DISPATCH_METHOD);
    EXPECT_EQ(back.Args, call.Args);

    TInvokeResult result{std::string("0203"), {int32_t(0x7FFFFFFF)}};
    const TInvokeResult r = DecodeInvokeResult(EncodeInvokeResult(result).Payload);
    EXPECT_EQ(r.Result, result.Result);
    EXPECT_EQ(r.Outs, result.Outs);

    int32_t object = 0;
    std::vector<std::string> names;
    DecodeGetIDs(EncodeGetIDs(3, {"Connect", "SendData"}).Payload, object, names);
    EXPECT_EQ(object, 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Connect", "SendData"}));
    EXPECT_EQ(DecodeGetIDsResult(EncodeGetIDsResult({15, 5}).Payload), (std::vector<int32_t>{15, 5}));
    EXPECT_EQ(DecodeCreateObjectResult(EncodeCreateObjectResult(9).Payload), 9);
    EXPECT_EQ(DecodeFreeObject(EncodeFreeObject(9).Payload), 9);
    // In UTF-8 these six Cyrillic letters take 12 bytes, so a length counted in letters would cut
    // the message.
    const TErrorResult e = DecodeErrorResult(EncodeErrorResult({-5, "Ошибка"}).Payload);
    EXPECT_EQ(e.Code, -5);
    EXPECT_EQ(e.Message, "Ошибка");
}

// The signature is compared in all 32 bits: 0x1DA02 has the valid 0xDA02 in its low half and must
// still be refused.
TEST(DataBlockCodec, BadHeadersAreRefused)
{
    struct Case
    {
        const char* what;
        uint32_t signature;
        uint32_t length;
    } cases[] = {
        {"not a block", 0x12345678, 0}, {"other family", 0xDC02, 0},   {"high bits set", 0x1DA02, 0},
        {"action 0", 0xDA00, 0},        {"unknown action", 0xDA06, 0}, {"length above the cap", 0xDA02, 1025},
    };
    for (const auto& c : cases) {
        // An empty payload gives a well-formed header of length 0, and the two low length bytes
        // are then patched: 1025 is 0x0401, so byte 4 becomes 01 and byte 5 becomes 04. No payload
        // has to follow, because the cap is checked on the header alone.
        std::string header = EncodeBlock(c.signature, {});
        header[4] = static_cast<char>(c.length & 0xFF);
        header[5] = static_cast<char>((c.length >> 8) & 0xFF);
        EXPECT_THROW(DecodeHeader(header.data(), 1024), EDataBlockError) << c.what;
    }
    // The cap itself is still allowed; 1025 above is the first refused length.
    std::string atCap = EncodeBlock(0xDA02, {});
    atCap[4] = 0;
    atCap[5] = 4; // 1024
    EXPECT_EQ(DecodeHeader(atCap.data(), 1024).Length, 1024u);
}

TEST(DataBlockCodec, MalformedPayloadsAreRefused)
{
    // The huge length is -1 when read as signed and can wrap when added to a position, so it has
    // to be checked against the bytes that are left.
    const std::string cases[] = {
        bytes({}),                          // nothing
        bytes({3, 5, 0, 0, 0, 'a'}),        // text shorter than its length
        bytes({3, 0xFF, 0xFF, 0xFF, 0xFF}), // huge text length
        bytes({9}),                         // unknown tag
        bytes({2, 1, 0}),                   // integer cut short
        bytes({3, 0, 0, 0, 0, 0}),          // trailing byte
        bytes({2, 1, 0, 0, 0}),             // integer where text is expected
    };
    for (const auto& payload : cases)
        EXPECT_THROW(DecodeCreateObject(payload), EDataBlockError);
    // Argument counts outside 0..64 and counts larger than what follows.
    TBlockWriter w;
    w.AddInt(1).AddInt(2).AddInt(1).AddInt(-1);
    EXPECT_THROW(DecodeInvoke(w.Payload()), EDataBlockError);
    TBlockWriter w2;
    // The count promises three arguments, but only one value follows.
    w2.AddInt(1).AddInt(2).AddInt(1).AddInt(3).AddInt(0);
    EXPECT_THROW(DecodeInvoke(w2.Payload()), EDataBlockError);
    TBlockWriter w3;
    // A tagged integer takes 5 bytes, so substr(5) drops the first one and leaves 65, one above
    // the limit, in the place of the count.
    w3.AddInt(1).AddInt(65);
    EXPECT_THROW(DecodeGetIDsResult(w3.Payload().substr(5)), EDataBlockError);
}

// A object that records what the dispatcher hands it.
class TStubLodestar : public ILodestar
{
public:
    int32_t OpenPort(int32_t p, int32_t b, int32_t t) override
    {
        last = "OpenPort " + std::to_string(p) + " " + std::to_string(b) + " " + std::to_string(t);
        return 0;
    }
    // Throws an ordinary exception, not EDispatchError, so the dispatcher has to turn it into a
    // status itself.
    int32_t ClosePort() override { throw std::runtime_error("boom"); }
    // The changed text and the code 7 differ from what the caller passes in, so an argument merely
    // handed back would be noticed.
    std::string SendData(int32_t, const std::string& tx, int32_t& code) override
    {
        code = 7;
        return tx + "!";
    }
    std::string FileVersion() override { return "1.0"; }
    std::string ResultDescription() override { return {}; }
    int32_t OpenCheck(int32_t, int32_t) override { return 0; }
    int32_t CloseCheck(int32_t) override { return 0; }
    int32_t Connect(int32_t, const std::string&, const std::string&) override { return 0; }
    std::string GetComputerName() override { return {}; }
    int32_t ResultCode() override { return 0; }
    int32_t LockPort(int32_t) override { return 0; }
    int32_t UnlockPort() override { return 0; }
    int32_t AdminUnlockPort(int32_t) override { return 0; }
    int32_t AdminUnlockPorts() override { return 0; }
    int32_t ProtocolType() override { return protocol; }
    void setProtocolType(int32_t v) override { protocol = v; }
    std::string RawAnswer() override { return {}; }
    std::string RawTxData() override { return {}; }
    std::string last;
    int32_t protocol = 0;
};

TEST(LodestarDispatch, NamesAndIdsFollowTheTypeLibrary)
{
    // Names match in any letter case but only as a whole: "SendDat" is refused although it begins
    // a real name.
    EXPECT_EQ(LodestarGetIDOfName("sendDATA"), 5);
    EXPECT_EQ(LodestarGetIDOfName("GetComputerName"), 21);
    EXPECT_EQ(LodestarGetIDOfName("ProtocolType"), 201);
    EXPECT_THROW(LodestarGetIDOfName("SendDat"), EDispatchError);
    // ILodestar has 18 virtual methods, but the getter and setter of ProtocolType share one id,
    // which leaves 17 members.
    EXPECT_EQ(LodestarMembers().size(), 17u);
}

TEST(LodestarDispatch, CallsReachTheObjectAndFailuresBecomeStatuses)
{
    TStubLodestar o;
    // A boolean is accepted where an integer is expected, and true arrives as -1, not 1.
    LodestarInvoke(o, 1, DISPATCH_METHOD, {int32_t(5), true, int32_t(100)});
    EXPECT_EQ(o.last, "OpenPort 5 -1 100");

    // The third argument is passed by reference: 0 goes in, and the 7 set by the stub comes back
    // in Outs, apart from the result.
    const TInvokeResult send = LodestarInvoke(o, 5, DISPATCH_METHOD, {int32_t(10), std::string("fc"), int32_t(0)});
    EXPECT_EQ(send.Result, TDataValue(std::string("fc!")));
    EXPECT_EQ(send.Outs, (TDataValues{int32_t(7)}));

    LodestarInvoke(o, 201, DISPATCH_PROPERTYPUT, {int32_t(2)});
    EXPECT_EQ(LodestarInvoke(o, 201, DISPATCH_PROPERTYGET, {}).Result, TDataValue(int32_t(2)));

    // Text is not converted to a number, so "5" is a type mismatch. The property read of member 1
    // has the right number of arguments, so it is the flag that gets it refused. The last case
    // reaches the stub's throwing ClosePort.
    struct Case
    {
        int32_t dispID, flags;
        TDataValues args;
        int32_t status;
    } cases[] = {
        {99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_METHOD, {int32_t(1)}, DISP_E_BADPARAMCOUNT},
        {1, DISPATCH_METHOD, {std::string("5"), int32_t(1), int32_t(1)}, DISP_E_TYPEMISMATCH},
        {15, DISPATCH_METHOD, {int32_t(1), int32_t(2), std::string("x")}, DISP_E_TYPEMISMATCH},
        {7, DISPATCH_PROPERTYPUT, {std::string("9")}, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_PROPERTYGET, {int32_t(1), int32_t(1), int32_t(1)}, DISP_E_MEMBERNOTFOUND},
        {2, DISPATCH_METHOD, {}, E_FAIL_STATUS},
    };
    for (const auto& c : cases) {
        // Only EDispatchError is caught: any other exception leaving the dispatcher ends the test
        // as a failure.
        try {
            LodestarInvoke(o, c.dispID, c.flags, c.args);
            ADD_FAILURE() << "no failure for dispid " << c.dispID;
        } catch (const EDispatchError& e) {
            EXPECT_EQ(e.Code(), c.status) << "dispid " << c.dispID;
        }
    }
}

} // namespace
