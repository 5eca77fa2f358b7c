#pragma once

#include "ReportText.h"

#include <string>

class TDriver;

// The IBM printer mode's status reports, written after GetIBMStatus or GetShortIBMStatus
// succeeded. Their texts are shown untranslated.
void AddLongIBMStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddShortIBMStatus(TReportLines& lines, TDriver& driver);

// "Байт состояния n: v = 0xVVh".
std::string GetStatusByteText(int byteNumber, int value);
