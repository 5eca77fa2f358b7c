/*
 * Exposes the driver to the 1C host as an add-in class: a table ties each English and Russian
 * method name to a routine, and registration turns the rows into callable functions. A typical
 * routine passes a lambda to Run, which checks the parameter count, supplies the TDriver30 and
 * turns exceptions into false. The lambda reads inputs from the host's records, calls the driver
 * and writes the results back. FWritesOk collects failed writes during a call, so it is read only
 * after Run has returned. The routine's bool tells whether the call worked, while the driver's own
 * answer travels in ret.
 */
#include "Extention30.h"

#include "Logger.h"

#include <charconv>
#include <stdexcept>

namespace {

// Does no bounds check: index must be below the parameter count, which Run has verified before a
// lambda gets here.
std::string inText(V8Variant* params, int index) { return V8GetWideStr(&params[index]); }

} // namespace

// Each row holds the English name, the Russian name, the parameter count and the routine. Where a
// routine uses Run, its required count has to equal the count in the row. The array size is fixed
// at 37: an extra row fails to compile, while a missing one would leave an empty entry that
// registration still walks over, so change the size together with the rows.
const std::array<TExtention30Method, 37> kExtention30Methods{{
    {"GetInterfaceRevision", "ПолучитьРевизиюИнтерфейса", 0, &TExtention30::GetInterfaceRevision},
    {"GetDescription", "ПолучитьОписание", 1, &TExtention30::GetDescription},
    {"GetLastError", "ПолучитьОшибку", 1, &TExtention30::GetLastError},
    {"GetParameters", "ПолучитьПараметры", 1, &TExtention30::GetParameters},
    {"SetParameter", "УстановитьПараметр", 2, &TExtention30::SetParameter},
    {"Open", "Подключить", 1, &TExtention30::Open},
    {"Close", "Отключить", 1, &TExtention30::Close},
    {"DeviceTest", "ТестУстройства", 2, &TExtention30::DeviceTest},
    {"GetAdditionalActions", "ПолучитьДополнительныеДействия", 1, &TExtention30::GetAdditionalActions},
    {"DoAdditionalAction", "ВыполнитьДополнительноеДействие", 1, &TExtention30::DoAdditionalAction},
    {"GetLocalizationPattern", "ПолучитьШаблонЛокализации", 1, &TExtention30::GetLocalizationPattern},
    {"SetLocalization", "УстановитьЛокализацию", 1, &TExtention30::SetLocalization},
    {"EquipmentParameters", "ПараметрыОборудования", 2, &TExtention30::EquipmentParameters},
    {"EquipmentTest", "ТестированиеОборудования", 4, &TExtention30::EquipmentTest},
    {"SetApplicationInformation", "УстановитьИнформациюПриложения", 1, &TExtention30::SetApplicationInformation},
    {"ConnectEquipment", "ПодключитьОборудование", 3, &TExtention30::ConnectEquipment},
    {"DisconnectEquipment", "ОтключитьОборудование", 1, &TExtention30::DisconnectEquipment},
    {"EquipmentAutoSetup", "АвтонастройкаОборудования", 5, &TExtention30::EquipmentAutoSetup},
    {"GetDataKKT", "ПолучитьПараметрыККТ", 2, &TExtention30::GetDataKKT},
    {"OperationFN", "ОперацияФН", 3, &TExtention30::OperationFN},
    {"OpenShift", "ОткрытьСмену", 3, &TExtention30::OpenShift},
    {"CloseShift", "ЗакрытьСмену", 3, &TExtention30::CloseShift},
    {"ProcessCheck", "СформироватьЧек", 4, &TExtention30::ProcessCheck},
    {"ProcessCorrectionCheck", "СформироватьЧекКоррекции", 4, &TExtention30::ProcessCorrectionCheck},
    {"PrintTextDocument", "НапечататьТекстовыйДокумент", 2, &TExtention30::PrintTextDocument},
    {"CashInOutcome", "НапечататьЧекВнесенияВыемки", 3, &TExtention30::CashInOutcome},
    {"PrintXReport", "НапечататьОтчетБезГашения", 2, &TExtention30::PrintXReport},
    {"PrintCheckCopy", "НапечататьКопиюЧека", 2, &TExtention30::PrintCheckCopy},
    {"GetCurrentStatus", "ПолучитьТекущееСостояние", 3, &TExtention30::GetCurrentStatus},
    {"ReportCurrentStatusOfSettlements", "ОтчетОТекущемСостоянииРасчетов", 3,
     &TExtention30::ReportCurrentStatusOfSettlements},
    {"OpenCashDrawer", "ОткрытьДенежныйЯщик", 1, &TExtention30::OpenCashDrawer},
    {"GetLineLength", "ПолучитьШиринуСтроки", 2, &TExtention30::GetLineLength},
    {"OpenSessionRegistrationKM", "ОткрытьСессиюРегистрацииКМ", 1, &TExtention30::OpenSessionRegistrationKM},
    {"CloseSessionRegistrationKM", "ЗакрытьСессиюРегистрацииКМ", 1, &TExtention30::CloseSessionRegistrationKM},
    {"RequestKM", "ЗапросКМ", 3, &TExtention30::RequestKM},
    {"GetProcessingKMResult", "ПолучитьРезультатыЗапросаКМ", 3, &TExtention30::GetProcessingKMResult},
    {"ConfirmKM", "ПодтвердитьКМ", 3, &TExtention30::ConfirmKM},
}};

