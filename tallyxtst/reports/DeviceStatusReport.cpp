/*
 * Builds the text reports on a device and its driver, adding lines to a TReportLines from values
 * read through the driver. ReadDeviceCaps gathers what the device supports, and the status reports
 * take that result to decide which sections to print. Small helpers turn codes and bit fields into
 * readable text, and both status reports share the flag list in AddDeviceFlags. Some functions set
 * driver properties such as the table number or error code as they go and do not restore them.
 */
#include "DeviceStatusReport.h"

#include "LangUtils.h"
#include "PrinterTypes.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

#include <exception>

namespace {

// T comes from the fallback, so the value read is converted to that type. Only exceptions derived
// from std::exception are replaced by the fallback; others pass through.
template <typename T, typename Read> T readCap(Read read, T fallback)
{
    try {
        return read();
    } catch (const std::exception&) {
        return fallback;
    }
}

std::string num(int value) { return std::to_string(value); }

// The title is translated here, so callers hand over the source text marked with N_ and not an
// already translated one.
void addTitle(TReportLines& lines, const char* title)
{
    lines.AddText("");
    lines.AddSeparator();
    lines.AddText(TranslateCaption(title));
    lines.AddSeparator();
}

// One line of the flag list: its caption, the driver getter that supplies the value, and whether
// the line is dropped on devices with fiscal storage.
struct TFlagRow
{
    const char* caption;
    bool (TVmTallyx::*read)();
    bool notOnFN;
};

} // namespace

// Each value is read under its own guard, so one that fails does not lose the others. The
// fallbacks steer the reports: with CapFN false the fiscal memory lines are printed, and with
// ModelID 0 the key update lines are left out.
TDeviceCaps ReadDeviceCaps(TDriver& driver)
{
    TDeviceCaps caps;
    caps.CapFN = readCap([&] { return driver.CapFN(); }, false);
    caps.CapCashCore = readCap([&] { return driver.CapCashCore(); }, false);
    caps.CapSKNO = readCap([&] { return driver.CapSKNO(); }, false);
    caps.CapLastPrintResult = readCap([&] { return driver.CapLastPrintResult(); }, false);
    caps.ModelID = readCap([&] { return driver.GetModelID(); }, 0);
    return caps;
}

std::string KeysInfrastructureText(const std::string& fmSoftVersion)
{
    // The letters are looked for in this order; the last one found wins.
    static const struct
    {
        char letter;
        const char* text;
    } kInfra[] = {
        {'W', N_("инфраструктура zorna work")},
        {'T', N_("инфраструктура zorna test")},
        {'N', N_("инфраструктура orvane")},
        {'P', N_("инфраструктура orvane промежуточная ")},
    };
    // Stays in place when none of the letters occurs, as with an empty version string.
    const char* text = N_("неизвестная инфраструктура");
    // There is no break on purpose of the rule above: a version holding both W and P ends with the
    // text for P. Reordering the rows changes the result for such versions.
    for (const auto& row : kInfra)
        if (fmSoftVersion.find(row.letter) != std::string::npos)
            text = row.text;
    return GetRes(text);
}

std::string PortNumToStr(int portNumber)
{
    switch (portNumber) {
    case 0: return GetRes("RS-232");
    case 1: return GetRes("USB vCOM");
    case 2: return GetRes("TCP сокет (RNDIS, Ethernet, WI-FI, ppp)");
    case 3: return GetRes("I2C (Основная плата)");
    default: return GetRes("неизвестный тип");
    }
}

// Bits 0 and 1 are the update flags and the count starts at bit 2: status 14 is binary 1110, so 14
// >> 2 = 3 keys. The cast to unsigned keeps a negative status from shifting in sign bits.
uint32_t GetKeysCount(int updateKeysStatus) { return static_cast<uint32_t>(updateKeysStatus) >> 2; }

std::string UpdateKeysStatusToStr(int updateKeysStatus)
{
    // The urgent flag is tested first and wins when both are set, as in status 3. With neither set
    // the text is empty, and the short status then shows just the number and a comma.
    if (TestBit(updateKeysStatus, 1))
        return GetRes("Требуется срочное обновление");
    if (TestBit(updateKeysStatus, 0))
        return GetRes("Требуется обновление");
    return {};
}

