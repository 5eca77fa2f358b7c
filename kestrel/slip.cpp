/*
 * Lays out the registration report as lines of text for a slip. AddRegParamsToSlip walks through
 * the registration parameters in a fixed order and passes them to the TSlip methods, which centre,
 * wrap or pair them up and append to FLines. Bit masks are printed by using the bit number as an
 * index into the name tables. Widths are counted in characters, not bytes, since the UTF-8
 * Cyrillic texts take two bytes a letter.
 */
#include "slip.h"

#include "StringUtils.h"
#include "TextFormat.h"
#include "fmuReasonCodes.h"
#include "untController.h"

#include <cmath>
#include <cstdio>

namespace {

int Length(const std::string& text) { return static_cast<int>(Utf8Length(text)); }

// Callers pass differences such as FWidth minus a length; a negative one gives no blanks.
std::string Blanks(int count) { return count > 0 ? std::string(static_cast<size_t>(count), ' ') : std::string(); }

// The first count characters of a text.
std::string LeftChars(const std::string& text, int count) { return Format("%.*s", {count, text}); }

// In these four tables the position is the bit number of the mask, so entries must not be
// reordered, and the loop limits below must match the table sizes.
const char* const kTaxSystems[] = {" [ОСН]",  " [УСН доход]", " [УСН доход минус расход]",
                                   " [ЕНВД]", " [ЕСХН]",      " [ПСН]"};
const char* const kWorkModes[] = {" [Шифрование]",
                                  " [Автономный режим]",
                                  " [Автоматический режим]",
                                  " [Примен. в сф. услуг]",
                                  " [Режим БСО]",
                                  " [Примен. в Интернет]",
                                  " [ККТ в общественном питании]",
                                  " [Оптовая торговля с организациями и ИП]"};
const char* const kWorkModesEx[] = {
    " [Продажа подакцизного товара]",   " [Проведение азартных игр]",          " [Проведение лотереи]",
    " [Установка принтера в автомате]", " [Торговля маркированными товарами]", " [Ломбардная деятельность]",
    " [Страховая деятельность]",        " [ККТ с торговым автоматом]"};
const char* const kAgents[] = {" [Банк. плат. агент]", " [Банк. плат. субагент]", " [Плат. агент]", " [Плат. субагент]",
                               " [Поверенный]",        " [Комиссионер]",          " [Агент]"};

bool BitSet(uint32_t value, int bit) { return (value >> bit) & 1u; }

} // namespace

void TSlip::AddStr(const std::string& text, bool centred)
{
    const int length = Length(text);
    if (centred) {
        // At a width of 32 the 19 characters of the report title get (32 - 19) / 2 = 6 blanks.
        // Centred text is not wrapped: a longer one goes out whole, without blanks.
        FLines.push_back(Blanks((FWidth - length) / 2) + text);
        return;
    }
    // Without this branch a width of 0 would yield empty pieces, and the loop below would never
    // end.
    if (FWidth < 1) {
        if (!text.empty())
            FLines.push_back(text);
        return;
    }
    std::string rest = text;
    while (!rest.empty()) {
        std::string piece = LeftChars(rest, FWidth);
        // The piece is cut by characters but erased by its size in bytes, so rest continues at the
        // next whole character. At a width of 32, a text of 70 characters becomes lines of 32, 32
        // and 6.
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
    // At a width of 32, "Номер ФД:" (9) and "12" (2) get 21 blanks, which puts the value at the
    // right edge. When the two do not fit, one blank separates them and AddStr wraps the line.
    const int blanks = std::max(1, FWidth - Length(label) - Length(value));
    AddStr(label + Blanks(blanks) + value);
}

void TSlip::AddPair2(const std::string& label, const std::string& value)
{
    // Pads the label to FWidth2 so that the colons line up. A longer label pushes its colon to the
    // right, and the line is not wrapped.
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
    // An unknown code gives an empty text, so the report still prints the label, with no value.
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
    // Infinite, NaN and very large values are stopped before DecodeDateTime and give an empty
    // text.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6)
        return {};
    const TDateTimeParts p = DecodeDateTime(dateTime); // seconds are shown truncated
    return Format("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", {p.Day, p.Month, p.Year, p.Hour, p.Minute, p.Second});
}

void AddRegParamsToSlip(TSlip& slip, bool header, const TRegParams& p,
                        const std::function<std::string(double)>& dateTimeToStr)
{
    // dateTimeToStr is called in this block alone; with header set it must not be empty, as
    // calling an empty std::function throws.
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

    // A first registration has no reason for a change, and one with a new FN omits this line as
    // well. The extended codes below do not depend on NewFN.
    if (!p.FirstTime && !p.NewFN)
        slip.AddPair("Причина перерегистр.:", ReasonCodeToStr(p.ReasonCode));
    if (!p.FirstTime && p.FFD > kFFD105) {
        slip.AddStr("Расширенные коды причин изменения сведений о ККТ:");
        for (int bit = 0; bit < 32; ++bit) {
            // Bits 22 to 30 are passed over even when set. A mask of 0x80000005 prints the codes
            // 0, 2 and 31.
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
    // A mask of 33 (bits 0 and 5) prints the first and the last name of the table.
    for (int bit = 0; bit < 6; ++bit)
        if (BitSet(p.TaxSystem, bit))
            slip.AddStr(kTaxSystems[bit]);

    slip.AddStr("Режим работы");
    for (int bit = 0; bit < 8; ++bit) {
        if (!BitSet(p.WorkMode, bit))
            continue;
        slip.AddStr(kWorkModes[bit]);
        // The automat number directly follows the line of its mode and is left out when that mode
        // is not set.
        if (bit == kWorkModeAutomatic)
            slip.AddPair(" Номер автомата", p.AutomatNumber);
    }
    for (int bit = 0; bit < 8; ++bit)
        if (BitSet(p.WorkModeEx, bit))
            slip.AddStr(kWorkModesEx[bit]);

    slip.AddStr("Признак агента");
    // An empty mask is stated outright, while the tax and mode sections above show just their
    // heading in that case.
    if (p.Agent != 0) {
        for (int bit = 0; bit < 7; ++bit)
            if (BitSet(p.Agent, bit))
                slip.AddStr(kAgents[bit]);
    } else {
        slip.AddStr(" Нет");
    }
}

// Prints the controller's RegParams as they stand at the moment of the call.
void AddRegParamsToSlip(TSlip& slip, bool header) { AddRegParamsToSlip(slip, header, GetController().RegParams); }