const TClassReg& RegisterExtention30()
{
    // The static is initialised once, so repeated calls return the same registration and do not
    // add the functions again. If the initialiser raises, the static stays unset and the next call
    // runs it again.
    static const TClassReg& reg = []() -> const TClassReg& {
        // The factory makes a new TExtention30 through its default constructor, so each add-in
        // object has its own driver and FWritesOk. The class has the same name in both languages.
        TClassReg& r = ClassRegList().RegisterClass([] { return std::make_unique<TExtention30>(); },
                                                    TExtention30::kClassName, TExtention30::kClassName);
        // The member pointer is copied into the lambda, so the stored function does not refer back
        // to the table row.
        for (const TExtention30Method& row : kExtention30Methods) {
            r.AddFunc(
                row.Name, row.NameLoc,
                [routine = row.Routine](TV8UserObject& object, V8Variant* ret, V8Variant* params, long count) {
                    // The downcast is unchecked. It holds because these functions are registered
                    // on the class whose factory creates TExtention30 objects.
                    return (static_cast<TExtention30&>(object).*routine)(ret, params, count);
                },
                row.ParamCount);
        }
        return r;
    }();
    return reg;
}

// Object

TExtention30::TExtention30() : TExtention30(ReadMainDriverProperty) {}

// Takes the reader as an argument so that the source of the driver's version and log path can be
// replaced; the default constructor passes ReadMainDriverProperty.
TExtention30::TExtention30(TMainDriverReader mainReader) : FLogger(std::make_unique<TLogger>("TExtention30"))
{
    try {
        FDriver = std::make_unique<TDriver30>(std::move(mainReader));
    } catch (...) {
        // Every method then takes its error path.
    }
}

TExtention30::~TExtention30() = default;

// Tests only that the TDriver30 wrapper exists. An installed driver is a separate matter, checked
// when the wrapper's GetDriver creates the interface object, and it raises the same text.
TDriver30& TExtention30::Driver()
{
    if (!FDriver)
        throw std::runtime_error(TDriver30::kNotInstalledText);
    return *FDriver;
}

// Only too few parameters are refused; extra ones pass and are ignored. With count 1 and required
// 2 the text is "Incorrect Params count: 1; Must be: 2".
void TExtention30::CheckParamCount(long count, int32_t required)
{
    if (count < required)
        throw std::runtime_error("Incorrect Params count: " + std::to_string(count) +
                                 "; Must be: " + std::to_string(required));
}

