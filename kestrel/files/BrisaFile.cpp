/*
 * Turns registration parameter files into TRegParams, and register, registration and
 * archive-closing data into text reports, both as "name: value" lines. Reading finds each value by
 * its name through GetFileAttr, converts it, and fills a working copy that replaces the caller's
 * record at the end. Writing builds a complete list of lines, which a thin writer then saves. Both
 * directions share the bit numbers of Agent, WorkMode and TaxSystem, so a bit moved in one must
 * move in the other.
 */
#include "BrisaFile.h"

#include "BinUtils.h"
#include "CodePage.h"
#include "slip.h"
#include "untUtils.h"

#include <QString>

#include <cerrno>
#include <cstdlib>

namespace {

// The casts matter: where char is signed, bytes of Cyrillic UTF-8 text are negative and would be
// cut off as if below a blank. A text of blanks only ends with first equal to last and gives an
// empty string.
std::string trim(const std::string& s)
{
    size_t first = 0;
    size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ')
        --last;
    return s.substr(first, last - first);
}

bool startsWithNoCase(const std::string& line, const std::string& prefix)
{
    // Cyrillic letters take two bytes in UTF-8, so case is folded on decoded text. This lets
    // "Признак банковского агента" find a line written as "признак банковского агента".
    const QString l = QString::fromUtf8(line).toUpper();
    const QString p = QString::fromUtf8(prefix).toUpper();
    return l.startsWith(p);
}

// A part of a file name: separators, drive colons and control characters become "_".
std::string safeNamePart(const std::string& part)
{
    std::string out = part;
    for (char& c : out) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as below 0x20: Cyrillic names
        // pass unchanged, while "12/3:4" becomes "12_3_4".
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F)
            c = '_';
    }
    return out;
}

std::string flag(bool value) { return BoolTo01(value); }

} // namespace

std::string GetFileAttr(const std::vector<std::string>& Lines, const std::string& Name)
{
    for (const std::string& line : Lines) {
        // The colon is part of the comparison, so asking for "Адрес" does not stop at "адрес сайта
        // ФНС: ...", which only begins with the same word.
        if (!startsWithNoCase(line, Name + ":"))
            continue;
        // The first colon ends the name and later ones belong to the value: "Адрес: a:b" gives
        // "a:b". Further blanks stay in text values; the flag and integer readers trim them.
        std::string value = line.substr(line.find(':') + 1);
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        return value;
    }
    throw EBrisaFileError("Не найден атрибут файла: " + Name);
}

bool GetFileAttrBool(const std::vector<std::string>& Lines, const std::string& Name)
{
    // Other text, such as "да" or an empty value, counts as false without an error; only a missing
    // line raises.
    return trim(GetFileAttr(Lines, Name)) == "1";
}

