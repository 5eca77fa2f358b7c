#pragma once

#include "ReportText.h"

#include <cstdint>
#include <string>

class TDriver;

// "%s: %.2f" of a money amount (ten-thousandths).
std::string MoneyLine(const std::string& name, int64_t amount, char decimalSeparator);

// The four non-clearable sums by receipt type, after FNGetNonClearableSumm.
void AddNonClearableSumm(TReportLines& lines, TDriver& driver, char decimalSeparator);
// The name of a receipt type in the header of the extended sums ("прихода" ...; other: empty).
std::string CheckTypeToStr(int checkType);
// The extended sums of one receipt type, after FNGetNonClearableSummEx with CheckType := checkType.
void AddNonClearableSummEx(TReportLines& lines, TDriver& driver, int checkType, char decimalSeparator);
// The eight cash registers of a goods code, after GetWareBaseCashRegs.
void AddWareBaseCashRegs(TReportLines& lines, TDriver& driver, char decimalSeparator);
