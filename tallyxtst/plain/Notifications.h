#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TNotifications;

// Raises "Уведомление N: слишком длинные данные (M байт)" (translated) when a notification's raw
// data does not fit a file record's 16-bit length.
void CheckNotificationSize(int32_t number, size_t size);

// One notification about sold marked goods, as read from the fiscal storage. Its own checksum
// is at bytes 3 and 4 (counting from 1) of the raw data.
class TNotification
{
public:
    // Appended to owner when one is given.
    explicit TNotification(TNotifications* owner = nullptr);
    ~TNotification();
    TNotification(const TNotification&) = delete;
    TNotification& operator=(const TNotification&) = delete;

    int32_t Number = 0;

    // The bytes exactly as read, checksum included.
    const std::string& raw() const { return FRaw; }
    void setRaw(std::string data) { FRaw = std::move(data); }
    // The file record: tag 201 and the length, 2 bytes each, then the raw bytes. Raises when the
    // raw data does not fit the 16-bit length.
    std::string record() const;
    // CRC-16/CCITT over the raw data without its bytes 3 and 4.
    uint16_t CRC() const;

    TNotifications* Owner() const { return FOwner; }
    // Leaves the present list and is appended to owner (none: belongs to no list).
    void SetOwner(TNotifications* owner);

private:
    std::string FRaw;
    TNotifications* FOwner = nullptr;
};

// An owning list of notifications in insertion order.
class TNotifications
{
public:
    TNotifications() = default;
    ~TNotifications();
    TNotifications(const TNotifications&) = delete;
    TNotifications& operator=(const TNotifications&) = delete;

    int Count() const { return static_cast<int>(FList.size()); }
    // Raises std::out_of_range for an index outside 0..Count-1.
    TNotification* Items(int index) const;
    // Frees the notifications from the front.
    void Clear();

private:
    friend class TNotification;
    std::vector<TNotification*> FList;
};

// CRC-16 without reflection or final XOR, over the bytes of data.
uint16_t CRCCITT16(const std::string& data, uint16_t polynomial, uint16_t initial);
// The low len bytes of value, least significant first; raises "to large data" for len
// outside 1..8.
std::string Int2ValueTLV(int64_t value, int len);
