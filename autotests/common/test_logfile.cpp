/*
 * Tests the log file from the format of one line up to rotation, concurrent writers and the shared
 * instance. The fixture supplies a log and a temporary folder; most tests name and enable the log,
 * write through it, then read the file back and split it at CR LF. Those reads happen while the
 * log is still enabled, so they also require a written line to be visible in the file at once. The
 * text helpers are tested separately, without a file.
 */
#include "LogFile.h"

#include "FileUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// Splits at CR LF and leaves the line ends out. Text after the last CR LF is reported as a
// failure, so a line cut short cannot pass unnoticed; an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

class LogFileTest : public ::testing::Test
{
protected:
    void enable(const std::string& fileName)
    {
        log.SetFileName(fileName);
        log.SetEnabled(true);
    }
    // Declared before the log, so it is destroyed after it: the log is gone before its folder is
    // removed.
    TTempDir dir;
    TLogFile log;
};

} // namespace

TEST_F(LogFileTest, LineFormatTagsAndCodePage)
{
    const std::string path = dir / "x.log";
    enable(path);
    log.Info("x");
    log.Trace("t");
    log.Error("e");
    log.Debug("d");
    log.Error("Open", std::runtime_error("boom"));
    log.Info("Ж€ ✓"); // CP1251 has Ж and €, not ✓

    const auto lines = splitLines(ReadFileData(path));
    ASSERT_EQ(lines.size(), 6u);
    // Groups 1 and 2 are day and month, group 4 the thread number with at least eight digits,
    // group 5 the level tag and text.
    const std::regex header(R"(^\[(\d\d)\.(\d\d)\.(\d{4}) \d\d:\d\d:\d\d\.\d{3}\] \[(\d{8,})\] (.*)$)");
    const char* rest[] = {"[ INFO] x", "[TRACE] t",         "[ERROR] e",
                          "[DEBUG] d", "[ERROR] Open boom", "[ INFO] \xC6\x88 ?"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, header)) << lines[i];
        // Parsing as a number drops the padding zeros: "00001234" equals thread 1234.
        EXPECT_EQ(std::stol(m[4].str()), static_cast<long>(gettid()));
        EXPECT_EQ(m[5].str(), rest[i]);
        int day = std::stoi(m[1].str()), month = std::stoi(m[2].str());
        EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12) << lines[i];
    }
}

TEST_F(LogFileTest, DisabledOrNamelessLogTouchesNothing)
{
    const std::string path = dir / "sub/x.log";
    // The shared log has not been configured here, so its default values show.
    TLogFile* fresh = GetLogFile();
    EXPECT_FALSE(fresh->Enabled());
    EXPECT_EQ(fresh->FileName(), "");
    EXPECT_EQ(fresh->MaxFileSize(), 0);
    EXPECT_EQ(fresh->MaxFileCount(), 0);

    log.SetFileName(path);
    log.Info("x");
    log.Debug("d", {int64_t{1}}, true);
    // Even the folder is not created until a line is really written.
    EXPECT_FALSE(fs::exists(dir / "sub"));

    // Enabled, then disabled again: nothing more is written.
    log.SetEnabled(true);
    log.Info("one");
    log.SetEnabled(false);
    log.Info("two");
    EXPECT_EQ(splitLines(ReadFileData(path)).size(), 1u);

    TLogFile nameless;
    nameless.SetEnabled(true);
    nameless.Info("x"); // no file, no error
    // The one entry is "sub", made by the enabled log above; the nameless log added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(LogFileTest, AppendsAndCreatesOneMissingFolderLevel)
{
    const std::string existing = dir / "old.log";
    writeFile(existing, "previous\r\n");
    enable(existing);
    log.Info("new");
    auto lines = splitLines(ReadFileData(existing));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "previous");

    // A new name closes the old file; a missing folder is created, one level only.
    log.SetFileName(dir / "one/x.log");
    log.Info("a");
    EXPECT_EQ(splitLines(ReadFileData(dir / "one/x.log")).size(), 1u);

    log.SetFileName(dir / "two/levels/x.log");
    // Two folder levels are missing, so this line is lost without an exception. It must not land
    // in a file used earlier either, which the count below checks.
    log.Info("b");
    EXPECT_FALSE(fs::exists(dir / "two"));
    EXPECT_EQ(splitLines(ReadFileData(existing)).size(), 2u);
}

TEST_F(LogFileTest, RotationShiftsCopiesAndDropsTheLast)
{
    const std::string x = dir / "x.log";
    writeFile(x + ".1.log", "copy1");
    writeFile(x + ".2.log", "copy2");
    writeFile(x + ".3.log", "copy3");
    // This older name, without the final ".log", must also go when the third copy is replaced.
    writeFile(x + ".3", "old-style copy3");
    enable(x);
    // The limit is in MiB, so 1 means 1048576 bytes.
    log.SetMaxFileSize(1);
    log.SetMaxFileCount(3);

    const std::string text(1000, 'a');
    int written = 0;
    uintmax_t sizeBefore = 0;
    for (; written < 2000; ++written) {
        sizeBefore = fs::exists(x) ? fs::file_size(x) : 0;
        log.Info(text + std::to_string(written));
        if (fs::file_size(x) == 0)
            break; // rotated: a new empty file was opened
    }
    ASSERT_LT(written, 2000) << "no rotation";
    // The size is checked after a line is written, so before the last write the file was still
    // within the limit.
    EXPECT_LE(sizeBefore, 1048576u);

    const std::string rotated = ReadFileData(x + ".1.log");
    EXPECT_GT(rotated.size(), 1048576u);
    // The line that passed the limit is the last line of the rotated file.
    const auto lines = splitLines(rotated);
    // Numbering starts at 0, so the line numbered "written" is line written + 1 of the file.
    EXPECT_EQ(lines.size(), static_cast<size_t>(written + 1));
    EXPECT_TRUE(lines.back().ends_with(text + std::to_string(written)));
    // Each copy moves up one number: copy1 is now second, copy2 third, and copy3 is gone because
    // the count is 3.
    EXPECT_EQ(ReadFileData(x + ".2.log"), "copy1");
    EXPECT_EQ(ReadFileData(x + ".3.log"), "copy2");
    EXPECT_FALSE(fs::exists(x + ".3"));
    EXPECT_FALSE(fs::exists(x + ".4.log"));

    log.Info("next");
    const auto fresh = splitLines(ReadFileData(x));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(fresh[0].ends_with("[ INFO] next"));
}

