#pragma once

#include <functional>
#include <string>

class TDriver;

// One whole notification read block by block with FNReadNotificationBlock.
struct TNotificationRead
{
    int number = 0;
    std::string data;
};

// Reads the next notification. False when there is none (result 8) or the first block read is
// not the start of a notification (DataOffset not 0). A result other than 0 and 8 goes to
// check (which raises). Raises when a block adds no bytes, when the bytes overshoot
// NotificationSize, after maxBlocks blocks, and, between blocks, when stopped() says so
// ("Прервано пользователем").
bool ReadNotification(TDriver& driver, TNotificationRead& out, const std::function<void(int)>& check,
                      const std::function<bool()>& stopped = {}, int maxBlocks = 10000);

// The checksum confirming a notification needs: CRC-16/CCITT of its bytes without bytes 3-4.
int NotificationCheckSum(const std::string& data);
