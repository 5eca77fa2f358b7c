// The add-in's readers of the host's value records, with wide texts of exactly their stated
// length and no terminator behind them (as a host may hand them over), and the UTF-8 and
// UTF-16 conversions: valid text survives both ways, and nothing is read past a text.

#include "FuzzSupport.h"
#include "WideText.h"
#include "v8napi.h"

#include <cstring>
#include <memory>

namespace {

bool ValidUtf8(const std::string& S)
{
    size_t i = 0;
    while (i < S.size()) {
        const auto c = static_cast<uint8_t>(S[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        uint32_t cp = 0;
        if ((c >> 5) == 6)
            n = 1, cp = c & 0x1F;
        else if ((c >> 4) == 14)
            n = 2, cp = c & 0x0F;
        else if ((c >> 3) == 30)
            n = 3, cp = c & 0x07;
        else
            return false;
        if (i + n >= S.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<uint8_t>(S[i + k]);
            if ((d >> 6) != 2)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    const uint32_t type = Data[0] % 24;
    const std::string rest = FuzzBytes(Data + 2, Size - 2);

    V8Variant value{};
    value.vt = type;
    std::unique_ptr<char16_t[]> text;
    if (type == V8_VT_PWSTR) {
        // Exactly wstrLen characters; a stated length that is shorter than the buffer is
        // honoured too.
        const size_t length = rest.size() / 2;
        text = std::make_unique<char16_t[]>(length == 0 ? 1 : length);
        std::memcpy(text.get(), rest.data(), length * 2);
        value.wstr.pwstrVal = length == 0 ? nullptr : text.get();
        value.wstr.wstrLen = static_cast<uint32_t>(length > 0 && (Data[1] & 1) ? length - 1 : length);
    } else {
        std::memcpy(&value, rest.data(), std::min(rest.size(), offsetof(V8Variant, cbElements)));
    }
    (void)V8ToInt(&value);
    (void)V8GetInt(&value);
    (void)V8ToDouble(&value);
    (void)V8GetDouble(&value);
    (void)V8GetBool(&value);
    const std::string wide = V8GetWideStr(&value);
    (void)V8ToVariant(&value);
    FUZZ_CHECK(ValidUtf8(wide)); // malformed UTF-16 became U+FFFD
    if (type == V8_VT_PWSTR)
        FUZZ_CHECK(Utf16ToUtf8(Utf8ToUtf16(wide)) == wide);
    FUZZ_CHECK(V8GetInt(nullptr) == 0 && V8GetWideStr(nullptr).empty());

    // UTF-8 from the other side.
    const std::u16string u16 = Utf8ToUtf16(rest);
    const std::string back = Utf16ToUtf8(u16);
    FUZZ_CHECK(ValidUtf8(back));
    if (ValidUtf8(rest))
        FUZZ_CHECK(back == rest);
    FUZZ_CHECK(WideLower(u16).size() == u16.size());
    // A name compared with a terminated host text of the same characters.
    std::u16string terminated = u16;
    terminated.push_back(0);
    if (u16.find(char16_t(0)) == std::u16string::npos)
        FUZZ_CHECK(V8NameEquals(terminated.c_str(), u16));
    return 0;
}
