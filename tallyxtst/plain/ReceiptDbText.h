#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Texts of the receipt database pages.

// "ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА" for types 1 to 4, else empty.
std::string DBDocTypeToStr(int docType);
// Whether a document of this type is listed in the shift totals.
inline bool IsReceiptDocType(int docType) { return docType >= 1 && docType <= 4; }
// The four memo lines of one receipt in the shift totals; the total comes from the amount in
// ten-thousandths, halves away from zero.
std::vector<std::string> ReceiptTotalLines(int sessionNumber, int documentNumber, const std::string& dateTime,
                                           int docType, int64_t summ, char decimalSeparator);
