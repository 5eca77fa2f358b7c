#pragma once

#include <stdexcept>
#include <string>

// A file that cannot be opened: "Cannot open file "<name>". <reason>".
class EFOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The whole content of the file as a byte string.
std::string ReadFileData(const std::string& AFileName);
