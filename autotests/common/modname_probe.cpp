// A loadable module that reports its own file name, as the add-in does.
#include "VersionInfo.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) const char* ProbeModFileName()
{
    static std::string name;
    name = GetModFileName();
    return name.c_str();
}
