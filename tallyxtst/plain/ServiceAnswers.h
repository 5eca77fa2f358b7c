#pragma once

#include <cstdint>
#include <string>

// Answers of the register's six-byte service commands (two header bytes, then data).

// "Поддержка ФН-ом ОСУ": the state value of the answer. False when the answer holds no data
// byte. Up to 8 data bytes are read little-endian; a longer answer gives its first data byte.
bool OsuSupportValue(const std::string& answer, int64_t& value);
// The support state's text (translated).
std::string OsuSupportValueToString(int64_t value);
// The board firmware text: the answer less its two header bytes, blanks and control characters
// trimmed from both ends, read as code page 1251 (UTF-8 result).
std::string BoardFirmwareText(const std::string& answer);

// Whether the fiscal storage's version text names a storage for fiscal data format 1.2
// ("fn 1.2" or "fn_v_1_2", case-sensitive).
bool IsFNCompatibleToFFD12(const std::string& version);
