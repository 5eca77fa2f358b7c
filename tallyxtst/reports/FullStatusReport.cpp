/*
 * Dumps the whole device state as text, section by section: full status, short status, metrics,
 * tables, cash registers and operation registers. Each section makes its own driver calls and then
 * prints the properties they filled, so the order of a call and its reads matters. Between calls
 * the code lets the page process messages through the context's callback, which can also ask for a
 * stop. A stop or a failed read leaves by exception, and the lines written so far stay in the
 * report; two result codes are instead the normal end of a scan.
 */
#include "FullStatusReport.h"

#include "DeviceStatusReport.h"
#include "LangUtils.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "Totalizers.h"
#include "untDriver.h"

#include <charconv>

namespace {

// These two driver results end a loop quietly instead of aborting the dump.
constexpr int kNoSuchTable = 93;
constexpr int kNoSuchRegister = 51;

std::string num(int value) { return std::to_string(value); }

// Lets the page run its message loop; stops the dump when the user asked.
void yieldOrStop(const TReportLines& lines, TDumpContext& context)
{
    // An empty callback means the dump cannot be interrupted; a callback that returns true ends
    // it.
    if (context.yield && context.yield(lines))
        throw EDumpAbort(UserAbortText());
}

// The dump's check: the message loop once, the stop flag, then the driver's result.
void check2(const TReportLines& lines, TDumpContext& context, TDriver& driver, int resultCode)
{
    // The driver call was made while the arguments were evaluated, so it has already finished
    // here. Looking at the stop flag first means that a user's stop is reported even when that
    // call also failed.
    yieldOrStop(lines, context);
    driver.Check(resultCode);
}

void addTitle(TReportLines& lines, const char* title)
{
    lines.AddText("");
    lines.AddSeparator();
    lines.AddText(TranslateCaption(title));
    lines.AddSeparator();
}

void addMode(TReportLines& lines, TDriver& driver)
{
    lines.AddText(TranslateCaption(" Режим: "));
    lines.AddText(Format(" %d, %s", {driver.ECRMode(), driver.ECRModeDescription()}));
    lines.AddSeparator();
}

std::string advancedMode(TDriver& driver)
{
    return Format("%d, %s", {driver.ECRAdvancedMode(), driver.ECRAdvancedModeDescription()});
}

// Sets the one capability the dump knows; the others keep their false or 0 defaults, and the flags
// block is written on that basis.
TDeviceCaps flagCaps(bool capFN)
{
    TDeviceCaps caps;
    caps.CapFN = capFN;
    return caps;
}

// Reuses the status page's flags block with the dump's own caption and line width.
void addDeviceFlags(TReportLines& lines, TDriver& driver, bool capFN)
{
    AddDeviceFlagsAs(lines, driver, flagCaps(capFN), GetRes("Флаги"), kDumpLineWidth);
}

void addFMFlags(TReportLines& lines, TDriver& driver)
{
    lines.AddBool("24 часа в ФП кончились", driver.IsFM24HoursOver());
    lines.AddBool("Смена в ФП открыта", driver.IsFMSessionOpen());
    lines.AddBool("Последняя запись в ФП повреждена", driver.IsLastFMRecordCorrupted());
    // The driver reports a low battery while the row asks for a charged one, hence the negation.
    lines.AddBool("Батарея ФП заряжена более 80 %", !driver.IsBatteryLow());
    lines.AddBool("Переполнение ФП", driver.FMOverflow());
    lines.AddBool("ФП2 есть", driver.FM2IsPresent());
    lines.AddBool("ФП1 есть", driver.FM1IsPresent());
}

// A table's rows and fields, or a non-zero result. 93 from the first GetTableStruct is the
// normal end of the scan; any other failure inside a table ends the dump with its error line.
int addTable(TReportLines& lines, TDriver& driver, TDumpContext& context, int table)
{
    // Passing 0, the success result, makes this only a chance to yield and stop before the next
    // device access.
    check2(lines, context, driver, 0);
    driver.setTableNumber(table);
    const int result = driver.GetTableStruct();
    // Returned rather than thrown, so that AddTables can tell the end of the scan from a failure.
    if (result != 0)
        return result;
    // Both counts are saved before the loops, which overwrite the driver's row and field numbers.
    const int rows = driver.RowNumber();
    const int fields = driver.FieldNumber();
    lines.AddText("");
    lines.AddSeparator();
    lines.AddText(
        Format(TranslateCaption(" ТАБЛИЦА %d. %s. Рядов:%d Полей:%d"), {table, driver.TableName(), rows, fields}));
    lines.AddText(TranslateCaption(" Ряд.Поле. Наименование:Значение"));
    lines.AddSeparator();
    // Rows and fields count from 1. A table with no rows leaves only its heading.
    for (int row = 1; row <= rows; ++row) {
        driver.setRowNumber(row);
        for (int field = 1; field <= fields; ++field) {
            check2(lines, context, driver, 0);
            driver.setFieldNumber(field);
            // A failure here throws instead of returning, so a code 93 from inside a table is not
            // mistaken for the end of the scan.
            if (driver.GetFieldStruct() != 0)
                throw EDumpAbort(DriverErrorAbortText(driver));
            const std::string name = driver.FieldName();
            if (driver.ReadTable() != 0)
                throw EDumpAbort(DriverErrorAbortText(driver));
            // Row 1, field 2 starts as " 01.02. ", followed by the name, a colon and the value.
            lines.AddText(Format(" %.2d.%.2d. %s:%s", {row, field, name, driver.ValueOfFieldString()}));
        }
        lines.AddSeparator();
    }
    return 0;
}

} // namespace

