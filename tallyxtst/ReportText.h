#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The user's number, date and time formats as the reports use them. A default-constructed
// value holds the Russian defaults (",", "dd.MM.yyyy", "hh:mm:ss"); tests keep it fixed.
struct TReportFormats
{
    char decimalSeparator = ',';
    // Date and time parts of a TDateTime (days since 1899-12-30); empty: the Russian defaults.
    std::function<std::string(double)> formatDate;
    std::function<std::string(double)> formatTime;
};

std::string FormatDate(double dateTime, const TReportFormats& formats);
std::string FormatTime(double dateTime, const TReportFormats& formats);
// Date, a blank, time.
std::string FormatDateTime(double dateTime, const TReportFormats& formats);

// The lines of a report memo: "%-*s: %s" rows with the caption padded by characters, yes/no
// rows, separators of minus signs (40 unless given). Captions given as char* are resource texts and pass
// through the translation layer (leading blanks are kept out of the message id).
class TReportLines
{
public:
    TReportLines(int lineWidth, int boolWidth, int separatorWidth = 40)
        : FLineWidth(lineWidth), FBoolWidth(boolWidth), FSeparatorWidth(separatorWidth)
    {}

    // One blank and the text.
    void AddMemoLine(const std::string& text);
    // The text as is; line breaks in it start new lines.
    void AddText(const std::string& text);
    // "%-*s: %s" with one leading blank; the caption is used as given.
    void AddLineWidth(const std::string& caption, const std::string& value, int width);
    void AddLine(const char* caption, const std::string& value);
    void AddBool(const char* caption, bool value);
    void AddSeparator();

    const std::vector<std::string>& Lines() const { return FLines; }
    // The lines joined by line feeds.
    std::string Text() const;
    bool Empty() const { return FLines.empty(); }

private:
    std::vector<std::string> FLines;
    int FLineWidth;
    int FBoolWidth;
    int FSeparatorWidth;
};

// A resource caption through the translation layer, its leading blanks kept.
std::string TranslateCaption(const char* caption);

// The yes/no text of bit n of a value.
std::string GetBitStr(int value, int bit);

// A 32-bit property value shown unsigned (fiscal signs, document numbers).
inline std::string UIntStr(int value) { return std::to_string(static_cast<uint32_t>(value)); }
