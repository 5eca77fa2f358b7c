#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 (the host's wide texts); malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Lower case of Latin and Russian letters (А-Я, Ё and the other Cyrillic capitals of U+0400-U+042F).
std::u16string WideLower(std::u16string_view text);
