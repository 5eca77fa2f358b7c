/*
 * Turns the IBM-mode properties a driver call has left in the driver into report text lines; it
 * sends no request of its own. The long report lists counters, shift start and cash before the
 * status bytes, while the short one goes almost straight to them. Both then share one path: a
 * compact block of eight status byte lines, the flags, and a detailed block that takes each byte
 * apart by bit, except bytes 4 and 6. Captions come from a table indexed by byte and bit, so table
 * order and loop order must stay in step.
 */
#include "IBMStatusReport.h"

#include "BinUtils.h"
#include "TextFormat.h"
#include "TextMarker.h"
#include "untDriver.h"

namespace {

// First index is the status byte number minus 1, second is the bit number counted from the lowest
// bit. The empty rows for bytes 4 and 6 hold null pointers, so addStatusBits must skip those bytes
// before it reads a caption.
const char* const kStatusBits[8][8] = {
    {"Command complete", "Cash receipt right home position", "Left home position", "Document right home position",
     "Reserved. Always 0", "Ribbon cover open", "Cash receipt print error", "Command reject"},
    {"Document ready", "Document present under the front sensor", "Document present under the top sensor",
     "Reserved. Always equals 1", "Print buffer held", "Open throat position", "Buffer empty", "Buffer Full"},
    {"Memory sector is full", "Home error", "Document error", "Flash EPROM load error or MCT load error",
     "Reserved. Always equals 0", "User flash storage sector is full", "Firmware error", "Command complete"},
    {},
    {"Printer ID Request Address command", "EC Level", "MICR Read", "MCT Read", "User flash read",
     "Reserved. Defaults to 1", "Reserved", "Reserved"},
    {},
    {"Station selection low order bit", "Reserved", "Reserved", "Cash drawer status", "Print key pressed",
     "Reserved. Defaults to 1", "Station Selection high order bit", "Document feed error"},
    {"Fiscal offline mode", "Fiscal offline mode", "Fiscal offline mode", "Reserved", "Reserved", "Reserved",
     "Reserved", "Reserved"},
};

std::string mark(int value, int bit) { return TestBit(value, bit) ? "x" : " "; }

// The value is padded to 10 characters so that the captions line up; a longer value is not cut and
// pushes its caption to the right.
void addLine(TReportLines& lines, const std::string& value, const char* caption)
{
    lines.AddText(Format("%-10s %s", {value, caption}));
}

void addSeparator(TReportLines& lines) { lines.AddText(std::string(37, '-')); }

// Byte 1 with value 0x20 and bit 5 gives "1.5 [x] Ribbon cover open"; a clear bit leaves a space
// between the brackets, keeping the width equal.
void addBitText(TReportLines& lines, int value, int byteNumber, int bit, const char* name)
{
    lines.AddText(Format("%d.%d [%s] %s", {byteNumber, bit, mark(value, bit), name}));
}

void addBitText2(TReportLines& lines, int value, int bit, const char* name)
{
    lines.AddText(Format("[%s] %s", {mark(value, bit), name}));
}

// The driver has a separate getter per byte, so this maps a loop counter to them. Anything outside
// 1 to 7 reads byte 8; the callers stay within 1 to 8.
int statusByte(TDriver& driver, int n)
{
    switch (n) {
    case 1: return driver.IBMStatusByte1();
    case 2: return driver.IBMStatusByte2();
    case 3: return driver.IBMStatusByte3();
    case 4: return driver.IBMStatusByte4();
    case 5: return driver.IBMStatusByte5();
    case 6: return driver.IBMStatusByte6();
    case 7: return driver.IBMStatusByte7();
    default: return driver.IBMStatusByte8();
    }
}

void addStatusBytes(TReportLines& lines, TDriver& driver)
{
    addSeparator(lines);
    for (int n = 1; n <= 8; ++n)
        lines.AddText(GetStatusByteText(n, statusByte(driver, n)));
    addSeparator(lines);
}

void addStatusBits(TReportLines& lines, TDriver& driver)
{
    for (int n = 1; n <= 8; ++n) {
        const int value = statusByte(driver, n);
        addSeparator(lines);
        lines.AddText(GetStatusByteText(n, value));
        // Byte 6 is a number rather than a set of flags, so its value line is followed by this
        // note instead of bit lines.
        if (n == 6)
            lines.AddText("    Contains the current line count");
        // Byte 4 gets its value line only. Without this skip the null captions of both empty table
        // rows would be passed on as text.
        if (n == 4 || n == 6)
            continue;
        for (int bit = 0; bit < 8; ++bit)
            addBitText(lines, value, n, bit, kStatusBits[n - 1][bit]);
    }
    addSeparator(lines);
}

// Keeps the low 8 bits, so the result is within 0 to 255 whatever the upper bits of the property
// hold: 0x0119 becomes 25.
int lowByte(int value) { return value & 0xFF; }

} // namespace

