/*
 * Holds the two passwords as atomic integers, so threads can read and set them without a lock;
 * each starts at its header default.
 */
#include "SysAdminPassword.h"

#include <atomic>

namespace {
std::atomic<int> gPassword{kDefaultSysAdminPassword};
std::atomic<int> gServiceWritePassword{kDefaultServiceWritePassword};
} // namespace

int SysAdminPasswordSetting() { return gPassword.load(); }

void SetSysAdminPasswordSetting(int password) { gPassword.store(password); }

int ServiceWritePasswordSetting() { return gServiceWritePassword.load(); }

void SetServiceWritePasswordSetting(int password) { gServiceWritePassword.store(password); }
