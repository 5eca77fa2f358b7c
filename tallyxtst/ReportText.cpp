/*
 * Turns values into report text and collects it as a list of lines that is joined only at the end.
 * Caption rows are translated first, then padded to the width fixed at construction, and pass
 * through AddMemoLine for their leading blank; free text bypasses that step.
 */
#include "ReportText.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

#include <cmath>

std::string FormatDate(double dateTime, const TReportFormats& formats)
{
    // A formatter supplied by the caller wins; otherwise 5 March 2024 becomes "05.03.2024".
    if (formats.formatDate)
        return formats.formatDate(dateTime);
    const TDateTimeParts p = DecodeDateTime(dateTime);
    return Format("%.2d.%.2d.%.4d", {p.Day, p.Month, p.Year});
}

std::string FormatTime(double dateTime, const TReportFormats& formats)
{
    if (formats.formatTime)
        return formats.formatTime(dateTime);
    const TDateTimeParts p = DecodeDateTime(dateTime);
    return Format("%.2d:%.2d:%.2d", {p.Hour, p.Minute, p.Second});
}

std::string FormatDateTime(double dateTime, const TReportFormats& formats)
{
    return FormatDate(dateTime, formats) + " " + FormatTime(dateTime, formats);
}

// Three blanks before "Port" are set aside, "Port" alone is looked up, and the blanks are put
// back. A caption of blanks only is returned without a lookup.
std::string TranslateCaption(const char* caption)
{
    std::string text(caption);
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
    return text.substr(0, start) + GetRes(text.substr(start));
}

std::string GetBitStr(int value, int bit) { return BoolToYesNo(TestBit(value, bit)); }

void TReportLines::AddMemoLine(const std::string& text) { FLines.push_back(" " + text); }

// CR, LF and the pair CR LF each count as one break. "a\r\nb" gives two lines, a break at the end
// adds an empty line, and an empty text adds one empty line.
void TReportLines::AddText(const std::string& text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            FLines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    FLines.push_back(line);
}

void TReportLines::AddLineWidth(const std::string& caption, const std::string& value, int width)
{
    // Width 6 with "Port" and "1" gives " Port  : 1".
    AddMemoLine(Format("%-*s: %s", {width, caption, value}));
}

void TReportLines::AddLine(const char* caption, const std::string& value)
{
    AddLineWidth(TranslateCaption(caption), value, FLineWidth);
}

void TReportLines::AddBool(const char* caption, bool value)
{
    AddLineWidth(TranslateCaption(caption), BoolToYesNo(value), FBoolWidth);
}

void TReportLines::AddSeparator() { AddMemoLine(std::string(static_cast<size_t>(FSeparatorWidth), '-')); }

// Line feeds go between lines only, so none follows the last.
std::string TReportLines::Text() const
{
    std::string text;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += FLines[i];
    }
    return text;
}
