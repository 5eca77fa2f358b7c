/*
 * Composes the translated text lines that describe a receipt.
 */
#include "ReceiptDbText.h"

#include "LangUtils.h"
#include "TextFormat.h"

std::string DBDocTypeToStr(int docType)
{
    switch (docType) {
    case 1: return GetRes("ПРИХОД");
    case 2: return GetRes("РАСХОД");
    case 3: return GetRes("ВОЗВРАТ ПРИХОДА");
    case 4: return GetRes("ВОЗВРАТ РАСХОДА");
    default: return {};
    }
}

std::vector<std::string> ReceiptTotalLines(int sessionNumber, int documentNumber, const std::string& dateTime,
                                           int docType, int64_t summ, char decimalSeparator)
{
    // An amount of 123450 shows as 12.35. An unknown type leaves the second line ending at the
    // slash, and the empty last line separates receipts.
    return {Format(GetRes("СМЕНА %d/ФД %d"), {sessionNumber, documentNumber}),
            dateTime + GetRes("  КАССОВЫЙ ЧЕК/") + DBDocTypeToStr(docType),
            GetRes("ИТОГ =") + FormatMoney(summ, 2, decimalSeparator), ""};
}
