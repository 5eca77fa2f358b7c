#pragma once

#include "Abort.h"
#include "TVmTallyx.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The test program's driver object: the control with helpers for device tables, model
// parameters, fiscal tags, amounts, text printing and raw commands.
class TDriver : public TVmTallyx
{
public:
    TDriver();
    explicit TDriver(std::unique_ptr<ITallyxControl> control);

    void Check(int resultCode);

    int CorrectTableNumber(int number);
    int ReadTableInt(int table, int row, int field);
    std::string ReadTableStr(int table, int row, int field);
    int ReadTableDef(int table, int row, int field, int defValue);
    void WriteTableInt(int table, int row, int field, int value);
    int ReadIntParam(int paramId);
    bool ReadBoolParam(int paramId);

    void AddTagByte(int tag, int value);
    void AddTagStr(int tag, const std::string& value);
    void AddTagUnixTime(int tag, double value);
    void SendTagStr(int tag, const std::string& value);
    void SendTagUnixTime(int tag, double value);
    void SendTagStrOperation(int tag, const std::string& value);
    void SendTagUnixTimeOperation(int tag, double value);
    void BeginSTLVTag(int tag);
    void SendSTLVTag(int tag);
    void SendSTLVTagOperation(int tag);

    // Summ1..Summ16 and TaxValue1..TaxValue12 by number (amounts in ten-thousandths).
    void SetSumm(int index, int64_t value);
    void SetTaxValue(int index, int64_t value);

    // "%.2f" of the amount in money units with the given decimal separator when PointPosition
    // is on, else the integer part (toward zero).
    std::string AmountToStr(int64_t amount, char decimalSeparator);

    void PrintText(const std::string& text, int font);
    int GetPrintStringWidth(int font);

    int SendCommand(const std::vector<uint8_t>& bytes);
    int SendCommand(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& response);

#define TALLYX_BOOL_PARAM(name, number)                                                                                \
    bool name() { return ReadBoolParam(number); }
#define TALLYX_INT_PARAM(name, number)                                                                                 \
    int name() { return ReadIntParam(number); }
#include "ModelParams.def"
#undef TALLYX_BOOL_PARAM
#undef TALLYX_INT_PARAM

    bool IsModelType2();
    static bool IsModelType2(int modelId);

private:
    void SetTag(int tag, int type);

public:
    // Waits between busy retries of PrintStringWithFont (tests shorten it).
    std::function<void(int ms)> Sleep;
};

class EDriverCreate : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one driver object: created on first use; a failed creation raises EDriverCreate with
// "Ошибка создания объекта драйвера: " in front, and the next call tries again.
TDriver& Driver();
void FreeDriver();
bool DriverExists();
// Tests install a factory of their own (nullptr restores the configured back end).
void SetDriverControlFactory(std::function<std::unique_ptr<ITallyxControl>()> factory);

// One operation's hold on the driver: an operation of the user-interface thread and a worker's
// round never use the object at the same time.
class TDriverSession
{
public:
    // Waits up to waitMs for the driver (a negative value: the default wait).
    explicit TDriverSession(int waitMs = -1);
    // How long an operation waits for a worker's round before it reports the driver busy.
    static inline int DefaultWaitMs = 3000;
    ~TDriverSession();
    bool Acquired() const { return FAcquired; }
    // Whether an operation is waiting for the driver: a worker lets it in before its next request
    // (TWorkerStep), so the wait lasts at most the worker's request in flight.
    static bool OthersWaiting();
    // Whether this thread holds the driver now (an operation of its own is running).
    static bool HeldHere();
    TDriverSession(const TDriverSession&) = delete;
    TDriverSession& operator=(const TDriverSession&) = delete;

private:
    bool FAcquired = false;
};

// "[да]" or "[нет]", translated.
std::string BoolToYesNo(bool value);
