/*
 * Formats the version numbers compiled into the build as dotted text, and works out where the
 * running module lies on disk. The path side is a chain: the dynamic linker's record of this
 * module is resolved to a real path, the process's own executable is the fallback, and the folder
 * is cut from the result. The functions share no state, and a path that cannot be found travels on
 * as an empty string.
 */
#include "VersionInfo.h"

#include "BuildVersion.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>
#include <vector>

TVersionInfo GetFileVersionInfo()
{
    TVersionInfo info;
    info.MajorVersion = VELLUMARK_VERSION_MAJOR;
    info.MinorVersion = VELLUMARK_VERSION_MINOR;
    info.ProductRelease = VELLUMARK_VERSION_RELEASE;
    info.ProductBuild = VELLUMARK_VERSION_BUILD;
    return info;
}

std::string VersionInfoToStr(const TVersionInfo& info)
{
    return std::to_string(unsigned{info.MajorVersion}) + "." + std::to_string(unsigned{info.MinorVersion}) + "." +
           std::to_string(unsigned{info.ProductRelease}) + "." + std::to_string(unsigned{info.ProductBuild});
}

std::string GetFileVersionInfoStr() { return VersionInfoToStr(GetFileVersionInfo()); }

std::string GetModuleVersion() { return GetFileVersionInfoStr(); }

namespace {

std::string realPath(const char* path)
{
    if (!path || !*path)
        return {};
    // With a null buffer realpath allocates the result itself, so it has to be released with free
    // once copied.
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    free(resolved);
    return result;
}

std::string selfExe()
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink cuts a long path silently and adds no terminator, so a result that fills the
        // buffer may be incomplete: 256 bytes in a buffer of 256 means another try with 512.
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

// An address inside this module; internal, so it cannot be interposed by another module's copy.
void moduleAnchor() {}

} // namespace

std::string GetModFileName()
{
    // The module that holds this code: the add-in's .so, or the program's executable (whose link
    // map has an empty name; dladdr would give argv[0] for it).
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&moduleAnchor), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
        map && map->l_name && map->l_name[0] != '\0') {
        std::string path = realPath(map->l_name);
        if (!path.empty())
            return path;
    }
    return selfExe();
}

std::string ExtractModulePath(const std::string& fileName)
{
    size_t slash = fileName.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
    // For "/opt/app//x.so" the cut leaves "/opt/app/"; trimming it here keeps the final slash from
    // being doubled.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/";
}

std::string GetModulePath() { return ExtractModulePath(GetModFileName()); }
