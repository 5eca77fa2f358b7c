/*
 * Carries 1C equipment calls to the driver's interface object and assembles the XML that describes
 * the add-in. A typical call empties its out-parameters, obtains the object through GetDriver and
 * hands back the driver's answer unchanged. FDriver is the shared state: the first successful
 * GetDriver fills it and later calls reuse it, so a format version set by one call goes to the
 * same object the next call uses. Driver version and log path come by another route, FMainReader,
 * with fallbacks of their own. A driver that cannot be created raises to the caller, except in the
 * few methods that catch it here.
 */
#include "Driver30.h"

#include "LogFile.h"
#include "Logger.h"
#include "TVmTallyx1C30.h"
#include "VersionInfo.h"
#include "WideText.h"
#include "XmlWriter.h"

#include <stdexcept>

#ifndef VQ_DOWNLOAD_URL
// Applies only when the build has not already defined VQ_DOWNLOAD_URL, so a build can supply its
// own address without a source change.
#define VQ_DOWNLOAD_URL "https://www.vellumark.example/download"
#endif

// Driver30.h declares both constants extern; without that declaration a namespace-scope const
// would be private to this unit and other units could not link to it.
const char* const kProductDisplayText = "Vellumark Tallyx: драйвер ККТ с передачей данных в ОФД 4.7 (ФФД 1.2)";
const char* const kDownloadURL = VQ_DOWNLOAD_URL;

// Pointer size gives the width of this library's own build: 4 bytes yield " (x32)", anything else
// " (x64)". The leading space lets GetDescription append it straight to the product text.
const char* BuildWidthSuffix() { return sizeof(void*) == 4 ? " (x32)" : " (x64)"; }

std::string ParameterLogValue(const std::string& Name, const std::string& Value)
{
    // Folding works on UTF-16 because Cyrillic letters take two bytes each in UTF-8, where
    // lowering byte by byte would miss them. "AdminPassword" becomes "adminpassword" and matches;
    // "Port" does not, so its value is shown as it is.
    const std::u16string name = WideLower(Utf8ToUtf16(Name));
    // The mask is eight characters whatever the value, so the log does not reveal its length. An
    // empty value is masked too.
    if (name.find(u"password") != std::u16string::npos || name.find(u"пароль") != std::u16string::npos)
        return "********";
    return Value;
}

// No driver object is created yet, so construction does not depend on the driver being installed;
// that is first tested by GetDescription's probe or by GetDriver.
TDriver30::TDriver30(TMainDriverReader mainReader)
    : FLogger(std::make_unique<TLogger>("TDriver30")), FMainReader(std::move(mainReader))
{}

// Defaulted here because the header only forward declares TVmTallyx1C30 and TLogger, and
// unique_ptr needs the complete types to delete them.
TDriver30::~TDriver30() = default;

TVmTallyx1C30& TDriver30::GetDriver()
{
    // FDriver is assigned only after the constructor succeeds, so a failed attempt leaves it empty
    // and the next call tries again. The returned reference stays owned by this TDriver30.
    if (!FDriver) {
        try {
            FDriver = std::make_unique<TVmTallyx1C30>();
        } catch (...) {
            // Whatever the constructor raised is replaced by this one text, which TExtention30
            // then logs as the error.
            throw std::runtime_error(kNotInstalledText);
        }
    }
    return *FDriver;
}

// Goes through GetDriver, so it may create the driver object and raises when that fails; a caller
// that must not raise has to check or catch first.
void TDriver30::Set_vq_FormatVersion(int value) { GetDriver().setvq_FormatVersion(value); }

std::string TDriver30::BoolToText(bool value) { return value ? "true" : "false"; }

std::string TDriver30::GetDriverVersion()
{
    // The default reader builds a temporary main object for this read, so the answer does not
    // depend on FDriver. Text that was read is returned as it is, even when empty.
    try {
        return FMainReader(kDriverVersionDispId);
    } catch (...) {
        return "1.0";
    }
}

