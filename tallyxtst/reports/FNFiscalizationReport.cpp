/*
 * Turns the fiscalisation result left in the driver into report lines and, in the same pass,
 * collects the values the page takes back into its fields. The caller has already run the query;
 * the code reads the driver's properties, fills two gaps from the fiscal-storage table where
 * allowed, and writes each bit mask as a number followed by one yes/no row per bit. The two box
 * functions go the other way, packing check boxes into the same masks.
 */
#include "FNFiscalizationReport.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "PageConvert.h"
#include "TextFormat.h"
#include "untDriver.h"

namespace {

// A name's place in the list is its bit number: the value 5 gives yes on the first and third rows.
// Reordering or dropping a name shifts every row after it, and bits past the end of the list get
// no row.
void addBits(TReportLines& lines, int value, std::initializer_list<const char*> names)
{
    int bit = 0;
    for (const char* name : names)
        lines.AddBool(name, TestBit(value, bit++));
}

} // namespace

std::string RegistrationReasonCodeToStr(int code)
{
    switch (code) {
    // Code 0 has no text, so its report row ends after the comma.
    case 0: return {};
    case 1: return GetRes("Замена ФН");
    case 2: return GetRes("Замена ОФД");
    case 3: return GetRes("Изменение реквизитов");
    case 4: return GetRes("Изменение настроек ККТ");
    default: return GetRes("Неизвестный код");
    }
}

TFiscalizationResult AddFiscalizationResult(TReportLines& lines, TDriver& driver, bool byNumber, int fsTable,
                                            const TReportFormats& formats, const TReasonTextFn& reasonText)
{
    TFiscalizationResult result;
    std::string innOfd = driver.INNOFD();
    // Only an empty string triggers the table read; a value made of blanks is shown as the driver
    // returned it.
    if (!byNumber && innOfd.empty() && !driver.IsModelType2())
        innOfd = driver.ReadTableStr(fsTable, 1, 12);
    int workModeEx = driver.WorkModeEx();
    if (!byNumber && workModeEx == 0 && !driver.IsModelType2())
        workModeEx = driver.ReadTableDef(fsTable, 1, 21, 0);

    lines.AddMemoLine(
        GetRes(byNumber ? "Запрос итогов фискализации ФН по номеру" : N_("Запрос итогов фискализации ФН")));
    lines.AddSeparator();
    const std::string inn = driver.INN();
    lines.AddLine("ИНН", inn);
    lines.AddLine("ИНН ОФД", innOfd);
    // The line above shows the raw value, while the field gets a trimmed one only for the result
    // by number. The registration number below is trimmed in both cases.
    result.INN = byNumber ? TrimText(inn) : inn;
    const std::string rnm = driver.KKTRegistrationNumber();
    lines.AddLine("Рег. номер ККТ", rnm);
    result.KKTRegistrationNumber = TrimText(rnm);

    result.TaxType = driver.TaxType();
    lines.AddLine("Код сист. налогообложения", std::to_string(result.TaxType));
    addBits(
        lines, result.TaxType,
        {N_("  ОСН"), N_("  УСН доход"), N_("  УСН доход минус расход"), N_("  ЕНВД"), N_("  ЕСХН"), N_("  Патент")});

    result.WorkMode = driver.WorkMode();
    lines.AddLine("Режим работы", std::to_string(result.WorkMode));
    addBits(lines, result.WorkMode,
            {N_("  Шифрование"), N_("  Автономный режим"), N_("  Автоматический режим"),
             N_("  Применение в сфере услуг"), N_("  Режим БСО"), N_("  Применение в Интернет"),
             N_("  ККТ в общественном питании"), N_("  Оптовая торговля с организациями и ИП")});

    result.WorkModeEx = workModeEx;
    lines.AddLine("Расширенные признаки работы ККТ", std::to_string(workModeEx));
    addBits(lines, workModeEx,
            {N_("  Продажа подакцизного товара"), N_("  Признак проведения азартных игр"),
             N_("  Признак проведения лотереи"), N_("  Признак установки принтера в автомате"),
             N_("  Признак торговли маркиров. товарами (1.2)"), N_("  Признак ломбардной деятельности (1.2)"),
             N_("  Признак страховой деятельности (1.2)"), N_("  ККТ с торговым автоматом (1.2)")});

    lines.AddLine("Дата", FormatDate(driver.Date(), formats));
    lines.AddLine("Время", FormatTime(driver.Time(), formats));
    const int reason = driver.RegistrationReasonCode();
    lines.AddLine("Код причины перерегистрации", Format("%d, %s", {reason, RegistrationReasonCodeToStr(reason)}));
    AddReasonCodeExLines(lines, driver.RegistrationReasonCodeEx(), reasonText);
    AddFNDocumentAndSign(lines, driver);
    return result;
}

int TaxTypeOfBoxes(const bool taxBoxes[5])
{
    // Five boxes cover six bit positions: bit 3 has a row in the report but no box here, so box 3
    // maps to bit 4 and box 4 to bit 5. Boxes 0, 3 and 4 together give 1 + 16 + 32 = 49.
    static const int kBits[5] = {0, 1, 2, 4, 5};
    int value = 0;
    for (int i = 0; i < 5; ++i)
        if (taxBoxes[i])
            value |= 1 << kBits[i];
    return value;
}

// The box index is the bit number: boxes 0 and 2 give 1 + 4 = 5, and no boxes give 0.
int BitsOfBoxes(const bool boxes[8])
{
    int value = 0;
    for (int i = 0; i < 8; ++i)
        if (boxes[i])
            value |= 1 << i;
    return value;
}
