#pragma once

#include "untRegParams.h"

#include <stdexcept>
#include <string>
#include <vector>

// Files of the retail chain: "name: value" lines, code page 1251 with CR LF.

struct TBrisaKKTParamsRec
{
    std::string FactoryCode;
    std::string KKTSerial;
    std::string KKTModel;
    std::string FNSerial;
    std::string FNModel;
    std::string KKTModelNumber;
    std::string AutomatNumber;
};

struct TBrisaCloseFNRec
{
    std::string UserName;
    std::string Address;
    std::string PayPlace;
    std::string INN;
    std::string RNM;
    std::string KKTSerial;
    int FFD = 0;
    int SessionNumber = 0;
    std::string Cashier;
    std::string CashierINN;
    std::string FNSerial;
    double DateTime = 0; // days since 1899-12-30
    int DocNumber = 0;
    std::string FiscalSign;
};

// A missing or malformed item of a parameter file.
class EBrisaFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Document types of the file names.
inline constexpr int kBrisaDocRegistration = 1;
inline constexpr int kBrisaDocReregistration = 2;
inline constexpr int kBrisaDocCloseFN = 3;
inline constexpr int kBrisaDocKKTParams = 4;

// The value of the first line that starts with Name + ":" (letter case ignored): what follows
// the first ":", one leading blank removed. Raises "Не найден атрибут файла: <name>".
std::string GetFileAttr(const std::vector<std::string>& Lines, const std::string& Name);
// The trimmed value is "1".
bool GetFileAttrBool(const std::vector<std::string>& Lines, const std::string& Name);
// The trimmed value as a decimal integer; raises
// "Некорректное значение атрибута файла "<name>": <value>".
int GetFileAttrInt(const std::vector<std::string>& Lines, const std::string& Name);

// 0..5 -> that bit; raises "Некорректная система налогообложения: <n>" for any other number.
uint8_t TaxSystemCodeToBits(int Code);
// "0".."5" for the lowest set bit among bits 0..5; empty when none.
std::string TaxSystemBitsToCode(uint8_t Bits);
std::string BoolTo01(bool Value);

// "<yyyymmdd>_<type, 2 digits>_<factory code>_<factory number>.txt". Path separators, drive
// colons and control characters in the typed and register parts become "_", so the name
// always stays in the folder it is saved to.
std::string BrisaFileName(int DocType, const std::string& FactoryNumber, const std::string& FactoryCode,
                          double DateTime);

// Reads a registration parameter file into Params. Every name must be present; Params changes
// only when the whole file was read. WorkModeEx is built from the file's excise, gambling,
// lottery and printer-in-automat flags (bits 0 to 3).
void ReadBrisaRegParams(TRegParams& Params, const std::string& FileName);
// The same over lines already read.
void ParseBrisaRegParams(TRegParams& Params, const std::vector<std::string>& Lines);

// The tax service's site and the chain's sender address written in the registration report
// (settings "BrisaTaxOfficeURL" and "BrisaSenderEmail" of the wizard).
std::string BrisaTaxOfficeURL();
std::string BrisaSenderEmail();

std::vector<std::string> BrisaKKTParamsLines(const TBrisaKKTParamsRec& Params);
std::vector<std::string> BrisaRegReportLines(const TRegParams& Params);
std::vector<std::string> BrisaCloseReportLines(const TBrisaCloseFNRec& Params);

// Write the files (raise EFCreateError when the file cannot be written).
void WriteBrisaKKTParams(const TBrisaKKTParamsRec& Params, const std::string& FileName);
void WriteBrisaRegReport(const TRegParams& Params, const std::string& FileName);
void WriteBrisaCloseReport(const TBrisaCloseFNRec& Params, const std::string& FileName);