// SetParameter needs this because the host may pass the value as text, number or flag, while the
// driver takes text. A value of none of the four handled types gives an empty string.
std::string TExtention30::VariantToText(const TLogValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<int64_t>(&value))
        return std::to_string(*number);
    // Capitalised, unlike TDriver30::BoolToText, which writes "true" and "false" for the XML.
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? "True" : "False";
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[64];
        // Gives the shortest text that reads back to the same double, with a point whatever the
        // locale: 0.5 gives "0.5" and 5.0 gives "5". The result has no terminating zero, so the
        // string is cut at result.ptr. The shortest form of a double fits easily in 64 characters.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    return {};
}

void TExtention30::ProcessError(const std::exception& e) { FLogger->Error(e.what()); }

// Common frame of most routines. True means that the body ran to its end without raising; it says
// nothing about the driver's answer or about failed writes, which callers take from ret and
// FWritesOk.
template <typename Body>
bool TExtention30::Run(const char* name, int32_t required, long count, Body&& body, bool logError)
{
    // Reset for each call; otherwise one failed write would make all later calls fail too.
    FWritesOk = true;
    try {
        FLogger->Debug(std::string(name) + " ParamCount = " + std::to_string(count));
        // Must come before the body, which indexes params without further checks. When it raises,
        // neither ret nor params has been written, so fallback values are up to the routine.
        CheckParamCount(count, required);
        // Driver() is evaluated first, so without a wrapper the body is not entered.
        body(Driver());
        return true;
    } catch (const std::exception& e) {
        if (logError)
            ProcessError(e);
    } catch (...) {
        // An exception not derived from std::exception has no text to log, so a substitute is
        // built for ProcessError.
        if (logError)
            ProcessError(std::runtime_error("unknown error"));
    }
    return false;
}

// A failed write is remembered instead of raised, so the remaining outputs are still written and
// the whole call is reported as failed at the end. The flag is only ever lowered here, so a later
// good write does not hide an earlier failure. OutInt and OutBool work the same way.
void TExtention30::OutText(V8Variant* value, const std::string& text)
{
    if (!V8SetWString(value, text))
        FWritesOk = false;
}

void TExtention30::OutInt(V8Variant* value, int32_t data)
{
    if (!V8SetInt(value, data))
        FWritesOk = false;
}

void TExtention30::OutBool(V8Variant* value, bool data)
{
    if (!V8SetBool(value, data))
        FWritesOk = false;
}

// Routines. Fallback out-values are written only into parameters the host passed.

bool TExtention30::GetInterfaceRevision(V8Variant* ret, V8Variant*, long)
{
    // This routine does not use Run, so it has to reset the flag itself; it also needs no
    // parameter count.
    FWritesOk = true;
    int32_t revision = kFallbackRevision;
    try {
        // The version is set before the revision is asked for. This call raises when the driver is
        // missing, which the catch below turns into the fallback; a failure in the revision read
        // itself is already absorbed by TDriver30.
        Driver().Set_vq_FormatVersion(47);
        revision = Driver().GetInterfaceRevision();
    } catch (...) {
        revision = kFallbackRevision;
    }
    OutInt(ret, revision);
    return FWritesOk;
}

bool TExtention30::GetDescription(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("GetDescription", 1, count, [&](TDriver30& driver) {
        std::string description;
        const int answer = driver.GetDescription(description);
        // The driver wrapper answers an int, 1 on success, which becomes true for the host. A
        // missing driver also arrives here as true, since the XML itself reports it.
        OutBool(ret, answer != 0);
        OutText(&params[0], description);
        FLogger->Debug("GetDescription " + description);
    });
    if (!ok)
        FLogger->Debug("GetDescription error");
    FLogger->Debug("GetDescription end.");
    return ok && FWritesOk;
}

bool TExtention30::GetLastError(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("GetLastError", 1, count, [&](TDriver30& driver) {
        std::string description;
        const int code = driver.GetLastError(description);
        OutInt(ret, code);
        OutText(&params[0], description);
    });
    // The host gets code 0 and empty text, yet the routine still returns false because ok is
    // false. The fallback is written even after the body has set some outputs, so they are
    // overwritten.
    if (!ok) {
        FLogger->Debug("GetLastError except.");
        OutInt(ret, 0);
        // Run also fails when the host passed no parameters, and then params[0] does not exist.
        if (count > 0)
            OutText(&params[0], "");
    }
    FLogger->Debug("GetLastError end.");
    return ok && FWritesOk;
}

