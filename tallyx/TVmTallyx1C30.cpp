/*
 * Turns typed calls with named arguments into one generic driver call, and supplies two
 * replacements for the driver itself. Each typed method packs its inputs in order, passes them
 * with a method id to the control's `call`, then reads the outputs back by position into the
 * caller's references. The default constructor gets its control from an installed factory or,
 * failing that, from the back end selection, while the other constructor takes one ready-made. The
 * fake control records calls and plays back prepared answers, and the simulated one gives fixed
 * answers. The installed factory is the state shared by the whole process, so it must be set
 * before the objects that are to use it are built.
 */
#include "TVmTallyx1C30.h"

#include "DriverFactory.h"

#include <array>
#include <charconv>
#include <mutex>
#include <stdexcept>

namespace {

// Indexed by the numeric value of `Tallyx1CMethod`, so the entries must stand in the same order as
// the enumerators: `Close` has value 5 and its text is at index 5. A new method needs its name
// inserted here at the matching place. The fake's trace prints these texts, so changing one
// changes what tests compare against.
constexpr auto kMethodNames = std::to_array<const char*>({
    "GetInterfaceRevision",
    "GetLastError",
    "GetParameters",
    "SetParameter",
    "Open",
    "Close",
    "DeviceTest",
    "GetAdditionalActions",
    "DoAdditionalAction",
    "EquipmentParameters",
    "EquipmentTest",
    "SetApplicationInformation",
    "ConnectEquipment",
    "DisconnectEquipment",
    "EquipmentAutoSetup",
    "GetDataKKT",
    "OperationFN",
    "OpenShift",
    "CloseShift",
    "ProcessCheck",
    "ProcessCorrectionCheck",
    "PrintTextDocument",
    "CashInOutcome",
    "PrintXReport",
    "PrintCheckCopy",
    "GetCurrentStatus",
    "ReportCurrentStatusOfSettlements",
    "OpenCashDrawer",
    "GetLineLength",
    "OpenSessionRegistrationKM",
    "CloseSessionRegistrationKM",
    "RequestKM",
    "GetProcessingKMResult",
    "ConfirmKM",
});
// `to_array` takes its size from the list, so an enumerator added without a name stops the build
// here. The comparison covers the number of entries; keeping their order in step is up to whoever
// edits either list.
static_assert(kMethodNames.size() == static_cast<size_t>(Tallyx1CMethod::Count));

// Guards `gFactory`, which can be replaced on one thread while another is creating a control.
std::mutex gFactoryMutex;
// Empty until a factory is installed, and an empty one means that the back end selection decides.
TTallyx1C30Factory gFactory;

// Reads one text output by position. A control may fill fewer outputs than the method has, or put
// another type there, and both cases give an empty string instead of an out-of-range access or a
// variant exception.
std::string textAt(const std::vector<Tallyx1CArg>& out, size_t index)
{
    if (index < out.size())
        if (const auto* text = std::get_if<std::string>(&out[index]))
            return *text;
    return {};
}

// Integer counterpart of `textAt`, with 0 for a missing slot or another type. Nothing is
// converted: a slot holding the double 48.0 or the text "48" also reads as 0.
int32_t intAt(const std::vector<Tallyx1CArg>& out, size_t index)
{
    if (index < out.size())
        if (const auto* value = std::get_if<int32_t>(&out[index]))
            return *value;
    return 0;
}

} // namespace

// Values outside the table, `Count` included, give an empty string, so the result can be used
// without a null check. A negative value becomes a huge `size_t` in the cast and fails the same
// bound test.
const char* Tallyx1CMethodName(Tallyx1CMethod method)
{
    const auto index = static_cast<size_t>(method);
    return index < kMethodNames.size() ? kMethodNames[index] : "";
}