std::string TDriver30::GetLogPath()
{
    try {
        const std::string fileName = FMainReader(kComLogFileDispId);
        // Both slash kinds count as delimiters. "C:\logs\a.log" has its last one at index 7, so
        // the first 8 characters, "C:\logs\", are kept; a bare "a.log" gives an empty path, not
        // the fallback.
        const size_t delimiter = fileName.find_last_of("/\\");
        return delimiter == std::string::npos ? std::string() : fileName.substr(0, delimiter + 1);
    } catch (...) {
        return "C:\\";
    }
}

// A missing driver is reported in the XML here instead of being raised: MainDriverInstalled
// becomes "false", DriverVersion becomes "1.0", and the method still answers 1.
int TDriver30::GetDescription(std::string& DriverDescription)
{
    bool installed = false;
    // The probe tests whether the object can be created and is destroyed at the end of the try
    // block. It is separate from FDriver, which GetDriver fills later.
    try {
        TVmTallyx1C30 probe;
        installed = true;
    } catch (...) {}
    // Needs the guard because Set_vq_FormatVersion raises without a driver, which would lose the
    // whole description.
    if (installed)
        Set_vq_FormatVersion(47);

    const std::string name = std::string(kProductDisplayText) + BuildWidthSuffix();
    TXmlElement root{"DriverDescription", {}};
    root.SetAttribute("Name", name);
    root.SetAttribute("Description", name);
    root.SetAttribute("EquipmentType", "KKT");
    root.SetAttribute("IntegrationComponent", "true");
    root.SetAttribute("MainDriverInstalled", BoolToText(installed));
    root.SetAttribute("DriverVersion", installed ? GetDriverVersion() : "1.0");
    root.SetAttribute("IntegrationComponentVersion", GetFileVersionInfoStr());
    root.SetAttribute("DownloadURL", kDownloadURL);
    root.SetAttribute("LogIsEnabled", "true");
    root.SetAttribute("LogPath", GetLogPath());
    // Assigned last, so an exception while the XML is being built leaves the caller's string as it
    // was.
    DriverDescription = XmlDocumentText(root);
    return 1;
}

// Object creation and the call share one try, so a missing driver and a failing call both give
// kFallbackRevision, 4001.
int TDriver30::GetInterfaceRevision()
{
    try {
        return GetDriver().GetInterfaceRevision();
    } catch (...) {
        return kFallbackRevision;
    }
}

int TDriver30::GetLastError(std::string& ErrorDescription)
{
    // Cleared before GetDriver can raise, so the caller never keeps text from an earlier call. The
    // other methods with text outputs follow the same order.
    ErrorDescription.clear();
    return GetDriver().GetLastError(ErrorDescription);
}

bool TDriver30::GetParameters(std::string& TableParameters)
{
    TableParameters.clear();
    return GetDriver().GetParameters(TableParameters);
}

bool TDriver30::SetParameter(const std::string& Name, const std::string& Value)
{
    // Both log lines must use the masked text; the raw Value goes only to the driver.
    const std::string shown = ParameterLogValue(Name, Value);
    FLogger->Debug("SetParameter: " + Name + " = " + shown);
    GetLogFile()->Debug(Name + " " + shown);
    // Creation of the driver object is inside the try as well, so an absent driver also answers
    // false. The caller cannot tell that from a parameter the driver refused.
    try {
        return GetDriver().SetParameter(Name, Value);
    } catch (...) {
        return false;
    }
}

bool TDriver30::Open(std::string& DeviceID)
{
    FLogger->Debug("Open");
    DeviceID.clear();
    return GetDriver().Open(DeviceID);
}

bool TDriver30::Close(const std::string& DeviceID)
{
    FLogger->Debug("Close: " + DeviceID);
    return GetDriver().Close(DeviceID);
}

bool TDriver30::DeviceTest(std::string& Description, std::string& DemoModeIsActivated)
{
    Description.clear();
    DemoModeIsActivated.clear();
    return GetDriver().DeviceTest(Description, DemoModeIsActivated);
}

bool TDriver30::GetAdditionalActions(std::string& TableActions)
{
    TableActions.clear();
    return GetDriver().GetAdditionalActions(TableActions);
}

bool TDriver30::DoAdditionalAction(const std::string& ActionName)
{
    FLogger->Debug("DoAdditionalAction " + ActionName);
    return GetDriver().DoAdditionalAction(ActionName);
}