// The value is shown twice, in decimal and in hex: byte 1 with value 32 ends in "1: 32 = 0x20h".
std::string GetStatusByteText(int byteNumber, int value)
{
    return Format("%s %d: %d = 0x%xh", {RU_("Байт состояния"), byteNumber, value, value});
}

void AddLongIBMStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats)
{
    addLine(lines, std::to_string(driver.OperatorNumber()), RU_("Номер оператора"));
    addLine(lines, FormatDate(driver.Date(), formats), RU_("Текущая дата"));
    addLine(lines, FormatTime(driver.Time(), formats), RU_("Текущее время"));
    addLine(lines, std::to_string(driver.SessionNumber()), RU_("Последняя закрытая смена"));
    addLine(lines, std::to_string(driver.IBMDocumentNumber()), RU_("Номер документа"));
    addLine(lines, std::to_string(driver.IBMLastSaleReceiptNumber()), RU_("Количество чеков продаж"));
    addLine(lines, std::to_string(driver.IBMLastBuyReceiptNumber()), RU_("Количество чеков покупок"));
    addLine(lines, std::to_string(driver.IBMLastReturnSaleReceiptNumber()), RU_("Количество чеков возврата продаж"));
    addLine(lines, std::to_string(driver.IBMLastReturnBuyReceiptNumber()), RU_("Количество чеков возврата покупок"));
    // "%.2d" gives at least two digits, so day 5, month 3, year 24 reads "05.03.24". The time
    // below is built the same way.
    addLine(lines,
            Format("%.2d.%.2d.%.2d", {lowByte(driver.IBMSessionDay()), lowByte(driver.IBMSessionMonth()),
                                      lowByte(driver.IBMSessionYear())}),
            RU_("Дата начала открытой смены"));
    addLine(lines,
            Format("%.2d:%.2d:%.2d", {lowByte(driver.IBMSessionHour()), lowByte(driver.IBMSessionMin()),
                                      lowByte(driver.IBMSessionSec())}),
            RU_("Время начала открытой смены"));
    // The driver formats the amount because the result depends on its PointPosition, which decides
    // whether a fraction is shown.
    addLine(lines, driver.AmountToStr(driver.Summ1(), formats.decimalSeparator), RU_("Наличные в кассе"));
    addStatusBytes(lines, driver);
    const int flags = driver.IBMFlags();
    lines.AddText(Format("%s: %d", {RU_("Флаги"), flags}));
    // Captions are in bit order from bit 0. Flags 9 (binary 01001) mark the first and the fourth,
    // a serialized printer with an open shift.
    static const char* const kFlags[] = {RU_("Сериализована"), RU_("Фискализирована"), RU_("Активизирована"),
                                         RU_("Смена открыта"), RU_("24 часа кончились")};
    for (int bit = 0; bit < 5; ++bit)
        addBitText2(lines, flags, bit, kFlags[bit]);
    addStatusBits(lines, driver);
}

void AddShortIBMStatus(TReportLines& lines, TDriver& driver)
{
    lines.AddText(Format("%s: %d", {RU_("Номер оператора"), driver.OperatorNumber()}));
    addStatusBytes(lines, driver);
    const int flags = driver.IBMFlags();
    lines.AddText(Format("%s: %d", {RU_("Флаги"), flags}));
    // In the short report bit 0 of the flags has a different caption from the one in the long
    // report, so the two caption sets can't be merged.
    addBitText2(lines, flags, 0, RU_("Буфер печати пуст"));
    addStatusBits(lines, driver);
}
