/*
 * Converts text between UTF-8 and UTF-16 and lower-cases UTF-16 text. Both converters work one
 * code point at a time and replace what they cannot decode instead of raising, so a damaged text
 * still yields a result. The functions share no state and return new strings.
 */
#include "WideText.h"

namespace {

// Expects a valid code point and checks nothing itself; Utf16ToUtf8 replaces lone surrogates
// before calling. U+0416 takes the two-byte branch and gives D0 96.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result, since no input byte yields more than one UTF-16 unit.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        char32_t c = 0xFFFD;
        size_t extra = 0;
        // Smallest code point that needs this sequence length; it exposes overlong forms, so C0 80
        // becomes U+FFFD, not a zero character.
        char32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, min = 0x10000;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t n = 1;
        for (; n <= extra; ++n) {
            if (i + n >= text.size() || (static_cast<uint8_t>(text[i + n]) & 0xC0) != 0x80)
                break;
            c = (c << 6) | (static_cast<uint8_t>(text[i + n]) & 0x3F);
        }
        if (n <= extra) {
            out += u'\uFFFD';
            // Skips the lead and the continuation bytes accepted so far, but not the byte that
            // broke the sequence: E2 82 41 gives U+FFFD, then "A".
            i += n;
            continue;
        }
        i += n;
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            // Surrogates carry the 20-bit offset above 0x10000: U+1F600 leaves 0xF600 and gives
            // D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already consumed; without this step it would be read again as a lone
            // surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string WideLower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        // Works in place and keeps the length; the second range sits 0x50 below its small letters,
        // so U+0401 becomes U+0451.
        if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F))
            c = static_cast<char16_t>(c + 0x20);
        else if (c >= 0x0400 && c <= 0x040F)
            c = static_cast<char16_t>(c + 0x50);
    }
    return out;
}
