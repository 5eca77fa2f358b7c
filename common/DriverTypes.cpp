/*
 * Works out the per-user data folder from the environment and creates each missing level from the
 * top down. A failing mkdir is not reported here: the path is returned either way, and the caller
 * notices when using it.
 */
#include "DriverTypes.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void createFolder(const std::string& path, mode_t mode)
{
    if (!path.empty() && !isFolder(path))
        mkdir(path.c_str(), mode);
}

// The user's data folder, created (with its parents) when missing.
std::string userDataFolder()
{
    std::string base;
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the folder under HOME is used.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // mkdir makes one level at a time, so the parents come first; the search starts at 1 to pass
    // the leading slash.
    for (size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
        createFolder(base.substr(0, slash), 0700);
    createFolder(base, 0700);
    return base;
}

} // namespace

std::string GetUserOrvanePath()
{
    std::string path = userDataFolder();
    // Only a base of "/" still ends with a slash here.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "Vellumark";
    createFolder(path, 0777);
    path += "/Tallyx";
    createFolder(path, 0777);
    return path;
}
