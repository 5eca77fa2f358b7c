#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One argument of Format.
class TFormatArg
{
public:
    enum class Kind
    {
        Signed,
        Unsigned,
        Float,
        Text
    };

    TFormatArg(int v) : FKind(Kind::Signed), FSigned(v), FNarrow(true) {}
    TFormatArg(long v) : FKind(Kind::Signed), FSigned(v), FNarrow(sizeof(long) == 4) {}
    TFormatArg(long long v) : FKind(Kind::Signed), FSigned(v) {}
    TFormatArg(unsigned v) : FKind(Kind::Unsigned), FUnsigned(v), FNarrow(true) {}
    TFormatArg(unsigned long v) : FKind(Kind::Unsigned), FUnsigned(v), FNarrow(sizeof(long) == 4) {}
    TFormatArg(unsigned long long v) : FKind(Kind::Unsigned), FUnsigned(v) {}
    TFormatArg(double v) : FKind(Kind::Float), FFloat(v) {}
    TFormatArg(const char* v) : FKind(Kind::Text), FText(v ? v : "") {}
    TFormatArg(std::string v) : FKind(Kind::Text), FText(std::move(v)) {}
    TFormatArg(std::string_view v) : FKind(Kind::Text), FText(v) {}

    Kind kind() const { return FKind; }
    int64_t asSigned() const { return FKind == Kind::Signed ? FSigned : static_cast<int64_t>(FUnsigned); }
    // Bit pattern as unsigned: a negative 32-bit argument gives its 32-bit pattern.
    uint64_t asUnsigned() const;
    double asFloat() const;
    const std::string& text() const { return FText; }

private:
    Kind FKind;
    int64_t FSigned = 0;
    uint64_t FUnsigned = 0;
    double FFloat = 0;
    std::string FText;
    bool FNarrow = false;
};

// A format text that does not match its arguments.
class EFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Formats as the programs' reports do: "%" [index ":"] ["-"] [width | "*"] ["." precision | ".*"] type,
// with types d (precision zero-pads), u, x (upper-case hex), s (precision cuts), f (default precision 2,
// halves of the decimal value away from zero) and "%%". Widths and cuts count characters (UTF-8 code
// points), not bytes. decimalSeparator is used by "%f". Raises EFormatError on a bad format or argument.
std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args, char decimalSeparator = '.');

// Money from ten-thousandths with the given number of decimals (0..4), halves away from zero.
std::string FormatMoney(int64_t tenThousandths, int decimals, char decimalSeparator);

// The original's Round: to the nearest integer, halves to even. Raises EFormatError when the value
// is not finite or does not fit 64 bits.
int64_t RoundHalfEven(double value);
// To the nearest integer, halves away from zero; same range rule.
int64_t RoundHalfAway(double value);

// Number of characters (UTF-8 code points) of a text.
size_t Utf8Length(std::string_view text);
// UTF-8 text to code points; a byte that does not start a well-formed sequence stands for itself.
// With offsets, also the byte offset where each code point starts.
std::u32string Utf8CodePoints(std::string_view text, std::vector<size_t>* offsets = nullptr);
