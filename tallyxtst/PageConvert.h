#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Conversions of the texts typed on the test pages. Each raises EConvertError (StringUtils.h)
// with the message of the original's conversion routines.

// Decimal integer text (leading blanks and a sign allowed): "'x' is not a valid integer value".
int StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
// Decimal number with "." or "," as the separator and an optional exponent; "inf", "nan" and
// hex floats are refused: "'x' is not a valid floating point value".
double StrToFloat(const std::string& text);

// A money text as GetSumm reads it (either separator, blanks ignored, no sign) to whole kopecks,
// further decimals dropped ("12.999" gives 1299). False for text that is no such amount, for a
// negative amount and above 10995116277.
bool TryParseKopecks(const std::string& text, int64_t& kopecks);

// Money from ten-thousandths as a plain decimal number without trailing zeros ("100,5", "100").
std::string CurrToStr(int64_t tenThousandths, char decimalSeparator);

// The pieces of a comma-separated list, trimmed of blanks; empty pieces are left out.
std::vector<std::string> SplitTagList(const std::string& text);

// A text trimmed of blanks and control characters at both ends.
std::string TrimText(const std::string& text);

// Hex text typed for bytes sent to the register: groups of one or two hex digits separated by
// blanks. Unlike the tolerant HexToStr, a bad group raises EConvertError
// ("Некорректное значение в поле "<fieldName>": <group>") instead of cutting the bytes short.
std::string StrictHexToStr(const std::string& text, const std::string& fieldName);
