#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TLogger;
class TVmTallyx1C30;

// Reads one text property of a temporary main driver object (TVmTallyx) by dispatch id; raises
// when the object cannot be created or read.
using TMainDriverReader = std::function<std::string(int dispId)>;
std::string ReadMainDriverProperty(int dispId);

// Stands between the add-in object and the driver's 1C interface object: creates it on first
// use, forwards every 1C method with a debug line, and builds the add-in's description.
class TDriver30
{
public:
    static constexpr int kDriverVersionDispId = 1932;
    static constexpr int kComLogFileDispId = 512;
    static constexpr int kFallbackRevision = 4001;
    static constexpr const char* kNotInstalledText = "Объект драйвера не установлен";

    explicit TDriver30(TMainDriverReader mainReader = ReadMainDriverProperty);
    ~TDriver30();
    TDriver30(const TDriver30&) = delete;
    TDriver30& operator=(const TDriver30&) = delete;

    // The driver's 1C interface object, created on the first call; raises kNotInstalledText.
    TVmTallyx1C30& GetDriver();
    void Set_vq_FormatVersion(int value);

    // The description XML; answers 1.
    int GetDescription(std::string& DriverDescription);
    // "1.0" when the main object cannot be created or read.
    std::string GetDriverVersion();
    // Folder of the driver's log file with its delimiter; "C:\" when it cannot be read.
    std::string GetLogPath();
    static std::string BoolToText(bool value);

    int GetInterfaceRevision();
    int GetLastError(std::string& ErrorDescription);
    bool GetParameters(std::string& TableParameters);
    // False, without raising, when the driver call raises.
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
    bool EquipmentAutoSetup(const std::string& ConnectionParametersIn, bool ShowAutoSetupWindow, int32_t Timeout,
                            std::string& EquipmentType, std::string& ConnectionParametersOut);
    bool GetDataKKT(const std::string& DeviceID, std::string& TableParametersKKT);
    bool OperationFN(const std::string& DeviceID, int32_t OperationType, const std::string& ParametersFiscal);
    bool OpenShift(const std::string& DeviceID, const std::string& InputParameters, std::string& OutputParameters);
    bool CloseShift(const std::string& DeviceID, const std::string& InputParameters, std::string& OutputParameters);
    bool ProcessCheck(const std::string& DeviceID, bool Electronically, const std::string& CheckPackage,
                      std::string& DocumentOutputParameters);
    bool ProcessCorrectionCheck(const std::string& DeviceID, bool Electronically, const std::string& CheckPackage,
                                std::string& DocumentOutputParameters);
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

private:
    std::unique_ptr<TVmTallyx1C30> FDriver;
    std::unique_ptr<TLogger> FLogger;
    TMainDriverReader FMainReader;
};

// The description's product text, its download address and the width suffix of this build.
extern const char* const kProductDisplayText;
extern const char* const kDownloadURL;
const char* BuildWidthSuffix();
// The value shown in the SetParameter log lines: masked when the name contains "Password" or
// "Пароль" in any letter case.
std::string ParameterLogValue(const std::string& Name, const std::string& Value);
