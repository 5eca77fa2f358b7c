/*
 * Formats log lines and appends them in code page 1251 to one file that is rotated by size. A call
 * such as Info goes through AddLine, which adds the header and CR LF, to Write, which returns at
 * once while the log is disabled and otherwise converts the text, opens the file if needed and
 * calls RollOver past the size limit. Settings, handle and converter share one recursive lock, so
 * a method holding it can call OpenFile, CloseFile or RollOver, which take it again. GetLogFile
 * hands out the process-wide instance, which writes nothing until it is enabled and has a file
 * name.
 */
#include "LogFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kMiB = 1048576;

// Bytes below 0x80 mean the same in UTF-8 and CP1251, so Write can pass such text on without the
// converter.
bool isAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence that starts with c (1 for a stray byte).
size_t utf8SequenceLength(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    if (c >= 0xE0)
        return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    return 1;
}

// UTF-8 to code page 1251 through cd; characters the code page lacks (and broken sequences) become "?".
std::string toCp1251(iconv_t cd, const std::string& text)
{
    std::string out;
    out.resize(text.size());
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    // The handle is reused between calls, so it is put back to its initial state before new text
    // and again after each replaced character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) // cannot happen: CP1251 never takes more bytes than UTF-8
            break;
        // EILSEQ or EINVAL: skip one character and put the replacement.
        size_t skip = std::min(utf8SequenceLength(static_cast<unsigned char>(*in)), inLeft);
        in += skip;
        inLeft -= skip;
        if (outLeft == 0)
            break;
        *dst++ = '?';
        --outLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Cuts the unused tail. For an "A" followed by a Chinese character (1 + 3 bytes) out starts
    // with 4 bytes; the three-byte sequence becomes one "?", outLeft ends at 2 and "A?" remains.
    out.resize(out.size() - outLeft);
    return out;
}

// Renames without replacing an existing target.
int renameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without RENAME_NOREPLACE: link fails on an existing target.
    if (link(from, to) != 0)
        return -1;
    // For a moment the file has both names; removing the old one completes the move without
    // touching the data.
    return unlink(from);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
bool fileExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Empty for a bare file name and for a file directly under "/", where there is no folder to
// create.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

std::string twoDigitHex(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

} // namespace

TLogFile::TLogFile() = default;

TLogFile::~TLogFile()
{
    CloseFile();
    if (FConverter)
        iconv_close(static_cast<iconv_t>(FConverter));
}

bool TLogFile::Enabled() const
{
    std::lock_guard guard(FLock);
    return FEnabled;
}

void TLogFile::SetEnabled(bool value)
{
    std::lock_guard guard(FLock);
    // Enabling opens nothing, since Write opens the file on the first line; disabling releases the
    // handle at once. Setting the same value again leaves the file open.
    if (value != FEnabled) {
        FEnabled = value;
        CloseFile();
    }
}

std::string TLogFile::FileName() const
{
    std::lock_guard guard(FLock);
    return FFileName;
}

void TLogFile::SetFileName(const std::string& value)
{
    std::lock_guard guard(FLock);
    if (value != FFileName) {
        // Has to be closed here: OpenFile returns early while a handle is open, so lines would
        // keep going to the old file.
        CloseFile();
        FFileName = value;
    }
}

int32_t TLogFile::MaxFileSize() const
{
    std::lock_guard guard(FLock);
    return FMaxFileSize;
}

void TLogFile::SetMaxFileSize(int32_t value)
{
    std::lock_guard guard(FLock);
    FMaxFileSize = value;
}

int32_t TLogFile::MaxFileCount() const
{
    std::lock_guard guard(FLock);
    return FMaxFileCount;
}

void TLogFile::SetMaxFileCount(int32_t value)
{
    std::lock_guard guard(FLock);
    FMaxFileCount = value;
}

std::string TLogFile::GetTimeStamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900. Milliseconds are cut, not rounded, so 999999999
    // ns gives 999 and the field stays at three digits.
    snprintf(buf, sizeof buf, "%.2d.%.2d.%.4d %.2d:%.2d:%.2d.%.3d", local.tm_mday, local.tm_mon + 1,
             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
    return buf;
}

