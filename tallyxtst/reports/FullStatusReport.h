#pragma once

#include "Abort.h"
#include "ReportText.h"

#include <functional>
#include <string>

class TDriver;

// A silent abort that carries the line the dump ends with.
class EDumpAbort : public EAbort
{
public:
    explicit EDumpAbort(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// "<Прервано пользователем>" and "<Прервано в результате ошибки: %d %s>" of the driver's result.
std::string UserAbortText();
std::string DriverErrorAbortText(TDriver& driver);

// What the dump needs from its page: yield runs the message loop once (so "Прервать" is
// noticed and the lines written so far can be shown) and returns true when the user asked
// to stop.
struct TDumpContext
{
    std::function<bool(const TReportLines& lines)> yield;
    TReportFormats formats;
};

// Widths of the dump's rows and separators.
inline constexpr int kDumpLineWidth = 24;
inline constexpr int kDumpBoolWidth = 33;
inline constexpr int kDumpSeparatorWidth = 52;
inline constexpr int kRegisterCount = 256;

// The full status dump: long and short status, printer parameters, every device table, the
// cash and operation registers. It ends normally, or by an EAbort (EDumpAbort with its line;
// the plain EAbort of a failed check reads "Operation aborted"); the lines written stay in lines.
void WriteFullStatus(TReportLines& lines, TDriver& driver, TDumpContext& context);

// The parts of the dump, each beginning with its own driver calls; the two status parts ask the
// model whether it has a fiscal storage (model parameter 71) through the check.
void AddFullStatus(TReportLines& lines, TDriver& driver, TDumpContext& context);
void AddShortStatusDump(TReportLines& lines, TDriver& driver, TDumpContext& context);
void AddDeviceMetricsDump(TReportLines& lines, TDriver& driver, TDumpContext& context);
void AddTables(TReportLines& lines, TDriver& driver, TDumpContext& context);
void AddCashTotalizers(TReportLines& lines, TDriver& driver, TDumpContext& context);
void AddOperationRegisters(TReportLines& lines, TDriver& driver, TDumpContext& context);

// A real value in its shortest text, with the given decimal separator.
std::string ShortestFloatText(double value, char decimalSeparator);
