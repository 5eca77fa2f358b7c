#pragma once

#include "untRegParams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A fixed-width text of report lines; widths count characters, not bytes.
class TSlip
{
public:
    explicit TSlip(int width = 40) : FWidth(width) {}

    const std::vector<std::string>& Lines() const { return FLines; }
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    int Width2() const { return FWidth2; }
    void SetWidth2(int value) { FWidth2 = value; }
    bool RightAligned() const { return FRightAligned; }
    void SetRightAligned(bool value) { FRightAligned = value; }

    void Clear() { FLines.clear(); }
    // Centred: one line with (Width - length) div 2 blanks in front. Otherwise the text in
    // pieces of Width characters, one line each (none for an empty text). A Width below 1
    // adds the text as one line.
    void AddStr(const std::string& text, bool centred = false);
    // RightAligned: label, blanks, value over the width (wrapping when too long);
    // otherwise AddPair2.
    void AddPair(const std::string& label, const std::string& value);
    // Label padded to Width2, ": ", value; one line.
    void AddPair2(const std::string& label, const std::string& value);

private:
    std::vector<std::string> FLines;
    int FWidth;
    int FWidth2 = 0;
    bool FRightAligned = false;
};

// "ФФД 1.05" for 2 and so on; empty for an unknown code.
std::string FFDVersionToStr(int code);
// "Замена ФН" for 1 and so on; empty for an unknown code.
std::string ReasonCodeToStr(int code);

// -1, 0 or 1 as version A is lower than, equal to or higher than version B (parts unsigned).
int CompareVersion(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t b1, uint32_t b2, uint32_t b3,
                   uint32_t b4);

// "dd.MM.yyyy hh:mm:ss" of a date-time (days since 1899-12-30).
std::string DefaultDateTimeToStr(double dateTime);

// Appends the report lines of the registration data; with header the title and the
// document's date, number and fiscal sign come first. dateTimeToStr formats "Дата, Время:".
void AddRegParamsToSlip(TSlip& slip, bool header, const TRegParams& params,
                        const std::function<std::string(double)>& dateTimeToStr = DefaultDateTimeToStr);
// The same for GetController().RegParams.
void AddRegParamsToSlip(TSlip& slip, bool header);