TEST_F(LogFileTest, NoRotationWithoutCountOrSize)
{
    const std::string x = dir / "x.log";
    enable(x);
    log.SetMaxFileSize(1);
    // A count of 0 turns rotation off even though the size limit is set.
    log.SetMaxFileCount(0);
    const std::string text(64 * 1024, 'b');
    // 20 lines of 64 KiB make 1310720 bytes, well over the 1 MiB limit.
    for (int i = 0; i < 20; ++i)
        log.Info(text);
    EXPECT_GT(fs::file_size(x), 1048576u);
    EXPECT_FALSE(fs::exists(x + ".1.log"));

    // The opposite case: copies are allowed, but a size of 0 means no limit.
    log.SetMaxFileSize(0);
    log.SetMaxFileCount(3);
    log.Info(text);
    EXPECT_FALSE(fs::exists(x + ".1.log"));

    // Limits of 2 GiB and more: the size limit in bytes does not wrap.
    for (int32_t mib : {2048, 4096, INT32_MAX}) {
        log.SetMaxFileSize(mib);
        log.Info(text);
        EXPECT_FALSE(fs::exists(x + ".1.log")) << mib;
    }
}

TEST_F(LogFileTest, ConcurrentLinesNeverInterleave)
{
    const std::string x = dir / "x.log";
    enable(x);
    constexpr int kLines = 2000;
    auto writer = [this](char c) {
        const std::string text(300, c);
        for (int i = 0; i < kLines; ++i)
            log.Info(text);
    };
    // Both threads write through the same log object, so only its own locking keeps the lines
    // whole.
    std::thread a(writer, 'A'), b(writer, 'B');
    a.join();
    b.join();
    const auto lines = splitLines(ReadFileData(x));
    ASSERT_EQ(lines.size(), 2u * kLines);
    const std::string tag = "] [ INFO] ";
    for (const auto& l : lines) {
        size_t at = l.find(tag);
        ASSERT_NE(at, std::string::npos) << l.substr(0, 80);
        // The text must be 300 equal letters; one foreign letter or a wrong length means that two
        // lines were mixed.
        const std::string text = l.substr(at + tag.size());
        ASSERT_TRUE(text == std::string(300, 'A') || text == std::string(300, 'B')) << l.substr(0, 80);
    }
}

TEST(LogFileText, StrToText)
{
    // Control characters are written as #$ and two hex digits outside the quotes, so a quoted part
    // closes before them and opens again after them. A quote inside the text is not doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"ab\r\nc", "'ab'#$0D#$0A'c'"},
        {"\r", "#$0D"},
        {"it's", "'it's'"},
        {"\x1F"
         "a\x01",
         "#$1F'a'#$01"},
        {"Ж", "'Ж'"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TLogFile::StrToText(in), out) << in;
}

TEST(LogFileText, VariantsAndLists)
{
    EXPECT_EQ(TLogFile::VarArrayToStr({int64_t{1}, VarNull, "x"}), "(1, NULL, 'x')");
    EXPECT_EQ(TLogFile::VarArrayToStr({}), "()");
    // An empty first element adds no separator.
    EXPECT_EQ(TLogFile::VarArrayToStr({VarEmpty, int64_t{2}}), "(2)");
    // An empty element after the first still gets its separator.
    EXPECT_EQ(TLogFile::VarArrayToStr({int64_t{2}, VarEmpty}), "(2, )");
    EXPECT_EQ(TLogFile::ParamsToStr({true, false, 1.5, int64_t{-7}, std::string("")}), "(True, False, 1.5, -7, '')");
    EXPECT_EQ(TLogFile::VariantToStr(VarEmpty), "");
    EXPECT_EQ(TLogFile::VariantToStr(0.1), "0.1");
}

TEST_F(LogFileTest, ValueListOverloads)
{
    const std::string x = dir / "x.log";
    enable(x);
    // The explicit types choose the overload: a list goes in parentheses after the name, a result
    // after "=".
    log.Debug("Open", TLogValueList{int64_t{1}, "COM1"}, int64_t{0});
    log.Debug("Result", TLogValue{"ok"});
    log.Info("Params", TLogValueList{VarNull});
    const auto lines = splitLines(ReadFileData(x));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with("[DEBUG] Open(1, 'COM1')=0")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("[DEBUG] Result='ok'")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("[ INFO] Params(NULL)")) << lines[2];
}

TEST(LogFileSingleton, CreatedOnceAndRecreatedAfterFree)
{
    // Removes an instance left by earlier tests, so that the threads compete to create it.
    FreeLogFile();
    std::vector<TLogFile*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes to its own element and the vector does not grow, so the results need no
    // lock.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetLogFile(); });
    for (auto& t : threads)
        t.join();
    for (TLogFile* p : seen)
        EXPECT_EQ(p, seen[0]);
    seen[0]->SetEnabled(true);
    FreeLogFile();
    // The enabled flag shows that the object is new. Comparing pointers would prove nothing, as
    // the address may be used again.
    EXPECT_FALSE(GetLogFile()->Enabled());
}
