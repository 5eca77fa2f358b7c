#pragma once

#include <cstdint>
#include <string>

// File version A.B.C.D of the module.
struct TVersionInfo
{
    uint16_t MajorVersion = 0;
    uint16_t MinorVersion = 0;
    uint16_t ProductRelease = 0;
    uint16_t ProductBuild = 0;
};

// The build version compiled into this module.
TVersionInfo GetFileVersionInfo();
// "%d.%d.%d.%d" of GetFileVersionInfo, each part unsigned.
std::string GetFileVersionInfoStr();
// Same text as GetFileVersionInfoStr.
std::string GetModuleVersion();
// "%d.%d.%d.%d" of the given version, each part unsigned.
std::string VersionInfoToStr(const TVersionInfo& info);

// Full path of the module whose code runs this routine: the shared library for the add-in,
// the executable for a program.
std::string GetModFileName();
// The program's own file: the same as GetModFileName.
inline std::string GetModuleFileName() { return GetModFileName(); }
// Folder of the own module, ending in exactly one "/".
std::string GetModulePath();
// Folder part of a file path, ending in exactly one "/" ("/x" gives "/", "" gives "/").
std::string ExtractModulePath(const std::string& fileName);
