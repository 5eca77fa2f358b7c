#pragma once

#include "LogFile.h"

#include <exception>
#include <string>

// A named writer to the process-wide log file: every line starts with the owner's name.
// Byte strings are std::string used as byte buffers.
class TLogger
{
public:
    explicit TLogger(std::string AName);

    const std::string& Name() const { return FName; }

    void Info(const std::string& Message) const;
    void Debug(const std::string& Message) const;
    void Error(const std::string& Message) const;
    // Adds " (" + the exception's message + ")".
    void Error(const std::string& Message, const std::exception& Err) const;

    void WriteMethodName(const std::string& AMethodName) const;
    // "name: value".
    void WriteMethodValue(const std::string& AMethodName, const TLogValue& AValue) const;
    // 60 hyphens.
    void WriteSeparator() const;
    // Hex dump lines "<- " / "-> " of 20 bytes each.
    void WriteRxData(const std::string& Data) const;
    void WriteTxData(const std::string& Data) const;
    // Prefix followed by the hex of 20 bytes per line; an empty Data still gives one line.
    void WriteData(const std::string& Prefix, const std::string& Data) const;

private:
    std::string FName;
};

// Each byte as two upper-case hex digits, one blank between bytes.
std::string LogBytesToHex(const std::string& Data);
