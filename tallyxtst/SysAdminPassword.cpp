#include "SysAdminPassword.h"

#include <atomic>

namespace {
std::atomic<int> gPassword{kDefaultSysAdminPassword};
}

int SysAdminPasswordSetting() { return gPassword.load(); }

void SetSysAdminPasswordSetting(int password) { gPassword.store(password); }
