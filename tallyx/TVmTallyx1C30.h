#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The driver's 1C interface object: the 1C equipment methods with parameters and the property
// vq_FormatVersion. Plain C++; the back end is chosen by TALLYX_DRIVER or injected by tests.

// The driver's own Boolean (an automation Boolean): true has all bits set.
struct TDriverBool
{
    int16_t Value = 0;
    bool operator==(const TDriverBool&) const = default;
};
inline constexpr TDriverBool kDriverTrue{-1};
inline constexpr TDriverBool kDriverFalse{0};

// The methods of the 1C interface object, in the order of the driver's interface.
enum class Tallyx1CMethod : int
{
    GetInterfaceRevision,
    GetLastError,
    GetParameters,
    SetParameter,
    Open,
    Close,
    DeviceTest,
    GetAdditionalActions,
    DoAdditionalAction,
    EquipmentParameters,
    EquipmentTest,
    SetApplicationInformation,
    ConnectEquipment,
    DisconnectEquipment,
    EquipmentAutoSetup,
    GetDataKKT,
    OperationFN,
    OpenShift,
    CloseShift,
    ProcessCheck,
    ProcessCorrectionCheck,
    PrintTextDocument,
    CashInOutcome,
    PrintXReport,
    PrintCheckCopy,
    GetCurrentStatus,
    ReportCurrentStatusOfSettlements,
    OpenCashDrawer,
    GetLineLength,
    OpenSessionRegistrationKM,
    CloseSessionRegistrationKM,
    RequestKM,
    GetProcessingKMResult,
    ConfirmKM,
    Count
};
const char* Tallyx1CMethodName(Tallyx1CMethod method);

// One parameter value: text (UTF-8), 32-bit integer, number or the driver's Boolean.
using Tallyx1CArg = std::variant<std::string, int32_t, double, TDriverBool>;
// Text form used by the fake's trace: texts in double quotes, numbers and Booleans bare.
std::string Tallyx1CArgText(const Tallyx1CArg& arg);

// The narrow interface behind TVmTallyx1C30. `call` takes the inputs in the method's order and
// fills the outputs in the method's order; it answers the driver's Boolean (non-zero = success)
// or, for GetInterfaceRevision and GetLastError, the integer. A driver failure may also raise.
class ITallyx1C30Control
{
public:
    virtual ~ITallyx1C30Control() = default;
    virtual int call(Tallyx1CMethod method, const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out) = 0;
    virtual int formatVersion() = 0;
    virtual void setFormatVersion(int value) = 0;
};

// Tests install a factory in place of the TALLYX_DRIVER back end; an empty one removes it.
using TTallyx1C30Factory = std::function<std::shared_ptr<ITallyx1C30Control>()>;
void SetTallyx1C30Factory(TTallyx1C30Factory factory);
// The installed factory, else the back end of TALLYX_DRIVER; raises ETallyxCreate for "none".
std::shared_ptr<ITallyx1C30Control> CreateTallyx1C30Control();

// Typed members over the control. Boolean answers are true when the driver answered non-zero;
// outputs the back end does not fill come back empty (text) or 0 (integer).
class TVmTallyx1C30
{
public:
    static constexpr int kFormatVersionDispId = 217;

    // Creates the control through CreateTallyx1C30Control (raises ETallyxCreate when none).
    TVmTallyx1C30();
    explicit TVmTallyx1C30(std::shared_ptr<ITallyx1C30Control> control);

    int vq_FormatVersion();
    void setvq_FormatVersion(int value);

