#pragma once

#include "ReportText.h"
#include "ServiceState.h"

#include <functional>
#include <string>

class TDriver;

std::string OFDErrorToStr(int errorFlag, int errorCode);
std::string MessageStateToStr(int state);

// Report blocks of the OFD page, written after their driver call succeeded.
void AddInfoExchangeStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddOFDTicket(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddKMServerExchangeStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
// The exchange log, the network settings of the device tables and the line of the maker's
// service, asked for only when reached. Table reads that fail end the report (silent abort).
void AddOFDExchangeDetails(TReportLines& lines, TDriver& driver, const std::function<TServiceState()>& service);
std::string ServiceStateText(const TServiceState& state);

inline constexpr const char* kOFDServiceName = "Ferrule";