std::string UpdateKeysErrorCodeToStr(int code, int updateKeysStatus)
{
    switch (code) {
    // The number of keys comes from the status, not from the code: status 12 reports 3 updated
    // keys. Codes without a case of their own are looked up as fiscal storage errors.
    case 0: return Format(GetRes("ОБНОВЛЕНО КЛЮЧЕЙ: %d, ОШИБОК НЕТ"), {GetKeysCount(updateKeysStatus)});
    case 254: return GetRes("Обновление не производилось, потому что не требуется");
    case 255: return GetRes("Нет связи с сервером АС ОКП");
    default: return GetFNErrorDescription(code);
    }
}

// Only 0 is told apart; each other value is shown as a shift total.
std::string FMRecordTypeToStr(int recordType)
{
    // Resource texts shown untranslated.
    return recordType == 0 ? N_("Фиск./активиз. ЭКЛЗ") : N_("Сменный итог");
}

// Reads field 1 of row 1 and leaves the driver pointing at that cell, so code that works with
// tables afterwards must set its own table, row and field. A failed read gives an empty string
// instead of an error.
std::string GetSerial(TDriver& driver)
{
    // Table 18 as it stands, not renumbered.
    driver.setTableNumber(18);
    driver.setRowNumber(1);
    driver.setFieldNumber(1);
    if (driver.ReadTable() != 0)
        return {};
    return driver.ValueOfFieldString();
}

// The variant with the standard caption and width, used by both status reports. "KKT" is joined on
// after the translation, so it reads the same in each language.
void AddDeviceFlags(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps)
{
    AddDeviceFlagsAs(lines, driver, caps, GetRes("Флаги") + "KKT", kStatusLineWidth);
}

void AddDeviceFlagsAs(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const std::string& caption,
                      int width)
{
    // The rows print in this order. A new flag needs a bool getter without parameters that can be
    // called on the driver; set the last member for a flag that means nothing with fiscal storage.
    static const TFlagRow kFlags[] = {
        {N_("Увеличенная точность количества"), &TVmTallyx::QuantityPointPosition, false},
        {N_("Бумага на выходе из накопителя"), &TVmTallyx::PresenterOut, false},
        {N_("Бумага на входе в накопитель"), &TVmTallyx::PresenterIn, false},
        {N_("ЭКЛЗ почти заполнена"), &TVmTallyx::IsEKLZOverflow, true},
        {N_("Денежный ящик открыт"), &TVmTallyx::IsDrawerOpen, false},
        {N_("Крышка корпуса поднята"), &TVmTallyx::LidPositionSensor, false},
        {N_("Рычаг термоголовки чека опущен"), &TVmTallyx::ReceiptRibbonLever, false},
        {N_("Рычаг термоголовки журнала опущен"), &TVmTallyx::JournalRibbonLever, false},
        {N_("Оптический датчик чека"), &TVmTallyx::ReceiptRibbonOpticalSensor, false},
        {N_("Оптический датчик журнала"), &TVmTallyx::JournalRibbonOpticalSensor, false},
        {N_("ЭКЛЗ есть"), &TVmTallyx::EKLZIsPresent, true},
        {N_("2 знака после запятой в цене"), &TVmTallyx::PointPosition, false},
        {N_("Нижний датчик ПД"), &TVmTallyx::SlipDocumentIsPresent, false},
        {N_("Верхний датчик ПД"), &TVmTallyx::SlipDocumentIsMoving, false},
        {N_("Рулон чековой ленты"), &TVmTallyx::ReceiptRibbonIsPresent, false},
        {N_("Рулон контрольной ленты"), &TVmTallyx::JournalRibbonIsPresent, false},
    };
    lines.AddSeparator();
    // Read once, so that the hexadecimal and decimal forms show the same value: 16 appears as
    // 0010h, 16.
    const int flags = driver.ECRFlags();
    lines.AddLineWidth(caption, Format("%.4xh, %d", {flags, flags}), width);
    lines.AddSeparator();
    // With CapFN set, the two rows marked true are skipped and the other fourteen remain.
    for (const TFlagRow& row : kFlags)
        if (!(row.notOnFN && caps.CapFN))
            lines.AddBool(row.caption, (driver.*row.read)());
}