bool TDriver30::EquipmentParameters(const std::string& EquipmentType, std::string& TableParameters)
{
    FLogger->Debug("EquipmentParameters " + EquipmentType);
    TableParameters.clear();
    return GetDriver().EquipmentParameters(EquipmentType, TableParameters);
}

bool TDriver30::EquipmentTest(const std::string& EquipmentType, const std::string& ConnectionParameters,
                              std::string& Description, std::string& DemoModeIsActivated)
{
    FLogger->Debug("EquipmentTest");
    FLogger->Debug("EquipmentType = " + EquipmentType);
    FLogger->Debug("ConnectionParameters = " + ConnectionParameters);
    Description.clear();
    DemoModeIsActivated.clear();
    return GetDriver().EquipmentTest(EquipmentType, ConnectionParameters, Description, DemoModeIsActivated);
}

bool TDriver30::SetApplicationInformation(const std::string& ApplicationSettings)
{
    return GetDriver().SetApplicationInformation(ApplicationSettings);
}

bool TDriver30::ConnectEquipment(const std::string& EquipmentType, const std::string& ConnectionParameters,
                                 std::string& DeviceID)
{
    FLogger->Debug("ConnectEquipment.");
    FLogger->Debug("ConnectionParameters:");
    FLogger->Debug(ConnectionParameters);
    DeviceID.clear();
    return GetDriver().ConnectEquipment(EquipmentType, ConnectionParameters, DeviceID);
}

bool TDriver30::DisconnectEquipment(const std::string& DeviceID)
{
    FLogger->Debug("DisconnectEquipment " + DeviceID);
    return GetDriver().DisconnectEquipment(DeviceID);
}

bool TDriver30::EquipmentAutoSetup(const std::string& ConnectionParametersIn, bool ShowAutoSetupWindow, int32_t Timeout,
                                   std::string& EquipmentType, std::string& ConnectionParametersOut)
{
    EquipmentType.clear();
    ConnectionParametersOut.clear();
    // The driver takes its own true and false constants rather than a C++ bool, hence the
    // conversion. Timeout is forwarded unchanged; the replacement of 0 happens in
    // TExtention30::EquipmentAutoSetup.
    return GetDriver().EquipmentAutoSetup(ConnectionParametersIn, ShowAutoSetupWindow ? kDriverTrue : kDriverFalse,
                                          Timeout, EquipmentType, ConnectionParametersOut);
}

bool TDriver30::GetDataKKT(const std::string& DeviceID, std::string& TableParametersKKT)
{
    FLogger->Debug("GetDataKKT " + DeviceID);
    TableParametersKKT.clear();
    return GetDriver().GetDataKKT(DeviceID, TableParametersKKT);
}

bool TDriver30::OperationFN(const std::string& DeviceID, int32_t OperationType, const std::string& ParametersFiscal)
{
    FLogger->Debug("OperationFN " + DeviceID);
    return GetDriver().OperationFN(DeviceID, OperationType, ParametersFiscal);
}

bool TDriver30::OpenShift(const std::string& DeviceID, const std::string& InputParameters,
                          std::string& OutputParameters)
{
    FLogger->Debug("OpenShift " + DeviceID);
    OutputParameters.clear();
    return GetDriver().OpenShift(DeviceID, InputParameters, OutputParameters);
}

bool TDriver30::CloseShift(const std::string& DeviceID, const std::string& InputParameters,
                           std::string& OutputParameters)
{
    FLogger->Debug("CloseShift " + DeviceID);
    OutputParameters.clear();
    return GetDriver().CloseShift(DeviceID, InputParameters, OutputParameters);
}

bool TDriver30::ProcessCheck(const std::string& DeviceID, bool Electronically, const std::string& CheckPackage,
                             std::string& DocumentOutputParameters)
{
    FLogger->Debug("ProcessCheck " + DeviceID);
    DocumentOutputParameters.clear();
    // Electronically is converted in the same way as the window flag of EquipmentAutoSetup. The
    // format version is not touched here: TExtention30::ProcessCheck sets it beforehand.
    return GetDriver().ProcessCheck(DeviceID, Electronically ? kDriverTrue : kDriverFalse, CheckPackage,
                                    DocumentOutputParameters);
}

