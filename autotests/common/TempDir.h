#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A temporary folder removed with everything in it at the end of the test.
class TTempDir
{
public:
    TTempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "vmtest-XXXXXX").string();
        if (mkdtemp(templ.data()))
            FPath = templ;
    }
    ~TTempDir()
    {
        std::error_code ec;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};