void AddSKNOStatus(TReportLines& lines, int status)
{
    // The position in the array is the bit number, so the order is fixed, and the loop bound of 12
    // must follow the array's length.
    static const char* const kBits[] = {
        N_("Занят"),
        N_("СКЗИ"),
        N_("Соединение с сервером"),
        N_("Запрет обслуживания по окончанию сертификата СКЗИ"),
        N_("Запрет обслуживания по не переданным суточным (сменным) отчетам (Z-отчетам)"),
        N_("Запрет обслуживания по переполнению памяти СКНО"),
        N_("Идентификация прошла успешно"),
        N_("Смена открыта"),
        N_("Не завершена процедура по переданному документу"),
        N_("Наличие в памяти СКНО не переданных документов"),
        N_("Превышен максимальный размер электронного кассового документа"),
        N_("СКНО исправно"),
    };
    lines.AddText(Format(GetRes("Статус СКНО:") + " %.4xh", {status}));
    // Status 0x0081 answers yes for bits 0 and 7 and no for the rest. Bits from 12 up show only in
    // the hexadecimal line above.
    for (int bit = 0; bit < 12; ++bit)
        lines.AddText(GetRes(kBits[bit]) + ": " + BoolToYesNo(TestBit(status, bit)));
}

// Prints the full status in a fixed order. Blocks about the fiscal memory appear only without
// CapFN, the cash core block only with CapCashCore, and the SKNO bits come last if supported. The
// getters return values with no result code to check, so an exception from one ends the report
// with the lines added so far.
void AddLongStatus(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const TReportFormats& formats)
{
    addTitle(lines, N_(" Запрос состояния:"));
    lines.AddText(TranslateCaption(" Режим: "));
    lines.AddText(Format("  %d, %s", {driver.ECRMode(), driver.ECRModeDescription()}));
    lines.AddSeparator();
    lines.AddLine("Версия ПО", driver.ECRSoftVersion());
    lines.AddLine("Сборка ПО", num(driver.ECRBuild()));
    lines.AddLine("Дата ПО", FormatDate(driver.ECRSoftDate(), formats));
    lines.AddSeparator();
    // Printed with or without fiscal storage, although it is derived from the same version string
    // as the block below.
    lines.AddLine("Информация о ключах: ", KeysInfrastructureText(driver.FMSoftVersion()));
    if (!caps.CapFN) {
        lines.AddSeparator();
        lines.AddLine("Версия ПО ФП", driver.FMSoftVersion());
        lines.AddLine("Сборка ПО ФП", num(driver.FMBuild()));
        lines.AddLine("Дата ПО ФП", FormatDate(driver.FMSoftDate(), formats));
    }
    lines.AddSeparator();
    lines.AddLine("Подрежим", Format("%d, %s", {driver.ECRAdvancedMode(), driver.ECRAdvancedModeDescription()}));
    lines.AddLine("Статус режима", num(driver.ECRModeStatus()));
    lines.AddLine("Номер ККМ в зале", num(driver.LogicalNumber()));
    lines.AddLine("Номер документа", num(driver.OpenDocumentNumber()));
    // Kept in a variable so that the number and its description belong to the same reading.
    const int port = driver.PortNumber();
    lines.AddLine("Интерфейс подключения", num(port) + ", " + PortNumToStr(port));
    if (!caps.CapFN) {
        lines.AddLine("Количество фискализаций", num(driver.RegistrationNumber()));
        lines.AddLine("Осталось фискализаций", num(driver.FreeRegistration()));
    }
    lines.AddLine("Последняя закрытая смена", num(driver.SessionNumber()));
    if (!caps.CapFN)
        lines.AddLine("Свободных записей в ФП", num(driver.FreeRecordInFM()));
    lines.AddLine("Дата", FormatDate(driver.Date(), formats));
    lines.AddLine("Время", FormatTime(driver.Time(), formats));
    // Taken from table 18 through GetSerial, which changes the driver's current table, row and
    // field.
    lines.AddLine("Заводской номер", GetSerialNumber(GetSerial(driver)));
    std::string inn = GetINN(driver.INN());
    // A ten-digit INN can arrive padded to twelve with zeros: "001234567890" becomes "1234567890".
    // Only one leading pair is removed, and a value starting otherwise stays whole.
    if (inn.rfind("00", 0) == 0)
        inn.erase(0, 2);
    lines.AddLine("ИНН", inn);
    AddDeviceFlags(lines, driver, caps);
    if (!caps.CapFN) {
        lines.AddSeparator();
        const int fmFlags = driver.FMFlags();
        lines.AddLine("Флаги ФП", Format("%.2xh, %d", {fmFlags, fmFlags}));
        lines.AddSeparator();
        lines.AddBool("24 часа в ФП кончились", driver.IsFM24HoursOver());
        lines.AddBool("Смена в ФП открыта", driver.IsFMSessionOpen());
        lines.AddBool("Последняя запись в ФП повреждена", driver.IsLastFMRecordCorrupted());
        // Negated because the getter reports a low battery while the caption speaks of a charged
        // one.
        lines.AddBool("Батарея ФП заряжена более 80 %", !driver.IsBatteryLow());
        lines.AddBool("Переполнение ФП", driver.FMOverflow());
        lines.AddBool("ФП2 есть", driver.FM2IsPresent());
        lines.AddBool("ФП1 есть", driver.FM1IsPresent());
    }
    if (caps.CapCashCore) {
        lines.AddSeparator();
        lines.AddBool("Режим АСПД", driver.IsASPDMode());
        lines.AddBool("Блокировка ККТ по неверному паролю НИ", driver.IsBlockedByWrongTaxPassword());
        // The record checks concern the fiscal memory, so even a cash core device omits them when
        // it has fiscal storage.
        if (!caps.CapFN) {
            lines.AddBool("Повреждены 3 или более записей", driver.IsCorruptedFMRecords());
            lines.AddBool("Повреждена запись фискализации", driver.IsCorruptedFiscalizationInfo());
            lines.AddLine("Тип последней записи ФП", FMRecordTypeToStr(driver.LastFMRecordType()));
        }
    }
    lines.AddSeparator();
    if (caps.CapSKNO)
        AddSKNOStatus(lines, driver.SKNOStatus());
}