int GetFileAttrInt(const std::vector<std::string>& Lines, const std::string& Name)
{
    const std::string value = trim(GetFileAttr(Lines, Name));
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    // strtoll stops at a zero byte inside the value and would accept the digits before it; this
    // check sees the whole string. It lets "5-3" through, which fails below because end stops at
    // the second sign.
    const bool digitsOnly = !value.empty() && value.find_first_not_of("+-0123456789") == std::string::npos;
    if (!digitsOnly || end == begin || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        throw EBrisaFileError("Некорректное значение атрибута файла \"" + Name + "\": " + value);
    return static_cast<int>(number);
}

uint8_t TaxSystemCodeToBits(int Code)
{
    // Checked before the shift, as a negative shift count is undefined. Code 0 gives 1 and code 5
    // gives 32.
    if (Code < 0 || Code > 5)
        throw EBrisaFileError("Некорректная система налогообложения: " + std::to_string(Code));
    return static_cast<uint8_t>(1u << Code);
}

// A mask with several systems is cut to its lowest: bits 1 and 2 set give "1", and bit 2 is lost.
std::string TaxSystemBitsToCode(uint8_t Bits)
{
    for (int bit = 0; bit <= 5; ++bit)
        if (TestBit(Bits, bit))
            return std::to_string(bit);
    return {};
}

std::string BoolTo01(bool Value) { return Value ? "1" : "0"; }

std::string BrisaFileName(int DocType, const std::string& FactoryNumber, const std::string& FactoryCode,
                          double DateTime)
{
    const std::string date = DateTimeToWallClock(DateTime).toString("yyyyMMdd").toStdString();
    char type[16];
    snprintf(type, sizeof type, "%.2d", DocType);
    // The code goes before the number, the reverse of the parameter order; both are strings, so
    // swapped arguments would compile and show only in the name.
    return date + "_" + type + "_" + safeNamePart(FactoryCode) + "_" + safeNamePart(FactoryNumber) + ".txt";
}

void ParseBrisaRegParams(TRegParams& Params, const std::vector<std::string>& Lines)
{
    // Starts from the caller's record, so fields the file does not carry, such as KKTSerial or
    // Cashier, keep their values. An exception further down leaves only this copy half filled.
    TRegParams read = Params;
    read.User = GetFileAttr(Lines, "наименование пользователя");
    read.Address = GetFileAttr(Lines, "Адрес");
    read.INN = GetFileAttr(Lines, "ИНН пользователя");
    read.RNM = GetFileAttr(Lines, "рег. номер ККТ");
    read.TaxSystem = TaxSystemCodeToBits(GetFileAttrInt(Lines, "системы налогообложения"));

    struct TFlagBit
    {
        const char* name;
        uint8_t TRegParams::*bits;
        int bit;
    };
    static const TFlagBit kBits[] = {
        {"Признак банковского агента", &TRegParams::Agent, 0},
        {"Признак банковского субагента", &TRegParams::Agent, 1},
        {"признак платежного агента", &TRegParams::Agent, 2},
        {"Признак платежного субагента", &TRegParams::Agent, 3},
        {"автономный режим", &TRegParams::WorkMode, 1},
        {"признак АС БСО", &TRegParams::WorkMode, 4},
        {"признак шифрования", &TRegParams::WorkMode, 0},
        {"автоматический режим", &TRegParams::WorkMode, 2},
        {"признак услуги", &TRegParams::WorkMode, 3},
        {"признак расчетов в интернете", &TRegParams::WorkMode, 5},
    };
    // Cleared because the copy still carries the caller's bits, and the loop touches a bit only
    // when its flag is "1". With "автономный режим" and "автоматический режим" on, WorkMode ends
    // with bits 1 and 2 set.
    read.Agent = 0;
    read.WorkMode = 0;
    for (const auto& item : kBits)
        if (GetFileAttrBool(Lines, item.name))
            SetBit(read.*item.bits, item.bit);

    read.LotterySign = GetFileAttrBool(Lines, "признак лотереи");
    read.DeliveryTradeSign = GetFileAttrBool(Lines, "признак развозной торговли");
    read.ExciseSign = GetFileAttrBool(Lines, "признак продажи подакцизных товаров");
    read.GameSign = GetFileAttrBool(Lines, "признак проведения игр");
    read.PayTerminalSign = GetFileAttrBool(Lines, "признак платежный терминал");
    read.PrinterInAutomat = GetFileAttrBool(Lines, "признак установки принтера в автомате");
    read.PayPlace = GetFileAttr(Lines, "место расчетов");
    read.OFDName = GetFileAttr(Lines, "наименование ОФД");
    read.OFDINN = GetFileAttr(Lines, "ИНН ОФД");
    read.OFDServer = GetFileAttr(Lines, "Сервер ОФД");
    read.OFDPort = GetFileAttrInt(Lines, "Порт");

    // The extended modes the file names; the others stay off.
    read.WorkModeEx = 0;
    // Uses the signs read above, so it must follow them. Excise and lottery together set bits 0
    // and 2; delivery trade and payment terminal have no bit here.
    if (read.ExciseSign)
        SetBit(read.WorkModeEx, 0);
    if (read.GameSign)
        SetBit(read.WorkModeEx, 1);
    if (read.LotterySign)
        SetBit(read.WorkModeEx, 2);
    if (read.PrinterInAutomat)
        SetBit(read.WorkModeEx, 3);
    Params = read;
}

void ReadBrisaRegParams(TRegParams& Params, const std::string& FileName)
{
    ParseBrisaRegParams(Params, LoadLinesFromFile(FileName));
}

std::string BrisaTaxOfficeURL() { return WizardSetting("BrisaTaxOfficeURL", "www.nalog.gov.ru").toStdString(); }

std::string BrisaSenderEmail() { return WizardSetting("BrisaSenderEmail", "noreply@brisa.ru").toStdString(); }

std::vector<std::string> BrisaKKTParamsLines(const TBrisaKKTParamsRec& Params)
{
    return {
        "Параметры ФР",
        std::string(36, '='),
        "Код завода: " + Params.FactoryCode,
        "зав. номер ККТ: " + Params.KKTSerial,
        "Модель ККТ: " + Params.KKTModel,
        "зав. номер ФН: " + Params.FNSerial,
        "Модель ФН: " + Params.FNModel,
        "Версия модели: " + Params.KKTModelNumber,
        "Номер автомата: " + Params.AutomatNumber,
        "Производитель: Орвейн",
    };
}

// Built in two blocks because one optional line stands between them. The OFD server and port that
// ParseBrisaRegParams requires are not written, so a report cannot serve as its input.
std::vector<std::string> BrisaRegReportLines(const TRegParams& P)
{
    std::vector<std::string> lines = {
        "Отчёт о регистрации",
        std::string(36, '='),
        "наименование пользователя: " + P.User,
        "адрес: " + P.Address,
        "ИНН пользователя: " + P.INN,
        "рег. номер ККТ: " + P.RNM,
        "зав. номер ККТ: " + P.KKTSerial,
        "системы налогообложения: " + TaxSystemBitsToCode(P.TaxSystem),
        "признак лотереи: " + flag(P.LotterySign),
        "признак проведения игр: " + flag(P.GameSign),
        "признак банковского агента: " + flag(TestBit(P.Agent, 0)),
        "признак банковского субагента: " + flag(TestBit(P.Agent, 1)),
        "признак платежного агента: " + flag(TestBit(P.Agent, 2)),
        "признак платежного субагента: " + flag(TestBit(P.Agent, 3)),
        "признак развозной торговли: " + flag(P.DeliveryTradeSign),
        "признак платежный терминал: " + flag(P.PayTerminalSign),
        "признак продажи подакцизных товаров: " + flag(P.ExciseSign),
        "Тип документа: " + std::to_string(P.DocType),
        "автономный режим: " + flag(TestBit(P.WorkMode, 1)),
        "признак услуги: " + flag(TestBit(P.WorkMode, 3)),
        "признак шифрования: " + flag(TestBit(P.WorkMode, 0)),
        "признак расчетов в интернете: " + flag(TestBit(P.WorkMode, 5)),
        "автоматический режим: " + flag(TestBit(P.WorkMode, 2)),
        "номер автомата: " + P.AutomatNumber,
        "ИНН ОФД: " + P.OFDINN,
    };
    // Left out only for a first registration without NewFN; FirstTime with NewFN set still writes
    // the code.
    if (P.NewFN || !P.FirstTime)
        lines.push_back("Код причины перерегистрации: " + std::to_string(P.ReasonCode));
    const std::vector<std::string> rest = {
        "признак установки принтера в автомате: " + flag(P.PrinterInAutomat),
        "признак АС БСО: " + flag(TestBit(P.WorkMode, 4)),
        "место расчетов: " + P.PayPlace,
        "адрес сайта ФНС: " + BrisaTaxOfficeURL(),
        "адрес электронной почты отправителя чека: " + BrisaSenderEmail(),
        "наименование ОФД: " + P.OFDName,
        "версия ККТ: " + P.VersionKKT,
        "версия ФФД ККТ: " + std::to_string(P.FFD),
        "версия ФФД: " + std::to_string(P.FFD),
        "зав. номер ФН: " + P.FNSerial,
        "дата, время: " + DefaultDateTimeToStr(P.DateTime),
        "порядковый номер ФД: " + std::to_string(P.DocNumber),
        "ФП документа: " + P.FiscalSign,
        "кассир: " + P.Cashier,
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

std::vector<std::string> BrisaCloseReportLines(const TBrisaCloseFNRec& P)
{
    // The type is fixed at 3, the value of kBrisaDocCloseFN, while the registration report takes
    // its type from the record.
    return {
        "Отчёт о закрытии архива",
        std::string(37, '='),
        "Тип документа: 3",
        "наименование пользователя: " + P.UserName,
        "адрес: " + P.Address,
        "место расчетов: " + P.PayPlace,
        "ИНН пользователя: " + P.INN,
        "рег. номер ККТ: " + P.RNM,
        "зав. номер ККТ: " + P.KKTSerial,
        "версия ФФД: " + std::to_string(P.FFD),
        "номер смены: " + std::to_string(P.SessionNumber),
        "кассир: " + P.Cashier,
        "ИНН кассира: " + P.CashierINN,
        "зав. номер ФН: " + P.FNSerial,
        "дата, время: " + DefaultDateTimeToStr(P.DateTime),
        "порядковый номер ФД: " + std::to_string(P.DocNumber),
        "ФП документа: " + P.FiscalSign,
    };
}

void WriteBrisaKKTParams(const TBrisaKKTParamsRec& Params, const std::string& FileName)
{
    // The list is complete before the save starts, so an exception while building it leaves an
    // existing file as it was. The other two writers work the same way.
    SaveLinesToFile1251(FileName, BrisaKKTParamsLines(Params));
}

void WriteBrisaRegReport(const TRegParams& Params, const std::string& FileName)
{
    SaveLinesToFile1251(FileName, BrisaRegReportLines(Params));
}

void WriteBrisaCloseReport(const TBrisaCloseFNRec& Params, const std::string& FileName)
{
    SaveLinesToFile1251(FileName, BrisaCloseReportLines(Params));
}
