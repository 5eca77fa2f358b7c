#pragma once

// Fixed driver answers the report golden tests start from.
#include "PageFixture.h"

// 2024-03-05 and 14:07:09 as the driver hands them over.
inline constexpr double kDate = 45356;
inline constexpr double kTime = (14 * 3600 + 7 * 60 + 9) / 86400.0;

// The long status every report test starts from (versions, dates, counters, flags); a test sets
// afterwards the mode, port and flags its register differs in.
inline void PresetLongStatus(FakeDriver& d)
{
    d.set(TallyxProp::ECRSoftVersion, "C.1");
    d.set(TallyxProp::ECRBuild, 37421);
    d.set(TallyxProp::ECRSoftDate, kDate);
    d.set(TallyxProp::FMBuild, 12);
    d.set(TallyxProp::FMSoftDate, kDate);
    d.set(TallyxProp::ECRAdvancedMode, 0);
    d.set(TallyxProp::ECRAdvancedModeDescription, "Бумага есть");
    d.set(TallyxProp::ECRModeStatus, 1);
    d.set(TallyxProp::LogicalNumber, 1);
    d.set(TallyxProp::OpenDocumentNumber, 58);
    d.set(TallyxProp::RegistrationNumber, 1);
    d.set(TallyxProp::FreeRegistration, 11);
    d.set(TallyxProp::SessionNumber, 4);
    d.set(TallyxProp::FreeRecordInFM, 2100);
    d.set(TallyxProp::Date, kDate);
    d.set(TallyxProp::Time, kTime);
    d.set(TallyxProp::INN, "007707083893");
    d.set(TallyxProp::FMFlags, 0xC1);
    d.set(TallyxProp::PointPosition, true);
    d.set(TallyxProp::IsDrawerOpen, true);
    d.set(TallyxProp::IsBatteryLow, false);
    d.set(TallyxProp::FM1IsPresent, true);
    d.set(TallyxProp::IsASPDMode, true);
}