// Tries the alternatives in turn, which leaves `double` as the only one for the final `std::get`.
// A type added to `Tallyx1CArg` needs its own branch before that point, or `std::get` throws.
// Quotes inside a text are not escaped.
std::string Tallyx1CArgText(const Tallyx1CArg& arg)
{
    if (const auto* text = std::get_if<std::string>(&arg))
        return "\"" + *text + "\"";
    if (const auto* value = std::get_if<int32_t>(&arg))
        return std::to_string(*value);
    // Prints the stored number rather than a word, so `kDriverTrue` appears as -1 and
    // `kDriverFalse` as 0.
    if (const auto* flag = std::get_if<TDriverBool>(&arg))
        return std::to_string(flag->Value);
    char buffer[64];
    // `to_chars` ignores the locale and writes the shortest form that reads back to the same
    // value, so 12.5 gives 12.5 and 100.0 gives 100. Traces therefore stay the same on every
    // machine.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(arg));
    // `to_chars` writes no terminating zero, so the end of the text has to come from `result.ptr`.
    return std::string(buffer, result.ptr);
}

// Affects controls created afterwards; existing objects keep the control they already hold.
void SetTallyx1C30Factory(TTallyx1C30Factory factory)
{
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(factory);
}

std::shared_ptr<ITallyx1C30Control> CreateTallyx1C30Control()
{
    // The factory is copied under the lock and run after its release. A factory that itself calls
    // `SetTallyx1C30Factory` would otherwise lock the same non-recursive mutex twice, and a slow
    // one would hold up other threads.
    TTallyx1C30Factory factory;
    {
        std::lock_guard lock(gFactoryMutex);
        factory = gFactory;
    }
    // An installed factory wins before the selection is even looked at, so it works with the back
    // end set to `None` too. Its result is passed on unchecked; the `TVmTallyx1C30` constructor
    // deals with a null pointer.
    if (factory)
        return factory();
    if (SelectedTallyxBackend() == TallyxBackend::None)
        throw ETallyxCreate(kDriverNotInstalledText);
    // Every selection other than `None` ends here with a new simulated control, so separately
    // created objects do not share a format version.
    return std::make_shared<TSimTallyx1C30>();
}

// TVmTallyx1C30

TVmTallyx1C30::TVmTallyx1C30() : FControl(CreateTallyx1C30Control())
{
    // A factory may return null. Refusing it here lets `control()` and all the forwarding methods
    // dereference `FControl` without a test.
    if (!FControl)
        throw ETallyxCreate(kDriverNotInstalledText);
}

// Shares ownership, so a test can keep its own pointer to a fake and inspect it after the calls.
// Copies of this object also use the same control, including its format version. A null pointer
// raises the same error as a driver that is not installed.
TVmTallyx1C30::TVmTallyx1C30(std::shared_ptr<ITallyx1C30Control> control) : FControl(std::move(control))
{
    if (!FControl)
        throw ETallyxCreate(kDriverNotInstalledText);
}

int TVmTallyx1C30::vq_FormatVersion() { return FControl->formatVersion(); }

void TVmTallyx1C30::setvq_FormatVersion(int value) { FControl->setFormatVersion(value); }

// The single path to the control's `call` for all the typed methods. The answer is returned as a
// raw integer because two methods do not answer with a Boolean. Exceptions from the control pass
// through to the caller.
int TVmTallyx1C30::invoke(Tallyx1CMethod method, std::vector<Tallyx1CArg> in, std::vector<Tallyx1CArg>& out)
{
    // Drops values from an earlier call, so a slot the control leaves unfilled cannot be mistaken
    // for a fresh output.
    out.clear();
    return FControl->call(method, in, out);
}

// For methods without outputs: whatever the control puts in `out` is discarded. The test is
// against zero, not against 1, because the driver's true is -1.
bool TVmTallyx1C30::invokeBool(Tallyx1CMethod method, std::vector<Tallyx1CArg> in)
{
    std::vector<Tallyx1CArg> out;
    return invoke(method, std::move(in), out) != 0;
}