std::string UserAbortText() { return GetRes("<Прервано пользователем>"); }

// Reads the result of the last driver operation, so call it right after the failure, before
// another call replaces the code and description.
std::string DriverErrorAbortText(TDriver& driver)
{
    return Format(GetRes("<Прервано в результате ошибки: %d %s>"),
                  {driver.ResultCode(), driver.ResultCodeDescription()});
}

// Without a precision argument, to_chars gives the fewest digits that read back as the same double
// and ignores the locale: 12.5 with a comma separator becomes "12,5", and 24.0 becomes "24". The
// 64-character buffer is larger than any double needs in this form.
std::string ShortestFloatText(double value, char decimalSeparator)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

void AddFullStatus(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    check2(lines, context, driver, driver.GetDeviceMetrics());
    check2(lines, context, driver, driver.GetECRStatus());
    // The parameter number must be set before the read. Its value, taken as a boolean, decides
    // below whether the additional FM flags and the ASPD row are written.
    driver.setModelParamNumber(28);
    check2(lines, context, driver, driver.ReadModelParamValue());
    const bool cashCore = driver.ModelParamValue().toBool();
    const TReportFormats& f = context.formats;

    // The heading comes after the reads above, so a failure in them leaves no empty section
    // behind.
    addTitle(lines, " Запрос состояния:");
    addMode(lines, driver);
    lines.AddLine("Версия ПО", driver.ECRSoftVersion());
    lines.AddLine("Сборка ПО", num(driver.ECRBuild()));
    lines.AddLine("Дата ПО", FormatDate(driver.ECRSoftDate(), f));
    const bool capFN = driver.CapFN(); // a failed read ends the dump
    // CapFN removes every group of FM rows in this section, from the software version here to the
    // corruption rows at the end. A new row about the FM belongs under the same condition.
    if (!capFN) {
        lines.AddSeparator();
        lines.AddLine("Версия ПО ФП", driver.FMSoftVersion());
        lines.AddLine("Сборка ПО ФП", num(driver.FMBuild()));
        lines.AddLine("Дата ПО ФП", FormatDate(driver.FMSoftDate(), f));
    }
    lines.AddSeparator();
    lines.AddLine("Подрежим", advancedMode(driver));
    lines.AddLine("Статус режима", num(driver.ECRModeStatus()));
    lines.AddLine("Номер ККМ в зале", num(driver.LogicalNumber()));
    lines.AddLine("Номер документа", num(driver.OpenDocumentNumber()));
    lines.AddLine("Интерфейс подключения", num(driver.PortNumber()));
    if (!capFN) {
        lines.AddLine("Количество фискализаций", num(driver.RegistrationNumber()));
        lines.AddLine("Осталось фискализаций", num(driver.FreeRegistration()));
    }
    lines.AddLine("Последняя закрытая смена", num(driver.SessionNumber()));
    if (!capFN)
        lines.AddLine("Свободных записей в ФП", num(driver.FreeRecordInFM()));
    lines.AddLine("Дата", FormatDate(driver.Date(), f));
    lines.AddLine("Время", FormatTime(driver.Time(), f));
    if (!capFN)
        lines.AddLine("Заводской номер", GetSerialNumber(driver.SerialNumber()));
    lines.AddLine("ИНН", GetINN(driver.INN()));
    addDeviceFlags(lines, driver, capFN);
    lines.AddSeparator();
    if (!capFN) {
        const int fmFlags = driver.FMFlags();
        lines.AddLine("Флаги ФП", Format("%.2xh, %d", {fmFlags, fmFlags}));
        // The additional flags need both conditions: no CapFN and a true model parameter.
        if (cashCore) {
            const int fmFlagsEx = driver.FMFlagsEx();
            lines.AddLine("Доп. Флаги ФП", Format("%.2xh, %d", {fmFlagsEx, fmFlagsEx}));
        }
    }
    lines.AddSeparator();
    if (!capFN)
        addFMFlags(lines, driver);
    // With CapFN set, this block shrinks to the ASPD row.
    if (cashCore) {
        lines.AddBool("Режим АСПД", driver.IsASPDMode());
        if (!capFN) {
            lines.AddBool("Повреждены 3 или более записей", driver.IsCorruptedFMRecords());
            lines.AddBool("Повреждена запись фискализации", driver.IsCorruptedFiscalizationInfo());
        }
    }
    lines.AddSeparator();
}

