/*
 * Holds the process's one driver object, turns its numeric results into exceptions and builds
 * table access, tag sending and the registration sequence on top. CreateDriver has to succeed
 * before the routines that reach the device are used. The driver's properties are shared state: a
 * routine sets the address or tag, then the value, makes the call and checks the result before
 * anything else touches the object. WriteRegistration joins the pieces: it fills the tables, opens
 * the report, sends tags, builds the report, and cancels the document if the report run fails.
 */
#include "untDriver.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kBusy80 = 80;
constexpr int kBusy75 = 75;
constexpr int kNoSuchTableOrField = 93;

std::unique_ptr<TVmTallyx>& DriverInstance()
{
    static std::unique_ptr<TVmTallyx> instance;
    return instance;
}

std::function<std::unique_ptr<ITallyxControl>()>& ControlFactory()
{
    static std::function<std::unique_ptr<ITallyxControl>()> factory;
    return factory;
}

// Translating the table number may itself read a model parameter from the device, so this can
// throw before any address property is set. Callers set the value only after this returns.
void SetAddress(int table, int row, int field)
{
    TVmTallyx& driver = Driver();
    driver.setTableNumber(CorrectTableNumber(table));
    driver.setRowNumber(row);
    driver.setFieldNumber(field);
}

// Only the four calls below wait out a busy register.
void CallChecked(int (TVmTallyx::*method)()) { CheckResult(CallWithBusyRetry(method)); }

} // namespace

EDriverNotInstalled::EDriverNotInstalled() : std::runtime_error("Не установлен драйвер ФР") {}

void CreateDriver()
{
    auto& instance = DriverInstance();
    if (instance)
        return;
    std::unique_ptr<ITallyxControl> control = ControlFactory() ? ControlFactory()() : CreateTallyxControl();
    auto driver = std::make_unique<TVmTallyx>(std::move(control));
    driver->setOFDExchangeSuspended(true);
    // The holder is filled last. If making the control or setting the property throws, it stays
    // empty, DriverExists stays false and a later call starts over.
    instance = std::move(driver);
}

void FreeDriver() { DriverInstance().reset(); }

bool DriverExists() { return DriverInstance() != nullptr; }

TVmTallyx& Driver()
{
    auto& instance = DriverInstance();
    if (!instance)
        throw EDriverNotInstalled();
    return *instance;
}

void SetDriverControlFactory(std::function<std::unique_ptr<ITallyxControl>()> factory)
{
    ControlFactory() = std::move(factory);
}

TDisconnectGuard::~TDisconnectGuard() { DisconnectDriver(); }

void DisconnectDriver()
{
    if (DriverExists())
        Driver().Disconnect();
}

TBusyRetry& BusyRetry()
{
    static TBusyRetry retry;
    return retry;
}

bool IsBusyResult(int code) { return code == kBusy80 || code == kBusy75; }

int CallWithBusyRetry(int (TVmTallyx::*method)())
{
    TVmTallyx& driver = Driver();
    const TBusyRetry& retry = BusyRetry();
    int code = (driver.*method)();
    // The first call counts as try 1, so MaxTries = 100 allows at most 99 repeats, and a value of
    // 1 or less still makes one call. With WaitMs at 0 the repeats follow without a pause and
    // Sleep is not used.
    for (int tries = 1; IsBusyResult(code) && tries < retry.MaxTries; ++tries) {
        if (retry.WaitMs > 0) {
            if (retry.Sleep)
                retry.Sleep(retry.WaitMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(retry.WaitMs));
        }
        code = (driver.*method)();
    }
    return code;
}

void CheckResult(int code)
{
    if (code == 0)
        return;
    // The code comes from the argument but the description from the driver's present state, so a
    // result has to be checked before another driver call is made.
    throw EDriverResult(code, "Ошибка " + std::to_string(code) + ", " + Driver().ResultCodeDescription());
}

int ReadModelParamInt(int number)
{
    TVmTallyx& driver = Driver();
    driver.setModelParamNumber(number);
    CheckResult(driver.ReadModelParamValue());
    return driver.ModelParamValue().toInt();
}

