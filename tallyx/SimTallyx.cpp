#include "SimTallyx.h"

#include "BinUtils.h"

#include <sstream>

namespace {

const char kSeed[] =
#include "SimRegisterData.inc"
    ;

TVariant typedValue(const std::string& kind, const std::string& text)
{
    if (kind == "int")
        return TVariant(static_cast<int64_t>(std::stoll(text)));
    if (kind == "bool")
        return TVariant(text == "true");
    return TVariant(text);
}

std::string restOfLine(std::istringstream& in)
{
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

} // namespace

TSimTallyx::TSimTallyx() : TSimTallyx(kSeed) {}

TSimTallyx::TSimTallyx(const std::string& seedText) { seed(seedText); }

void TSimTallyx::seed(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "prop") {
            std::string name;
            in >> name;
            TallyxProp prop;
            if (!TallyxPropByName(name, prop))
                continue;
            const std::string value = restOfLine(in);
            if (value == "true" || value == "false")
                FValues[prop] = TVariant(value == "true");
            else
                FValues[prop] = TVariant(value);
        } else if (what == "param") {
            int number = 0;
            std::string kind;
            in >> number >> kind;
            FParams[number] = typedValue(kind, restOfLine(in));
        } else if (what == "table") {
            int table = 0, row = 0, field = 0;
            std::string kind;
            in >> table >> row >> field >> kind;
            FTables[{table, row, field}] = typedValue(kind, restOfLine(in));
        }
    }
}

TVariant TSimTallyx::get(TallyxProp prop)
{
    auto it = FValues.find(prop);
    return it == FValues.end() ? TVariant() : it->second;
}

void TSimTallyx::set(TallyxProp prop, const TVariant& value) { FValues[prop] = value; }

int TSimTallyx::readTable()
{
    const Address address{get(TallyxProp::TableNumber).toInt(), get(TallyxProp::RowNumber).toInt(),
                          get(TallyxProp::FieldNumber).toInt()};
    auto it = FTables.find(address);
    if (it == FTables.end())
        return kNoSuchTableOrField;
    if (it->second.isString()) {
        FValues[TallyxProp::ValueOfFieldString] = it->second;
        FValues[TallyxProp::ValueOfFieldInteger] = 0;
    } else {
        FValues[TallyxProp::ValueOfFieldInteger] = it->second;
        FValues[TallyxProp::ValueOfFieldString] = it->second.toString();
    }
    return 0;
}

int TSimTallyx::writeTable()
{
    const Address address{get(TallyxProp::TableNumber).toInt(), get(TallyxProp::RowNumber).toInt(),
                          get(TallyxProp::FieldNumber).toInt()};
    auto it = FTables.find(address);
    if (it == FTables.end())
        return kNoSuchTableOrField;
    it->second = it->second.isString() ? get(TallyxProp::ValueOfFieldString)
                                       : TVariant(static_cast<int64_t>(get(TallyxProp::ValueOfFieldInteger).toInt()));
    return 0;
}

int TSimTallyx::readModelParam()
{
    auto it = FParams.find(get(TallyxProp::ModelParamNumber).toInt());
    if (it == FParams.end())
        return kNoSuchTableOrField;
    FValues[TallyxProp::ModelParamValue] = it->second;
    return 0;
}

int TSimTallyx::exchangeBytes()
{
    // Echo the command code with a zero error byte.
    const std::string command = HexToStr(get(TallyxProp::TransferBytes).toString());
    std::string answer =
        command.substr(0, command.size() > 0 && static_cast<unsigned char>(command[0]) == 0xFF ? 2 : 1);
    answer.push_back('\0');
    FValues[TallyxProp::TransferBytes] = StrToHex(answer);
    return 0;
}

void TSimTallyx::fillStatus()
{
    FValues[TallyxProp::ECRMode] = 2;
    FValues[TallyxProp::ECRAdvancedMode] = 0;
    FValues[TallyxProp::ECRModeDescription] = "Открытая смена, 24 часа не кончились";
    FValues[TallyxProp::OperatorNumber] = 30;
}

void TSimTallyx::finish(TallyxMethod method, int code)
{
    const int command = 0x10 + static_cast<int>(method);
    FValues[TallyxProp::ResultCode] = code;
    FValues[TallyxProp::ResultCodeDescription] =
        code == 0 ? "Ошибок нет" : (code == kNoSuchTableOrField ? "Неверный номер таблицы или поля" : "Ошибка");
    const int password = get(TallyxProp::Password).toInt();
    std::string input(1, static_cast<char>(command));
    input.append(IntToBin(password, 4));
    FValues[TallyxProp::ECRInput] = StrToHex(input);
    FValues[TallyxProp::ECROutput] = StrToHex(std::string{static_cast<char>(command), static_cast<char>(code & 0xFF)});
    if (get(TallyxProp::OperatorNumber).isEmpty())
        FValues[TallyxProp::OperatorNumber] = 30;
}

int TSimTallyx::call(TallyxMethod method)
{
    int code = 0;
    switch (method) {
    case TallyxMethod::ReadTable: code = readTable(); break;
    case TallyxMethod::WriteTable: code = writeTable(); break;
    case TallyxMethod::ReadModelParamValue: code = readModelParam(); break;
    case TallyxMethod::ExchangeBytes: code = exchangeBytes(); break;
    case TallyxMethod::GetECRStatus:
    case TallyxMethod::GetShortECRStatus: fillStatus(); break;
    case TallyxMethod::GetDeviceMetrics:
        FValues[TallyxProp::UMajorType] = 0;
        FValues[TallyxProp::UModel] = FParams.count(32) ? FParams[32].toInt() : 0;
        FValues[TallyxProp::UDescription] = "Симулятор ККТ";
        break;
    case TallyxMethod::GetFontMetrics:
        FValues[TallyxProp::CharWidth] = 12;
        FValues[TallyxProp::PrintWidth] = 576;
        break;
    case TallyxMethod::Connect: FValues[TallyxProp::Connected] = true; break;
    case TallyxMethod::Disconnect: FValues[TallyxProp::Connected] = false; break;
    case TallyxMethod::ShowProperties: RunShowPropertiesHook(*this); break;
    default: break;
    }
    finish(method, code);
    return code;
}
