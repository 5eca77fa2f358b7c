/*
 * Formats fiscal-storage answers as report rows and builds and decodes the OKP key-update
 * exchange. The report functions make no queries: they read properties that the preceding driver
 * call filled, and several of them reuse the same property for different things, so each must run
 * right after its own query. Coded values pass through the text functions, which have a fallback
 * text for unknown codes, and bit masks become one row per named bit. The found-document report
 * picks its extra rows by document type and reuses the registration and signature blocks.
 */
#include "FNStatusReport.h"

#include "DeviceStatusReport.h"
#include "LangUtils.h"
#include "PrinterTypes.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

namespace {

std::string num(int value) { return std::to_string(value); }

// Pads the hex to at least two digits, so an open shift reads "01h, Смена открыта".
std::string hexAndText(int value, const std::string& text) { return Format("%.2xh, %s", {value, text}); }

std::string reportDateTime(double date, double time, const TReportFormats& formats)
{
    return FormatDate(date, formats) + " " + FormatTime(time, formats);
}

// The first name belongs to bit 0, the next to bit 1 and so on, so the order of the names is part
// of the meaning.
void addBits(TReportLines& lines, int value, std::initializer_list<const char*> names)
{
    int bit = 0;
    for (const char* name : names)
        lines.AddBool(name, TestBit(value, bit++));
}

void addTaxBlock(TReportLines& lines, int taxType)
{
    lines.AddLine("Код сист. налогообложения", num(taxType));
    addBits(
        lines, taxType,
        {N_("  ОСН"), N_("  УСН доход"), N_("  УСН доход минус расход"), N_("  ЕНВД"), N_("  ЕСХН"), N_("  Патент")});
}

// Six names cover bits 0 to 5. A higher bit shows only in the number: 65 is printed as 65, with a
// yes on the first row alone.
void addWorkModeBlock(TReportLines& lines, int workMode)
{
    lines.AddLine("Режим работы", num(workMode));
    addBits(lines, workMode,
            {N_("  Шифрование"), N_("  Автономный режим"), N_("  Автоматический режим"),
             N_("  Применение в сфере услуг"), N_("  Режим БСО"), N_("  Применение в Интернет")});
}

// Rows exist for bits 0 to 3 only; the number line still carries the whole value.
void addWorkModeExBlock(TReportLines& lines, int workModeEx)
{
    lines.AddLine("Расширенные признаки работы ККТ", num(workModeEx));
    addBits(lines, workModeEx,
            {N_("  Продажа подакцизного товара"), N_("  Признак проведения азартных игр"),
             N_("  Признак проведения лотереи"), N_("  Признак установки принтера в автомате")});
}

// Shared by document types 1 and 11, so a change here alters both reports.
void addRegistrationData(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("ИНН", driver.INN());
    lines.AddLine("ИНН ОФД", driver.INNOFD());
    lines.AddLine("Рег. номер ККТ", driver.KKTRegistrationNumber());
    addTaxBlock(lines, driver.TaxType());
    addWorkModeBlock(lines, driver.WorkMode());
    addWorkModeExBlock(lines, driver.WorkModeEx());
}

} // namespace

std::string FNDocumentDataToStr(int value)
{
    switch (value) {
    case 0: return GetRes("Нет данных документа");
    case 1: return GetRes("Получены данные документа");
    default: return GetRes("Неизвестное значение");
    }
}

std::string FNSessionStateToStr(int value)
{
    switch (value) {
    case 0: return GetRes("Смена закрыта");
    case 1: return GetRes("Смена открыта");
    default: return GetRes("Неизвестное значение");
    }
}

std::string FNVersionTypeToStr(int value)
{
    switch (value) {
    case 0: return GetRes("Отладочная версия");
    case 1: return GetRes("Серийная версия");
    default: return GetRes("Неизвестное значение");
    }
}

// The number is put before the text, so an unlisted code stays readable: 7 gives "7, Неизвестный
// код ответа".
std::string OSUSupportStatusToStr(int value)
{
    const char* text = N_("Неизвестный код ответа");
    if (value == 0)
        text = N_("ФН поддерживает ОСУ, функция не активна");
    else if (value == 1)
        text = N_("ФН поддерживает ОСУ, функция активна");
    else if (value == 255)
        text = N_("ФН не поддерживает ОСУ");
    return num(value) + ", " + GetRes(text);
}

