/*
 * Puts the owner's name before a message and passes it to the process-wide log. The method,
 * separator and hex dump helpers all end in Debug or Info, which do the writing. A TLogger holds
 * only its name and fetches the log for each call, so it stays usable after FreeLogFile.
 */
#include "Logger.h"

#include "BinUtils.h"

#include <algorithm>
#include <utility>

namespace {

constexpr size_t kBytesPerLine = 20;

// Lines are built only when the log writes them: the server's log is normally off.
bool LogEnabled() { return GetLogFile()->Enabled(); }

} // namespace

std::string LogBytesToHex(const std::string& Data) { return StrToHex(Data); }

TLogger::TLogger(std::string AName) : FName(std::move(AName)) {}

void TLogger::Info(const std::string& Message) const
{
    if (LogEnabled())
        GetLogFile()->Info(FName + " " + Message);
}

void TLogger::Debug(const std::string& Message) const
{
    if (LogEnabled())
        GetLogFile()->Debug(FName + " " + Message);
}

void TLogger::Error(const std::string& Message) const
{
    if (LogEnabled())
        GetLogFile()->Error(FName + " " + Message);
}

void TLogger::Error(const std::string& Message, const std::exception& Err) const
{
    if (LogEnabled())
        GetLogFile()->Error(FName + " " + Message + " (" + Err.what() + ")");
}

void TLogger::WriteMethodName(const std::string& AMethodName) const { Debug(AMethodName); }

void TLogger::WriteMethodValue(const std::string& AMethodName, const TLogValue& AValue) const
{
    // Debug checks the same switch, but only after its argument is built; this check saves the
    // conversion of the value.
    if (LogEnabled())
        Debug(AMethodName + ": " + TLogFile::VariantToStr(AValue));
}

void TLogger::WriteSeparator() const { Info(std::string(60, '-')); }

void TLogger::WriteRxData(const std::string& Data) const { WriteData("<- ", Data); }

void TLogger::WriteTxData(const std::string& Data) const { WriteData("-> ", Data); }

void TLogger::WriteData(const std::string& Prefix, const std::string& Data) const
{
    if (!LogEnabled())
        return;
    // Rounds up: 45 bytes give (45 + 19) / 20 = 3 lines of 20, 20 and 5 bytes.
    const size_t lines = Data.empty() ? 1 : (Data.size() + kBytesPerLine - 1) / kBytesPerLine;
    for (size_t i = 0; i < lines; ++i)
        Debug(Prefix + LogBytesToHex(Data.substr(std::min(i * kBytesPerLine, Data.size()), kBytesPerLine)));
}
