/*
 * Keeps notifications in an owning list and turns their raw bytes into file records and checksums.
 * Membership is changed in one place, SetOwner, which the constructor and destructor also use, so
 * a list holds no pointer to a destroyed notification.
 */
#include "Notifications.h"

#include "LangUtils.h"
#include "TextFormat.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kNotificationTag = 201;
constexpr size_t kMaxRecordData = 0xFFFF;

} // namespace

void CheckNotificationSize(int32_t number, size_t size)
{
    if (size > kMaxRecordData)
        throw std::runtime_error(
            Format(GetRes("Уведомление %d: слишком длинные данные (%d байт)"), {number, static_cast<long long>(size)}));
}

// Each byte enters at the high end of the register and is shifted out bit by bit, top bit first;
// polynomial is applied whenever a 1 leaves.
uint16_t CRCCITT16(const std::string& data, uint16_t polynomial, uint16_t initial)
{
    uint16_t crc = initial;
    for (char ch : data) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(ch) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ polynomial) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// 201 in 2 bytes gives C9 00. Higher bytes that do not fit are dropped silently, so callers check
// the range first.
std::string Int2ValueTLV(int64_t value, int len)
{
    if (len < 1 || len > 8)
        throw std::runtime_error("to large data");
    std::string out;
    auto u = static_cast<uint64_t>(value);
    for (int i = 0; i < len; ++i, u >>= 8)
        out += static_cast<char>(u & 0xFF);
    return out;
}

TNotification::TNotification(TNotifications* owner) { SetOwner(owner); }

TNotification::~TNotification() { SetOwner(nullptr); }

// Passing the present owner again moves the notification to the end of the list.
void TNotification::SetOwner(TNotifications* owner)
{
    if (FOwner) {
        auto& list = FOwner->FList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FOwner = owner;
    if (owner)
        owner->FList.push_back(this);
}

std::string TNotification::record() const
{
    CheckNotificationSize(Number, FRaw.size());
    return Int2ValueTLV(kNotificationTag, 2) + Int2ValueTLV(static_cast<int64_t>(FRaw.size()), 2) + FRaw;
}

uint16_t TNotification::CRC() const
{
    // Skips the stored checksum at indexes 2 and 3. Raw data of four bytes or fewer contributes
    // only its first two.
    const std::string covered = FRaw.substr(0, 2) + (FRaw.size() > 4 ? FRaw.substr(4) : std::string());
    return CRCCITT16(covered, 0x1021, 0xFFFF);
}

TNotifications::~TNotifications() { Clear(); }

TNotification* TNotifications::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FList[static_cast<size_t>(index)];
}

void TNotifications::Clear()
{
    // Each delete shrinks FList through SetOwner(nullptr), so the loop ends; an iterator over the
    // list would be invalidated here.
    while (!FList.empty())
        delete FList.front(); // leaves the list in its destructor
}
