/*
 * Formats values as report text and collects the report's lines. Dates and times go through the
 * caller's formatter when one is set, otherwise through splitDateTime and a fixed pattern.
 * Captioned lines pass through AddLineWidth to AddMemoLine, which puts one space in front, while
 * AddText stores its lines as they are. Text() joins everything at the end.
 */
#include "ReportText.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "TextFormat.h"
#include "untDriver.h"

#include <cmath>

namespace {

struct TDateParts
{
    int year, month, day, hour, minute, second;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    // Moves day 0 to 1 March of year 0, so a leap day is the last day of its counted year. For
    // 1970-01-01, z becomes 719468, era 4, yoe 369, doy 306 and mp 10, which gives day 1, month 1,
    // year 1970.
    z += 719468;
    // The shift by 146096 makes the division round down for negative days: z = -1 gives era -1 and
    // doe 146096, so doe is never negative.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// A TDateTime split as the original does: the whole part counts days, the fraction's absolute
// value is the time of day (so negative dates keep a positive time).
TDateParts splitDateTime(double value)
{
    // Such values become day 0, shown as 30.12.1899 00:00:00; this also keeps the integer casts
    // below within range.
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        value = 0;
    int64_t days = static_cast<int64_t>(std::trunc(value));
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(value - static_cast<double>(days)) * 86400000.0));
    // Rounding can fill up a whole day: 1.999999999999 gives 86400000 ms and becomes day 2 at
    // 00:00:00. Negative values carry away from zero.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    TDateParts p{};
    // 25569 is the number of days from 1899-12-30 to 1970-01-01, so 25569.5 is noon on 1970-01-01.
    civilFromDays(days - 25569, p.year, p.month, p.day);
    const int64_t seconds = ms / 1000;
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

} // namespace

std::string FormatDate(double dateTime, const TReportFormats& formats)
{
    if (formats.formatDate)
        return formats.formatDate(dateTime);
    const TDateParts p = splitDateTime(dateTime);
    return Format("%.2d.%.2d.%.4d", {p.day, p.month, p.year});
}

std::string FormatTime(double dateTime, const TReportFormats& formats)
{
    if (formats.formatTime)
        return formats.formatTime(dateTime);
    const TDateParts p = splitDateTime(dateTime);
    return Format("%.2d:%.2d:%.2d", {p.hour, p.minute, p.second});
}

std::string FormatDateTime(double dateTime, const TReportFormats& formats)
{
    return FormatDate(dateTime, formats) + " " + FormatTime(dateTime, formats);
}

std::string TranslateCaption(const char* caption)
{
    std::string text(caption);
    // Leading spaces stay out of the lookup key and are put back in front of the translation; a
    // blank caption is returned without a lookup.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
    return text.substr(0, start) + GetRes(text.substr(start));
}

std::string GetBitStr(int value, int bit) { return BoolToYesNo(TestBit(value, bit)); }

void TReportLines::AddMemoLine(const std::string& text) { FLines.push_back(" " + text); }

void TReportLines::AddText(const std::string& text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            FLines.push_back(line);
            line.clear();
            // CR LF counts as one break, a lone CR or LF as one each.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Runs even when line is empty: "a\n" adds "a" and an empty line, and an empty text adds one
    // empty line.
    FLines.push_back(line);
}

void TReportLines::AddLineWidth(const std::string& caption, const std::string& value, int width)
{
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

void TReportLines::AddSeparator() { AddMemoLine(std::string(40, '-')); }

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
