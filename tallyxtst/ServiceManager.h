#pragma once

#include "ServiceState.h"

#include <QString>

// The state of a service on this computer, read from systemd (`systemctl show`), read-only.
// A service systemd does not know, a name that is not a unit name, or a systemctl that cannot
// be run counts as not installed; it is a normal answer, not an error.

// 1 stopped, 2 start pending, 3 stop pending, 4 running; 1 also when the query fails.
int ServiceGetStatus(const QString& name);
bool ServiceInstalled(const QString& name);
bool ServiceRunning(const QString& name);
// The state in one query.
TServiceState QueryServiceState(const QString& name);

// The systemctl program to run and how long to wait for it (tests point it at a script);
// an empty program restores "systemctl".
void SetSystemctlProgram(const QString& program);
inline constexpr int kSystemctlTimeoutMs = 3000;