// Prints the shorter set of values; the caps decide on the key update lines and the last print
// result. It ends with the same flag list as the long status.
void AddShortStatus(TReportLines& lines, TDriver& driver, const TDeviceCaps& caps, const TReportFormats& formats)
{
    addTitle(lines, N_(" Краткий запрос состояния:"));
    lines.AddText(TranslateCaption(" Режим: "));
    lines.AddText(Format(" %d, %s", {driver.ECRMode(), driver.ECRModeDescription()}));
    lines.AddSeparator();
    lines.AddLine("Подрежим", Format("%d, %s", {driver.ECRAdvancedMode(), driver.ECRAdvancedModeDescription()}));
    lines.AddLine("Статус режима", num(driver.ECRModeStatus()));
    lines.AddLine("Количество операций в чеке", num(driver.QuantityOfOperations()));
    // The voltages follow the report's own number format: with a comma as separator, 3.1 prints as
    // 3,10.
    const char sep = formats.decimalSeparator;
    lines.AddLine("Напряжение батареи, В", Format("%.2f", {driver.BatteryVoltage()}, sep));
    lines.AddLine("Напряжение источника, В", Format("%.2f", {driver.PowerSourceVoltage()}, sep));
    lines.AddLine("Предыдущий режим ККТ", num(driver.PreviousECRMode()));
    lines.AddLine("Температура ТПГ", num(driver.PrinterHeadTemperature()));
    // A model number that could not be read is 0 in caps, so these lines are then left out as
    // well.
    if (caps.ModelID == 254) {
        // Both values feed several lines, so each is read once. Code 0 with status 13 reports 3
        // updated keys, since 13 >> 2 = 3, and an update that is needed but not urgent, since only
        // bit 0 of the two flags is set.
        const int code = driver.UpdateKeysResultCode();
        const int status = driver.UpdateKeysStatus();
        lines.AddLine("Код ошибки при обновлении ключей", num(code) + ", " + UpdateKeysErrorCodeToStr(code, status));
        lines.AddLine("Статус обновления ключей", num(status) + ", " + UpdateKeysStatusToStr(status));
        lines.AddLine("Кол-во обновленных ключей", std::to_string(GetKeysCount(status)));
    }
    if (caps.CapLastPrintResult)
        lines.AddLine("Результат последней печати", num(driver.LastPrintResult()));
    AddDeviceFlags(lines, driver, caps);
    lines.AddSeparator();
}