bool TExtention30::GetParameters(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("GetParameters", 1, count, [&](TDriver30& driver) {
        std::string table;
        const bool answer = driver.GetParameters(table);
        OutBool(ret, answer);
        OutText(&params[0], table);
        FLogger->Debug("GetParameters = " + table);
    });
    // Same pattern as GetLastError: defined outputs, but a failed call. Compare
    // GetAdditionalActions, which reports success after its fallback.
    if (!ok) {
        FLogger->Debug("GetParameters except.");
        OutBool(ret, false);
        if (count > 0)
            OutText(&params[0], "");
    }
    FLogger->Debug("GetParameters end.");
    return ok && FWritesOk;
}

bool TExtention30::SetParameter(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("SetParameter", 2, count, [&](TDriver30& driver) {
        const std::string name = inText(params, 0);
        // The value is read with its own type and then turned into text, so the number 5 and the
        // text "5" both reach the driver as "5".
        const std::string value = VariantToText(V8ToVariant(&params[1]));
        // TDriver30::SetParameter catches driver exceptions, so a failing driver gives false in
        // ret while the call itself still succeeds. ok becomes false for a bad count, a missing
        // wrapper or an exception while reading the parameters.
        OutBool(ret, driver.SetParameter(name, value));
    });
    if (!ok)
        FLogger->Debug("SetParameter except");
    FLogger->Debug("SetParameter end");
    return ok && FWritesOk;
}

bool TExtention30::Open(V8Variant* ret, V8Variant* params, long count)
{
    // The order in this expression matters: && evaluates Run first, so FWritesOk is read after the
    // body has made its writes. The routines below written as one return statement rely on the
    // same order.
    return Run("Open", 1, count,
               [&](TDriver30& driver) {
                   std::string deviceId;
                   OutBool(ret, driver.Open(deviceId));
                   OutText(&params[0], deviceId);
               }) &&
           FWritesOk;
}

bool TExtention30::Close(V8Variant* ret, V8Variant* params, long count)
{
    // A refusal by the driver is not a failed call: false goes into ret and the routine still
    // returns true.
    return Run("Close", 1, count, [&](TDriver30& driver) { OutBool(ret, driver.Close(inText(params, 0))); }) &&
           FWritesOk;
}

bool TExtention30::DeviceTest(V8Variant* ret, V8Variant* params, long count)
{
    return Run("DeviceTest", 2, count,
               [&](TDriver30& driver) {
                   std::string description, demoMode;
                   OutBool(ret, driver.DeviceTest(description, demoMode));
                   OutText(&params[0], description);
                   OutText(&params[1], demoMode);
               }) &&
           FWritesOk;
}

bool TExtention30::GetAdditionalActions(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("GetAdditionalActions", 1, count, [&](TDriver30& driver) {
        std::string actions;
        OutBool(ret, driver.GetAdditionalActions(actions));
        OutText(&params[0], actions);
    });
    // Any failure is presented as an empty list of actions with the answer true, so the host goes
    // on as if there were none to offer.
    if (!ok) {
        FLogger->Debug("GetAdditionalActions error");
        OutBool(ret, true);
        if (count > 0)
            OutText(&params[0], kEmptyActions);
    }
    FLogger->Debug("GetAdditionalActions end.");
    // ok is left out on purpose of the fallback: a failed Run still counts as success if the
    // writes worked. FWritesOk covers the fallback writes too, since Run resets it only at its
    // start.
    return FWritesOk;
}

bool TExtention30::DoAdditionalAction(V8Variant* ret, V8Variant* params, long count)
{
    return Run("DoAdditionalAction", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.DoAdditionalAction(inText(params, 0))); }) &&
           FWritesOk;
}

// Nothing is read, written or forwarded; the call succeeds with the return record left Empty.
bool TExtention30::GetLocalizationPattern(V8Variant*, V8Variant*, long) { return true; }