// Repeats the metrics read and asks for the short status itself, so it does not depend on
// AddFullStatus having run.
void AddShortStatusDump(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    check2(lines, context, driver, driver.GetDeviceMetrics());
    check2(lines, context, driver, driver.GetShortECRStatus());
    const char sep = context.formats.decimalSeparator;
    addTitle(lines, " Краткий запрос состояния:");
    addMode(lines, driver);
    lines.AddLine("Подрежим", advancedMode(driver));
    lines.AddLine("Статус режима", num(driver.ECRModeStatus()));
    lines.AddLine("Количество операций в чеке", num(driver.QuantityOfOperations()));
    // Voltages are printed with as many digits as they need, not with a fixed number of decimals.
    lines.AddLine("Напряжение батареи, В", ShortestFloatText(driver.BatteryVoltage(), sep));
    lines.AddLine("Напряжение источника, В", ShortestFloatText(driver.PowerSourceVoltage(), sep));
    const bool capFN = driver.CapFN();
    if (!capFN) {
        lines.AddLine("Ошибка ФП", num(driver.FMResultCode()));
        lines.AddLine("Ошибка ЭКЛЗ", num(driver.EKLZResultCode()));
    }
    addDeviceFlags(lines, driver, capFN);
    lines.AddSeparator();
}

void AddDeviceMetricsDump(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    check2(lines, context, driver, driver.GetDeviceMetrics());
    addTitle(lines, " Параметры принтера:");
    // The captions are padded by hand so that the colons line up; a changed caption needs the same
    // length.
    lines.AddText(TranslateCaption(" Кодовая страница    : ") + num(driver.UCodePage()));
    lines.AddText(TranslateCaption(" Описание устройства : ") + driver.UDescription());
    lines.AddText(TranslateCaption(" Версия протокола    : ") + num(driver.UMajorProtocolVersion()));
    lines.AddText(TranslateCaption(" Подверсия протокола : ") + num(driver.UMinorProtocolVersion()));
    lines.AddText(TranslateCaption(" Тип устройства      : ") + num(driver.UMajorType()));
    lines.AddText(TranslateCaption(" Подтип устройства   : ") + num(driver.UMinorType()));
    lines.AddText(TranslateCaption(" Модель устройства   : ") + num(driver.UModel()));
}

void AddTables(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    addTitle(lines, " ТАБЛИЦЫ:");
    // The loop has no upper limit: it ends at the first number that answers 93, or by exception.
    // Tables are therefore expected without gaps, since one after a missing number would not be
    // reached.
    for (int table = 1;; ++table) {
        const int result = addTable(lines, driver, context, table);
        if (result == kNoSuchTable)
            return;
        if (result != 0)
            throw EDumpAbort(DriverErrorAbortText(driver));
    }
}

// Goes through all kRegisterCount registers. No result code counts as a normal end here, unlike in
// AddOperationRegisters, so any non-zero answer aborts the dump.
void AddCashTotalizers(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    lines.AddText("");
    lines.AddText(TranslateCaption(" ДЕНЕЖНЫЕ РЕГИСТРЫ:"));
    lines.AddText(" " + std::string(54, '-'));
    const char sep = context.formats.decimalSeparator;
    for (int reg = 0; reg < kRegisterCount; ++reg) {
        driver.setRegisterNumber(reg);
        if (driver.GetCashReg() != 0)
            throw EDumpAbort(DriverErrorAbortText(driver));
        // The number takes three places and the name is padded to 44, which keeps the colons in
        // one column unless a name is longer.
        lines.AddText(Format(" %3d.%-44s : %s",
                             {reg, driver.NameCashReg(), driver.AmountToStr(driver.ContentsOfCashRegister(), sep)}));
        yieldOrStop(lines, context);
    }
}

void AddOperationRegisters(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    addTitle(lines, " ОПЕРАЦИОННЫЕ РЕГИСТРЫ:");
    const char sep = context.formats.decimalSeparator;
    for (int reg = 0; reg < kRegisterCount; ++reg) {
        driver.setRegisterNumber(reg);
        const int result = driver.GetOperationReg();
        // A device with fewer registers answers 51 after its last one.
        if (result == kNoSuchRegister)
            return;
        check2(lines, context, driver, result);
        // The raw contents are converted to an amount first, so that the same AmountToStr
        // formatting serves both kinds of register.
        const int64_t amount = OperationRegisterAmount(driver.ContentsOfOperationRegister());
        lines.AddText(Format(" %3d.%-44s : %s", {reg, driver.NameOperationReg(), driver.AmountToStr(amount, sep)}));
    }
}

// Catches nothing itself: the caller must handle the abort exception and add its text. The closing
// separator is written only when all six sections have completed.
void WriteFullStatus(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    lines.AddText("");
    lines.AddSeparator();
    lines.AddText(TranslateCaption(" Полное состояние"));
    lines.AddSeparator();
    AddFullStatus(lines, driver, context);
    AddShortStatusDump(lines, driver, context);
    AddDeviceMetricsDump(lines, driver, context);
    AddTables(lines, driver, context);
    AddCashTotalizers(lines, driver, context);
    AddOperationRegisters(lines, driver, context);
    lines.AddSeparator();
}
