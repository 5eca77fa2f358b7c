#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// "8-bit" text: code page 1251 with CR LF line ends, as files for other programs are written.

// UTF-8 to code page 1251; characters 1251 lacks become "?".
std::string Utf8ToCp1251(const std::string& Text);
// UTF-8 to the OEM code page 866, one byte per character; characters 866 lacks become "?".
std::string Utf8ToCp866(const std::string& Text);
// Code page 1251 to UTF-8.
std::string Cp1251ToUtf8(const std::string& Bytes);

// Text file bytes to UTF-8: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE (and is
// dropped); without one the bytes are code page 1251.
std::string DecodeTextFileData(const std::string& Bytes);

// Splits text at CR LF, LF or CR; a line end at the very end adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& Text);

// A file that cannot be written: "Cannot create file "<name>". <reason>".
class EFCreateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes the UTF-8 lines in code page 1251, each followed by CR LF. Raises EFCreateError.
void SaveLinesToFile1251(const std::string& FileName, const std::vector<std::string>& Lines);
// Reads a text file as DecodeTextFileData does and splits it into lines. Raises EFOpenError.
std::vector<std::string> LoadLinesFromFile(const std::string& FileName);
