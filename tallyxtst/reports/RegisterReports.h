#pragma once

#include "FullStatusReport.h"

class TDriver;

// The register lists of the registers pages. Each ends normally or by an EDumpAbort whose
// line closes the list ("<Прервано пользователем>" or the driver's error).

// Cash registers 0 to 255.
void AddCashRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context);
// Extended cash registers 4096 to 4522; count registers show whole numbers.
void AddExtCashRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context);
// Operation registers 0 to 255 (51 ends the list normally), three pairs joined into 32-bit totals.
void AddOperationRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context);

inline constexpr int kFirstExtCashRegister = 4096;
inline constexpr int kLastExtCashRegister = 4522;