int TVmTallyx1C30::GetInterfaceRevision()
{
    std::vector<Tallyx1CArg> out;
    return invoke(Tallyx1CMethod::GetInterfaceRevision, {}, out);
}

// The answer is the integer itself and is not reduced to a Boolean; the description arrives as
// output 0.
int TVmTallyx1C30::GetLastError(std::string& ErrorDescription)
{
    std::vector<Tallyx1CArg> out;
    const int answer = invoke(Tallyx1CMethod::GetLastError, {}, out);
    ErrorDescription = textAt(out, 0);
    return answer;
}

// The pattern of the methods with outputs: the output is assigned whether the answer is success or
// failure, so a failed call also overwrites the caller's old text. If the control throws, the
// assignment is never reached and the caller's variable keeps its value.
bool TVmTallyx1C30::GetParameters(std::string& TableParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetParameters, {}, out) != 0;
    TableParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::SetParameter(const std::string& Name, const std::string& Value)
{
    return invokeBool(Tallyx1CMethod::SetParameter, {Name, Value});
}

bool TVmTallyx1C30::Open(std::string& DeviceID)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::Open, {}, out) != 0;
    DeviceID = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::Close(const std::string& DeviceID) { return invokeBool(Tallyx1CMethod::Close, {DeviceID}); }

// Outputs are matched by position alone, so the indexes 0 and 1 must follow the order in which the
// control fills them.
bool TVmTallyx1C30::DeviceTest(std::string& Description, std::string& DemoModeIsActivated)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::DeviceTest, {}, out) != 0;
    Description = textAt(out, 0);
    DemoModeIsActivated = textAt(out, 1);
    return ok;
}

bool TVmTallyx1C30::GetAdditionalActions(std::string& TableActions)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetAdditionalActions, {}, out) != 0;
    TableActions = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::DoAdditionalAction(const std::string& ActionName)
{
    return invokeBool(Tallyx1CMethod::DoAdditionalAction, {ActionName});
}

bool TVmTallyx1C30::EquipmentParameters(const std::string& EquipmentType, std::string& TableParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::EquipmentParameters, {EquipmentType}, out) != 0;
    TableParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::EquipmentTest(const std::string& EquipmentType, const std::string& ConnectionParameters,
                                  std::string& Description, std::string& DemoModeIsActivated)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::EquipmentTest, {EquipmentType, ConnectionParameters}, out) != 0;
    Description = textAt(out, 0);
    DemoModeIsActivated = textAt(out, 1);
    return ok;
}

bool TVmTallyx1C30::SetApplicationInformation(const std::string& ApplicationSettings)
{
    return invokeBool(Tallyx1CMethod::SetApplicationInformation, {ApplicationSettings});
}

bool TVmTallyx1C30::ConnectEquipment(const std::string& EquipmentType, const std::string& ConnectionParameters,
                                     std::string& DeviceID)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::ConnectEquipment, {EquipmentType, ConnectionParameters}, out) != 0;
    DeviceID = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::DisconnectEquipment(const std::string& DeviceID)
{
    return invokeBool(Tallyx1CMethod::DisconnectEquipment, {DeviceID});
}

// The flag stays a `TDriverBool` and the timeout an `int32_t`, so the control receives two
// distinct variant types. Output positions are counted apart from the inputs: the equipment type
// is output 0 although three inputs precede it in the signature.
bool TVmTallyx1C30::EquipmentAutoSetup(const std::string& ConnectionParametersIn, TDriverBool ShowAutoSetupWindow,
                                       int32_t Timeout, std::string& EquipmentType,
                                       std::string& ConnectionParametersOut)
{
    std::vector<Tallyx1CArg> out;
    const bool ok =
        invoke(Tallyx1CMethod::EquipmentAutoSetup, {ConnectionParametersIn, ShowAutoSetupWindow, Timeout}, out) != 0;
    EquipmentType = textAt(out, 0);
    ConnectionParametersOut = textAt(out, 1);
    return ok;
}

