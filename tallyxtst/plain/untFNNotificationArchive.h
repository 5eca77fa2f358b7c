#pragma once

#include "Notifications.h"

#include <cstdint>
#include <string>

// The notification archive file: a fixed header (title and program name in code page 866, RNM,
// FN serial, FFD version, first and last number, count, CRC-32), then one record per
// notification.
class TFNNotificationArchive
{
public:
    // progName is UTF-8 text; rnm and fnSerial are written as they are.
    TFNNotificationArchive(std::string progName, std::string rnm, std::string fnSerial, uint32_t ffdVersion);

    // Appends the notification, then verifies its own checksum: raises "Notification N:
    // Invalid CRC" (the notification stays appended; the caller discards the archive). Data
    // too long for a record (65,536 bytes or more) is refused before it is appended.
    void Add(int32_t number, const std::string& data);
    // Writes the file through "<name>.tmp", renamed on success and removed on any failure, so
    // a half-written file never carries the name. Raises "Нет ни одного уведомления" for an
    // empty list (no file is created), EFCreateError or a write error otherwise.
    void SaveToFile(const std::string& fileName) const;
    // The whole file content.
    std::string FileData() const;

    TNotifications Notifications;

private:
    std::string FProgName;
    std::string FRNM;
    std::string FFNSerial;
    uint32_t FFFDVersion;
};

// The first n characters of s (UTF-8) when it is longer, else s with blanks up to n characters.
std::string AddFinalSpaces(const std::string& s, size_t n);
// CRC-32 of zlib (reflected 0xEDB88320, initial 0xFFFFFFFF, final complement).
uint32_t Crc32(const std::string& data);