bool ModelParamIsTrue(const TVariant& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isInt())
        return value.toInt64() != 0;
    // Values that are neither Boolean nor integer are left to the variant's own conversion; one
    // that cannot be converted counts as false instead of raising.
    try {
        return value.toBool();
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadModelParam28()
{
    TVmTallyx& driver = Driver();
    driver.setModelParamNumber(28);
    // A failed read says nothing about the parameter; the value left from an earlier read
    // must not decide the table layout.
    if (driver.ReadModelParamValue() != 0)
        return false;
    return ModelParamIsTrue(driver.ModelParamValue());
}

bool IsModelParam28Set()
{
    CheckResult(Driver().GetDeviceMetrics());
    return ReadModelParam28();
}

bool IsUModel19()
{
    TVmTallyx& driver = Driver();
    CheckResult(driver.GetDeviceMetrics());
    return driver.UModel() == 19;
}

int CorrectTableNumber(int table)
{
    // The parameter is read again on each call, so an access to table 18 first reads parameter 72
    // and throws if that read fails. Other numbers pass through unchanged, without a device call.
    switch (table) {
    case 18: return ReadModelParamInt(72);
    case 19: return ReadModelParamInt(73);
    case 24: return ReadModelParamInt(75);
    default: return table;
    }
}

void WriteTableStr(int table, int row, int field, const std::string& value)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    driver.setValueOfFieldString(value);
    CheckResult(driver.WriteTable());
}

void WriteTableInt(int table, int row, int field, int value)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    // The field's structure is fetched for the address just set, because FieldType decides which
    // value property is used: 5 goes as the text "5" into a text field and as the integer 5
    // otherwise.
    CheckResult(driver.GetFieldStruct());
    if (driver.FieldType())
        driver.setValueOfFieldString(std::to_string(value));
    else
        driver.setValueOfFieldInteger(value);
    CheckResult(driver.WriteTable());
}

void WriteTableCardinal(int table, int field, uint32_t value)
{
    // Unlike WriteTableInt, this does not ask for the field type and always uses the integer
    // property. For example, 0x80000001 is passed as -2147483647.
    SetAddress(table, 1, field);
    TVmTallyx& driver = Driver();
    // The field holds 32 bits; the property is a signed 32-bit integer, so bit 31 travels as
    // the sign bit of the same pattern.
    driver.setValueOfFieldInteger(static_cast<int>(static_cast<int32_t>(value)));
    CheckResult(driver.WriteTable());
}

std::string ReadTableStr(int table, int row, int field)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    CheckResult(driver.ReadTable());
    return driver.ValueOfFieldString();
}

int ReadTableInt(int table, int row, int field)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    CheckResult(driver.ReadTable());
    return driver.ValueOfFieldInteger();
}

std::string ReadTableStrDef(int table, int row, int field)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    const int code = driver.ReadTable();
    // Only code 93 is turned into a default. Other failures still throw, as does a failed
    // parameter read inside SetAddress.
    if (code == kNoSuchTableOrField)
        return {};
    CheckResult(code);
    return driver.ValueOfFieldString();
}

int ReadTableIntDef(int table, int row, int field)
{
    SetAddress(table, row, field);
    TVmTallyx& driver = Driver();
    const int code = driver.ReadTable();
    if (code == kNoSuchTableOrField)
        return 0;
    CheckResult(code);
    return driver.ValueOfFieldInteger();
}

// Parameter 28 selects the table layout. When it is set, the version is read from field 4 of table
// 10, while WriteFFDVersion writes field 29 of that table.
int ReadFFDVersion() { return IsModelParam28Set() ? ReadTableInt(10, 1, 4) : ReadTableInt(17, 1, 17); }

void WriteFFDVersion(int code)
{
    if (IsModelParam28Set()) {
        // In this layout code 1 is stored as 0; other codes are stored unchanged, so 2 stays 2.
        WriteTableInt(10, 1, 29, code == 1 ? 0 : code);
        return;
    }
    WriteTableInt(17, 1, 17, code);
    // In the other layout a positive code also puts 2 into field 3; a code of 0 leaves that field
    // alone.
    if (code > 0)
        WriteTableInt(17, 1, 3, 2);
}

void SendTag() { CallChecked(&TVmTallyx::FNSendTag); }

void SendTagStr(int tag, const std::string& value)
{
    TVmTallyx& driver = Driver();
    driver.setTagNumber(tag);
    driver.setTagValueStr(value);
    // The type has to match the value property filled above: 7 goes with the text here, 0 with the
    // integer in SendTagByte.
    driver.setTagType(7);
    SendTag();
}

void SendTagByte(int tag, uint8_t value)
{
    TVmTallyx& driver = Driver();
    driver.setTagNumber(tag);
    driver.setTagValueInt(value);
    driver.setTagType(0);
    SendTag();
}

void BeginRegistrationReport() { CallChecked(&TVmTallyx::FNBeginRegistrationReport); }
void BuildRegistrationReport() { CallChecked(&TVmTallyx::FNBuildRegistrationReport); }
void BuildReregistrationReport() { CallChecked(&TVmTallyx::FNBuildReregistrationReport); }

