/*
 * Simulates a fiscal cash register and its FN in memory, so that driver objects can work as if a
 * device were attached. A driver object holds its own properties; its call picks the register for
 * the current connection properties, locks it and runs one method, which reads its inputs from
 * those properties and writes its results back. The register keeps the lasting state: tables,
 * clock offset, shift, open receipt and FN documents, first filled from a seed text. Order
 * matters: registration puts the FN into fiscal mode, sales need that mode and open a closed
 * shift, and closing the FN needs a closed shift.
 */
#include "SimTallyx.h"

#include "BinUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

// The included file supplies the initializer of this array. The text is read twice: seedProperties
// takes its "prop" lines for driver objects, seedLine takes the other kinds for a register.
const char kSeed[] =
#include "SimRegisterData.inc"
    ;

constexpr double kSecondsPerDay = 86400.0;

// Blank text gives an empty string. After the first search has found a character the last one must
// find one too, so the length below cannot wrap: " ab " has first 1 and last 2, which makes 2
// characters.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string restOfLine(std::istringstream& in)
{
    std::string rest;
    // Skipping blanks may reach the end of the line; getline then fails and leaves rest empty, so
    // a seed line without a value yields empty text.
    std::getline(in >> std::ws, rest);
    return trim(rest);
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last.
    y -= m <= 2;
    // Plain division rounds toward zero; the shift by 399 makes negative years round down to their
    // 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, from 0. For 30 December m - 3 is 9, so (153 * 9 + 2) / 5 =
    // 275 and 275 + 30 - 1 = 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. For 1899-12-30 the era is 4
    // and doe is 109511, so 584388 + 109511 - 719468 = -25569.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Day 0 of the dates used in the properties and documents. It comes out as -25569, the same
// distance that the conversions to Unix time below subtract as 25569.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);

// Characters of a UTF-8 text.
size_t charCount(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts one per
    // character, so a Cyrillic word of 6 bytes counts as 3.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Accepts a whole decimal number with blanks around it. Empty text, a number out of range and
// trailing characters give false.
bool parseInt(const std::string& text, int64_t& value)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    size_t used = 0;
    try {
        // For "12x" this already stores 12 before the length check returns false, so a caller must
        // go by the result and not by the value.
        value = std::stoll(t, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == t.size();
}

bool allZeros(const std::string& text)
{
    const std::string t = trim(text);
    // all_of over an empty range is true, so blank text counts as zeros as well.
    return std::all_of(t.begin(), t.end(), [](char c) { return c == '0'; });
}

// Receipt types of OpenCheck (0 sale ... 3 purchase return) and their FFD codes (1 income ...).
int ffdOperationOf(int receiptType)
{
    // Types 1 and 2 change places: a purchase (1) is code 3 and a sale return (2) is code 2. An
    // unknown type falls back to 1.
    static const int codes[] = {1, 3, 2, 4};
    return receiptType >= 0 && receiptType < 4 ? codes[receiptType] : 1;
}
int receiptTypeOf(int ffdOperation)
{
    // Inverse of ffdOperationOf, for instance 3 gives 1. An unknown code gives -1, which openCheck
    // refuses and other callers replace with a default.
    static const int types[] = {0, 2, 1, 3};
    return ffdOperation >= 1 && ffdOperation <= 4 ? types[ffdOperation - 1] : -1;
}

// Document types of the FN status (open document) for what FNFindDocument numbers them.
enum DocType
{
    // These numbers are stored in TDocument::type and reported by fnFindDocument. The codes kept
    // in FFNCurrentDocument are a different set: an open receipt is 4 there, while a finished one
    // is 3 here.
    kDocRegistration = 1,
    kDocOpenShift = 2,
    kDocReceipt = 3,
    kDocCloseShift = 5,
    kDocCloseFN = 6,
    kDocReregistration = 11,
    kDocCalculation = 21,
    kDocCorrection = 31,
};

// The payment amounts that closeCheck adds up to decide whether a receipt is paid.
constexpr TallyxProp kPayments[] = {
    TallyxProp::Summ1,  TallyxProp::Summ2,  TallyxProp::Summ3,  TallyxProp::Summ4,
    TallyxProp::Summ5,  TallyxProp::Summ6,  TallyxProp::Summ7,  TallyxProp::Summ8,
    TallyxProp::Summ9,  TallyxProp::Summ10, TallyxProp::Summ11, TallyxProp::Summ12,
    TallyxProp::Summ13, TallyxProp::Summ14, TallyxProp::Summ15, TallyxProp::Summ16,
};

} // namespace

TSimRegister::TSimRegister(const std::string& seedText)
{
    // Seeding runs before there are any properties to write to, so nothing it calls may use get,
    // put or prop.
    seed(seedText);
    bindNamedMethods();
}

// ---------------------------------------------------------------------------------------------
// Seed

void TSimRegister::seed(const std::string& text)
{
    // Lines are applied in their order, and a later line for the same key replaces the earlier
    // one. A table's "field" lines must come before its "value" lines, since a value for an
    // unknown field is dropped.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        seedLine(line);
    // Taken after the lines, because they may have set the clock offset. A shift seeded as open
    // thus starts its 24 hours now.
    FShiftOpened = clockNow();
    // Comes last, as it copies the registration data out of table cells and uses the shift number
    // and FN serial from the "state" lines.
    seedHistory();
}

void TSimRegister::seedLine(const std::string& line)
{
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "param") {
        int number = 0;
        std::string kind;
        in >> number >> kind;
        std::string rest = restOfLine(in), description;
        // The text after the first bar is the description: "5 | Width" is split into the value "5"
        // and the description "Width". Without a bar the whole rest is the value.
        if (const auto bar = rest.find('|'); bar != std::string::npos) {
            description = trim(rest.substr(bar + 1));
            rest = trim(rest.substr(0, bar));
        }
        // Kinds other than "int" and "bool" keep the text as it stands.
        TVariant value(rest);
        if (kind == "int")
            value = TVariant(static_cast<int64_t>(std::stoll(rest)));
        else if (kind == "bool")
            value = TVariant(rest == "true");
        FParams[number] = {value, description};
    } else if (what == "table") {
        int number = 0, rows = 1;
        in >> number >> rows;
        // Creates the table when it is new. A "field" line does the same, so the two may come in
        // either order.
        TTable& t = FTables[number];
        t.rows = rows;
        t.name = restOfLine(in);
    } else if (what == "field") {
        int number = 0, index = 0;
        std::string kind;
        TField f;
        in >> number >> index >> kind >> f.size;
        f.isString = kind == "str";
        // Number fields carry their limits between the size and the name; for string fields the
        // name follows the size at once.
        if (!f.isString)
            in >> f.min >> f.max;
        f.name = restOfLine(in);
        TTable& t = FTables[number];
        // Fields are numbered from 1 and stored at index - 1. Growing the vector leaves nameless
        // entries for numbers not yet given, and field() treats those as missing.
        if (static_cast<int>(t.fields.size()) < index)
            t.fields.resize(static_cast<size_t>(index));
        t.fields[static_cast<size_t>(index - 1)] = f;
    } else if (what == "value") {
        int number = 0, row = 0, index = 0;
        in >> number >> row >> index;
        const std::string value = restOfLine(in);
        TTable* t = table(number);
        const TField* f = t ? field(*t, index) : nullptr;
        if (!f)
            return;
        int64_t n = 0;
        // The type of the cell follows the field and not the text, so a number field with
        // unreadable text gets 0.
        t->cells[{row, index}] = f->isString ? TVariant(value) : TVariant(parseInt(value, n) ? n : int64_t(0));
    } else if (what == "state") {
        std::string key;
        in >> key;
        seedState(key, restOfLine(in));
    }
}

void TSimRegister::seedState(const std::string& key, const std::string& value)
{
    int64_t n = 0;
    // For the numeric keys, text that is not a number leaves the member at its earlier value.
    const bool isNumber = parseInt(value, n);
    if (key == "model.name")
        FModelName = value;
    else if (key == "clock.offset" && isNumber)
        FClockOffset = n;
    else if (key == "shift.open")
        FShiftOpen = value == "true";
    else if (key == "shift.number" && isNumber)
        FShiftNumber = static_cast<int>(n);
    else if (key == "shift.receipts" && isNumber)
        FShiftReceipts = static_cast<int>(n);
    else if (key == "fn.serial")
        FFNSerial = value;
    else if (key == "fn.phase")
        FPhase = value == "ready" ? kPhaseReady : value == "closed" ? kPhaseClosed : kPhaseFiscal;
    else if (key == "fn.documents" && isNumber)
        FHistory = static_cast<int>(n);
    else if (key == "fn.registeredDaysAgo" && isNumber)
        FHistoryDaysAgo = static_cast<int>(n);
    else if (key == "reg.taxType" && isNumber)
        FHistoryTax = static_cast<int>(n);
    else if (key == "reg.workMode" && isNumber)
        FHistoryWorkMode = static_cast<int>(n);
}

// The documents an FN in fiscal mode holds at the start: the registration report, then
// receipts of the current shift a minute apart, all sent to the OFD.
void TSimRegister::seedHistory()
{
    // A ready FN has not been registered yet, so it starts without registrations and documents.
    if (FPhase == kPhaseReady || FHistory <= 0)
        return;
    const double start = clockNow();
    TRegistration r;
    r.inn = trim(cellText(18, 1, 2));
    r.rnm = trim(cellText(18, 1, 3));
    r.ofdINN = trim(cellText(18, 1, 12));
    r.ffd = cell(17, 1, 17).toInt();
    r.taxType = FHistoryTax;
    r.workMode = FHistoryWorkMode;
    // The registration report is document 1 and counts towards FHistory, so FHistory = 3 gives
    // this report and two receipts.
    r.documentNumber = 1;
    // Dates are day numbers, so whole days are subtracted directly.
    r.dateTime = start - FHistoryDaysAgo;
    r.sign = fiscalSign(1, r.dateTime);
    FRegistrations.push_back(r);
    TDocument reg;
    reg.number = 1;
    reg.type = kDocRegistration;
    reg.dateTime = r.dateTime;
    reg.sign = r.sign;
    reg.sent = true;
    // The number of the entry in FRegistrations counted from 1; fnFindDocument takes values above
    // 0 as a link to a registration.
    reg.registration = 1;
    FDocuments.push_back(reg);
    for (int k = 2; k <= FHistory; ++k) {
        TDocument d;
        d.number = k;
        d.type = kDocReceipt;
        // With FHistory = 3, document 2 lies two minutes back and document 3 one minute. Just
        // after midnight the times are held at 00:00 of the current day, so several receipts may
        // share one time.
        d.dateTime = std::max(start - (FHistory - k + 1) / (24.0 * 60.0), std::floor(start)); // today
        d.sign = fiscalSign(k, d.dateTime);
        d.sent = true;
        // Ties the receipts to the current shift, so readRegister counts them in its totals.
        d.session = FShiftNumber;
        d.operation = 1;
        // Sums are kept in ten-thousandths, so this is 100.00.
        d.sum = 1000000;
        FDocuments.push_back(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Plumbing

TVariant TSimProperties::get(TallyxProp p) const
{
    auto it = values.find(p);
    // A property that was never set reads as an empty variant; finish relies on this to tell a
    // missing operator number from a given one.
    return it == values.end() ? TVariant() : it->second;
}

void TSimProperties::set(TallyxProp p, const TVariant& value)
{
    // Both properties can hold a value at the same time. The flag remembers which of them was set
    // last, and writeTable takes the new cell value from that one.
    if (p == TallyxProp::ValueOfFieldString)
        lastValueIsString = true;
    else if (p == TallyxProp::ValueOfFieldInteger)
        lastValueIsString = false;
    values[p] = value;
}

TVariant TSimRegister::get(TallyxProp p) const { return FProperties->get(p); }

// Members that other parts of the member list may or may not declare.
void TSimRegister::putNamed(const char* name, const TVariant& value)
{
    TallyxProp p;
    // A name that is not in the member list is skipped without an error, and p is read only after
    // the lookup has filled it.
    if (TallyxPropByName(name, p))
        put(p, value);
}

TVariant TSimRegister::getNamed(const char* name)
{
    TallyxProp p;
    // An unknown name reads as an empty variant, the same as a property that was never set.
    return TallyxPropByName(name, p) ? get(p) : TVariant();
}

// The register's time as a day number with the time of day as the fraction: 18:00 is .75. It is
// the computer's local time moved by FClockOffset. It takes no lock itself, so code running under
// call can use it.
double TSimRegister::clockNow() const
{
    // The offset is applied to the seconds before they are split into date and time, so a shift
    // over midnight also moves the date.
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(FClockOffset);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int64_t days =
        daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
        kEpochDays;
    return static_cast<double>(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / kSecondsPerDay;
}

int TSimRegister::call(TSimProperties& properties, TallyxMethod method)
{
    // Held for the whole method, so calls from several driver objects on one register run one
    // after another.
    std::lock_guard lock(FMutex);
    // The methods reach the caller's properties through this pointer, which is set only while run
    // is working. Anything that uses get, put or prop must therefore be reached through call.
    FProperties = &properties;
    const int code = run(method);
    FProperties = nullptr;
    return code;
}

void TSimRegister::setClockOffset(int64_t seconds)
{
    std::lock_guard lock(FMutex);
    FClockOffset = seconds;
}

int64_t TSimRegister::clockOffset()
{
    std::lock_guard lock(FMutex);
    return FClockOffset;
}

double TSimRegister::now()
{
    std::lock_guard lock(FMutex);
    return clockNow();
}

bool TSimRegister::answersAt(const std::string& address, int port)
{
    std::lock_guard lock(FMutex);
    // The register's own address is built from four octets in table 16, fields 3 to 6, and
    // compared as text. A host name or an octet with leading zeros therefore does not match.
    const std::string own = std::to_string(cell(16, 1, 3).toInt()) + "." + std::to_string(cell(16, 1, 4).toInt()) +
                            "." + std::to_string(cell(16, 1, 5).toInt()) + "." + std::to_string(cell(16, 1, 6).toInt());
    return own == address && cell(21, 1, 4).toInt() == port;
}

void TSimRegister::connect()
{
    put(TallyxProp::Connected, true);
    put(TallyxProp::UDescription, FModelName);
    // Model parameter 32 doubles as the model number; without it in the seed the model is 0.
    auto model = FParams.find(32);
    put(TallyxProp::UModel, model == FParams.end() ? 0 : model->second.value.toInt());
    put(TallyxProp::ModelParamCount, static_cast<int>(FParams.size()));
}

std::string TSimRegister::describe(int code) const
{
    // Gives the text for ResultCodeDescription and for ReadErrorDescription. Codes without a case
    // of their own get the general "Ошибка".
    switch (code) {
    case 0: return "Ошибок нет";
    case kFNStateError: return "Другое состояние ФН";
    case kNoData: return "Нет запрошенных данных";
    case kBadParameter: return "Некорректные параметры в команде";
    case kPaymentShort: return "Сумма всех типов оплаты меньше итога чека";
    case kReceiptOpen: return "Открыт чек - операция невозможна";
    case kShiftOver24Hours: return "Смена превысила 24 часа";
    case kNoSuchTableOrField: return "Неверный номер таблицы или поля";
    case kNotInThisMode: return "Команда не поддерживается в данном режиме";
    case kSerialAlreadySet: return "Заводской номер уже введен";
    default: return "Ошибка";
    }
}

void TSimRegister::finish(TallyxMethod method, int code)
{
    // The command byte is derived from the method's position in TallyxMethod, so it changes when
    // the enumeration is reordered. The cast to char keeps its low 8 bits.
    const int command = 0x10 + static_cast<int>(method);
    put(TallyxProp::ResultCode, code);
    put(TallyxProp::ResultCodeDescription, describe(code));
    std::string input(1, static_cast<char>(command));
    input.append(IntToBin(get(TallyxProp::Password).toInt(), 4));
    put(TallyxProp::ECRInput, StrToHex(input));
    // The answer is modelled as the command byte and the error byte, here the low 8 bits of the
    // code.
    put(TallyxProp::ECROutput, StrToHex(std::string{static_cast<char>(command), static_cast<char>(code & 0xFF)}));
    // An operator number already held by the driver object is kept; 30 fills in when there is
    // none.
    if (get(TallyxProp::OperatorNumber).isEmpty())
        put(TallyxProp::OperatorNumber, 30);
}

// ---------------------------------------------------------------------------------------------
// Tables

TSimRegister::TTable* TSimRegister::table(int number)
{
    // Looks the table up without creating it, unlike the seeding code, so a wrong number from a
    // caller does not add a table.
    auto it = FTables.find(number);
    return it == FTables.end() ? nullptr : &it->second;
}

const TSimRegister::TField* TSimRegister::field(TTable& t, int number)
{
    // Field numbers start at 1. A nameless entry is a gap left by seeding and counts as no field.
    if (number < 1 || number > static_cast<int>(t.fields.size()) || t.fields[number - 1].name.empty())
        return nullptr;
    return &t.fields[static_cast<size_t>(number - 1)];
}

// Reads a cell without looking at the row count: an unknown table or field gives an empty variant,
// and a cell not written yet gives the default for its field's type. Callers that take a row from
// outside, such as readTable, check it first.
TVariant TSimRegister::cell(int number, int row, int index)
{
    TTable* t = table(number);
    const TField* f = t ? field(*t, index) : nullptr;
    if (!f)
        return {};
    auto it = t->cells.find({row, index});
    if (it != t->cells.end())
        return it->second;
    // Keeps the type right for cells not stored yet, as readTable picks its output by the type of
    // the value.
    return f->isString ? TVariant(std::string()) : TVariant(int64_t(0));
}

void TSimRegister::setCell(int number, int row, int index, const TVariant& value)
{
    // Writes to an unknown table or field are dropped silently, and neither the value's type nor
    // its limits are checked. writeTable is the checked way in.
    if (TTable* t = table(number); t && field(*t, index))
        t->cells[{row, index}] = value;
}

int TSimRegister::tableStruct()
{
    TTable* t = table(prop(TallyxProp::TableNumber));
    if (!t)
        return kNoSuchTableOrField;
    put(TallyxProp::TableName, t->name);
    // On output RowNumber and FieldNumber hold the counts of rows and fields, replacing what the
    // caller had there.
    put(TallyxProp::RowNumber, t->rows);
    put(TallyxProp::FieldNumber, static_cast<int>(t->fields.size()));
    return 0;
}

int TSimRegister::fieldStruct()
{
    TTable* t = table(prop(TallyxProp::TableNumber));
    const TField* f = t ? field(*t, prop(TallyxProp::FieldNumber)) : nullptr;
    if (!f)
        return kNoSuchTableOrField;
    put(TallyxProp::FieldName, f->name);
    put(TallyxProp::FieldType, f->isString);
    put(TallyxProp::FieldSize, f->size);
    put(TallyxProp::MINValueOfField, TVariant(f->min));
    put(TallyxProp::MAXValueOfField, TVariant(f->max));
    return 0;
}

int TSimRegister::readTable()
{
    const int number = prop(TallyxProp::TableNumber), row = prop(TallyxProp::RowNumber);
    TTable* t = table(number);
    // fieldStruct both checks the field and fills in its description. It stands last, so a wrong
    // row leaves the field properties untouched.
    if (!t || row < 1 || row > t->rows || fieldStruct() != 0)
        return kNoSuchTableOrField;
    const TVariant value = cell(number, row, prop(TallyxProp::FieldNumber));
    if (value.isString()) {
        put(TallyxProp::ValueOfFieldString, value);
        // The property that does not match the field's type is filled too, so a value from an
        // earlier read cannot be taken for this one.
        put(TallyxProp::ValueOfFieldInteger, 0);
    } else {
        put(TallyxProp::ValueOfFieldInteger, value);
        put(TallyxProp::ValueOfFieldString, value.toString());
    }
    return 0;
}

int TSimRegister::writeTable()
{
    const int number = prop(TallyxProp::TableNumber), row = prop(TallyxProp::RowNumber),
              index = prop(TallyxProp::FieldNumber);
    TTable* t = table(number);
    const TField* f = t ? field(*t, index) : nullptr;
    if (!f || row < 1 || row > t->rows)
        return kNoSuchTableOrField;
    // Publishes the field's type and limits before the value is checked, so they are available
    // even when the value is refused.
    fieldStruct();
    if (f->isString) {
        // The property set last wins, so a string field also accepts a number, stored as its text.
        const std::string text = FProperties->lastValueIsString ? get(TallyxProp::ValueOfFieldString).toString()
                                                                : get(TallyxProp::ValueOfFieldInteger).toString();
        // The size of a string field is measured in characters, not in UTF-8 bytes.
        if (charCount(text) > static_cast<size_t>(f->size))
            return kBadParameter;
        t->cells[{row, index}] = text;
        return 0;
    }
    int64_t value = 0;
    if (FProperties->lastValueIsString) {
        // A number given as text must be a whole number with nothing after it.
        if (!parseInt(get(TallyxProp::ValueOfFieldString).toString(), value))
            return kBadParameter;
    } else {
        value = get(TallyxProp::ValueOfFieldInteger).toInt64();
        // A 32-bit unsigned value handed over in a signed integer.
        if (value < 0 && f->max > INT32_MAX)
            value += int64_t(1) << 32;
    }
    // Both limits belong to the allowed range. A refused value leaves the cell as it was.
    if (value < f->min || value > f->max)
        return kBadParameter;
    t->cells[{row, index}] = TVariant(value);
    return 0;
}

int TSimRegister::readModelParamValue()
{
    auto it = FParams.find(prop(TallyxProp::ModelParamNumber));
    if (it == FParams.end())
        return kNoSuchTableOrField;
    put(TallyxProp::ModelParamValue, it->second.value);
    put(TallyxProp::ModelParamDescription, it->second.description);
    return 0;
}

int TSimRegister::readModelParamByIndex()
{
    const int index = prop(TallyxProp::ModelParamIndex);
    if (index < 0 || index >= static_cast<int>(FParams.size()))
        return kNoSuchTableOrField;
    // The index counts from 0 in the order of the container and is not the parameter's number,
    // which is why the number is returned as well.
    auto it = std::next(FParams.begin(), index);
    put(TallyxProp::ModelParamNumber, it->first);
    put(TallyxProp::ModelParamValue, it->second.value);
    put(TallyxProp::ModelParamDescription, it->second.description);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Clock and status

int TSimRegister::ecrMode() const
{
    // An open receipt outranks the state of the shift, so mode 8 hides that the shift has run over
    // 24 hours.
    if (FReceipt)
        return 8;
    if (!FShiftOpen)
        return 4;
    return shiftOver24Hours() ? 3 : 2;
}

void TSimRegister::fillStatus(bool full)
{
    const int mode = ecrMode();
    put(TallyxProp::ECRMode, mode);
    put(TallyxProp::ECRModeStatus, FReceipt ? FReceipt->type : 0);
    const char* text = mode == 8   ? "Открытый документ"
                       : mode == 4 ? "Закрытая смена"
                       : mode == 3 ? "Открытая смена, 24 часа кончились"
                                   : "Открытая смена, 24 часа не кончились";
    put(TallyxProp::ECRModeDescription, text);
    put(TallyxProp::ECRAdvancedMode, 0);
    put(TallyxProp::ECRAdvancedModeDescription, "Бумага есть");
    put(TallyxProp::QuantityOfOperations, FReceipt ? FReceipt->items : 0);
    put(TallyxProp::IsFMSessionOpen, FShiftOpen);
    // Follows the mode, so it stays false while a receipt is open, even in a shift older than 24
    // hours.
    put(TallyxProp::IsFM24HoursOver, mode == 3);
    put(TallyxProp::ReceiptRibbonIsPresent, true);
    put(TallyxProp::ReceiptRibbonOpticalSensor, true);
    put(TallyxProp::ReceiptRibbonLever, true);
    put(TallyxProp::LidPositionSensor, false);
    put(TallyxProp::OperatorNumber, 30);
    // The short status ends here and leaves the date, serial number and document properties of the
    // caller as they were.
    if (!full)
        return;
    const double t = clockNow();
    put(TallyxProp::Date, std::floor(t));
    put(TallyxProp::Time, t - std::floor(t));
    // Gives the number of the last closed shift. FShiftNumber goes up on opening, so with shift 7
    // open this is 6, and once it is closed it is 7.
    put(TallyxProp::SessionNumber, FShiftOpen ? FShiftNumber - 1 : FShiftNumber);
    put(TallyxProp::SerialNumber, cellText(18, 1, 1));
    put(TallyxProp::INN, cellText(18, 1, 2));
    put(TallyxProp::LogicalNumber, 1);
    // The number the next document will get, by the same rule as in addDocument.
    put(TallyxProp::OpenDocumentNumber, FDocuments.empty() ? 1 : FDocuments.back().number + 1);
    put(TallyxProp::RegistrationNumber, static_cast<int>(FRegistrations.size()));
    put(TallyxProp::FreeRegistration, 30 - static_cast<int>(FRegistrations.size()));
    put(TallyxProp::FreeRecordInFM, 2100);
}

int TSimRegister::setDate()
{
    // First of two steps: the clock does not move until confirmDate. Setting a date again replaces
    // the one that is waiting.
    FPendingDate = std::floor(get(TallyxProp::Date).toDouble());
    return 0;
}

int TSimRegister::confirmDate()
{
    if (!FPendingDate)
        return kNotInThisMode;
    // Both sides are whole days, so the offset moves by full days and the time of day stays. From
    // day 45000 to day 45002 it grows by 2 * 86400 = 172800 seconds.
    FClockOffset += static_cast<int64_t>(std::llround((*FPendingDate - std::floor(clockNow())) * kSecondsPerDay));
    FPendingDate.reset();
    return 0;
}

int TSimRegister::setTime()
{
    const double value = get(TallyxProp::Time).toDouble();
    // Only the fractions are compared, so the date stays. Going from .25 to .50 adds .25 * 86400 =
    // 21600 seconds. Unlike the date, the time takes effect without a confirmation.
    const double wanted = value - std::floor(value), current = clockNow() - std::floor(clockNow());
    FClockOffset += static_cast<int64_t>(std::llround((wanted - current) * kSecondsPerDay));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Shift and receipts

bool TSimRegister::shiftOver24Hours() const { return FShiftOpen && clockNow() - FShiftOpened > 1.0; }

// What every fiscal operation needs: an FN in fiscal mode and a shift under 24 hours, opened on
// the first operation when it is closed.
int TSimRegister::checkCanSell()
{
    if (FPhase != kPhaseFiscal)
        return kFNStateError;
    if (shiftOver24Hours())
        return kShiftOver24Hours;
    // Opening here adds a document of its own, so a first sale after closing takes two numbers:
    // the shift opening and then the receipt.
    return FShiftOpen ? 0 : openShift();
}

int TSimRegister::openShift()
{
    if (FReceipt)
        return kReceiptOpen;
    if (FPhase != kPhaseFiscal)
        return kFNStateError;
    if (FShiftOpen)
        return kNotInThisMode;
    FShiftOpen = true;
    // Goes up on opening and not on closing, so after closing FShiftNumber still names the last
    // shift.
    ++FShiftNumber;
    FShiftOpened = clockNow();
    // Reset here and not in closeShift, so the receipt count of a closed shift can still be read
    // until the next one opens.
    FShiftReceipts = 0;
    TDocument doc;
    doc.session = FShiftNumber;
    addDocument(kDocOpenShift, doc);
    put(TallyxProp::SessionNumber, FShiftNumber);
    return 0;
}

// Has no 24-hour check: closing is the way out when checkCanSell answers kShiftOver24Hours.
int TSimRegister::closeShift()
{
    if (FReceipt)
        return kReceiptOpen;
    if (!FShiftOpen)
        return kNotInThisMode;
    if (FPhase != kPhaseFiscal)
        return kFNStateError;
    TDocument doc;
    doc.session = FShiftNumber;
    // The report is stored under the shift it closes, as the last document of that shift.
    addDocument(kDocCloseShift, doc);
    FShiftOpen = false;
    put(TallyxProp::SessionNumber, FShiftNumber);
    return 0;
}

int TSimRegister::openCheck(int type)
{
    if (FReceipt)
        return kReceiptOpen;
    if (type < 0 || type > 3)
        return kBadParameter;
    // May open the shift as a side effect. The type is checked before this, so a bad type does not
    // open a shift.
    if (const int code = checkCanSell())
        return code;
    FReceipt = TReceipt{type, 0, 0, false};
    return 0;
}

int TSimRegister::operation()
{
    if (!FReceipt) {
        // Without an open receipt the first operation opens one. CheckType is an FFD code here, so
        // 3 opens receipt type 1, while the OpenCheck method takes the receipt type itself.
        if (const int code = openCheck(receiptTypeOf(prop(TallyxProp::CheckType))))
            return code;
    }
    // An explicit Summ1 is used when Summ1Enabled is set; otherwise the price, in ten-thousandths,
    // times the quantity is rounded to a whole unit: 10000 * 1.5 = 15000, or 1.50.
    const int64_t sum =
        get(TallyxProp::Summ1Enabled).toBool()
            ? money(TallyxProp::Summ1)
            : std::llround(static_cast<double>(money(TallyxProp::Price)) * get(TallyxProp::Quantity).toDouble());
    FReceipt->total += sum;
    ++FReceipt->items;
    return 0;
}

int TSimRegister::subTotal()
{
    if (!FReceipt)
        return kNotInThisMode;
    // Writes the total into Summ1, which is also the first payment that closeCheck reads. Closing
    // right after a subtotal therefore covers the total.
    put(TallyxProp::Summ1, TVariant(FReceipt->total));
    return 0;
}

int TSimRegister::closeCheck()
{
    if (!FReceipt)
        return kNotInThisMode;
    int64_t paid = 0;
    // Adds up Summ1 to Summ16 as they stand in the caller's properties, so amounts left over from
    // earlier calls count as payment too.
    for (TallyxProp p : kPayments)
        paid += money(p);
    // The receipt stays open when the payment is short, so the caller can raise the sums and close
    // again.
    if (paid < FReceipt->total)
        return kPaymentShort;
    // An overpayment is returned as change: 150.00 paid on a total of 100.00 gives 50.00.
    put(TallyxProp::Change, TVariant(paid - FReceipt->total));
    TDocument doc;
    doc.session = FShiftNumber;
    // Receipts use types 0 to 3 while they are open, documents store the FFD code.
    doc.operation = ffdOperationOf(FReceipt->type);
    doc.sum = FReceipt->total;
    addDocument(FReceipt->correction ? kDocCorrection : kDocReceipt, doc);
    FReceipt.reset();
    // Counts corrections along with ordinary receipts. It goes up only when a document has been
    // stored, so cancelled receipts leave no gap.
    put(TallyxProp::ReceiptNumber, ++FShiftReceipts);
    return 0;
}

int TSimRegister::cancelCheck()
{
    // Discards the receipt without a document, and succeeds when none is open. A shift that the
    // receipt opened stays open.
    FReceipt.reset();
    return 0;
}

// Stores a correction in one step from CheckType and Summ1, without a receipt being open. The
// other way is FNOpenCheckCorrection, which opens a receipt marked as a correction and leaves the
// storing to closeCheck.
int TSimRegister::correctionReceipt()
{
    if (FReceipt)
        return kReceiptOpen;
    if (const int code = checkCanSell())
        return code;
    TDocument doc;
    doc.session = FShiftNumber;
    // CheckType is already an FFD code here. receiptTypeOf serves as the validity test, and a code
    // outside 1 to 4 becomes 1.
    doc.operation = receiptTypeOf(prop(TallyxProp::CheckType)) < 0 ? 1 : prop(TallyxProp::CheckType);
    doc.sum = money(TallyxProp::Summ1);
    addDocument(kDocCorrection, doc);
    put(TallyxProp::ReceiptNumber, ++FShiftReceipts);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// FN documents

uint32_t TSimRegister::fiscalSign(int number, double dateTime) const
{
    // FNV-1a over the FN, the number and the second of the document.
    uint32_t hash = 2166136261u;
    // Rounding to whole seconds makes the sign depend on the serial, number and second alone, so
    // the same three give the same sign again.
    const std::string key =
        FFNSerial + "/" + std::to_string(number) + "/" + std::to_string(std::llround(dateTime * kSecondsPerDay));
    for (unsigned char c : key)
        hash = (hash ^ c) * 16777619u;
    // Keeps the sign between 100000000 and 4099999999, so it has at least 9 digits and still fits
    // in 32 bits.
    return hash % 4000000000u + 100000000u;
}

int TSimRegister::addDocument(int type) { return addDocument(type, TDocument()); }

// Stores a document and reports its number and sign to the caller. Number, type, time, sign and
// sent flag are set here whatever doc holds; shift, operation, sum and registration must be filled
// in by the caller.
int TSimRegister::addDocument(int type, TDocument doc)
{
    // Numbers run on without gaps from the last document and start at 1 in a new FN.
    doc.number = FDocuments.empty() ? 1 : FDocuments.back().number + 1;
    doc.type = type;
    doc.dateTime = clockNow();
    // The sign is computed from the number and the time, so both must be set before it.
    doc.sign = fiscalSign(doc.number, doc.dateTime);
    doc.sent = false;
    FDocuments.push_back(doc);
    // A stored document ends whatever an FNBegin... call had started.
    FFNCurrentDocument = 0;
    reportDocument(doc);
    return doc.number;
}

void TSimRegister::reportDocument(const TDocument& doc)
{
    put(TallyxProp::DocumentNumber, doc.number);
    put(TallyxProp::FiscalSign, TVariant(static_cast<int64_t>(doc.sign)));
    put(TallyxProp::FiscalSignAsString, std::to_string(doc.sign));
}

int TSimRegister::unsentCount() const
{
    return static_cast<int>(
        std::count_if(FDocuments.begin(), FDocuments.end(), [](const TDocument& d) { return !d.sent; }));
}

// The oldest unsent document, as documents are stored in rising order. The pointer leads into
// FDocuments, so use it before documents are added or cleared; null means that the queue is empty.
const TSimRegister::TDocument* TSimRegister::firstUnsent() const
{
    auto it = std::find_if(FDocuments.begin(), FDocuments.end(), [](const TDocument& d) { return !d.sent; });
    return it == FDocuments.end() ? nullptr : &*it;
}

int TSimRegister::fnStatus()
{
    put(TallyxProp::FNLifeState, FPhase);
    // An open receipt decides the code: 20 for a correction and 4 otherwise. Without one, the code
    // set by an FNBegin... call is given, or 0.
    put(TallyxProp::FNCurrentDocument, FReceipt ? (FReceipt->correction ? 20 : 4) : FFNCurrentDocument);
    put(TallyxProp::FNDocumentData, FReceipt && FReceipt->items > 0 ? 1 : 0);
    put(TallyxProp::FNSessionState, FShiftOpen ? 1 : 0);
    put(TallyxProp::FNWarningFlags, 0);
    // Date and time are those of the last stored document, and the current time while the FN is
    // empty.
    const double t = FDocuments.empty() ? clockNow() : FDocuments.back().dateTime;
    put(TallyxProp::Date, std::floor(t));
    put(TallyxProp::Time, t - std::floor(t));
    // SerialNumber carries the FN's number here, while the ECR status puts the register's own
    // number into the same property.
    put(TallyxProp::SerialNumber, FFNSerial);
    put(TallyxProp::DocumentNumber, FDocuments.empty() ? 0 : FDocuments.back().number);
    return 0;
}

const TSimRegister::TDocument* TSimRegister::document(int number) const
{
    auto it =
        std::find_if(FDocuments.begin(), FDocuments.end(), [number](const TDocument& d) { return d.number == number; });
    return it == FDocuments.end() ? nullptr : &*it;
}

int TSimRegister::fnFindDocument()
{
    const TDocument* found = document(prop(TallyxProp::DocumentNumber));
    if (!found)
        return kNoData;
    const TDocument& d = *found;
    put(TallyxProp::DocumentType, d.type);
    // Turns true once fnExchangeStatus has marked the document as sent.
    put(TallyxProp::OFDTicketReceived, d.sent);
    put(TallyxProp::Date, std::floor(d.dateTime));
    put(TallyxProp::Time, d.dateTime - std::floor(d.dateTime));
    reportDocument(d);
    put(TallyxProp::SessionNumber, d.session);
    put(TallyxProp::OperationType, d.operation);
    put(TallyxProp::Summ1, TVariant(d.sum));
    // Links count from 1, so values above 0 mean a registration. They stay in step because
    // swapInNewFN clears documents and registrations together.
    if (d.registration > 0) {
        const TRegistration& r = FRegistrations[static_cast<size_t>(d.registration - 1)];
        put(TallyxProp::INN, r.inn);
        put(TallyxProp::KKTRegistrationNumber, r.rnm);
        put(TallyxProp::TaxType, r.taxType);
        put(TallyxProp::WorkMode, r.workMode);
        put(TallyxProp::WorkModeEx, r.workModeEx);
        put(TallyxProp::INNOFD, r.ofdINN);
        put(TallyxProp::RegistrationReasonCode, r.reason);
        put(TallyxProp::RegistrationReasonCodeEx, TVariant(r.reasonEx));
    }
    // These three are filled by calculationReport and describe the queue as it was when that
    // report was made, not as it is now.
    put(TallyxProp::DocumentCount, d.unsentCount);
    put(TallyxProp::Date2, std::floor(d.firstUnsent));
    put(TallyxProp::Time2, d.firstUnsent - std::floor(d.firstUnsent));
    return 0;
}

// The text of the receipt's QR code.
int TSimRegister::fnReadBarcode()
{
    const TDocument* it = document(prop(TallyxProp::DocumentNumber));
    if (!it)
        return kNoData;
    const std::time_t seconds =
        static_cast<std::time_t>(std::llround((it->dateTime - 25569.0) * kSecondsPerDay)); // as if UTC
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y%m%dT%H%M", &tm);
    char sum[32];
    // Ten-thousandths become units and hundredths, and the rest is cut off: 1234567 gives 123 and
    // 4567 / 100 = 45, so "123.45".
    std::snprintf(sum, sizeof sum, "%lld.%02lld", static_cast<long long>(it->sum / 10000),
                  static_cast<long long>(it->sum % 10000 / 100));
    put(TallyxProp::BarCode, std::string("t=") + when + "&s=" + sum + "&fn=" + FFNSerial +
                                 "&i=" + std::to_string(it->number) + "&fp=" + std::to_string(it->sign) +
                                 "&n=" + std::to_string(std::max(it->operation, 1)));
    return 0;
}

// The queue as the FN reports it. It is sent before the next query by the register itself
// when its network is on (table 21, field 3), else by the driver's own exchange when that runs.
int TSimRegister::fnExchangeStatus()
{
    // Count and first document are taken before the loop below marks the queue as sent, so this
    // call still reports the old queue and the next one finds it empty.
    const int count = unsentCount();
    const TDocument* first = firstUnsent();
    put(TallyxProp::MessageCount, count);
    putNamed("ExchangeStatus", count > 0 ? 1 : 0);
    putNamed("InfoExchangeStatus", count > 0 ? 1 : 0);
    put(TallyxProp::DocumentNumber, first ? first->number : 0);
    put(TallyxProp::Date, first ? std::floor(first->dateTime) : 0.0);
    put(TallyxProp::Time, first ? first->dateTime - std::floor(first->dateTime) : 0.0);
    // The queue stays as it is only when the network field is 0 and the driver's exchange is
    // suspended.
    if (cell(21, 1, 3).toInt() != 0 || !get(TallyxProp::OFDExchangeSuspended).toBool()) {
        for (TDocument& d : FDocuments)
            d.sent = true;
        // A closed FN moves on to archive reading once its documents, the closing report among
        // them, have gone out.
        if (FPhase == kPhaseClosed)
            FPhase = kPhaseArchiveRead;
    }
    return 0;
}

int TSimRegister::fnFiscalizationResult(int index)
{
    // Registrations count from 1. FNGetFiscalizationResult passes their number to get the latest,
    // so with none it passes 0 and ends here.
    if (index < 1 || index > static_cast<int>(FRegistrations.size()))
        return kNoData;
    const TRegistration& r = FRegistrations[static_cast<size_t>(index - 1)];
    put(TallyxProp::Date, std::floor(r.dateTime));
    put(TallyxProp::Time, r.dateTime - std::floor(r.dateTime));
    put(TallyxProp::INN, r.inn);
    put(TallyxProp::KKTRegistrationNumber, r.rnm);
    put(TallyxProp::TaxType, r.taxType);
    put(TallyxProp::WorkMode, r.workMode);
    put(TallyxProp::WorkModeEx, r.workModeEx);
    put(TallyxProp::RegistrationReasonCode, r.reason);
    put(TallyxProp::RegistrationReasonCodeEx, TVariant(r.reasonEx));
    put(TallyxProp::DocumentNumber, r.documentNumber);
    put(TallyxProp::FiscalSign, TVariant(static_cast<int64_t>(r.sign)));
    put(TallyxProp::FiscalSignAsString, std::to_string(r.sign));
    put(TallyxProp::INNOFD, r.ofdINN);
    putNamed("FFDVersion", r.ffd);
    return 0;
}

int TSimRegister::beginRegistration()
{
    if (FReceipt)
        return kReceiptOpen;
    const int type = prop(TallyxProp::ReportTypeInt);
    // Marks which registration report has been begun: 1 for report type 0, 18 for type 1 and 19
    // for others. The report itself is stored by buildRegistration, which does not demand this
    // step.
    FFNCurrentDocument = type == 0 ? 1 : type == 1 ? 18 : 19;
    return 0;
}

// A fresh FN put in: the next factory number, no documents, ready for fiscalisation.
void TSimRegister::swapInNewFN()
{
    std::string serial = FFNSerial;
    // Adds one to the digits at the end of the serial, with carry: "1299" becomes "1300". A
    // character that is not a digit stops the carry, so "A99" becomes "A00".
    for (auto it = serial.rbegin(); it != serial.rend(); ++it) {
        if (*it < '0' || *it > '9')
            break;
        if (*it != '9') {
            ++*it;
            break;
        }
        *it = '0';
    }
    FFNSerial = serial;
    FDocuments.clear();
    // Must be cleared together with the documents, whose registration links are positions in this
    // list.
    FRegistrations.clear();
    FPhase = kPhaseReady;
}

// Registration (report type 0), registration with a new FN (1) and a change of the
// registration parameters (2). Registering on an FN that is not ready for it stands for
// putting in a fresh FN first.
int TSimRegister::buildRegistration(bool reregistration)
{
    if (FReceipt)
        return kReceiptOpen;
    if (FShiftOpen)
        return kNotInThisMode;
    int type = prop(TallyxProp::ReportTypeInt);
    // Report type 1 holds for both build methods; for other values the method that was called
    // decides between 0 and 2.
    if (type != 1)
        type = reregistration ? 2 : 0;
    if (type == 2 && FPhase != kPhaseFiscal)
        return kFNStateError;
    // Covers an FN in fiscal mode, a closed one and one in archive reading. The old documents are
    // gone after this, and numbering starts at 1 again.
    if (type != 2 && FPhase != kPhaseReady)
        swapInNewFN();
    TRegistration r;
    r.inn = trim(get(TallyxProp::INN).toString());
    r.rnm = trim(get(TallyxProp::KKTRegistrationNumber).toString());
    r.taxType = prop(TallyxProp::TaxType);
    r.workMode = prop(TallyxProp::WorkMode);
    // The extended work mode and reason, the INN of the OFD and the FFD version come from the
    // tables, the rest from the caller's properties. Those cells must be written before this call.
    r.workModeEx = cell(18, 1, 21).toInt();
    r.reason = type == 0 ? 0 : type == 1 ? 1 : prop(TallyxProp::RegistrationReasonCode);
    r.reasonEx = type == 0 ? 0 : cell(18, 1, 22).toInt64();
    r.ofdINN = trim(cellText(18, 1, 12));
    r.ffd = cell(17, 1, 17).toInt();
    FPhase = kPhaseFiscal;
    TDocument doc;
    // Taken before the push below, so size + 1 is the position, from 1, that the new entry will
    // have.
    doc.registration = static_cast<int>(FRegistrations.size()) + 1;
    FRegistrations.push_back(r);
    const int number = addDocument(type == 0 ? kDocRegistration : kDocReregistration, doc);
    // Number, time and sign are known only after addDocument, so they are copied into the stored
    // entry afterwards. The local r does not have them.
    TRegistration& stored = FRegistrations.back();
    stored.documentNumber = number;
    stored.dateTime = FDocuments.back().dateTime;
    stored.sign = FDocuments.back().sign;
    // Mirrors the registration into table 18, from which fillStatus takes the INN. The serial is
    // written after a possible swap, so it is that of the new FN.
    setCell(18, 1, 2, r.inn);
    setCell(18, 1, 3, r.rnm);
    setCell(18, 1, 4, FFNSerial);
    setCell(18, 1, 5, TVariant(static_cast<int64_t>(r.taxType)));
    setCell(18, 1, 6, TVariant(static_cast<int64_t>(r.workMode)));
    return 0;
}

int TSimRegister::closeFiscalMode()
{
    if (FReceipt)
        return kReceiptOpen;
    if (FShiftOpen)
        return kNotInThisMode;
    if (FPhase != kPhaseFiscal)
        return kFNStateError;
    // The closing report is added as an unsent document before the phase changes, and
    // fnExchangeStatus sends it later.
    addDocument(kDocCloseFN);
    FPhase = kPhaseClosed;
    return 0;
}

int TSimRegister::calculationReport()
{
    if (FReceipt)
        return kReceiptOpen;
    if (FPhase != kPhaseFiscal)
        return kFNStateError;
    TDocument doc;
    // Count and first unsent document are taken before addDocument, so the report does not count
    // itself. With an empty queue the date is 0.
    doc.unsentCount = unsentCount();
    const TDocument* first = firstUnsent();
    doc.firstUnsent = first ? first->dateTime : 0.0;
    doc.session = FShiftNumber;
    addDocument(kDocCalculation, doc);
    put(TallyxProp::DocumentCount, doc.unsentCount);
    put(TallyxProp::Date, std::floor(doc.firstUnsent));
    put(TallyxProp::Time, doc.firstUnsent - std::floor(doc.firstUnsent));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Raw

int TSimRegister::exchangeBytes()
{
    // Echo the command code with a zero error byte.
    const std::string command = HexToStr(get(TallyxProp::TransferBytes).toString());
    std::string answer =
        command.substr(0, command.size() > 0 && static_cast<unsigned char>(command[0]) == 0xFF ? 2 : 1);
    answer.push_back('\0');
    put(TallyxProp::TransferBytes, StrToHex(answer));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Members served by name

namespace {

// Appends one record: tag and length with width 2 each, then the value. The length counts bytes,
// so a number of 4 bytes is written with length 4.
void appendTLV(std::string& out, int tag, const std::string& value)
{
    out += IntToBin(tag, 2);
    out += IntToBin(static_cast<int64_t>(value.size()), 2);
    out += value;
}

const char* documentTitle(int type)
{
    switch (type) {
    case kDocRegistration: return "ОТЧЕТ О РЕГИСТРАЦИИ";
    case kDocOpenShift: return "ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ";
    case kDocReceipt: return "КАССОВЫЙ ЧЕК";
    case kDocCloseShift: return "ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ";
    case kDocCloseFN: return "ОТЧЕТ О ЗАКРЫТИИ ФН";
    case kDocReregistration: return "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ";
    case kDocCalculation: return "ОТЧЕТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЕТОВ";
    case kDocCorrection: return "КАССОВЫЙ ЧЕК КОРРЕКЦИИ";
    default: return "ДОКУМЕНТ";
    }
}

std::string moneyText(int64_t sum)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(sum / 10000),
                  static_cast<long long>(sum % 10000 / 100));
    return text;
}

} // namespace

// The document as the FN gives it out: its date (1012), number (1040), fiscal sign (1077),
// shift (1038) and, for receipts, the operation (1054) and total (1020).
std::string TSimRegister::documentTLV(const TDocument& d) const
{
    std::string out;
    // Seconds since 1970 of the local wall clock time, with no shift to UTC.
    appendTLV(out, 1012, IntToBin(std::llround((d.dateTime - 25569.0) * kSecondsPerDay), 4));
    appendTLV(out, 1040, IntToBin(d.number, 4));
    appendTLV(out, 1077, std::string(2, '\0') + IntToBin(d.sign, 4));
    // Documents made outside a shift, such as registrations, have no shift number, and the record
    // is left out.
    if (d.session > 0)
        appendTLV(out, 1038, IntToBin(d.session, 4));
    if (d.type == kDocReceipt || d.type == kDocCorrection) {
        appendTLV(out, 1054, IntToBin(d.operation, 1));
        // Ten-thousandths are brought to hundredths: 1000000 becomes 10000, which is 100.00.
        appendTLV(out, 1020, IntToBin(d.sum / 100, 6));
    }
    return out;
}

std::string TSimRegister::documentText(const TDocument& d) const
{
    // The empty first entry lets the FFD codes 1 to 4 serve as the index directly.
    static const char* const operations[] = {"", "ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};
    std::string text = std::string(documentTitle(d.type)) + "\r\n";
    if (d.operation >= 1 && d.operation <= 4)
        text += std::string(operations[d.operation]) + "\r\nИТОГ =" + moneyText(d.sum) + "\r\n";
    if (d.session > 0)
        text += "СМЕНА " + std::to_string(d.session) + "\r\n";
    text += "ФН " + FFNSerial + "\r\nФД " + std::to_string(d.number) + " ФП " + std::to_string(d.sign) + "\r\n";
    return text;
}

// Registers first..last answer their caption and value, the ones after them 51.
int TSimRegister::readRegister(const char* nameProp, const char* valueProp, int first, int last, const char* caption)
{
    TallyxProp registerNumber;
    if (!TallyxPropByName("RegisterNumber", registerNumber))
        return kNoSuchRegister;
    const int number = prop(registerNumber);
    if (number < first || number > last)
        return kNoSuchRegister;
    // Computed from the documents on each read, so there is no running total to keep in step. As
    // FShiftNumber stays after closing, the values of the last shift remain readable until a new
    // one opens.
    int64_t value = 0;
    for (const TDocument& d : FDocuments)
        if (d.session == FShiftNumber && d.type == kDocReceipt && number % 4 == receiptTypeOf(d.operation))
            value += std::string(valueProp) == "ContentsOfCashRegister" ? d.sum : 1;
    putNamed(nameProp, std::string(caption) + " " + std::to_string(number));
    putNamed(valueProp, TVariant(value));
    return 0;
}

// Ties handlers to methods that the member list may lack, looked up by name. The handlers capture
// this, so the register must stay where it was created for as long as they can be called.
void TSimRegister::bindNamedMethods()
{
    // The type applies only when no receipt is open; a later call adds to the open receipt
    // whatever its type.
    auto sell = [this](int type) {
        if (!FReceipt)
            if (const int code = openCheck(type))
                return code;
        return operation();
    };
    const std::pair<const char*, std::function<int()>> methods[] = {
        // Fiscal document as TLV: one block, then "no more data".
        {"FNRequestFiscalDocumentTLV",
         [this] {
             const TDocument* d = document(prop(TallyxProp::DocumentNumber));
             if (!d)
                 return kNoData;
             // The block waits in the register between the two calls, not in the driver object. A
             // new request replaces a block that has not been read.
             FTLVPending = documentTLV(*d);
             put(TallyxProp::DocumentType, d->type);
             putNamed("DataLength", static_cast<int>(FTLVPending.size()));
             return 0;
         }},
        {"FNReadFiscalDocumentTLV",
         [this] {
             if (FTLVPending.empty())
                 return kNoData;
             put(TallyxProp::TLVData, FTLVPending);
             // Emptying the block makes the next read answer kNoData, which tells the caller that
             // the document has ended.
             FTLVPending.clear();
             return 0;
         }},
        // No marking-code notifications are waiting.
        {"FNBeginReadNotifications",
         [this] {
             putNamed("NotificationCount", 0);
             return 0;
         }},
        {"FNReadNotificationBlock", [] { return kNoData; }},
        // The register keeps no receipt database.
        {"DBFindDocument", [] { return kNoMoreDBDocuments; }},
        {"DBPrintDocument", [] { return kNoMoreDBDocuments; }},
        {"DBQueryDocumentsInSession", [] { return kNoMoreDBDocuments; }},
        {"DBGetNextDocument", [] { return kNoMoreDBDocuments; }},
        {"DBPrintNextDocument", [] { return kNoMoreDBDocuments; }},
        // Registers of the current shift: sums and counts by receipt type.
        {"GetCashReg", [this] { return readRegister("NameCashReg", "ContentsOfCashRegister", 0, 255, "Накопление"); }},
        {"GetCashRegEx",
         [this] { return readRegister("NameCashRegEx", "ContentsOfCashRegister", 4096, 4522, "Накопление"); }},
        {"GetOperationReg",
         [this] { return readRegister("NameOperationReg", "ContentsOfOperationRegister", 0, 199, "Количество"); }},
        // Receipts in the older style.
        {"Sale", [sell] { return sell(0); }},
        {"Buy", [sell] { return sell(1); }},
        {"ReturnSale", [sell] { return sell(2); }},
        {"ReturnBuy", [sell] { return sell(3); }},
        {"CloseCheck", [this] { return closeCheck(); }},
        {"CancelCheck", [this] { return cancelCheck(); }},
        // The closing report kept in the register's buffer closes the shift as well.
        {"PrintZReportInBuffer", [this] { return closeShift(); }},
        {"FNGetUnconfirmedDocCount",
         [this] {
             put(TallyxProp::DocumentCount, unsentCount());
             return 0;
         }},
        {"FNGetOFDTicketByDocNumber",
         [this] {
             const TDocument* d = document(prop(TallyxProp::DocumentNumber));
             // A document the FN does not hold and one not sent yet give the same answer.
             return d && d->sent ? 0 : kNoData;
         }},
        // The goods base: a ware by its code.
        {"UpdateWare",
         [this] {
             // Creates the ware or overwrites the existing one with this code.
             TWare& w = FWares[getNamed("WareCode").toInt64()];
             w.department = prop(TallyxProp::Department);
             w.price = money(TallyxProp::Price);
             w.name = get(TallyxProp::StringForPrinting).toString();
             // Cleared first, so that updating a ware again leaves four taxes and not eight.
             w.taxes.clear();
             for (const char* tax : {"Tax1", "Tax2", "Tax3", "Tax4"})
                 w.taxes.push_back(getNamed(tax).toInt());
             return 0;
         }},
        {"ReadWare",
         [this] {
             auto it = FWares.find(getNamed("WareCode").toInt64());
             if (it == FWares.end())
                 return kNoData;
             put(TallyxProp::Department, it->second.department);
             put(TallyxProp::Price, TVariant(it->second.price));
             put(TallyxProp::StringForPrinting, it->second.name);
             const char* taxes[] = {"Tax1", "Tax2", "Tax3", "Tax4"};
             for (size_t i = 0; i < it->second.taxes.size() && i < 4; ++i)
                 putNamed(taxes[i], it->second.taxes[i]);
             return 0;
         }},
        {"RemoveWare", [this] { return FWares.erase(getNamed("WareCode").toInt64()) ? 0 : kNoData; }},
        {"GetWareBaseCashRegs", [this] { return FWares.count(getNamed("WareCode").toInt64()) ? 0 : kNoData; }},
    };
    for (const auto& [name, handler] : methods) {
        TallyxMethod method;
        // Names that the member list does not have are dropped without an error, so the same table
        // of handlers fits different lists.
        if (TallyxMethodByName(name, method))
            FNamedMethods[method] = handler;
    }
}

// ---------------------------------------------------------------------------------------------

int TSimRegister::run(TallyxMethod method)
{
    using M = TallyxMethod;
    // Runs before every method and sets Connected, so no separate Connect is needed first.
    // Disconnect works because its case clears the flag afterwards.
    connect();
    int code = 0;
    switch (method) {
    // Tables and model parameters
    case M::GetTableStruct: code = tableStruct(); break;
    case M::GetFieldStruct: code = fieldStruct(); break;
    case M::ReadTable: code = readTable(); break;
    case M::WriteTable: code = writeTable(); break;
    case M::ReadModelParamValue: code = readModelParamValue(); break;
    case M::ReadModelParam: code = readModelParamByIndex(); break;
    // Status and clock
    case M::GetECRStatus: fillStatus(true); break;
    case M::GetShortECRStatus: fillStatus(false); break;
    case M::GetDeviceMetrics:
        put(TallyxProp::UMajorType, 0);
        put(TallyxProp::UMinorType, 1);
        break;
    case M::GetFontMetrics:
        put(TallyxProp::CharWidth, prop(TallyxProp::FontType) == 2 ? 24 : 12);
        put(TallyxProp::PrintWidth, 576);
        break;
    case M::ReadSerialNumber: put(TallyxProp::SerialNumber, cellText(18, 1, 1)); break;
    case M::SetSerialNumber:
        // The serial can be set while the stored one is blank or zeros; after that the call is
        // refused.
        if (!allZeros(cellText(18, 1, 1)))
            code = kSerialAlreadySet;
        else
            setCell(18, 1, 1, get(TallyxProp::SerialNumber).toString());
        break;
    case M::ReadErrorDescription: put(TallyxProp::ErrorDescription, describe(prop(TallyxProp::ErrorCode))); break;
    case M::SetDate: code = setDate(); break;
    case M::ConfirmDate: code = confirmDate(); break;
    case M::SetTime: code = setTime(); break;
    // Shift and receipts
    case M::OpenSession: code = openShift(); break;
    case M::FNBeginOpenSession:
        code = FShiftOpen ? kNotInThisMode : FPhase != kPhaseFiscal ? kFNStateError : 0;
        // The FNBegin... methods check the state and note the started document, which fnStatus
        // then reports. They store nothing; the build, open or close method does that.
        if (code == 0)
            FFNCurrentDocument = 2;
        break;
    case M::FNBeginCloseSession:
        code = FShiftOpen ? 0 : kNotInThisMode;
        if (code == 0)
            FFNCurrentDocument = 8;
        break;
    case M::PrintReportWithCleaning: code = closeShift(); break;
    // CheckType is taken as a receipt type from 0 to 3 here, without conversion from the FFD code.
    case M::OpenCheck: code = openCheck(prop(TallyxProp::CheckType)); break;
    case M::FNOperation: code = operation(); break;
    case M::CheckSubTotal: code = subTotal(); break;
    case M::FNCloseCheckEx:
    case M::FNCloseCheckEx3:
    case M::FNCloseCheckEx4: code = closeCheck(); break;
    case M::SysAdminCancelCheck: code = cancelCheck(); break;
    case M::CashIncome:
    // Cash in and out store no document themselves, but checkCanSell may open the shift and
    // thereby add one.
    case M::CashOutcome: code = FReceipt ? kReceiptOpen : checkCanSell(); break;
    case M::FNOpenCheckCorrection:
        // An unknown CheckType gives -1, which max turns into 0, a sale.
        code = openCheck(std::max(receiptTypeOf(prop(TallyxProp::CheckType)), 0));
        if (code == 0)
            FReceipt->correction = true;
        break;
    case M::FNBeginCorrectionReceipt:
        code = FReceipt ? kReceiptOpen : checkCanSell();
        if (code == 0)
            FFNCurrentDocument = 20;
        break;
    case M::FNBuildCorrectionReceipt:
    case M::FNBuildCorrectionReceipt2:
    case M::FNBuildCorrectionReceipt3: code = correctionReceipt(); break;
    // FN
    case M::FNGetStatus: code = fnStatus(); break;
    case M::FNGetSerial: put(TallyxProp::SerialNumber, FFNSerial); break;
    case M::FNGetExpirationTime: {
        const double from = FRegistrations.empty() ? clockNow() : FRegistrations.front().dateTime;
        // Counted from the first registration in this FN, so later changes of the registration do
        // not extend it.
        put(TallyxProp::Date, std::floor(from) + 395);
        put(TallyxProp::RegistrationNumber, static_cast<int>(FRegistrations.size()));
        put(TallyxProp::FreeRegistration, 30 - static_cast<int>(FRegistrations.size()));
        break;
    }
    case M::FNGetCurrentSessionParams:
        put(TallyxProp::FNSessionState, FShiftOpen ? 1 : 0);
        // The number of the current shift itself, unlike the ECR status, which gives one less
        // while the shift is open.
        put(TallyxProp::SessionNumber, FShiftNumber);
        put(TallyxProp::ReceiptNumber, FShiftReceipts);
        break;
    case M::FNGetFreeMemoryResource:
        put(TallyxProp::FN5YearResource, 250000 - static_cast<int>(FDocuments.size()));
        put(TallyxProp::FN30DayResource, 512);
        break;
    case M::FNGetDocumentSize:
        // An estimate that grows with the receipt: two items give 120 + 80 * 2 = 280, and 0 means
        // that no receipt is open.
        put(TallyxProp::DocumentSize, FReceipt ? 120 + 80 * FReceipt->items : 0);
        put(TallyxProp::NotificationSize, 0);
        break;
    case M::FNFindDocument: code = fnFindDocument(); break;
    case M::FNReadFiscalBarcode: code = fnReadBarcode(); break;
    case M::FNGetInfoExchangeStatus: code = fnExchangeStatus(); break;
    case M::FNGetFiscalizationResult: code = fnFiscalizationResult(static_cast<int>(FRegistrations.size())); break;
    case M::FNGetFiscalizationResultByNumber: code = fnFiscalizationResult(prop(TallyxProp::RegistrationNumber)); break;
    case M::FNBeginRegistrationReport: code = beginRegistration(); break;
    case M::FNBuildRegistrationReport: code = buildRegistration(false); break;
    case M::FNBuildReregistrationReport: code = buildRegistration(true); break;
    case M::FNBeginCloseFiscalMode:
        code = FReceipt ? kReceiptOpen : FPhase != kPhaseFiscal ? kFNStateError : 0;
        if (code == 0)
            FFNCurrentDocument = 16;
        break;
    case M::FNCloseFiscalMode: code = closeFiscalMode(); break;
    case M::FNBeginCalculationStateReport:
        code = FPhase != kPhaseFiscal ? kFNStateError : 0;
        if (code == 0)
            FFNCurrentDocument = 23;
        break;
    case M::FNBuildCalculationStateReport: code = calculationReport(); break;
    case M::FNGetDocumentAsString: {
        const TDocument* d = document(prop(TallyxProp::DocumentNumber));
        if (!d)
            code = kNoData;
        else
            put(TallyxProp::StringForPrinting, documentText(*d));
        break;
    }
    case M::FNCancelDocument:
    case M::FNResetState:
        FFNCurrentDocument = 0;
        // Also drops an open receipt, so its items are lost without a document.
        FReceipt.reset();
        break;
    // Connection and the rest
    case M::ExchangeBytes: code = exchangeBytes(); break;
    case M::Connect: break;
    case M::Disconnect: put(TallyxProp::Connected, false); break;
    default:
        // Reached for methods without a case above, so a case there hides a handler of the same
        // method. A method with neither does nothing and succeeds with code 0.
        if (auto it = FNamedMethods.find(method); it != FNamedMethods.end())
            code = it->second();
        break;
    }
    // Runs for failures as well, so ResultCode in the properties matches the returned code.
    finish(method, code);
    return code;
}

// ---------------------------------------------------------------------------------------------
// The registers of a process and the driver objects

namespace {

constexpr int kConnectionSerial = 0;
constexpr int kConnectionServer1 = 1;
constexpr int kConnectionServer2 = 2;
constexpr int kConnectionTCP = 6;

// The "prop" lines of a seed: the properties a new driver object starts with.
std::map<TallyxProp, TVariant> seedProperties(const std::string& text)
{
    std::map<TallyxProp, TVariant> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string what, name;
        in >> what >> name;
        TallyxProp p;
        // Lines of other kinds and properties missing from the member list are skipped; the
        // register reads those other lines itself.
        if (what != "prop" || !TallyxPropByName(name, p))
            continue;
        const std::string value = restOfLine(in);
        if (value == "true" || value == "false")
            values[p] = TVariant(value == "true");
        else
            values[p] = TVariant(value);
    }
    return values;
}

} // namespace

// Reduces the connection properties to a key that tells whether two driver objects mean the same
// register. The last part is the TCP port or the COM number, depending on the type.
TSimEndpoint TSimEndpoint::Of(const TSimProperties& properties)
{
    const int type = properties.get(TallyxProp::ConnectionType).toInt();
    const int comNumber = properties.get(TallyxProp::ComNumber).toInt();
    if (type == kConnectionTCP) {
        const TallyxProp host =
            properties.get(TallyxProp::UseIPAddress).toBool() ? TallyxProp::IPAddress : TallyxProp::ComputerName;
        return {kConnectionTCP, trim(properties.get(host).toString()), properties.get(TallyxProp::TCPPort).toInt()};
    }
    if (type == kConnectionServer1 || type == kConnectionServer2)
        return {kConnectionServer1, trim(properties.get(TallyxProp::ComputerName).toString()), comNumber};
    // Types without a case of their own count as serial. The computer name is left out, so there
    // the COM number alone selects the register.
    return {kConnectionSerial, {}, comNumber};
}

TSimRegisters::TSimRegisters() : TSimRegisters(kSeed) {}

// FInitialProperties is built from FSeed, not from the moved parameter, so FSeed must be declared
// before it in the class.
TSimRegisters::TSimRegisters(std::string seed) : FSeed(std::move(seed)), FInitialProperties(seedProperties(FSeed)) {}

std::shared_ptr<TSimRegisters> TSimRegisters::Process()
{
    // Created on the first call, exactly once even when several threads arrive together. Driver
    // objects made without arguments share this set and so see one another's registers.
    static const auto registers = std::make_shared<TSimRegisters>();
    return registers;
}

// Finds or creates the register for an endpoint. Several endpoints may lead to one register, for
// instance a COM port and the TCP address written into that register's own tables.
std::shared_ptr<TSimRegister> TSimRegisters::at(const TSimEndpoint& endpoint)
{
    // answersAt takes the register's lock while this one is held. Code that holds a register's
    // lock must therefore not call into this class, or the two could wait for each other.
    std::lock_guard lock(FMutex);
    auto reached = std::find_if(FRegisters.begin(), FRegisters.end(),
                                [&endpoint](const auto& entry) { return entry.first == endpoint; });
    std::shared_ptr<TSimRegister> reg = reached == FRegisters.end() ? nullptr : reached->second;
    // At a TCP address, the register whose network settings name it now (the first reached
    // where two do) takes over from the one reached there before.
    if (endpoint.connectionType == kConnectionTCP && !(reg && reg->answersAt(endpoint.host, endpoint.port)))
        for (const auto& entry : FRegisters)
            if (entry.second->answersAt(endpoint.host, endpoint.port)) {
                reg = entry.second;
                break;
            }
    if (!reg)
        reg = std::make_shared<TSimRegister>(FSeed);
    // The iterator from the search is still valid, as nothing has been added to the list since.
    if (reached == FRegisters.end())
        FRegisters.emplace_back(endpoint, reg);
    else
        reached->second = reg;
    return reg;
}

TSimTallyx::TSimTallyx() : TSimTallyx(TSimRegisters::Process()) {}

TSimTallyx::TSimTallyx(std::shared_ptr<TSimRegisters> registers) : FRegisters(std::move(registers))
{
    // Copies the initial values, so that later changes in one driver object do not show in others.
    FProperties.values = FRegisters->initialProperties();
}

// Makes a set of registers of its own, separate from the one the process shares.
TSimTallyx::TSimTallyx(const std::string& seed) : TSimTallyx(std::make_shared<TSimRegisters>(seed)) {}

TVariant TSimTallyx::get(TallyxProp p) { return FProperties.get(p); }

void TSimTallyx::set(TallyxProp p, const TVariant& value) { FProperties.set(p, value); }

// Looks the register up anew from the current properties, so a changed connection type, address or
// port takes effect with the next call.
TSimRegister& TSimTallyx::reg() { return *FRegisters->at(TSimEndpoint::Of(FProperties)); }

int TSimTallyx::call(TallyxMethod method)
{
    // The dialog runs outside the register's lock: other objects may call it meanwhile.
    if (method == TallyxMethod::ShowProperties)
        RunShowPropertiesHook(*this);
    return reg().call(FProperties, method);
}
