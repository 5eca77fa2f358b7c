#pragma once

#include "TVmTallyx.h"
#include "untRegParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The wizard's one driver object and the routines around it. Every routine raises on a
// failure; pages let the exception reach the main window, which shows it.

// A non-zero driver result: "Ошибка <code>, <description>".
class EDriverResult : public std::runtime_error
{
public:
    EDriverResult(int code, const std::string& message) : std::runtime_error(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// Raised by Driver() while there is no driver object.
class EDriverNotInstalled : public std::runtime_error
{
public:
    EDriverNotInstalled();
};

// Creates the driver object once (later calls do nothing) and sets OFDExchangeSuspended.
// When the control cannot be created the creation error is raised and the next call tries again.
void CreateDriver();
void FreeDriver();
bool DriverExists();
// The driver object; raises EDriverNotInstalled when CreateDriver has not succeeded.
TVmTallyx& Driver();
// Tests install a factory of their own (nullptr restores the configured back end).
void SetDriverControlFactory(std::function<std::unique_ptr<ITallyxControl>()> factory);

// Disconnects the driver when the scope ends (on success and on failure alike); does nothing
// without a driver object.
class TDisconnectGuard
{
public:
    TDisconnectGuard() = default;
    ~TDisconnectGuard();
    TDisconnectGuard(const TDisconnectGuard&) = delete;
    TDisconnectGuard& operator=(const TDisconnectGuard&) = delete;
};
void DisconnectDriver();

// Busy retry of tag sends and registration reports: a result of 80 or 75 repeats the call,
// up to MaxTries calls in all, waiting WaitMs between them (through Sleep).
struct TBusyRetry
{
    int MaxTries = 100;
    int WaitMs = 0;
    std::function<void(int ms)> Sleep;
};
TBusyRetry& BusyRetry();
bool IsBusyResult(int code);
// Calls the method under the busy retry and returns its last result (not checked).
int CallWithBusyRetry(int (TVmTallyx::*method)());

void CheckResult(int code);

// Model parameter as an integer (ReadModelParamValue must succeed).
int ReadModelParamInt(int number);
// Model parameter 28: True only when the read succeeds and the value is true (a Boolean true or
// a non-zero number).
bool ReadModelParam28();
// GetDeviceMetrics (must succeed), then ReadModelParam28.
bool IsModelParam28Set();
// GetDeviceMetrics (must succeed); UModel = 19.
bool IsUModel19();
// Whether a model parameter value counts as true.
bool ModelParamIsTrue(const TVariant& value);

// The register's number of a logical table: 18 -> parameter 72, 19 -> 73, 24 -> 75.
int CorrectTableNumber(int table);

void WriteTableStr(int table, int row, int field, const std::string& value);
void WriteTableInt(int table, int row, int field, int value);
// Row 1; the 32 bits are passed as they are (bit 31 included) in ValueOfFieldInteger.
void WriteTableCardinal(int table, int field, uint32_t value);
std::string ReadTableStr(int table, int row, int field);
int ReadTableInt(int table, int row, int field);
// A missing table or field (93) gives an empty text or 0.
std::string ReadTableStrDef(int table, int row, int field);
int ReadTableIntDef(int table, int row, int field);

int ReadFFDVersion();
void WriteFFDVersion(int code);

void SendTag();
void SendTagStr(int tag, const std::string& value);
void SendTagByte(int tag, uint8_t value);
void BeginRegistrationReport();
void BuildRegistrationReport();
void BuildReregistrationReport();

// Writes the registration data and runs the FN's registration or re-registration report.
// A failure after the report was begun cancels the FN document before it is raised again.
// The driver's Timeout is 10000 for the sequence and restored afterwards.
void WriteRegistration(const TRegParams& params);
