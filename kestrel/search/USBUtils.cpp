/*
 * Extracts the USB ids from a hardware identifier, lowered first because hexAfter knows lower-case
 * markers and digits.
 */
#include "USBUtils.h"

namespace {

quint16 hexAfter(const QString& text, qsizetype from, const char* marker)
{
    const qsizetype at = text.indexOf(QLatin1String(marker), from);
    if (at < 0)
        return 0;
    // Both markers are four characters long, hence the offset 4.
    const QString digits = text.mid(at + 4, 4);
    if (digits.size() != 4)
        return 0;
    quint16 value = 0;
    for (QChar c : digits) {
        const int digit = (c >= '0' && c <= '9')   ? c.unicode() - '0'
                          : (c >= 'a' && c <= 'f') ? c.unicode() - 'a' + 10
                                                   : -1;
        if (digit < 0)
            return 0;
        // "0e8d" runs through 0, 14, 232 and 3725; four digits cannot overflow 16 bits.
        value = static_cast<quint16>(value * 16 + digit);
    }
    return value;
}

} // namespace

quint16 GetUSBVid(const QString& HWStr) { return hexAfter(HWStr.toLower(), 0, "vid_"); }

quint16 GetUSBPid(const QString& HWStr)
{
    const QString text = HWStr.toLower();
    const qsizetype vid = text.indexOf(QLatin1String("vid_"));
    if (vid < 0)
        return 0;
    // Starts at "vid_", so a "pid_" before it is not considered.
    return hexAfter(text, vid, "pid_");
}