    int GetInterfaceRevision();
    int GetLastError(std::string& ErrorDescription);
    bool GetParameters(std::string& TableParameters);
    bool SetParameter(const std::string& Name, const std::string& Value);
    bool Open(std::string& DeviceID);
    bool Close(const std::string& DeviceID);
    bool DeviceTest(std::string& Description, std::string& DemoModeIsActivated);
    bool GetAdditionalActions(std::string& TableActions);
    bool DoAdditionalAction(const std::string& ActionName);
    bool EquipmentParameters(const std::string& EquipmentType, std::string& TableParameters);
    bool EquipmentTest(const std::string& EquipmentType, const std::string& ConnectionParameters,
                       std::string& Description, std::string& DemoModeIsActivated);
    bool SetApplicationInformation(const std::string& ApplicationSettings);
    bool ConnectEquipment(const std::string& EquipmentType, const std::string& ConnectionParameters,
                          std::string& DeviceID);
    bool DisconnectEquipment(const std::string& DeviceID);
    bool EquipmentAutoSetup(const std::string& ConnectionParametersIn, TDriverBool ShowAutoSetupWindow, int32_t Timeout,
                            std::string& EquipmentType, std::string& ConnectionParametersOut);
    bool GetDataKKT(const std::string& DeviceID, std::string& TableParametersKKT);
    bool OperationFN(const std::string& DeviceID, int32_t OperationType, const std::string& ParametersFiscal);
    bool OpenShift(const std::string& DeviceID, const std::string& InputParameters, std::string& OutputParameters);
    bool CloseShift(const std::string& DeviceID, const std::string& InputParameters, std::string& OutputParameters);
    bool ProcessCheck(const std::string& DeviceID, TDriverBool Electronically, const std::string& CheckPackage,
                      std::string& DocumentOutputParameters);
    bool ProcessCorrectionCheck(const std::string& DeviceID, TDriverBool Electronically,
                                const std::string& CheckPackage, std::string& DocumentOutputParameters);
    bool PrintTextDocument(const std::string& DeviceID, const std::string& DocumentPackage);
    bool CashInOutcome(const std::string& DeviceID, const std::string& InputParameters, double Amount);
    bool PrintXReport(const std::string& DeviceID, const std::string& InputParameters);
    bool PrintCheckCopy(const std::string& DeviceID, const std::string& CheckNumber);
    bool GetCurrentStatus(const std::string& DeviceID, const std::string& InputParameters,
                          std::string& OutputParameters);
    bool ReportCurrentStatusOfSettlements(const std::string& DeviceID, const std::string& InputParameters,
                                          std::string& OutputParameters);
    bool OpenCashDrawer(const std::string& DeviceID);
    bool GetLineLength(const std::string& DeviceID, int32_t& LineLength);
    bool OpenSessionRegistrationKM(const std::string& DeviceID);
    bool CloseSessionRegistrationKM(const std::string& DeviceID);
    bool RequestKM(const std::string& DeviceID, const std::string& RequestKM, std::string& RequestKMResult);
    bool GetProcessingKMResult(const std::string& DeviceID, std::string& ProcessingKMResult, int32_t& RequestStatus);
    bool ConfirmKM(const std::string& DeviceID, const std::string& RequestGUID, int32_t ConfirmationType);

    ITallyx1C30Control& control() { return *FControl; }

private:
    int invoke(Tallyx1CMethod method, std::vector<Tallyx1CArg> in, std::vector<Tallyx1CArg>& out);
    bool invokeBool(Tallyx1CMethod method, std::vector<Tallyx1CArg> in);

    std::shared_ptr<ITallyx1C30Control> FControl;
};

// The scripted driver for tests: per-method answers and out-values (or a raised error), and a
// trace of every call and property write in order: `Close("7")`, `vq_FormatVersion=30`.
class TFakeTallyx1C30 : public ITallyx1C30Control
{
public:
    using Script = std::function<int(const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out)>;

    int call(Tallyx1CMethod method, const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out) override;
    int formatVersion() override { return FFormatVersion; }
    void setFormatVersion(int value) override;

    // The answer and out-values of every later call of the method (default: -1, the driver's true, no outputs).
    void setAnswer(Tallyx1CMethod method, int answer, std::vector<Tallyx1CArg> out = {});
    // Every later call of the method raises std::runtime_error with the message.
    void setRaise(Tallyx1CMethod method, std::string message);
    void onCall(Tallyx1CMethod method, Script script);

    const std::vector<std::string>& trace() const { return FTrace; }
    std::vector<std::string> takeTrace();
    int callCount(Tallyx1CMethod method) const;

private:
    struct Answer
    {
        int answer = kDriverTrue.Value;
        std::vector<Tallyx1CArg> out;
        std::string raise;
        Script script;
    };
    std::map<Tallyx1CMethod, Answer> FAnswers;
    std::map<Tallyx1CMethod, int> FCallCounts;
    std::vector<std::string> FTrace;
    int FFormatVersion = 0;
};

// The simulated default: answers success with small plausible out-values. A stand-in only.
class TSimTallyx1C30 : public ITallyx1C30Control
{
public:
    static constexpr int kInterfaceRevision = 4007;
    static constexpr int32_t kLineLength = 48;
    static constexpr const char* kDeviceID = "1";

    int call(Tallyx1CMethod method, const std::vector<Tallyx1CArg>& in, std::vector<Tallyx1CArg>& out) override;
    int formatVersion() override { return FFormatVersion; }
    void setFormatVersion(int value) override { FFormatVersion = value; }

private:
    int FFormatVersion = 0;
};
