/*
 * Builds the text lines of a registration report slip from a set of registration parameters. The
 * report routine walks the parameters in print order and passes label and value pairs, headings
 * and bit-flag names to the slip, which pads or wraps them and appends them to FLines. Codes,
 * dates and bit masks are turned into text by the helpers here before they reach the slip. Widths
 * are counted in UTF-8 characters, not bytes, so Cyrillic labels line up.
 */
#include "slip.h"

#include "TextFormat.h"
#include "fmuReasonCodes.h"
#include "untController.h"

#include <cmath>
#include <cstdio>

namespace {

// Character count, not byte count: a Cyrillic letter takes two bytes in UTF-8 but one column on
// the slip.
int Length(const std::string& text) { return static_cast<int>(Utf8Length(text)); }

// A zero or negative count gives an empty string, so callers can pass a width difference without
// checking its sign.
std::string Blanks(int count) { return count > 0 ? std::string(static_cast<size_t>(count), ' ') : std::string(); }

// The first count characters of a text.
std::string LeftChars(const std::string& text, int count) { return Format("%.*s", {count, text}); }

// Civil date of a day count since 1970-01-01.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    // Moves day 0 to 1 March of year 0, so the leap day falls at the end of each counted year.
    z += 719468;
    // A 400-year era has 146097 days. Subtracting 146096 first makes the division round down for
    // negative days, which keeps doe in 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March, 0 to 11. For 1970-01-01 doy is 306, so mp is 10, which gives
    // day 1 and month 1.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they add one.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The index in this and the following tables is the bit number in the matching mask. Entry order
// and the loop bounds in AddRegParamsToSlip must stay in step with them.
const char* const kTaxSystems[] = {" [ОСН]", " [УСН доход]", " [УСН доход минус расход]", " [ЕНВД]", " [ЕСХН]", " [ПСН]"};
const char* const kWorkModes[] = {" [Шифрование]",         " [Автономный режим]",
                                  " [Автоматический режим]", " [Примен. в сф. услуг]",
                                  " [Режим БСО]",           " [Примен. в Интернет]",
                                  " [ККТ в общественном питании]", " [Оптовая торговля с организациями и ИП]"};
const char* const kWorkModesEx[] = {" [Продажа подакцизного товара]", " [Проведение азартных игр]",
                                    " [Проведение лотереи]",          " [Установка принтера в автомате]",
                                    " [Торговля маркированными товарами]", " [Ломбардная деятельность]",
                                    " [Страховая деятельность]",      " [ККТ с торговым автоматом]"};
const char* const kAgents[] = {" [Банк. плат. агент]", " [Банк. плат. субагент]", " [Плат. агент]", " [Плат. субагент]",
                               " [Поверенный]",        " [Комиссионер]",          " [Агент]"};

bool BitSet(uint32_t value, int bit) { return (value >> bit) & 1u; }

} // namespace

void TSlip::AddStr(const std::string& text, bool centred)
{
    const int length = Length(text);
    if (centred) {
        // Centred text gets left padding only and is never wrapped. Width 32 and length 19 give 6
        // blanks; text wider than the slip gets none.
        FLines.push_back(Blanks((FWidth - length) / 2) + text);
        return;
    }
    // Without a usable width the text goes out as one line, since pieces of zero characters would
    // never shorten the rest.
    if (FWidth < 1) {
        if (!text.empty())
            FLines.push_back(text);
        return;
    }
    std::string rest = text;
    while (!rest.empty()) {
        std::string piece = LeftChars(rest, FWidth);
        // Erases by bytes what LeftChars took by characters, so the next piece starts exactly
        // where this one ended. Empty text adds no line.
        rest.erase(0, piece.size());
        FLines.push_back(std::move(piece));
    }
}

void TSlip::AddPair(const std::string& label, const std::string& value)
{
    if (!FRightAligned) {
        AddPair2(label, value);
        return;
    }
    // At least one blank separates label and value. With width 32, label 8 and value 10 there are
    // 14; a pair that is too long is then wrapped by AddStr.
    const int blanks = std::max(1, FWidth - Length(label) - Length(value));
    AddStr(label + Blanks(blanks) + value);
}

void TSlip::AddPair2(const std::string& label, const std::string& value)
{
    // Pads the label to FWidth2 so the colons line up; a longer label pushes its colon right. The
    // line bypasses AddStr and is not wrapped.
    FLines.push_back(label + Blanks(FWidth2 - Length(label)) + ": " + value);
}

std::string FFDVersionToStr(int code)
{
    switch (code) {
    case 0: return "ФФД 1.0 beta";
    case 1: return "ФФД 1.0 new";
    case 2: return "ФФД 1.05";
    case 3: return "ФФД 1.1";
    case 4: return "ФФД 1.2";
    // An unknown code gives an empty string, so the report still prints the label, with no value.
    default: return {};
    }
}

std::string ReasonCodeToStr(int code)
{
    switch (code) {
    case 1: return "Замена ФН";
    case 2: return "Замена ОФД";
    case 3: return "Изменение реквизитов";
    case 4: return "Изменение настроек ККТ";
    default: return {};
    }
}