namespace {

// The table writes before the FN document is opened.
void WriteRegistrationTables(const TRegParams& r, bool p28)
{
    if (p28)
        WriteTableInt(10, 1, 32, 1);
    WriteFFDVersion(r.FFD);
    // The position in this array decides the field number: User goes to field 7, Cashier to 8, and
    // so on up to SenderEmail in field 15. Inserting or reordering entries shifts the fields of
    // those that follow.
    const std::string* const texts[] = {&r.User,   &r.Cashier,      &r.Address,  &r.OFDName,    &r.OFDUrl,
                                        &r.OFDINN, &r.TaxOfficeURL, &r.PayPlace, &r.SenderEmail};
    int field = 7;
    for (const std::string* text : texts)
        WriteTableStr(18, 1, field++, *text);

    const bool automatic = IsWorkModeBitSet(r, kWorkModeAutomatic);
    // The layout decides where the same data goes: WorkModeEx to field 21 of table 18 or 13,
    // AutomatNumber to table 24 or 16. Agent is written to a table only without parameter 28; with
    // it, RunRegistrationReport sends it as a tag.
    if (!p28) {
        if (r.FFD == kFFD105)
            WriteTableInt(18, 1, 16, r.Agent);
        WriteTableInt(18, 1, 21, r.WorkModeEx);
        if (automatic)
            WriteTableStr(24, 1, 1, r.AutomatNumber);
    } else {
        WriteTableInt(13, 1, 21, r.WorkModeEx);
        if (automatic)
            WriteTableStr(16, 1, 1, r.AutomatNumber);
    }
    if (r.OFDEnabled) {
        WriteTableStr(19, 1, 1, r.OFDServer);
        WriteTableInt(19, 1, 2, r.OFDPort);
        // Without the OFD table the KM server has nowhere to go (table 19 would be table 0).
        if (r.FFD == kFFD12) {
            WriteTableStr(19, 1, 5, r.ServerKM);
            WriteTableInt(19, 1, 6, r.PortKM);
        }
    }
}

void RunRegistrationReport(const TRegParams& r, bool p28)
{
    TVmTallyx& driver = Driver();
    BeginRegistrationReport();
    // Tags belong to the open document, so they are sent after the begin call and before the build
    // call. An empty cashier INN sends no tag.
    if (!r.CashierINN.empty())
        SendTagStr(1203, r.CashierINN);
    if (r.FFD == kFFD105 && r.Agent != 0 && p28)
        SendTagByte(1057, r.Agent);
    // This table write happens while the document is open, so a failure here cancels the document,
    // unlike failures in WriteRegistrationTables.
    if (!r.FirstTime && r.FFD > kFFD105)
        WriteTableCardinal(p28 ? 13 : 18, 22, r.ReasonCodesEx);
    // The build call takes its input from these properties, so they are all set first. A new FN
    // forces reason code 1, whatever ReasonCode holds.
    driver.setINN(r.INN);
    driver.setKKTRegistrationNumber(r.RNM);
    driver.setTaxType(r.TaxSystem);
    driver.setWorkMode(r.WorkMode);
    driver.setRegistrationReasonCode(r.NewFN ? 1 : r.ReasonCode);
    driver.WaitForPrinting();
    // A new FN without parameter 28 is built as a registration although FirstTime is false; with
    // parameter 28 set it is built as a re-registration.
    if (r.FirstTime)
        BuildRegistrationReport();
    else if (r.NewFN && !p28)
        BuildRegistrationReport();
    else
        BuildReregistrationReport();
}

} // namespace

void WriteRegistration(const TRegParams& r)
{
    TVmTallyx& driver = Driver();
    // Read before the timeout is changed, so a failure here leaves the driver's timeout untouched.
    // The one answer is passed to both steps below.
    const bool p28 = IsModelParam28Set();
    const int savedTimeout = driver.Timeout();
    driver.setTimeout(10000);
    try {
        WriteRegistrationTables(r, p28);
        // FirstTime wins over NewFN: 0 for a first registration, 1 for a new FN, 2 for other
        // re-registrations. It is set before the report is begun.
        driver.setReportTypeInt(r.FirstTime ? 0 : r.NewFN ? 1 : 2);
        // The inner block covers only the report run; a failed table write skips the cancel
        // because no report was begun yet. The cancel's result is not checked, so the error raised
        // again is the original one, its message already built.
        try {
            RunRegistrationReport(r, p28);
        } catch (...) {
            driver.FNCancelDocument();
            throw;
        }
    } catch (...) {
        driver.setTimeout(savedTimeout);
        throw;
    }
    driver.setTimeout(savedTimeout);
}
