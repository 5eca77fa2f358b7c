#pragma once

#include <cstdint>
#include <string>

// Registration number (RNM) and taxpayer number (INN) checks. All texts are UTF-8 strings of
// decimal digits as typed; lengths are counted in characters.

// CRC-16/CCITT without reflection (initial 0xFFFF, polynomial 0x1021, no final XOR) over the
// low 8 bits of each character.
uint16_t RNMCrc16(const std::string& Data);

// What CalcRNM does with a part longer than its width (10, 12, 20 characters): keep it whole
// (the wizard's checks) or cut it to its first characters (the test program's generator).
enum class PadMode
{
    Keep,
    Cut
};

// The RNM: the order number zero-padded to 10 digits, then the check value zero-padded to 6
// (16 characters unless Keep leaves a longer order number whole).
std::string CalcRNM(const std::string& OrderNumber, const std::string& INN, const std::string& FactoryNumber,
                    PadMode Mode = PadMode::Keep);

// True when RNM is what CalcRNM gives for its own first 10 characters (exact comparison).
bool CheckRNM(const std::string& RNM, const std::string& INN, const std::string& FactoryNumber);

// The check digit expected at position N (10, 11 or 12) of an INN, from its first N - 1
// characters. Raises EConvertError (StringUtils.h) on a character that is not a digit.
int INNCheckDigit(int N, const std::string& INN);

// True for a valid 10- or 12-digit INN; False for any other length. Raises EConvertError on a
// non-digit character in an INN of valid length.
bool CheckINN(const std::string& INN);