// The argument is ignored and ret is left untouched, as in GetLocalizationPattern.
bool TExtention30::SetLocalization(V8Variant*, V8Variant*, long) { return true; }

bool TExtention30::EquipmentParameters(V8Variant* ret, V8Variant* params, long count)
{
    const bool ok = Run("EquipmentParameters", 2, count, [&](TDriver30& driver) {
        const std::string equipmentType = inText(params, 0);
        // Set before the parameters are requested, on the same driver object that answers them.
        // The type is read first, so a failed read does not change the version.
        driver.Set_vq_FormatVersion(47);
        std::string table;
        OutBool(ret, driver.EquipmentParameters(equipmentType, table));
        OutText(&params[1], table);
    });
    // Behaves like GetAdditionalActions: the answer is true with kEmptySettings, and the call
    // succeeds.
    if (!ok) {
        FLogger->Debug("EquipmentParameters error");
        OutBool(ret, true);
        // The table is the second parameter, so the test is for more than 1. With a count of 1
        // only ret is written.
        if (count > 1)
            OutText(&params[1], kEmptySettings);
    }
    FLogger->Debug("EquipmentParameters end.");
    return FWritesOk;
}

bool TExtention30::EquipmentTest(V8Variant* ret, V8Variant* params, long count)
{
    return Run("EquipmentTest", 4, count,
               [&](TDriver30& driver) {
                   const std::string equipmentType = inText(params, 0);
                   const std::string connection = inText(params, 1);
                   std::string description, demoMode;
                   OutBool(ret, driver.EquipmentTest(equipmentType, connection, description, demoMode));
                   OutText(&params[2], description);
                   OutText(&params[3], demoMode);
               }) &&
           FWritesOk;
}

bool TExtention30::SetApplicationInformation(V8Variant* ret, V8Variant* params, long count)
{
    // The last argument, false, keeps a failure out of the error log; the host still sees it
    // through the returned false. The debug line carries the short name "SetAppInfo", so search
    // the log for that.
    return Run(
               "SetAppInfo", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.SetApplicationInformation(inText(params, 0))); }, false) &&
           FWritesOk;
}

bool TExtention30::ConnectEquipment(V8Variant* ret, V8Variant* params, long count)
{
    return Run("ConnectEquipment", 3, count,
               [&](TDriver30& driver) {
                   // The output comes first in the host's parameter list: index 0 receives the
                   // device id, while the inputs are at 1 and 2. TDriver30::ConnectEquipment takes
                   // the id last.
                   const std::string equipmentType = inText(params, 1);
                   const std::string connection = inText(params, 2);
                   std::string deviceId;
                   OutBool(ret, driver.ConnectEquipment(equipmentType, connection, deviceId));
                   OutText(&params[0], deviceId);
               }) &&
           FWritesOk;
}

bool TExtention30::DisconnectEquipment(V8Variant* ret, V8Variant* params, long count)
{
    return Run("DisconnectEquipment", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.DisconnectEquipment(inText(params, 0))); }) &&
           FWritesOk;
}

bool TExtention30::EquipmentAutoSetup(V8Variant* ret, V8Variant* params, long count)
{
    return Run("EquipmentAutoSetup", 5, count,
               [&](TDriver30& driver) {
                   // Inputs and outputs are interleaved: 1, 3 and 4 are read, 0 and 2 are written.
                   // All inputs are read before the driver call and before any record is
                   // overwritten.
                   const std::string connectionIn = inText(params, 1);
                   const bool showWindow = V8GetBool(&params[3]);
                   int32_t timeout = V8GetInt(&params[4]);
                   // A timeout of 0 is replaced by 10000 before it reaches the driver; other
                   // values, including negative ones, pass unchanged.
                   if (timeout == 0)
                       timeout = 10000;
                   std::string equipmentType, connectionOut;
                   OutBool(ret,
                           driver.EquipmentAutoSetup(connectionIn, showWindow, timeout, equipmentType, connectionOut));
                   OutText(&params[0], equipmentType);
                   OutText(&params[2], connectionOut);
               }) &&
           FWritesOk;
}

