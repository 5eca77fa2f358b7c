/*
 * Checks the version the program reports and the file path it gives for itself. Version parts are
 * compared with the build header's macros, as numbers and as dotted text. Paths are compared with
 * the system's own link to the running executable and, for a library loaded at run time, with the
 * library's file.
 */
#include "VersionInfo.h"

#include "BuildVersion.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;

TEST(VersionInfo, CompiledInVersion)
{
    const TVersionInfo v = GetFileVersionInfo();
    EXPECT_EQ(v.MajorVersion, VELLUMARK_VERSION_MAJOR);
    EXPECT_EQ(v.MinorVersion, VELLUMARK_VERSION_MINOR);
    EXPECT_EQ(v.ProductRelease, VELLUMARK_VERSION_RELEASE);
    EXPECT_EQ(v.ProductBuild, VELLUMARK_VERSION_BUILD);
    const std::string text = std::to_string(VELLUMARK_VERSION_MAJOR) + "." + std::to_string(VELLUMARK_VERSION_MINOR) +
                             "." + std::to_string(VELLUMARK_VERSION_RELEASE) + "." +
                             std::to_string(VELLUMARK_VERSION_BUILD);
    EXPECT_EQ(GetFileVersionInfoStr(), text);
    EXPECT_EQ(GetModuleVersion(), text);
}

TEST(VersionInfo, PartsPrintUnsigned)
{
    // Neither 65535 nor 32768 fits a signed 16-bit number, so a signed conversion would print them
    // as negative.
    EXPECT_EQ(VersionInfoToStr({65535, 32768, 0, 1}), "65535.32768.0.1");
    EXPECT_EQ(VersionInfoToStr({}), "0.0.0.0");
}

TEST(VersionInfo, ExecutableIsTheOwnModule)
{
    EXPECT_EQ(GetModFileName(), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetModuleFileName(), GetModFileName());
    EXPECT_EQ(GetModulePath(), fs::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST(VersionInfo, ModulePathEndsInOneDelimiter)
{
    // Everything after the last slash goes and one slash remains, so "/x//y" gives "/x/".
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/lib/a.so", "/usr/lib/"}, {"/a.so", "/"}, {"", "/"}, {"/x//y", "/x/"}, {"/usr/bin/", "/usr/bin/"}};
    for (const auto& [file, folder] : cases)
        EXPECT_EQ(ExtractModulePath(file), folder) << file;
}

// A library loaded by a host reports its own file, not the host's, however long the path.
TEST(VersionInfo, LoadedLibraryReportsItself)
{
    TTempDir dir;
    std::string folder = dir.path();
    // Each pass adds 41 characters, so the folder ends between 300 and 340 long with every added
    // component short enough for a file name.
    while (folder.size() < 300)
        folder += "/" + std::string(40, 'd');
    fs::create_directories(folder);
    const std::string copy = folder + "/probe.so";
    fs::copy_file(VM_MODNAME_PROBE, copy);

    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto probe = reinterpret_cast<const char* (*)()>(dlsym(lib, "ProbeModFileName"));
    ASSERT_NE(probe, nullptr);
    // The result is copied into a string before dlclose, as the pointer may refer to the library's
    // own memory.
    EXPECT_EQ(std::string(probe()), fs::canonical(copy).string());
    dlclose(lib);
}