// The colons line up through blanks inside the captions, which is why AddText is used; keep the
// caption lengths equal when adding a line.
void AddDeviceMetrics(TReportLines& lines, TDriver& driver)
{
    addTitle(lines, N_(" Параметры принтера:"));
    lines.AddText(TranslateCaption(" Кодовая страница    : ") + num(driver.UCodePage()) + ", " +
                  driver.UCodePageText());
    lines.AddText(TranslateCaption(" Описание устройства : ") + driver.UDescription());
    lines.AddText(TranslateCaption(" Версия протокола    : ") + num(driver.UMajorProtocolVersion()));
    lines.AddText(TranslateCaption(" Подверсия протокола : ") + num(driver.UMinorProtocolVersion()));
    lines.AddText(TranslateCaption(" Тип устройства      : ") + num(driver.UMajorType()));
    lines.AddText(TranslateCaption(" Подтип устройства   : ") + num(driver.UMinorType()));
    lines.AddText(TranslateCaption(" Модель устройства   : ") + num(driver.UModel()));
}

// Lists the parameters by index. The first failed read ends the list without a message, and the
// lines already added stay.
void AddModelParams(TReportLines& lines, TDriver& driver)
{
    addTitle(lines, N_(" Параметры Модели:"));
    const int count = driver.ModelParamCount();
    for (int i = 0; i < count; ++i) {
        // The index must be set before ReadModelParam, and the getters below are used only after
        // that read has succeeded.
        driver.setModelParamIndex(i);
        if (driver.ReadModelParam() != 0)
            break;
        const TVariant value = driver.ModelParamValue();
        // Shows the number the driver gives for the parameter, which need not equal the loop
        // index.
        const std::string caption = Format("%4d. %s", {driver.ModelParamNumber(), driver.ModelParamDescription()});
        // Boolean values become yes or no; other types use their own text form.
        lines.AddLineWidth(caption, value.isBool() ? BoolToYesNo(value.toBool()) : value.toString(), 44);
    }
}

// Asks the driver for the description of each one-byte code, 0 to 255, and stops at the first one
// it cannot supply.
void AddErrorList(TReportLines& lines, TDriver& driver)
{
    lines.AddText("");
    lines.AddSeparator();
    lines.AddText(" " + GetRes("Описания ошибок"));
    lines.AddSeparator();
    for (int code = 0; code <= 255; ++code) {
        // Overwrites the driver's error code, which afterwards holds the last code tried; read a
        // code that is still needed before calling this.
        driver.setErrorCode(code);
        if (driver.ReadErrorDescription() != 0)
            break;
        lines.AddText(Format(" %.2x: %s", {code, driver.ErrorDescription()}));
    }
}

// The version parts come from the driver, while progId is supplied by the caller and printed
// unchanged.
void AddDriverVersion(TReportLines& lines, TDriver& driver, const std::string& progId)
{
    addTitle(lines, N_(" Версия драйвера:"));
    lines.AddLineWidth(GetRes("Версия"), num(driver.DriverMajorVersion()), 14);
    lines.AddLineWidth(GetRes("Подверсия"), num(driver.DriverMinorVersion()), 14);
    lines.AddLineWidth(GetRes("Релиз"), num(driver.DriverRelease()), 14);
    lines.AddLineWidth(GetRes("Сборка"), num(driver.DriverBuild()), 14);
    lines.AddLineWidth(GetRes("Полная версия"), driver.DriverVersion(), 14);
    lines.AddLineWidth("ProgID", progId, 14);
}

// Uses the driver's SerialNumber property and reads no table, unlike the serial number line of
// AddLongStatus.
void AddSerialNumber(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Заводской номер", GetSerialNumber(driver.SerialNumber()));
}