// Builds the text from two independent inputs: the result code picks the first sentence, then the
// status bits may append a second one on a new line. A result code of 0 does not suppress the
// second sentence.
std::string GetUpdateKeysResult(int updateKeysResultCode, int updateKeysStatus)
{
    std::string text;
    switch (updateKeysResultCode) {
    // The number of keys comes from the status word, not from the result code.
    case 0: text = Format(GetRes("ОБНОВЛЕНО КЛЮЧЕЙ: %d, ОШИБОК НЕТ"), {GetKeysCount(updateKeysStatus)}); break;
    case 254: text = GetRes("Обновление не требуется"); break;
    case 255: text = GetRes("НЕТ СВЯЗИ"); break;
    // Codes other than 0, 254 and 255 are explained as fiscal-storage errors.
    default: text = GetFNErrorDescription(updateKeysResultCode); break;
    }
    // Bit 1 is tested first because its text already contains the message of bit 0: a status of 3
    // appends only the longer sentence.
    if (TestBit(updateKeysStatus, 1))
        text += GetRes("\nОбновление ключей проверки не выполнено. Обратитесь в службу технической поддержки");
    else if (TestBit(updateKeysStatus, 0))
        text += GetRes("\nОбновление ключей проверки не выполнено.");
    return text;
}

// The guard is appended unchanged and its length is not checked here, so the caller must pass the
// four bytes; the command is then six bytes long.
std::vector<uint8_t> OKPKeysCommand(const std::vector<uint8_t>& guard)
{
    std::vector<uint8_t> command{0xFE, 0xE1};
    command.insert(command.end(), guard.begin(), guard.end());
    return command;
}

std::optional<uint8_t> OKPKeysResultByte(const std::vector<uint8_t>& answer)
{
    constexpr size_t kHeader = 3; // FE E1 and the error byte
    // Index 3 exists only from four bytes up. FE E1 00 01 yields 01, while the bare FE E1 00
    // yields none. The error byte is skipped without being examined, so judging it is left to the
    // caller.
    if (answer.size() <= kHeader)
        return std::nullopt;
    return answer[kHeader];
}

// Results 0, 1 and 2 have a sentence each because the Russian noun and verb change with the count.
// Results from 3 to 0xFD keep the unknown-answer text set at the start.
std::string OKPKeysResultText(uint8_t result)
{
    const char* text = N_("Неизвестный ответ");
    switch (result) {
    case 0: text = N_("Успешно. 0 ключей обновлено"); break;
    case 1: text = N_("Успешно. 1 ключ обновлен"); break;
    case 2: text = N_("Успешно. 2 ключа обновлено"); break;
    case 0xFE:
        text = N_("Ошибка. См. напечатанное.\n Либо не поддерживается данной прошивкой,\n либо ключи уже обновлены");
        break;
    case 0xFF: text = N_("Нет связи с сервером ОКП"); break;
    default: break;
    }
    // The prefix and the result text are looked up separately, so each is its own translation
    // entry.
    return GetRes("Результат обновления ключей ОКП: ") + GetRes(text);
}

void AddFNStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    // The phase is a bit mask: 3 is shown as "03h, 3", and of the four rows below, those for bits
    // 0 and 1 are the set ones.
    const int lifeState = driver.FNLifeState();
    lines.AddSeparator();
    lines.AddLine("Состояние фазы жизни", Format("%.2xh, %d", {lifeState, lifeState}));
    lines.AddSeparator();
    lines.AddLine("  Проведена настройка ФН", GetBitStr(lifeState, 0));
    lines.AddLine("  Открыт фискальный режим", GetBitStr(lifeState, 1));
    lines.AddLine("  Закрыт фискальный режим", GetBitStr(lifeState, 2));
    lines.AddLine("  Закончена передача фискальных данных в ОФД", GetBitStr(lifeState, 3));
    lines.AddSeparator();
    const int document = driver.FNCurrentDocument();
    lines.AddLine("Текущий документ", hexAndText(document, FNStatusDocumentTypeToStr(document)));
    const int data = driver.FNDocumentData();
    lines.AddLine("Данные документа", hexAndText(data, FNDocumentDataToStr(data)));
    const int session = driver.FNSessionState();
    lines.AddLine("Состояние смены", hexAndText(session, FNSessionStateToStr(session)));
    const int warnings = driver.FNWarningFlags();
    lines.AddLine("Флаги предупреждения", Format("%.2xh, %d", {warnings, warnings}));
    lines.AddLine("Дата и время ФН", reportDateTime(driver.Date(), driver.Time(), formats));
    lines.AddLine("Номер ФН", driver.SerialNumber());
    // Document numbers and fiscal signs go through UIntStr so that a value with the top bit set is
    // not printed as negative.
    lines.AddLine("Номер последнего ФД", UIntStr(driver.DocumentNumber()));
}

void AddFNExpiration(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    // The Date property holds the expiry date here, but the storage's own clock in AddFNStatus.
    // Write these rows before another driver call replaces it.
    lines.AddLine("Срок действия ФН", FormatDate(driver.Date(), formats));
    lines.AddLine("Кол-во оставшихся отчетов о перерегистрации", num(driver.FreeRegistration()));
    lines.AddLine("Выполнено отчетов о перерегистрации", num(driver.RegistrationNumber()));
}

