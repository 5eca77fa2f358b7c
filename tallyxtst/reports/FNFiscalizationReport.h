#pragma once

#include "FNStatusReport.h"

#include <string>

class TDriver;

// What a fiscalisation result puts back into the page's fields.
struct TFiscalizationResult
{
    std::string INN;
    std::string KKTRegistrationNumber;
    int TaxType = 0;
    int WorkMode = 0;
    int WorkModeEx = 0;
};

std::string RegistrationReasonCodeToStr(int code);

// After FNGetFiscalizationResult (byNumber false) or FNGetFiscalizationResultByNumber (true)
// succeeded: the report lines. The last result fills an empty OFD INN from field 12 and a zero
// extended work mode from field 21 of the fiscal-storage table fsTable (not on models of the
// second type); the result by number shows what the driver returned.
TFiscalizationResult AddFiscalizationResult(TReportLines& lines, TDriver& driver, bool byNumber, int fsTable,
                                            const TReportFormats& formats, const TReasonTextFn& reasonText);

// The tax-system, work-mode and extended work-mode values of the page's check boxes.
int TaxTypeOfBoxes(const bool taxBoxes[5]); // bits 0, 1, 2, 4, 5
int BitsOfBoxes(const bool boxes[8]);       // bits 0..7
