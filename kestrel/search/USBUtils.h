#pragma once

#include <QString>

// USB vendor and product ids from a hardware identifier such as "USB\VID_0E8D&PID_0003":
// the four hex digits after "vid_" / "pid_" (letter case ignored); 0 when absent or not hex.
// Without "vid_" both are 0.
quint16 GetUSBVid(const QString& HWStr);
quint16 GetUSBPid(const QString& HWStr);