void AddFNVersion(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Версия ПО ФН", driver.FNSoftVersion());
    const int type = driver.FNSoftType();
    lines.AddLine("Тип ПО ФН", hexAndText(type, FNVersionTypeToStr(type)));
}

void AddFNSessionParams(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Номер смены", num(driver.SessionNumber()));
    // This report shows the shift state as a bare number, unlike AddFNStatus, which adds the text.
    lines.AddLine("Состояние смены", num(driver.FNSessionState()));
    lines.AddLine("Номер чека", num(driver.ReceiptNumber()));
}

void AddFNDocumentAndSign(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Номер ФД", UIntStr(driver.DocumentNumber()));
    lines.AddLine("Фискальный признак", UIntStr(driver.FiscalSign()));
}

void AddCalculationStateReport(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    AddFNDocumentAndSign(lines, driver);
    lines.AddLine("Кол-во неподтвержденных документов", UIntStr(driver.DocumentCount()));
    // After this query, Date and Time describe the oldest unconfirmed document, not the current
    // moment.
    lines.AddLine("Дата первого неподтвержденного документа", reportDateTime(driver.Date(), driver.Time(), formats));
}

void AddFreeMemoryResource(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Ресурс данных 5 летнего хранения", UIntStr(driver.FN5YearResource()) + " " + GetRes("документов"));
    lines.AddLine("Ресурс данных 30 дневного хранения", UIntStr(driver.FN30DayResource()) + " " + GetRes("Кб"));
    const int fill = driver.FNMarkingFillPercentage();
    // A negative percentage means there is nothing to show and drops the row; 0 is a real value
    // and is printed.
    if (fill >= 0)
        lines.AddLine("Процент заполнения оласти хранения увед. о реализации маркир. товара", num(fill) + " %");
}

void AddFNDocumentSize(TReportLines& lines, TDriver& driver)
{
    lines.AddLine("Размер текущего документа для ОФД, байт", num(driver.DocumentSize()));
    lines.AddLine("Размер текущего уведомления о реализации маркированных товаров для ОИСМ, байт",
                  num(driver.NotificationSize()));
}

void AddReasonCodeExLines(TReportLines& lines, int reasonCodeEx, const TReasonTextFn& reasonText)
{
    lines.AddLine("Код причины изменения сведений о ККТ", UIntStr(reasonCodeEx));
    for (int bit = 0; bit < 32; ++bit) {
        // Bits 22 to 30 get no row even when set, though they still count in the number above.
        // With bits 0 and 31 set there are two rows, and the number is 2147483649.
        if ((bit > 21 && bit < 31) || !TestBit(reasonCodeEx, bit))
            continue;
        // Calling an empty std::function would throw, so without a callback the row appears with a
        // blank caption.
        const std::string caption = "  " + (reasonText ? reasonText(bit) : std::string());
        // Clear bits were skipped above, so the answer here is a constant yes.
        lines.AddLineWidth(caption, BoolToYesNo(true), kFNBoolWidth);
    }
}

// Writes the rows common to all documents first, then those that depend on the type. A type
// without a case gets just the common rows.
void AddFoundDocument(TReportLines& lines, TDriver& driver, const TReportFormats& formats,
                      const TReasonTextFn& reasonText)
{
    const int type = driver.DocumentType();
    lines.AddLine("Тип фиск. документа", num(type) + ", " + FNFindDocumentTypeToStr(type));
    lines.AddBool("Получена ли квитанция из ОФД", driver.OFDTicketReceived());
    lines.AddLine("Дата", reportDateTime(driver.Date(), driver.Time(), formats));
    AddFNDocumentAndSign(lines, driver);
    switch (type) {
    case 1: addRegistrationData(lines, driver); break;
    case 2:
    case 5: lines.AddLine("Номер смены", num(driver.SessionNumber())); break;
    case 3:
    case 4:
    case 31:
        // These three types share the operation rows; the sum is printed with two decimals and the
        // page's decimal separator.
        lines.AddLine("Тип операции", num(driver.OperationType()));
        lines.AddLine("Сумма операции", FormatMoney(driver.Summ1(), 2, formats.decimalSeparator));
        break;
    case 6:
        lines.AddLine("ИНН", driver.INN());
        lines.AddLine("Рег. номер ККТ", driver.KKTRegistrationNumber());
        break;
    case 11:
        addRegistrationData(lines, driver);
        lines.AddLine("Код причины перерегистрации", num(driver.RegistrationReasonCode()));
        AddReasonCodeExLines(lines, driver.RegistrationReasonCodeEx(), reasonText);
        break;
    case 21:
        lines.AddLine("Кол-во неподтвержд. документов", num(driver.DocumentCount()));
        // Date and Time already hold the document's own moment, printed above, so the first
        // unconfirmed document comes from the second pair, Date2 and Time2.
        lines.AddLine("Дата 1-го неподтвержд. документа", reportDateTime(driver.Date2(), driver.Time2(), formats));
        break;
    default: break;
    }
}
