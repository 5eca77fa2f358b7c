#pragma once

#include "BinUtils.h" // StrToHex, HexToStr and TestBit serve this unit's callers too

#include <cstdint>
#include <stdexcept>
#include <string>

// Raised for text that does not convert; what() is the user-facing message.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// First ALength characters of S when S is longer, else S with "0" characters in front up to
// ALength (characters, not bytes).
std::string AddLeadingZeros(const std::string& S, int ALength);

// Each byte as two upper-case hex digits; with ASpaces a blank follows every byte, the last
// one included.
std::string StrToHexSpaced(const std::string& Data, bool ASpaces);

// Text with its ASCII letters in lower case; other bytes as they are (names that compare
// without regard to case: ini keys, host names).
std::string LowerAscii(std::string S);

// Code page 866 to code page 1251 byte by byte; "?" for the characters 1251 lacks.
uint8_t Char866To1251(uint8_t C);
std::string Str866To1251(const std::string& S);

// The register's one-byte TCP port code.
uint16_t DecodeTCPPort(uint8_t ACode);
uint8_t EncodeTCPPort(uint16_t APort);

// TDateTime (days since 1899-12-30) to seconds since 1970-01-01 00:00, rounded half to even;
// EConvertError when the value is not finite or out of range.
int64_t DateTimeToUnix(double ADateTime);
double UnixToDateTime(int64_t ASeconds);

// A TDateTime split into its calendar date and wall-clock time. The whole part counts days
// since 1899-12-30 and the fraction's absolute value is the time of day (also before the epoch);
// a value that is not finite or beyond any calendar gives the epoch.
struct TDateTimeParts
{
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
TDateTimeParts DecodeDateTime(double ADateTime);

// S, or the text "не задан" when S is empty.
std::string GetINN(const std::string& S);
// S, or the text "не введен" when S is empty.
std::string GetSerialNumber(const std::string& S);

// Raises EConvertError when S is longer than 1024 characters.
void CheckIntStr(const std::string& S, const std::string& AFieldName);

// Money text ("1 234,56" or "1234.56") to ten-thousandths, rounded to hundredths half away from
// zero. Independent of the process locale. Raises EConvertError naming the field for text that is
// not a plain decimal number (no exponent, no inf/nan/hex) or greater than 10995116277.
int64_t GetSumm(const std::string& S, const std::string& AFieldName);
