#pragma once

#include "Driver30.h"
#include "v8napi.h"

#include <array>
#include <memory>
#include <string>

class TLogger;

// The add-in object: the 37 methods of the 1C equipment-driver interface for fiscal registers.
// Each routine checks the parameter count, reads the host's values, forwards through TDriver30
// and writes the return value and the out-parameters.
class TExtention30 : public TV8UserObject
{
public:
    static constexpr const char* kClassName = "VqTallyx1C4";
    static constexpr int32_t kFallbackRevision = 4007;
    static constexpr const char* kEmptyActions = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> <Actions> </Actions>";
    static constexpr const char* kEmptySettings = "<?xml version=\"1.0\"?><Settings></Settings>";

    TExtention30();
    explicit TExtention30(TMainDriverReader mainReader);
    ~TExtention30() override;

    // Routine signature: (return record, parameters, count); the answer goes to the binding.
    bool GetInterfaceRevision(V8Variant* ret, V8Variant* params, long count);
    bool GetDescription(V8Variant* ret, V8Variant* params, long count);
    bool GetLastError(V8Variant* ret, V8Variant* params, long count);
    bool GetParameters(V8Variant* ret, V8Variant* params, long count);
    bool SetParameter(V8Variant* ret, V8Variant* params, long count);
    bool Open(V8Variant* ret, V8Variant* params, long count);
    bool Close(V8Variant* ret, V8Variant* params, long count);
    bool DeviceTest(V8Variant* ret, V8Variant* params, long count);
    bool GetAdditionalActions(V8Variant* ret, V8Variant* params, long count);
    bool DoAdditionalAction(V8Variant* ret, V8Variant* params, long count);
    bool GetLocalizationPattern(V8Variant* ret, V8Variant* params, long count);
    bool SetLocalization(V8Variant* ret, V8Variant* params, long count);
    bool EquipmentParameters(V8Variant* ret, V8Variant* params, long count);
    bool EquipmentTest(V8Variant* ret, V8Variant* params, long count);
    bool SetApplicationInformation(V8Variant* ret, V8Variant* params, long count);
    bool ConnectEquipment(V8Variant* ret, V8Variant* params, long count);
    bool DisconnectEquipment(V8Variant* ret, V8Variant* params, long count);
    bool EquipmentAutoSetup(V8Variant* ret, V8Variant* params, long count);
    bool GetDataKKT(V8Variant* ret, V8Variant* params, long count);
    bool OperationFN(V8Variant* ret, V8Variant* params, long count);
    bool OpenShift(V8Variant* ret, V8Variant* params, long count);
    bool CloseShift(V8Variant* ret, V8Variant* params, long count);
    bool ProcessCheck(V8Variant* ret, V8Variant* params, long count);
    bool ProcessCorrectionCheck(V8Variant* ret, V8Variant* params, long count);
    bool PrintTextDocument(V8Variant* ret, V8Variant* params, long count);
    bool CashInOutcome(V8Variant* ret, V8Variant* params, long count);
    bool PrintXReport(V8Variant* ret, V8Variant* params, long count);
    bool PrintCheckCopy(V8Variant* ret, V8Variant* params, long count);
    bool GetCurrentStatus(V8Variant* ret, V8Variant* params, long count);
    bool ReportCurrentStatusOfSettlements(V8Variant* ret, V8Variant* params, long count);
    bool OpenCashDrawer(V8Variant* ret, V8Variant* params, long count);
    bool GetLineLength(V8Variant* ret, V8Variant* params, long count);
    bool OpenSessionRegistrationKM(V8Variant* ret, V8Variant* params, long count);
    bool CloseSessionRegistrationKM(V8Variant* ret, V8Variant* params, long count);
    bool RequestKM(V8Variant* ret, V8Variant* params, long count);
    bool GetProcessingKMResult(V8Variant* ret, V8Variant* params, long count);
    bool ConfirmKM(V8Variant* ret, V8Variant* params, long count);

    // "Incorrect Params count: <count>; Must be: <required>" when count < required.
    static void CheckParamCount(long count, int32_t required);
    // The text a value gives SetParameter: integers in decimal, numbers in shortest form,
    // Booleans "True"/"False", texts unchanged, anything else "".
    static std::string VariantToText(const TLogValue& value);

private:
    TDriver30& Driver();
    void ProcessError(const std::exception& e);
    // Step 1 to 4 of a routine: debug line, count check, body; false after an error (which is
    // logged through ProcessError when logError is set).
    template <typename Body>
    bool Run(const char* name, int32_t required, long count, Body&& body, bool logError = true);
    void OutText(V8Variant* value, const std::string& text);
    void OutInt(V8Variant* value, int32_t data);
    void OutBool(V8Variant* value, bool data);

    std::unique_ptr<TLogger> FLogger;
    std::unique_ptr<TDriver30> FDriver;
    bool FWritesOk = true; // false once a writer failed in the current call
};

// One row of the method table: the host's number is the row's position.
struct TExtention30Method
{
    const char* Name;
    const char* NameLoc;
    int32_t ParamCount;
    bool (TExtention30::*Routine)(V8Variant* ret, V8Variant* params, long count);
};
extern const std::array<TExtention30Method, 37> kExtention30Methods;

// Registers the class "VqTallyx1C4" with its methods, once; answers the registration.
const TClassReg& RegisterExtention30();