bool TExtention30::GetDataKKT(V8Variant* ret, V8Variant* params, long count)
{
    return Run("GetDataKKT", 2, count,
               [&](TDriver30& driver) {
                   std::string table;
                   // The driver call has to finish before the next line, because it fills table.
                   // The table is written even when the driver answers false; if the call raises,
                   // params[1] is left as the host passed it.
                   OutBool(ret, driver.GetDataKKT(inText(params, 0), table));
                   OutText(&params[1], table);
               }) &&
           FWritesOk;
}

bool TExtention30::OperationFN(V8Variant* ret, V8Variant* params, long count)
{
    return Run("OperationFN", 3, count,
               [&](TDriver30& driver) {
                   OutBool(ret, driver.OperationFN(inText(params, 0), V8GetInt(&params[1]), inText(params, 2)));
               }) &&
           FWritesOk;
}

bool TExtention30::OpenShift(V8Variant* ret, V8Variant* params, long count)
{
    return Run("OpenShift", 3, count,
               [&](TDriver30& driver) {
                   std::string output;
                   OutBool(ret, driver.OpenShift(inText(params, 0), inText(params, 1), output));
                   OutText(&params[2], output);
               }) &&
           FWritesOk;
}

bool TExtention30::CloseShift(V8Variant* ret, V8Variant* params, long count)
{
    return Run("CloseShift", 3, count,
               [&](TDriver30& driver) {
                   std::string output;
                   OutBool(ret, driver.CloseShift(inText(params, 0), inText(params, 1), output));
                   OutText(&params[2], output);
               }) &&
           FWritesOk;
}

bool TExtention30::ProcessCheck(V8Variant* ret, V8Variant* params, long count)
{
    return Run("ProcessCheck", 4, count,
               [&](TDriver30& driver) {
                   const std::string deviceId = inText(params, 0);
                   const bool electronically = V8GetBool(&params[1]);
                   const std::string package = inText(params, 2);
                   // Set just before the receipt goes to the same driver object, replacing
                   // whatever an earlier call such as EquipmentParameters set there. The inputs
                   // are read first, so an unreadable parameter raises before the version changes.
                   driver.Set_vq_FormatVersion(30);
                   std::string output;
                   OutBool(ret, driver.ProcessCheck(deviceId, electronically, package, output));
                   OutText(&params[3], output);
               }) &&
           FWritesOk;
}

bool TExtention30::ProcessCorrectionCheck(V8Variant* ret, V8Variant* params, long count)
{
    return Run("ProcessCorrectionCheck", 4, count,
               [&](TDriver30& driver) {
                   std::string output;
                   OutBool(ret, driver.ProcessCorrectionCheck(inText(params, 0), V8GetBool(&params[1]),
                                                              inText(params, 2), output));
                   OutText(&params[3], output);
               }) &&
           FWritesOk;
}

bool TExtention30::PrintTextDocument(V8Variant* ret, V8Variant* params, long count)
{
    return Run("PrintTextDocument", 2, count,
               [&](TDriver30& driver) {
                   const std::string deviceId = inText(params, 0);
                   const std::string package = inText(params, 1);
                   // Both inputs are logged before the driver call, so they are on record even if
                   // printing raises.
                   GetLogFile()->Debug("DeviceID " + deviceId);
                   GetLogFile()->Debug("DocumentPackage " + package);
                   OutBool(ret, driver.PrintTextDocument(deviceId, package));
               }) &&
           FWritesOk;
}

bool TExtention30::CashInOutcome(V8Variant* ret, V8Variant* params, long count)
{
    return Run("CashInOutcome", 3, count,
               [&](TDriver30& driver) {
                   // The amount is forwarded as a double with its sign; no range or rounding is
                   // applied on the way.
                   OutBool(ret, driver.CashInOutcome(inText(params, 0), inText(params, 1), V8GetDouble(&params[2])));
               }) &&
           FWritesOk;
}

