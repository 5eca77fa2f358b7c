#pragma once

#include <cstdint>
#include <string>

// The registration or re-registration data collected page by page.
struct TRegParams
{
    bool FirstTime = false;  // new registration (else re-registration)
    bool OFDEnabled = false; // the register has the OFD link table
    bool NewFN = false;      // re-registration with a new FN
    std::string INN;
    std::string RNM;
    std::string User;
    std::string Cashier;
    std::string Address;
    uint8_t TaxSystem = 0;
    uint8_t Agent = 0;
    uint8_t WorkMode = 0;
    uint8_t WorkModeEx = 0;
    std::string AutomatNumber;
    int ReasonCode = 0;
    int FFD = 0;
    std::string TaxOfficeURL;
    std::string SenderEmail;
    std::string PayPlace;
    std::string OFDName;
    std::string OFDUrl;
    std::string OFDINN;
    std::string OFDServer;
    int OFDPort = 0;
    std::string CashierINN;
    std::string BrisaFactoryCode;
    int DocType = 0;
    bool PrinterInAutomat = false;
    std::string FNSerial;
    std::string KKTSerial;
    double DateTime = 0; // days since 1899-12-30
    int DocNumber = 0;
    std::string FiscalSign;
    std::string VersionKKT;
    bool LotterySign = false;
    bool GameSign = false;
    bool ExciseSign = false;
    bool DeliveryTradeSign = false;
    bool PayTerminalSign = false;
    uint32_t ReasonCodesEx = 0;
    std::string ServerKM;
    int PortKM = 0;

    bool operator==(const TRegParams&) const = default;
};

// The value of TaxSystem, Agent, WorkMode, WorkModeEx, ReasonCode and FFD while nothing is chosen.
inline constexpr int kNotChosen = 255;

// FFD version codes.
inline constexpr int kFFD105 = 2;
inline constexpr int kFFD12 = 4;

// WorkMode bit of the automatic mode.
inline constexpr int kWorkModeAutomatic = 2;

// Bits 0..5 of TaxSystem and WorkMode, bits 0..3 of Agent.
bool IsTaxSystemBitSet(const TRegParams& params, int bit);
void SetTaxSystemBit(TRegParams& params, int bit);
bool IsWorkModeBitSet(const TRegParams& params, int bit);
void SetWorkModeBit(TRegParams& params, int bit);
void SetAgentBit(TRegParams& params, int bit);

// Empties the typed data and marks the choices as not made; flags, serial numbers, document
// data, ReasonCodesEx, the KM server and the retail-chain fields keep their values.
void ClearRegParams(TRegParams& params);
