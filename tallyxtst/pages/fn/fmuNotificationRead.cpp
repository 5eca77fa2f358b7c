/*
 * Assembles one notification from the blocks the driver hands out, and computes the checksum over
 * the assembled bytes. The loop ends with true only when the collected length equals the size the
 * driver reports. After a false return or an exception the output may hold partial data, so
 * callers must rely on it only after true.
 */
#include "fmuNotificationRead.h"

#include "LangTranslate.h"
#include "Notifications.h"
#include "untDriver.h"

#include <stdexcept>

namespace {

std::runtime_error readError(const char* text, int number)
{
    return std::runtime_error(GetResText(text).arg(number).toStdString());
}

} // namespace

bool ReadNotification(TDriver& driver, TNotificationRead& out, const std::function<void(int)>& check,
                      const std::function<bool()>& stopped, int maxBlocks)
{
    out = {};
    for (int block = 0; block < maxBlocks; ++block) {
        const int result = driver.FNReadNotificationBlock();
        if (result == 8)
            return false;
        if (result != 0) {
            check(result);
            return false;
        }
        // Empty data marks the first block; a nonzero offset there means reading would begin in
        // the middle.
        if (out.data.empty() && driver.DataOffset() != 0)
            return false;
        const int size = driver.NotificationSize();
        out.number = driver.NotificationNumber();
        const std::string chunk = driver.DataBlock();
        if (chunk.empty())
            throw readError(N_("Уведомление %1: пустой блок данных"), out.number);
        out.data += chunk;
        // With size 300, blocks of 128, 128 and 44 bytes give 128, 256, then 300 and success.
        // Completion is tested before stopped(), so a finished notification is not lost to a late
        // stop.
        if (out.data.size() == static_cast<size_t>(size > 0 ? size : 0))
            return true;
        if (size <= 0 || out.data.size() > static_cast<size_t>(size))
            throw readError(N_("Уведомление %1: неверный размер уведомления"), out.number);
        if (stopped && stopped())
            throw std::runtime_error(GetResText("Прервано пользователем").toStdString());
    }
    throw readError(N_("Уведомление %1: слишком много блоков данных"), out.number);
}

int NotificationCheckSum(const std::string& data)
{
    // Ten bytes leave eight covered; with four or fewer, only the first two count.
    const std::string covered = data.substr(0, 2) + (data.size() > 4 ? data.substr(4) : std::string());
    return CRCCITT16(covered, 0x1021, 0xFFFF);
}