bool TVmTallyx1C30::GetDataKKT(const std::string& DeviceID, std::string& TableParametersKKT)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetDataKKT, {DeviceID}, out) != 0;
    TableParametersKKT = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::OperationFN(const std::string& DeviceID, int32_t OperationType, const std::string& ParametersFiscal)
{
    return invokeBool(Tallyx1CMethod::OperationFN, {DeviceID, OperationType, ParametersFiscal});
}

bool TVmTallyx1C30::OpenShift(const std::string& DeviceID, const std::string& InputParameters,
                              std::string& OutputParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::OpenShift, {DeviceID, InputParameters}, out) != 0;
    OutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::CloseShift(const std::string& DeviceID, const std::string& InputParameters,
                               std::string& OutputParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::CloseShift, {DeviceID, InputParameters}, out) != 0;
    OutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::ProcessCheck(const std::string& DeviceID, TDriverBool Electronically,
                                 const std::string& CheckPackage, std::string& DocumentOutputParameters)
{
    std::vector<Tallyx1CArg> out;
    // `Electronically` travels in the driver's own form. With `kDriverTrue`, device "1" and
    // package "p", the fake records `ProcessCheck("1", -1, "p")`.
    const bool ok = invoke(Tallyx1CMethod::ProcessCheck, {DeviceID, Electronically, CheckPackage}, out) != 0;
    DocumentOutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::ProcessCorrectionCheck(const std::string& DeviceID, TDriverBool Electronically,
                                           const std::string& CheckPackage, std::string& DocumentOutputParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::ProcessCorrectionCheck, {DeviceID, Electronically, CheckPackage}, out) != 0;
    DocumentOutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::PrintTextDocument(const std::string& DeviceID, const std::string& DocumentPackage)
{
    return invokeBool(Tallyx1CMethod::PrintTextDocument, {DeviceID, DocumentPackage});
}

bool TVmTallyx1C30::CashInOutcome(const std::string& DeviceID, const std::string& InputParameters, double Amount)
{
    // `Amount` is passed as a `double` and must stay one, since a control reading that variant
    // type would not find it in an integer slot.
    return invokeBool(Tallyx1CMethod::CashInOutcome, {DeviceID, InputParameters, Amount});
}

bool TVmTallyx1C30::PrintXReport(const std::string& DeviceID, const std::string& InputParameters)
{
    return invokeBool(Tallyx1CMethod::PrintXReport, {DeviceID, InputParameters});
}

bool TVmTallyx1C30::PrintCheckCopy(const std::string& DeviceID, const std::string& CheckNumber)
{
    return invokeBool(Tallyx1CMethod::PrintCheckCopy, {DeviceID, CheckNumber});
}

bool TVmTallyx1C30::GetCurrentStatus(const std::string& DeviceID, const std::string& InputParameters,
                                     std::string& OutputParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetCurrentStatus, {DeviceID, InputParameters}, out) != 0;
    OutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::ReportCurrentStatusOfSettlements(const std::string& DeviceID, const std::string& InputParameters,
                                                     std::string& OutputParameters)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::ReportCurrentStatusOfSettlements, {DeviceID, InputParameters}, out) != 0;
    OutputParameters = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::OpenCashDrawer(const std::string& DeviceID)
{
    return invokeBool(Tallyx1CMethod::OpenCashDrawer, {DeviceID});
}

bool TVmTallyx1C30::GetLineLength(const std::string& DeviceID, int32_t& LineLength)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetLineLength, {DeviceID}, out) != 0;
    // The simulated control gives 48 here. A control that answers success without filling the
    // output leaves the caller with 0, so a true result alone does not guarantee a usable width.
    LineLength = intAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::OpenSessionRegistrationKM(const std::string& DeviceID)
{
    return invokeBool(Tallyx1CMethod::OpenSessionRegistrationKM, {DeviceID});
}

