/*
 * Formats sums that a preceding driver call has left in the driver's properties; nothing here
 * requests them. Amounts stay 64-bit integers in ten-thousandths up to MoneyLine, which produces
 * the text, so adding them up loses no precision. The captions are held in arrays whose order must
 * match the numbering of the sums.
 */
#include "SummReports.h"

#include "LangUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

namespace {

// Gives loops indexed access to the separate getters. Numbers start at 1, and one outside 1 to 15
// reads Summ16, so callers must keep to 1 to 16.
int64_t summ(TDriver& driver, int index)
{
    switch (index) {
    case 1: return driver.Summ1();
    case 2: return driver.Summ2();
    case 3: return driver.Summ3();
    case 4: return driver.Summ4();
    case 5: return driver.Summ5();
    case 6: return driver.Summ6();
    case 7: return driver.Summ7();
    case 8: return driver.Summ8();
    case 9: return driver.Summ9();
    case 10: return driver.Summ10();
    case 11: return driver.Summ11();
    case 12: return driver.Summ12();
    case 13: return driver.Summ13();
    case 14: return driver.Summ14();
    case 15: return driver.Summ15();
    default: return driver.Summ16();
    }
}

const std::string kDashes(25, '-');

} // namespace

// An amount of 125000 stands for 12.5 and is shown with two decimals, "12.50" when the separator
// is a point.
std::string MoneyLine(const std::string& name, int64_t amount, char decimalSeparator)
{
    return name + ": " + FormatMoney(amount, 2, decimalSeparator);
}

void AddNonClearableSumm(TReportLines& lines, TDriver& driver, char sep)
{
    static const char* const kNames[] = {N_("Приход"), N_("Возврат прихода"), N_("Расход"), N_("Возврат расхода")};
    for (int i = 0; i < 4; ++i)
        lines.AddText(MoneyLine(GetRes(kNames[i]), summ(driver, i + 1), sep));
}

// Types count from 1, the array from 0. An unknown type gives an empty string, which leaves the
// header of the extended sums without a type name but still valid.
std::string CheckTypeToStr(int checkType)
{
    static const char* const kTypes[] = {N_("прихода"), N_("возврата прихода"), N_("расхода"), N_("возврата расхода"),
                                         N_("коррекции")};
    return checkType >= 1 && checkType <= 5 ? GetRes(kTypes[checkType - 1]) : std::string();
}

void AddNonClearableSummEx(TReportLines& lines, TDriver& driver, int checkType, char sep)
{
    lines.AddText(Format("%s %s:", {GetRes("Необн. суммы"), CheckTypeToStr(driver.CheckType())}));
    // For corrections only the first four sums have a meaning of their own, so they get names and
    // the function returns before the generic list and its total. The names are padded to equal
    // length to align the colons.
    if (checkType == 5) {
        static const char* const kNames[] = {RU_("Коррекция прихода         "), RU_("Коррекция возврата прихода"),
                                             RU_("Коррекция расхода         "), RU_("Коррекция возврата расхода")};
        for (int i = 0; i < 4; ++i)
            lines.AddText(MoneyLine(kNames[i], summ(driver, i + 1), sep));
        return;
    }
    int64_t total = 0;
    for (int i = 1; i <= 16; ++i) {
        const int64_t value = summ(driver, i);
        total += value;
        // "%-2d" pads one-digit numbers, so "Summ1 " is as wide as "Summ16" and as "Total " below.
        lines.AddText(MoneyLine(Format("Summ%-2d", {i}), value, sep));
    }
    lines.AddText(kDashes);
    lines.AddText(MoneyLine("Total ", total, sep));
}

void AddWareBaseCashRegs(TReportLines& lines, TDriver& driver, char sep)
{
    lines.AddText(Format("%s: %d", {GetRes("Запрос денежных регистров по коду товара"), driver.WareCode()}));
    lines.AddText("");
    // Pairs each caption with its value, so that a row can be moved or added without touching the
    // loop. The values are read from the driver while the array is built; the captions are
    // translated only on output.
    const struct
    {
        const char* name;
        int64_t value;
    } rows[] = {
        {N_("Регистр продаж по данному товару в чеке"), driver.RegSaleRec()},
        {N_("Регистр покупок по данному товару в чеке"), driver.RegBuyRec()},
        {N_("Регистр возврата продаж по данному товару в чеке"), driver.RegSaleReturnRec()},
        {N_("Регистр возврата покупок по данному товару в чеке"), driver.RegBuyReturnRec()},
        {N_("Регистр продаж по данному товару за смену"), driver.RegSaleSession()},
        {N_("Регистр покупок по данному товару за смену"), driver.RegBuySession()},
        {N_("Регистр возврата продаж по данному товару за смену"), driver.RegSaleReturnSession()},
        {N_("Регистр возврата покупок по данному товару за смену"), driver.RegBuyReturnSession()},
    };
    for (const auto& row : rows)
        lines.AddText(MoneyLine(GetRes(row.name), row.value, sep));
}