bool TExtention30::PrintXReport(V8Variant* ret, V8Variant* params, long count)
{
    return Run("PrintXReport", 2, count,
               [&](TDriver30& driver) { OutBool(ret, driver.PrintXReport(inText(params, 0), inText(params, 1))); }) &&
           FWritesOk;
}

bool TExtention30::PrintCheckCopy(V8Variant* ret, V8Variant* params, long count)
{
    return Run("PrintCheckCopy", 2, count,
               [&](TDriver30& driver) { OutBool(ret, driver.PrintCheckCopy(inText(params, 0), inText(params, 1))); }) &&
           FWritesOk;
}

bool TExtention30::GetCurrentStatus(V8Variant* ret, V8Variant* params, long count)
{
    return Run("GetCurrentStatus", 3, count,
               [&](TDriver30& driver) {
                   std::string output;
                   OutBool(ret, driver.GetCurrentStatus(inText(params, 0), inText(params, 1), output));
                   OutText(&params[2], output);
               }) &&
           FWritesOk;
}

bool TExtention30::ReportCurrentStatusOfSettlements(V8Variant* ret, V8Variant* params, long count)
{
    return Run("ReportCurrentStatusOfSettlements", 3, count,
               [&](TDriver30& driver) {
                   std::string output;
                   OutBool(ret, driver.ReportCurrentStatusOfSettlements(inText(params, 0), inText(params, 1), output));
                   OutText(&params[2], output);
               }) &&
           FWritesOk;
}

bool TExtention30::OpenCashDrawer(V8Variant* ret, V8Variant* params, long count)
{
    return Run("OpenCashDrawer", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.OpenCashDrawer(inText(params, 0))); }) &&
           FWritesOk;
}

bool TExtention30::GetLineLength(V8Variant* ret, V8Variant* params, long count)
{
    return Run("GetLineLength", 2, count,
               [&](TDriver30& driver) {
                   // Starts at 0, and TDriver30 zeroes it again, so the host gets 0 when the
                   // driver answers without setting a width.
                   int32_t length = 0;
                   OutBool(ret, driver.GetLineLength(inText(params, 0), length));
                   OutInt(&params[1], length);
               }) &&
           FWritesOk;
}

bool TExtention30::OpenSessionRegistrationKM(V8Variant* ret, V8Variant* params, long count)
{
    return Run("OpenSessionRegistrationKM", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.OpenSessionRegistrationKM(inText(params, 0))); }) &&
           FWritesOk;
}

bool TExtention30::CloseSessionRegistrationKM(V8Variant* ret, V8Variant* params, long count)
{
    return Run("CloseSessionRegistrationKM", 1, count,
               [&](TDriver30& driver) { OutBool(ret, driver.CloseSessionRegistrationKM(inText(params, 0))); }) &&
           FWritesOk;
}

bool TExtention30::RequestKM(V8Variant* ret, V8Variant* params, long count)
{
    return Run("RequestKM", 3, count,
               [&](TDriver30& driver) {
                   std::string result;
                   OutBool(ret, driver.RequestKM(inText(params, 0), inText(params, 1), result));
                   OutText(&params[2], result);
               }) &&
           FWritesOk;
}

bool TExtention30::GetProcessingKMResult(V8Variant* ret, V8Variant* params, long count)
{
    return Run("GetProcessingKMResult", 3, count,
               [&](TDriver30& driver) {
                   std::string result;
                   // Result text and status are both written whatever the driver answers, so the
                   // host should judge them together with ret.
                   int32_t status = 0;
                   OutBool(ret, driver.GetProcessingKMResult(inText(params, 0), result, status));
                   OutText(&params[1], result);
                   OutInt(&params[2], status);
               }) &&
           FWritesOk;
}

bool TExtention30::ConfirmKM(V8Variant* ret, V8Variant* params, long count)
{
    return Run("ConfirmKM", 3, count,
               [&](TDriver30& driver) {
                   // Has no output parameters: the driver's answer in ret is all the host gets
                   // back.
                   OutBool(ret, driver.ConfirmKM(inText(params, 0), inText(params, 1), V8GetInt(&params[2])));
               }) &&
           FWritesOk;
}