bool TVmTallyx1C30::CloseSessionRegistrationKM(const std::string& DeviceID)
{
    return invokeBool(Tallyx1CMethod::CloseSessionRegistrationKM, {DeviceID});
}

bool TVmTallyx1C30::RequestKM(const std::string& DeviceID, const std::string& RequestKM, std::string& RequestKMResult)
{
    std::vector<Tallyx1CArg> out;
    // Inside this method the plain name `RequestKM` means the parameter, which hides the method of
    // the same name; the id needs its enum qualifier.
    const bool ok = invoke(Tallyx1CMethod::RequestKM, {DeviceID, RequestKM}, out) != 0;
    RequestKMResult = textAt(out, 0);
    return ok;
}

bool TVmTallyx1C30::GetProcessingKMResult(const std::string& DeviceID, std::string& ProcessingKMResult,
                                          int32_t& RequestStatus)
{
    std::vector<Tallyx1CArg> out;
    const bool ok = invoke(Tallyx1CMethod::GetProcessingKMResult, {DeviceID}, out) != 0;
    ProcessingKMResult = textAt(out, 0);
    // The status is read from slot 1 even when slot 0 is not text. An integer placed alone in slot
    // 0 would be ignored by both reads, giving an empty text and status 0.
    RequestStatus = intAt(out, 1);
    return ok;
}

bool TVmTallyx1C30::ConfirmKM(const std::string& DeviceID, const std::string& RequestGUID, int32_t ConfirmationType)
{
    return invokeBool(Tallyx1CMethod::ConfirmKM, {DeviceID, RequestGUID, ConfirmationType});
}

// TFakeTallyx1C30

int TFakeTallyx1C30::call(Tallyx1CMethod method, const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out)
{
    // Builds the trace line from the inputs as received, before a script can run, for example
    // `SetParameter("Port", "5")`.
    std::string line = Tallyx1CMethodName(method);
    line += "(";
    for (size_t i = 0; i < in.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += Tallyx1CArgText(in[i]);
    }
    line += ")";
    // Recorded and counted before the answer is chosen, so a call that ends in an exception still
    // shows up in the trace and in `callCount`.
    FTrace.push_back(std::move(line));
    ++FCallCounts[method];

    // A method without a prepared answer succeeds with -1 and leaves `out` as it was, which is
    // empty when the call came through `invoke`.
    auto it = FAnswers.find(method);
    if (it == FAnswers.end())
        return kDriverTrue.Value;
    const Answer& answer = it->second;
    // A script takes precedence and is responsible for both the outputs and the return value. It
    // runs from the stored entry, so it must not set a new answer for its own method while
    // running; entries for other methods can be added, as map references stay valid.
    if (answer.script)
        return answer.script(in, out);
    if (!answer.raise.empty())
        throw std::runtime_error(answer.raise);
    // Copied rather than moved, so the same outputs are there for each later call.
    out = answer.out;
    return answer.answer;
}

// Writes go into the same trace as calls, which lets a test check that the version was set before
// a given call. Reads leave no entry.
void TFakeTallyx1C30::setFormatVersion(int value)
{
    FTrace.push_back("vq_FormatVersion=" + std::to_string(value));
    FFormatVersion = value;
}

void TFakeTallyx1C30::setAnswer(Tallyx1CMethod method, int answer, std::vector<Tallyx1CArg> out)
{
    // Replaces the whole entry, so an earlier script or raise for this method no longer applies.
    // `setRaise` and `onCall` do the same, and the last of the three to be called decides.
    FAnswers[method] = Answer{answer, std::move(out), {}, {}};
}

void TFakeTallyx1C30::setRaise(Tallyx1CMethod method, std::string message)
{
    FAnswers[method] = Answer{0, {}, std::move(message), {}};
}

