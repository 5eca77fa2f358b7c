#pragma once

// The register's system-administrator password that the pages needing it send (the register's
// factory default is 74). It lives in memory for the run only: passwords are never saved.
int SysAdminPasswordSetting();
void SetSysAdminPasswordSetting(int password);
inline constexpr int kDefaultSysAdminPassword = 74;

// The password the extended service page sends for its writes to the service table (the
// register's service write convention is 0); in memory for the run only, as above.
int ServiceWritePasswordSetting();
void SetServiceWritePasswordSetting(int password);
inline constexpr int kDefaultServiceWritePassword = 0;
