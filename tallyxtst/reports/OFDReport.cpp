/*
 * Writes the report blocks about the exchange with the OFD and the notification queue. Most blocks
 * format properties that an earlier driver call left behind, so they must run before another call
 * replaces those values. AddOFDExchangeDetails differs: it reads the device tables itself, field
 * by field, and asks for the service state last. Numeric codes become text through small lookup
 * functions which have a fallback for unknown values.
 */
#include "OFDReport.h"

#include "BinUtils.h"
#include "FNStatusReport.h"
#include "LangUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

namespace {

std::string joinedAddress(TDriver& driver, int table, int firstField)
{
    std::string text;
    for (int field = firstField; field < firstField + 4; ++field) {
        if (field > firstField)
            text += ".";
        text += std::to_string(driver.ReadTableInt(table, 1, field));
    }
    return text;
}

} // namespace

// The flag alone decides whether there is an error: when it is 0 the code is ignored. With the
// flag set, code 3 gives "3, " and the third text.
std::string OFDErrorToStr(int errorFlag, int errorCode)
{
    if (errorFlag == 0)
        return GetRes("0, Нет ошибок");
    static const char* const kErrors[] = {N_("Неверный фискальный признак"),
                                          N_("Неверный формат квитанции"),
                                          N_("Неверный номер ФД"),
                                          N_("Неверный номер ФН"),
                                          N_("Неверный CRC"),
                                          N_("Неверный ИНН ОФД")};
    // Codes start at 1 and the array at 0. The range test comes before the indexing, so code 0 or
    // 7 takes the fallback text and never reaches the array.
    const char* text = errorCode >= 1 && errorCode <= 6 ? kErrors[errorCode - 1] : N_("Неизвестный код ошибки");
    return std::to_string(errorCode) + ", " + GetRes(text);
}

std::string MessageStateToStr(int state)
{
    switch (state) {
    case 0: return GetRes("нет активного обмена");
    case 1: return GetRes("начато чтение уведомления");
    case 2: return GetRes("ожидание квитанции на уведомление");
    default: return GetRes("неизвестное значение");
    }
}

void AddInfoExchangeStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    // Captions are in bit order from bit 0, one for each of the six bits the loop below tests.
    // Status 5 marks the first and third as set.
    static const char* const kBits[] = {
        N_("Транспортное соединение установлено"),   N_("Есть сообщение для передачи в ОФД"),
        N_("Ожидание ответного сообщения от ОФД"),   N_("Есть команда от ОФД"),
        N_("Изменились настройки соединения с ОФД"), N_("Ожидание ответа на команду от ОФД"),
    };
    const int status = driver.InfoExchangeStatus();
    lines.AddSeparator();
    // The raw status is printed in hex, so bits above the six decoded ones can still be seen here:
    // 0x45 shows as "45h".
    lines.AddLine("Статус инф. обмена", Format("%.1xh", {status}));
    lines.AddSeparator();
    for (int bit = 0; bit < 6; ++bit)
        lines.AddBool(kBits[bit], TestBit(status, bit));
    lines.AddSeparator();
    // Only state 1 counts as reading; state 2, waiting for the ticket, is shown as false like the
    // rest.
    lines.AddBool("Состояние чтения сообщения", driver.MessageState() == 1);
    lines.AddLine("Количество сообщений для ОФД", std::to_string(driver.MessageCount()));
    lines.AddLine("Номер документа для ОФД первого в очереди", std::to_string(driver.DocumentNumber()));
    // The driver keeps date and time as two numbers, and their sum is the single date-time value
    // the formatter takes.
    lines.AddLine("Дата и время документа для ОФД первого в очереди",
                  FormatDateTime(driver.Date() + driver.Time(), formats));
}

void AddOFDTicket(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    lines.AddSeparator();
    lines.AddText(GetRes("Квитанция"));
    lines.AddSeparator();
    lines.AddLine("Дата и время", FormatDateTime(driver.Date() + driver.Time(), formats));
    // The sign is printed as the hex digits of its bytes, not as the string itself.
    lines.AddLine("Фискальный признак ОФД", StrToHex(driver.FiscalSignOFD()));
    lines.AddLine("Номер ФД", UIntStr(driver.DocumentNumber()));
}

void AddKMServerExchangeStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    const int state = driver.MessageState();
    lines.AddText(GetRes("Состояние передачи уведомлений   : ") + std::to_string(state) + ", " +
                  MessageStateToStr(state));
    lines.AddText(GetRes("Количество уведомлений в очереди : ") + std::to_string(driver.MessageCount()));
    lines.AddText(GetRes("Номер текущего уведомления       : ") + std::to_string(driver.MessageNumber()));
    // A zero sum means that there is no current notification, so the line says that tickets have
    // come for all of them instead of formatting an empty date.
    const double when = driver.Date() + driver.Time();
    if (when != 0)
        lines.AddText(GetRes("Дата и время текущего уведомления: ") + FormatDateTime(when, formats));
    else
        lines.AddText(GetRes("Дата и время текущего уведомления: ") + GetRes("на все уведомления получена квитанция"));
    lines.AddText(GetRes("Заполн. обл. хранения уведомлений  : ") + std::to_string(driver.FreeMemorySize()) + "%");
}

// Installation is tested first because the status matters only for an installed service. A status
// other than ssRunning is reported as stopped, including any intermediate one.
std::string ServiceStateText(const TServiceState& state)
{
    if (!state.installed)
        return GetRes("Служба не установлена");
    if (state.status == ssRunning)
        return GetRes("Служба запущена");
    return GetRes("Служба остановлена");
}

void AddOFDExchangeDetails(TReportLines& lines, TDriver& driver, const std::function<TServiceState()>& service)
{
    lines.AddSeparator();
    lines.AddText(" " + GetRes("Лог обмена с ОФД"));
    lines.AddSeparator();
    // Both values are read before the line is added, so a failed read leaves the heading without a
    // half-made answer line.
    const int errorFlag = driver.ReadTableInt(20, 1, 6);
    const int errorCode = driver.ReadTableInt(20, 1, 7);
    lines.AddText(RU_(" Код ответа ОФД: ") + OFDErrorToStr(errorFlag, errorCode));
    // Fields 8 to 17 hold the log text in pieces. Empty ones are left out so that a short log adds
    // no blank lines.
    for (int field = 8; field <= 17; ++field) {
        const std::string text = driver.ReadTableStr(20, 1, field);
        if (!text.empty())
            lines.AddMemoLine(text);
    }
    lines.AddSeparator();
    lines.AddText(" " + GetRes("Параметры обмена с ОФД"));
    lines.AddSeparator();
    // Tables 18 and 19 are renumbered by the driver class for the connected model, so these reads
    // also query model parameters and can abort there. Tables 16 and 20 are used as given.
    lines.AddText(RU_(" ИНН ОФД    : ") + driver.ReadTableStr(18, 1, 12));
    lines.AddText(RU_(" Сервер ОФД : ") + driver.ReadTableStr(19, 1, 1));
    lines.AddText(RU_(" Порт ОФД   : ") + std::to_string(driver.ReadTableInt(19, 1, 2)));
    lines.AddText("");
    lines.AddText(driver.ReadTableInt(16, 1, 1) != 0 ? RU_(" IP KKT     : Статический")
                                                     : RU_(" IP KKT     : Динамический"));
    lines.AddText(RU_(" IP ККТ     : ") + joinedAddress(driver, 16, 3));
    lines.AddText("");
    lines.AddText(driver.ReadTableInt(16, 1, 19) != 0 ? RU_(" Socks5 клиент: Включен")
                                                      : RU_(" Socks5 клиент: Выключен"));
    // The proxy address takes fields 20 to 23 of the table, and its port follows in field 24.
    lines.AddText(" IP Socks5  : " + joinedAddress(driver, 16, 20));
    lines.AddText(RU_(" Порт Socks5: ") + std::to_string(driver.ReadTableInt(16, 1, 24)));
    lines.AddText("");
    // The service is queried here, after the last table read, so an aborted report never calls the
    // function.
    lines.AddText(" Ferrule    : " + ServiceStateText(service()));
}