// Suited to answers that depend on the inputs or change from call to call; the 0 stored beside the
// script is not used while the script is set.
void TFakeTallyx1C30::onCall(Tallyx1CMethod method, Script script)
{
    FAnswers[method] = Answer{0, {}, {}, std::move(script)};
}

std::vector<std::string> TFakeTallyx1C30::takeTrace()
{
    std::vector<std::string> result;
    // The swap hands over the lines and leaves the trace empty, so the next check sees only later
    // calls. Call counts are not reset.
    result.swap(FTrace);
    return result;
}

int TFakeTallyx1C30::callCount(Tallyx1CMethod method) const
{
    // Uses `find` because `operator[]` would insert an entry and is not available in a const
    // method.
    auto it = FCallCounts.find(method);
    return it == FCallCounts.end() ? 0 : it->second;
}

// TSimTallyx1C30

int TSimTallyx1C30::call(Tallyx1CMethod method, const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out)
{
    using M = Tallyx1CMethod;
    // Shared by the shift and status methods below. The numbers are constant, so opening or
    // closing a shift does not change what a later status call reports.
    const std::string outputParameters =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OutputParameters><Parameters ShiftState=\"2\" "
        "ShiftNumber=\"1\" CheckNumber=\"1\"/></OutputParameters>";
    switch (method) {
    // Returns directly, as does the next case, because these two answer with an integer; falling
    // through to the end would report -1 instead.
    case M::GetInterfaceRevision: return kInterfaceRevision;
    case M::GetLastError: out = {std::string("Ошибок нет")}; return 0;
    case M::GetParameters:
    case M::EquipmentParameters:
        out = {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Settings><Page Caption=\"Параметры\">"
                           "<Group Caption=\"Подключение\"><Parameter Name=\"ConnectionType\" "
                           "Caption=\"Тип подключения\" TypeValue=\"Number\" DefaultValue=\"0\"/></Group>"
                           "</Page></Settings>")};
        break;
    case M::Open:
    // Every connection gets the same id "1", and no record is kept of it. Later calls succeed with
    // whatever device id they are given.
    case M::ConnectEquipment: out = {std::string(kDeviceID)}; break;
    case M::DeviceTest:
    case M::EquipmentTest: out = {std::string("Тест успешно выполнен"), std::string()}; break;
    case M::GetAdditionalActions:
        out = {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?> <Actions> </Actions>")};
        break;
    // The one case that looks at its inputs: input 0, the connection parameters, is handed back as
    // output 1. The emptiness test covers a direct `call` without inputs, where `in[0]` would be
    // out of range.
    case M::EquipmentAutoSetup: out = {std::string("ККТ"), in.empty() ? Tallyx1CArg(std::string()) : in[0]}; break;
    case M::GetDataKKT:
        out = {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><TableParametersKKT "
                           "KKTNumber=\"0000000000012345\" KKTSerialNumber=\"0000000000012345\" "
                           "OFDVersion=\"1.2\"/>")};
        break;
    case M::OpenShift:
    case M::CloseShift:
    case M::GetCurrentStatus:
    case M::ReportCurrentStatusOfSettlements: out = {outputParameters}; break;
    case M::ProcessCheck:
    case M::ProcessCorrectionCheck:
        out = {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentOutputParameters><Parameters "
                           "ShiftNumber=\"1\" CheckNumber=\"1\" FiscalSign=\"1234567890\"/>"
                           "</DocumentOutputParameters>")};
        break;
    case M::GetLineLength: out = {kLineLength}; break;
    case M::RequestKM:
        out = {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RequestKMResult Checking=\"true\" "
                           "CheckingResult=\"true\"/>")};
        break;
    case M::GetProcessingKMResult: out = {std::string(), int32_t{0}}; break;
    // Methods without outputs, such as `Close` and `PrintXReport`, need no case of their own. A
    // new method that has outputs does, or its callers get empty texts and zeros along with
    // success.
    default: break;
    }
    // -1 is non-zero, so the typed methods turn it into true.
    return kDriverTrue.Value;
}
