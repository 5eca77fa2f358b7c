#pragma once

#include "ReportText.h"

#include <cstdint>
#include <string>

class TDriver;

// The model capabilities the status reports depend on, read once before the report: a read
// the device refuses counts as false (or 0), so a report is never cut off half-way.
struct TDeviceCaps
{
    bool CapFN = false;
    bool CapCashCore = false;
    bool CapSKNO = false;
    bool CapLastPrintResult = false;
    int ModelID = 0;
};
TDeviceCaps ReadDeviceCaps(TDriver& driver);

std::string KeysInfrastructureText(const std::string& fmSoftVersion);
std::string PortNumToStr(int portNumber);
uint32_t GetKeysCount(int updateKeysStatus);
std::string UpdateKeysStatusToStr(int updateKeysStatus);
std::string UpdateKeysErrorCodeToStr(int code, int updateKeysStatus);
std::string FMRecordTypeToStr(int recordType);
// The factory number from table 18, row 1, field 1; empty when the read fails.
std::string GetSerial(TDriver& driver);

// Report bodies, written after the status call succeeded.
void AddLongStatus(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const TReportFormats& formats);
void AddShortStatus(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const TReportFormats& formats);
void AddDeviceFlags(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps);
// The same block with another caption and width of its flags-word line.
void AddDeviceFlagsAs(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const std::string& caption,
                      int width);
void AddSKNOStatus(TReportLines& lines, int status);
void AddDeviceMetrics(TReportLines& lines, TDriver& driver);
// Reads the model parameters one by one (ReadModelParam) until ModelParamCount or a failure.
void AddModelParams(TReportLines& lines, TDriver& driver);
// Reads the error texts of codes 0 to 255 until a failure.
void AddErrorList(TReportLines& lines, TDriver& driver);
void AddDriverVersion(TReportLines& lines, TDriver& driver, const std::string& progId);
void AddSerialNumber(TReportLines& lines, TDriver& driver);

// Widths of the status page's rows.
inline constexpr int kStatusLineWidth = 26;
inline constexpr int kStatusBoolWidth = 33;