std::string TLogFile::GetLineHeader()
{
    char id[32];
    snprintf(id, sizeof id, "%.8ld", static_cast<long>(gettid()));
    std::string header = "[";
    header += GetTimeStamp();
    header += "] [";
    header += id;
    header += "] ";
    return header;
}

void TLogFile::OpenFile()
{
    std::lock_guard guard(FLock);
    if (GetOpened() || FFileName.empty())
        return;
    std::string folder = folderOf(FFileName);
    if (!folder.empty() && !fileExists(folder))
        mkdir(folder.c_str(), 0755); // one level only; a missing parent makes it fail
    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the handle out
    // of programs started by exec. A failed open leaves FHandle at -1, so the next Write tries
    // again.
    FHandle = open(FFileName.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void TLogFile::CloseFile()
{
    std::lock_guard guard(FLock);
    if (GetOpened())
        close(FHandle);
    FHandle = -1;
}

// Takes no lock itself; Write calls it with the lock held. The size includes what the file held
// before it was opened.
int64_t TLogFile::GetFileSize() const
{
    struct stat st;
    if (!GetOpened() || fstat(FHandle, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

void TLogFile::Write(const std::string& text)
{
    std::lock_guard guard(FLock);
    if (!FEnabled)
        return;
    std::string bytes;
    if (isAscii(text)) {
        bytes = text;
    } else {
        if (!FConverter) {
            iconv_t cd = iconv_open("CP1251", "UTF-8");
            // Without a converter the message is dropped; FConverter stays null, so the next
            // non-ASCII text tries to open it again.
            if (cd == reinterpret_cast<iconv_t>(-1))
                return;
            FConverter = cd;
        }
        bytes = toCp1251(static_cast<iconv_t>(FConverter), text);
    }
    OpenFile();
    if (!GetOpened())
        return;
    const char* p = bytes.data();
    size_t left = bytes.size();
    // write may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from where it stopped. Another error ends it, and the rest of the line is lost.
    while (left > 0) {
        ssize_t n = write(FHandle, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Checked after writing, so the file may pass the limit by the last line, and no line is split
    // between files. The product needs 64 bits: 2048 MiB is already 2147483648, one more than
    // int32_t holds.
    if (FMaxFileSize > 0 && GetFileSize() > static_cast<int64_t>(FMaxFileSize) * kMiB)
        RollOver();
}

void TLogFile::RollOver()
{
    std::lock_guard guard(FLock);
    const int32_t count = FMaxFileCount;
    if (count <= 0)
        return;
    const std::string base = FFileName + ".";
    // The copy beyond the count, in both the old form without ".log" and the current one.
    unlink((base + std::to_string(count)).c_str());
    unlink((base + std::to_string(count) + ".log").c_str());
    // Goes from the highest number down so that each target name is free before it is needed. With
    // a count of 3, copy 3 is deleted above, then 2 becomes 3 and 1 becomes 2, which leaves
    // "1.log" free for the current file.
    for (int32_t n = count - 1; n >= 1; --n) {
        std::string from = base + std::to_string(n) + ".log";
        if (fileExists(from))
            renameNoReplace(from.c_str(), (base + std::to_string(n + 1) + ".log").c_str());
    }
    // An open handle would follow the file to its new name, and OpenFile would do nothing while it
    // is set. Closing first makes OpenFile start a new file under FFileName.
    CloseFile();
    renameNoReplace(FFileName.c_str(), (base + "1.log").c_str());
    OpenFile();
}

// Hands the complete line to Write in one string; as Write holds the lock until all of it is out,
// lines from different threads of the process do not mix.
void TLogFile::AddLine(const std::string& text)
{
    std::string line = GetLineHeader();
    line += text;
    line += "\r\n";
    Write(line);
}

void TLogFile::Trace(const std::string& text) { AddLine("[TRACE] " + text); }
void TLogFile::Info(const std::string& text) { AddLine("[ INFO] " + text); }
void TLogFile::Error(const std::string& text) { AddLine("[ERROR] " + text); }
void TLogFile::Debug(const std::string& text) { AddLine("[DEBUG] " + text); }

void TLogFile::Error(const std::string& text, const std::exception& e) { AddLine("[ERROR] " + text + " " + e.what()); }

void TLogFile::Trace(const std::string& text, const TLogValueList& params) { Trace(text + ParamsToStr(params)); }
void TLogFile::Info(const std::string& text, const TLogValueList& params) { Info(text + ParamsToStr(params)); }
void TLogFile::Error(const std::string& text, const TLogValueList& params) { Error(text + ParamsToStr(params)); }
void TLogFile::Debug(const std::string& text, const TLogValueList& params) { Debug(text + ParamsToStr(params)); }

// Text "Add" with params 1 and 2 and result 3 gives "Add(1, 2)=3".
void TLogFile::Debug(const std::string& text, const TLogValueList& params, const TLogValue& result)
{
    Debug(text + ParamsToStr(params) + "=" + VariantToStr(result));
}

void TLogFile::Debug(const std::string& text, const TLogValue& result) { Debug(text + "=" + VariantToStr(result)); }

// Printable runs go in quotes and control bytes outside them as "#$" and two hex digits: a, line
// feed, b becomes 'a'#$0A'b'. Bytes from 0x80 up count as printable, which keeps UTF-8 sequences
// whole for the later conversion.
std::string TLogFile::StrToText(const std::string& text)
{
    if (text.empty())
        return "''";
    std::string result;
    bool quoted = false;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 32) {
            if (!quoted) {
                result += '\'';
                quoted = true;
            }
            result += ch;
        } else {
            if (quoted) {
                result += '\'';
                quoted = false;
            }
            result += "#$" + twoDigitHex(c);
        }
    }
    if (quoted)
        result += '\'';
    return result;
}

std::string TLogFile::VariantToStr(const TLogValue& value)
{
    struct Visitor
    {
        std::string operator()(const TLogEmpty&) const { return {}; }
        std::string operator()(const TLogNull&) const { return "NULL"; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const
        {
            char buf[64];
            // to_chars gives the shortest text that reads back as the same double and ignores the
            // locale, so the decimal separator is a point.
            auto res = std::to_chars(buf, buf + sizeof buf, v);
            return std::string(buf, res.ptr);
        }
        std::string operator()(const std::string& v) const { return StrToText(v); }
    };
    return std::visit(Visitor{}, value);
}

std::string TLogFile::VarArrayToStr(const TLogValueList& values)
{
    std::string result;
    for (const TLogValue& v : values) {
        if (!result.empty())
            result += ", ";
        result += VariantToStr(v);
    }
    return "(" + result + ")";
}

std::string TLogFile::ParamsToStr(const TLogValueList& params) { return VarArrayToStr(params); }

namespace {

std::atomic<TLogFile*> gLogFile{nullptr};
std::mutex gLogFileMutex;

// Frees the log when the module is unloaded.
struct TLogFileFinalizer
{
    // Defined after the pointer and the mutex, so it is destroyed before them and FreeLogFile can
    // still use both.
    ~TLogFileFinalizer() { FreeLogFile(); }
} gLogFileFinalizer;

} // namespace

TLogFile* GetLogFile()
{
    TLogFile* log = gLogFile.load(std::memory_order_acquire);
    if (log)
        return log;
    std::lock_guard guard(gLogFileMutex);
    // Another thread may have created the log between the first load and the lock, so the pointer
    // is read again. The release store below pairs with the acquire load above: whoever sees the
    // pointer also sees the finished object.
    log = gLogFile.load(std::memory_order_relaxed);
    if (!log) {
        log = new TLogFile;
        gLogFile.store(log, std::memory_order_release);
    }
    return log;
}

// Pointers taken from GetLogFile earlier are invalid after this, so callers should fetch the log
// for each use. Does nothing when no log exists.
void FreeLogFile()
{
    std::lock_guard guard(gLogFileMutex);
    delete gLogFile.exchange(nullptr, std::memory_order_acq_rel);
}
