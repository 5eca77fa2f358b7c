#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// GS1 element strings (the DataMatrix marking code) and the classification of product codes by
// their length. Positions count from 0; GS is the byte 0x1D.

// Marking-type codes, as the driver's MarkingType numbers them.
enum TMarkingTypeCode : int
{
    kMarkingUnknown = 0,
    kMarkingEAN8 = 17672,
    kMarkingEAN13 = 17677,
    kMarkingITF14 = 18702,
    kMarkingGS1DataMatrix = 17485,
    kMarkingFur = 21062,
    kMarkingEGAIS20 = 50452,
    kMarkingEGAIS30 = 50462,
};

// What parse_gs1 found. Every offset is the position of the element's first data character
// minus 2; a flag is 1 when set. kiz_id_offset is that of AI 01 when the code has one, else of AI 00.
struct TMarkingDesc
{
    uint8_t is_gtin_present;
    uint8_t is_sscc_present;
    uint8_t is_serial_present;
    uint8_t is_crypto_symmetric;
    uint8_t is_crypto_asymmetric;
    uint8_t is_crypto_asymmetric_short;
    uint8_t is_crypto_tobacco;
    uint8_t is_expdate_present;
    uint8_t is_crypto_asymmetric_short_legacy;
    int16_t kpkiz_id_offset;
    int16_t kpkiz_sign_offset;
    int16_t kiz_id_offset;
    int16_t expdate_offset;
    int16_t serial_offset;
    int16_t serial_size;
    int16_t up_offset;
    int16_t up_size;
    int16_t data_type;
};

// Longest code the parser takes: the offsets are 16-bit.
inline constexpr size_t kGs1MaxLength = 4096;

// Results of parse_gs1.
enum TGs1Result : int
{
    kGs1Ok = 0,
    kGs1BadAI = 1,      // not a digit where an AI is expected, an unknown AI, or a code over kGs1MaxLength
    kGs1BadElement = 3, // an empty variable-length element, or one running 128 characters
    kGs1BadFurCode = 5, // a 20-character code without "-" at positions 2 and 9
};

// Classifies the code and, for a GS1 element string, records where the known elements start.
// desc is cleared first and keeps what was recorded before a failure. A variable-length
// element ends at GS, at its maximum length or at the end of the input; an element that the
// input ends before its first character counts as empty (kGs1BadElement).
int parse_gs1(const uint8_t* data, size_t len, TMarkingDesc& desc);

// The 14-digit GTIN of a marking code (UTF-8 text), or "" when it has none: the first 14
// characters of a 29-character code, else the data of AI 01 when it holds 14 digits, wherever
// an SSCC (AI 00) stands; a code without AI 01 has no GTIN. Characters above U+00FF never read
// as digits or GS.
std::string GetGTIN(const std::string& code);

// Internal steps, open for the tests.
int gs1_check_ai_size(int ai);
int gs1_process_ai(int ai, const uint8_t* data, size_t len, size_t index, TMarkingDesc& desc);
void gs1_post_process_ai(int ai, TMarkingDesc& desc, int size);
