#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte strings are std::string used as byte buffers (no code page); byte arrays are
// std::vector<uint8_t>.

// Rounds AValue to a multiple of AStep, halves away from zero.
double ExRound(double AValue, double AStep);
int Min(int A, int B);
// Sets bit (ABit mod 32) of AValue; bits 8..31 leave the byte unchanged.
void SetBit(uint8_t& AValue, int ABit);
// Whether bit (ABit mod 32) of AValue is set.
bool TestBit(int AValue, int ABit);

// Value of one hex digit, or -1.
int HexDigitValue(char c);

// Each byte as two upper-case hex digits, one blank between bytes.
std::string StrToHex(const std::string& Data);
// Hex text to bytes, tolerant of blanks: groups of one or two digits; stops at the first bad
// group and returns what was converted so far.
std::string HexToStr(const std::string& Data);
// Strict form of HexToBytes for user-typed bytes: the same groups as HexToStr, but a bad group
// makes it return false with badGroup set to the blank-separated word that holds it
// (out then holds the bytes before it).
bool TryHexToBytesStrict(const std::string& text, std::vector<uint8_t>& out, std::string& badGroup);

// Count bytes from 1-based Index read little-endian; 0 when out of range or Count not in 1..8.
int64_t BinToInt(const std::string& Data, int Index, int Count);
// The low Count bytes of Value, least significant first; empty when Count is not in 1..8.
std::string IntToBin(int64_t Value, int64_t Count);

std::string BytesToString(const std::vector<uint8_t>& Data);
std::vector<uint8_t> StringToBytes(const std::string& Data);
std::string BytesToHex(const std::vector<uint8_t>& Data);
std::vector<uint8_t> HexToBytes(const std::string& Data);
