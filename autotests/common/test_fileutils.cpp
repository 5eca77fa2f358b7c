/*
 * Tests whole-file reading and the creation of the per-user data folder. The folder tests redirect
 * XDG_DATA_HOME into a temporary directory, so GetUserOrvanePath builds its folders there. The
 * variable is restored before that directory is removed, since the guard is declared after it.
 */
#include "DriverTypes.h"
#include "FileUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(FileUtils, ReadsWholeFiles)
{
    TTempDir dir;
    // The zero byte, 0xFF and CR LF would reveal a read that stops at a zero or translates line
    // ends, and the length would reveal a partial read.
    const std::string data = std::string("\x00\xFF\r\n", 4) + std::string(200000, 'z');
    std::ofstream(dir / "f.bin", std::ios::binary) << data;
    EXPECT_EQ(ReadFileData(dir / "f.bin"), data);
    std::ofstream(dir / "empty.bin", std::ios::binary).close();
    EXPECT_EQ(ReadFileData(dir / "empty.bin"), "");
    try {
        ReadFileData(dir / "missing.bin");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // rfind from position 0 tests for a prefix; the rest of the message is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + (dir / "missing.bin") + "\". ", 0), 0u)
            << e.what();
    }
}

namespace {

// Points XDG_DATA_HOME at a folder for the length of a test.
class TDataHome
{
public:
    explicit TDataHome(const std::string& path)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = getenv("XDG_DATA_HOME"))
            FOld = old, FHadOld = true;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~TDataHome()
    {
        if (FHadOld)
            setenv("XDG_DATA_HOME", FOld.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    std::string FOld;
    // Tells a variable that was unset from one that was set but empty, so the destructor restores
    // the right state.
    bool FHadOld = false;
};

} // namespace

TEST(DriverTypes, UserFolderCreatedOnDemand)
{
    TTempDir dir;
    // The trailing slash must not become a double slash in the result.
    TDataHome home(dir.path() + "/");
    const std::string expected = dir / "Vellumark/Tallyx";
    EXPECT_EQ(GetUserOrvanePath(), expected);
    EXPECT_TRUE(fs::is_directory(expected));

    // A second call finds the folders and leaves what is in them.
    std::ofstream(expected + "/locale.ini") << "x";
    EXPECT_EQ(GetUserOrvanePath(), expected);
    EXPECT_TRUE(fs::exists(expected + "/locale.ini"));

    // "Vellumark" present, "Tallyx" missing: only "Tallyx" is created.
    fs::remove_all(expected);
    std::ofstream(dir / "Vellumark/keep") << "y";
    EXPECT_EQ(GetUserOrvanePath(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(fs::exists(dir / "Vellumark/keep"));
}

TEST(DriverTypes, MissingDataFolderIsCreated)
{
    TTempDir dir;
    // Neither "a" nor "b" exists yet, so the whole chain has to be created.
    TDataHome home(dir / "a/b");
    EXPECT_EQ(GetUserOrvanePath(), dir / "a/b/Vellumark/Tallyx");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/Vellumark/Tallyx"));
}