bool TDriver30::ProcessCorrectionCheck(const std::string& DeviceID, bool Electronically,
                                       const std::string& CheckPackage, std::string& DocumentOutputParameters)
{
    FLogger->Debug("ProcessCorrectionCheck " + DeviceID);
    DocumentOutputParameters.clear();
    return GetDriver().ProcessCorrectionCheck(DeviceID, Electronically ? kDriverTrue : kDriverFalse, CheckPackage,
                                              DocumentOutputParameters);
}

bool TDriver30::PrintTextDocument(const std::string& DeviceID, const std::string& DocumentPackage)
{
    FLogger->Debug("PrintTextDocument " + DeviceID);
    return GetDriver().PrintTextDocument(DeviceID, DocumentPackage);
}

bool TDriver30::CashInOutcome(const std::string& DeviceID, const std::string& InputParameters, double Amount)
{
    FLogger->Debug("CashInOutcome " + DeviceID);
    return GetDriver().CashInOutcome(DeviceID, InputParameters, Amount);
}

bool TDriver30::PrintXReport(const std::string& DeviceID, const std::string& InputParameters)
{
    FLogger->Debug("PrintXReport " + DeviceID);
    return GetDriver().PrintXReport(DeviceID, InputParameters);
}

bool TDriver30::PrintCheckCopy(const std::string& DeviceID, const std::string& CheckNumber)
{
    FLogger->Debug("PrintCheckCopy " + DeviceID + ", " + CheckNumber);
    return GetDriver().PrintCheckCopy(DeviceID, CheckNumber);
}

bool TDriver30::GetCurrentStatus(const std::string& DeviceID, const std::string& InputParameters,
                                 std::string& OutputParameters)
{
    FLogger->Debug("GetCurrentStatus " + DeviceID);
    OutputParameters.clear();
    return GetDriver().GetCurrentStatus(DeviceID, InputParameters, OutputParameters);
}

bool TDriver30::ReportCurrentStatusOfSettlements(const std::string& DeviceID, const std::string& InputParameters,
                                                 std::string& OutputParameters)
{
    FLogger->Debug("ReportCurrentStatusOfSettlements " + DeviceID);
    OutputParameters.clear();
    return GetDriver().ReportCurrentStatusOfSettlements(DeviceID, InputParameters, OutputParameters);
}

bool TDriver30::OpenCashDrawer(const std::string& DeviceID)
{
    FLogger->Debug("OpenCashDrawer " + DeviceID);
    return GetDriver().OpenCashDrawer(DeviceID);
}

bool TDriver30::GetLineLength(const std::string& DeviceID, int32_t& LineLength)
{
    FLogger->Debug("GetLineLength " + DeviceID);
    // Zeroed before GetDriver, so a call that raises leaves 0 and not an old width.
    LineLength = 0;
    return GetDriver().GetLineLength(DeviceID, LineLength);
}

bool TDriver30::OpenSessionRegistrationKM(const std::string& DeviceID)
{
    return GetDriver().OpenSessionRegistrationKM(DeviceID);
}

bool TDriver30::CloseSessionRegistrationKM(const std::string& DeviceID)
{
    return GetDriver().CloseSessionRegistrationKM(DeviceID);
}

bool TDriver30::RequestKM(const std::string& DeviceID, const std::string& RequestKM, std::string& RequestKMResult)
{
    RequestKMResult.clear();
    return GetDriver().RequestKM(DeviceID, RequestKM, RequestKMResult);
}

bool TDriver30::GetProcessingKMResult(const std::string& DeviceID, std::string& ProcessingKMResult,
                                      int32_t& RequestStatus)
{
    ProcessingKMResult.clear();
    // The status is reset together with the text, so neither output can survive from a previous
    // poll if the driver cannot be reached.
    RequestStatus = 0;
    return GetDriver().GetProcessingKMResult(DeviceID, ProcessingKMResult, RequestStatus);
}

bool TDriver30::ConfirmKM(const std::string& DeviceID, const std::string& RequestGUID, int32_t ConfirmationType)
{
    return GetDriver().ConfirmKM(DeviceID, RequestGUID, ConfirmationType);
}
