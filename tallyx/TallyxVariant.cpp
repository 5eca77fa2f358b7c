/*
 * Converts the stored alternative on request and leaves the stored value as it was. Each
 * conversion probes the alternatives in turn, and an empty variant falls through to the final zero
 * or empty result. Text is trimmed and must then be used up to its last character, or
 * conversionFailed raises EVariantConvert quoting the untrimmed text.
 */
#include "TallyxVariant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative chars and being cut off
    // as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

[[noreturn]] void conversionFailed(const std::string& text, const char* type)
{
    throw EVariantConvert("Could not convert variant of type (String) into type (" + std::string(type) + "): \"" +
                          text + "\"");
}

} // namespace

int64_t TVariant::toInt64() const
{
    if (auto b = std::get_if<bool>(&FValue))
        return *b ? -1 : 0; // a variant True is -1 as an integer
    if (auto i = std::get_if<int64_t>(&FValue))
        return *i;
    if (auto d = std::get_if<double>(&FValue)) {
        // The bounds lie just inside the int64_t range (about 9.223e18), since casting a double
        // outside it is undefined.
        if (!std::isfinite(*d) || *d >= 9.2e18 || *d <= -9.2e18)
            throw EVariantConvert("Invalid floating point operation");
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        return static_cast<int64_t>(std::nearbyint(*d));
    }
    if (auto s = std::get_if<std::string>(&FValue)) {
        const std::string t = trimmed(*s);
        int64_t value = 0;
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
            conversionFailed(*s, "Integer");
        return value;
    }
    return 0;
}

double TVariant::toDouble() const
{
    if (auto b = std::get_if<bool>(&FValue))
        return *b ? -1.0 : 0.0;
    if (auto i = std::get_if<int64_t>(&FValue))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&FValue))
        return *d;
    if (auto s = std::get_if<std::string>(&FValue)) {
        std::string t = trimmed(*s);
        for (char& c : t)
            if (c == ',')
                c = '.';
        double value = 0;
        // The fixed format leaves an exponent unread, so "1e3" stops at "e" and is refused.
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
        if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
            conversionFailed(*s, "Double");
        return value;
    }
    return 0.0;
}

bool TVariant::toBool() const
{
    if (auto b = std::get_if<bool>(&FValue))
        return *b;
    if (auto s = std::get_if<std::string>(&FValue)) {
        const std::string t = trimmed(*s);
        if (t == "True" || t == "true" || t == "TRUE")
            return true;
        if (t == "False" || t == "false" || t == "FALSE")
            return false;
    }
    // Doubles are compared directly because toInt64 would round 0.4 to 0 and make it false.
    if (isDouble())
        return toDouble() != 0.0;
    return toInt64() != 0;
}

std::string TVariant::toString() const
{
    if (auto b = std::get_if<bool>(&FValue))
        return *b ? "True" : "False";
    if (auto i = std::get_if<int64_t>(&FValue))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&FValue)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&FValue))
        return *s;
    return {};
}