int CompareVersion(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t b1, uint32_t b2, uint32_t b3,
                   uint32_t b4)
{
    const uint32_t a[] = {a1, a2, a3, a4};
    const uint32_t b[] = {b1, b2, b3, b4};
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

std::string DefaultDateTimeToStr(double dateTime)
{
    // Rejects NaN, infinities and huge values before llround, whose result would otherwise be
    // unspecified when out of range.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6)
        return {};
    // Whole milliseconds, as the date-time type keeps them; seconds are shown truncated.
    const int64_t ms = static_cast<int64_t>(std::llround(dateTime * 86400000.0));
    int64_t days = ms / 86400000;
    int64_t msOfDay = ms % 86400000;
    // Division truncates toward zero, so a negative remainder borrows a day to bring the time into
    // 0..86399999.
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    int year = 0, month = 0, day = 0;
    // 25569 is the day number of 1970-01-01 counted from 1899-12-30. An input of 25569.5 prints as
    // 01.01.1970 12:00:00.
    CivilFromDays(days - 25569, year, month, day);
    const int64_t seconds = msOfDay / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

void AddRegParamsToSlip(TSlip& slip, bool header, const TRegParams& p,
                        const std::function<std::string(double)>& dateTimeToStr)
{
    // The date formatter is called only for the header, so it must hold a callable when header is
    // true.
    if (header) {
        slip.AddStr("ОТЧЕТ О РЕГИСТРАЦИИ", true);
        slip.AddPair("Дата, Время:", dateTimeToStr(p.DateTime));
        slip.AddPair("Номер ФД:", std::to_string(p.DocNumber));
        slip.AddPair("ФПД:", p.FiscalSign);
    }
    slip.AddPair("РНМ ККТ:", p.RNM);
    slip.AddPair("ЗН ККТ:", p.KKTSerial);
    slip.AddPair("ЗН ФН:", p.FNSerial);
    slip.AddPair("Пользователь:", p.User);
    slip.AddPair("ИНН пользователя:", p.INN);
    slip.AddPair("Кассир:", p.Cashier);
    if (!p.CashierINN.empty())
        slip.AddPair("ИНН кассира:", p.CashierINN);
    slip.AddPair("Адрес расчета:", p.Address);
    slip.AddPair("Место расчета:", p.PayPlace);
    slip.AddPair("E-mail отправит.:", p.SenderEmail);
    slip.AddPair("Сайт налог. органа:", p.TaxOfficeURL);
    slip.AddPair("Версия ФФД:", FFDVersionToStr(p.FFD));

    if (!p.FirstTime && !p.NewFN)
        slip.AddPair("Причина перерегистр.:", ReasonCodeToStr(p.ReasonCode));
    // The extended codes come from a 32-bit mask and can print several lines, unlike the single
    // ReasonCode above.
    if (!p.FirstTime && p.FFD > kFFD105) {
        slip.AddStr("Расширенные коды причин изменения сведений о ККТ:");
        for (int bit = 0; bit < 32; ++bit) {
            // Bits 22 to 30 are passed over even when set; bit 31 is still printed.
            if (bit > 21 && bit < 31)
                continue;
            if (BitSet(p.ReasonCodesEx, bit))
                slip.AddStr("  " + std::to_string(bit) + " [" + ReasonCodeExText(bit) + "]");
        }
    }

    slip.AddPair("Имя ОФД:", p.OFDName);
    slip.AddPair("ИНН ОФД:", p.OFDINN);
    if (!p.OFDUrl.empty())
        slip.AddPair("Сайт ОФД:", p.OFDUrl);
    slip.AddPair("Сервер ОФД:", p.OFDServer);
    slip.AddPair("Порт ОФД:", std::to_string(p.OFDPort));
    if (p.FFD == kFFD12) {
        slip.AddPair("Сервер КМ:", p.ServerKM);
        slip.AddPair("Порт КМ:", std::to_string(p.PortKM));
    }

    slip.AddStr("Системы налогообложения");
    // Several systems can be set at once: a mask of 5 has bits 0 and 2, so it prints the first and
    // third names.
    for (int bit = 0; bit < 6; ++bit)
        if (BitSet(p.TaxSystem, bit))
            slip.AddStr(kTaxSystems[bit]);

    slip.AddStr("Режим работы");
    for (int bit = 0; bit < 8; ++bit) {
        if (!BitSet(p.WorkMode, bit))
            continue;
        slip.AddStr(kWorkModes[bit]);
        // kWorkModeAutomatic is compared as a bit number, not as a mask. The machine number
        // follows its mode line directly.
        if (bit == kWorkModeAutomatic)
            slip.AddPair(" Номер автомата", p.AutomatNumber);
    }
    for (int bit = 0; bit < 8; ++bit)
        if (BitSet(p.WorkModeEx, bit))
            slip.AddStr(kWorkModesEx[bit]);

    slip.AddStr("Признак агента");
    // Zero is handled apart so that the heading is followed by an explicit "Нет" rather than by
    // nothing.
    if (p.Agent != 0) {
        for (int bit = 0; bit < 7; ++bit)
            if (BitSet(p.Agent, bit))
                slip.AddStr(kAgents[bit]);
    } else {
        slip.AddStr(" Нет");
    }
}

// Prints the controller's current RegParams, leaving the date formatter to its default argument.
void AddRegParamsToSlip(TSlip& slip, bool header) { AddRegParamsToSlip(slip, header, GetController().RegParams); }
