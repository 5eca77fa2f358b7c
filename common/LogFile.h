#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

// Values of mixed kinds handed to the log: Empty, Null, Boolean, integer, floating point, text.
struct TLogEmpty
{
    bool operator==(const TLogEmpty&) const = default;
};
struct TLogNull
{
    bool operator==(const TLogNull&) const = default;
};
using TLogValue = std::variant<TLogEmpty, TLogNull, bool, int64_t, double, std::string>;
using TLogValueList = std::vector<TLogValue>;

inline const TLogValue VarNull{TLogNull{}};
inline const TLogValue VarEmpty{TLogEmpty{}};

// The process-wide text log. Starts disabled, without a file name and without size limits.
// Each line: "[dd.mm.yyyy hh:nn:ss.zzz] [thread id] [LEVEL] text" CR LF, in code page 1251.
class TLogFile
{
public:
    TLogFile();
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    bool Enabled() const;
    void SetEnabled(bool value);
    std::string FileName() const;
    void SetFileName(const std::string& value);
    // Size limit in MiB; 0 or less: no rotation.
    int32_t MaxFileSize() const;
    void SetMaxFileSize(int32_t value);
    // Number of rotated copies kept; 0 or less: rotation does nothing.
    int32_t MaxFileCount() const;
    void SetMaxFileCount(int32_t value);

    void Trace(const std::string& text);
    void Info(const std::string& text);
    void Error(const std::string& text);
    void Error(const std::string& text, const std::exception& e);
    void Debug(const std::string& text);

    void Trace(const std::string& text, const TLogValueList& params);
    void Info(const std::string& text, const TLogValueList& params);
    void Error(const std::string& text, const TLogValueList& params);
    void Debug(const std::string& text, const TLogValueList& params);
    void Debug(const std::string& text, const TLogValueList& params, const TLogValue& result);
    void Debug(const std::string& text, const TLogValue& result);

    // "dd.mm.yyyy hh:nn:ss.zzz" of the local time, from one clock read.
    static std::string GetTimeStamp();
    // "[time stamp] [thread id, at least 8 digits] ".
    static std::string GetLineHeader();

    static std::string StrToText(const std::string& text);
    static std::string VariantToStr(const TLogValue& value);
    static std::string VarArrayToStr(const TLogValueList& values);
    static std::string ParamsToStr(const TLogValueList& params);

private:
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void OpenFile();
    void CloseFile();
    bool GetOpened() const { return FHandle >= 0; }
    int64_t GetFileSize() const;
    void Write(const std::string& text);
    void RollOver();
    void AddLine(const std::string& text);

    int FHandle = -1;
    std::string FFileName;
    bool FEnabled = false;
    int32_t FMaxFileSize = 0;
    int32_t FMaxFileCount = 0;
    mutable std::recursive_mutex FLock;
    void* FConverter = nullptr; // iconv handle UTF-8 -> CP1251, opened on first use
};

// The singleton, created on first use (thread-safe).
TLogFile* GetLogFile();
// Frees the singleton (closing its file); the next GetLogFile creates a new one.
void FreeLogFile();
