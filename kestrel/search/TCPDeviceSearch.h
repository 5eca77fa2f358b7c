#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;
class TTCPSearchItems;

// The port on which registers announce themselves.
inline constexpr quint16 kTCPSearchPort = 16327;
// Announcements that are not believed: longer datagrams are dropped, and at most this many
// registers are listed.
inline constexpr int kMaxAnnouncementSize = 512;
inline constexpr int kMaxTCPSearchItems = 256;
inline constexpr int kMaxAnnouncedSerialLength = 64;

// One announced register.
class TTCPSearchItem
{
public:
    TTCPSearchItem(TTCPSearchItems* owner, const QString& serial, const QString& ip, int port);
    ~TTCPSearchItem();
    TTCPSearchItem(const TTCPSearchItem&) = delete;
    TTCPSearchItem& operator=(const TTCPSearchItem&) = delete;

    const QString& Serial() const { return FSerial; }
    const QString& IP() const { return FIP; }
    int Port() const { return FPort; }

private:
    friend class TTCPSearchItems;
    TTCPSearchItems* FOwner;
    QString FSerial;
    QString FIP;
    int FPort;
};

// The registers announced so far, in arrival order; owns its items.
class TTCPSearchItems
{
public:
    ~TTCPSearchItems();
    TTCPSearchItem* Add(const QString& serial, const QString& ip, int port);
    TTCPSearchItem* FindBySerial(const QString& serial) const;
    void Clear();
    TTCPSearchItem* GetItem(int index) const { return FList[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(FList.size()); }

private:
    friend class TTCPSearchItem;
    void Remove(TTCPSearchItem* item);
    std::vector<TTCPSearchItem*> FList;
};

// One parsed announcement.
struct TTCPAnnouncement
{
    QString Serial;
    QString IP;
    int Port = 0;
};

// Parses a datagram "SN:<serial>;IP:<address>;port:<port>" (a blank may follow each ";").
// False for a datagram that lacks a field, is longer than kMaxAnnouncementSize, or carries a
// serial longer than kMaxAnnouncedSerialLength, an address that is not a dotted IPv4 address
// (four decimal octets 0..255 without leading zeros),
// or a port outside 1..65535.
bool ParseTCPAnnouncement(const QByteArray& datagram, TTCPAnnouncement& result);

// Listens for announcements on a UDP port (every local IPv4 address) and lists each serial
// once. Datagrams are handled on the thread that owns the object.
class TTCPDeviceSearch : public QObject
{
public:
    using TFoundEvent = std::function<void(TTCPSearchItem* item)>;

    explicit TTCPDeviceSearch(TFoundEvent onFound, quint16 port = kTCPSearchPort, QObject* parent = nullptr);
    ~TTCPDeviceSearch() override;

    // Forgets the registers seen before and starts listening; false when the port cannot be
    // bound (another program listens on it), ErrorText then tells why.
    bool Start();
    // Stops listening and forgets the registers seen.
    void Stop();
    bool Active() const;
    QString ErrorText() const { return FErrorText; }
    const TTCPSearchItems& Items() const { return FItems; }
    // Handles one received datagram (what the listener calls).
    void HandleDatagram(const QByteArray& datagram);

private:
    void readPending();

    TTCPSearchItems FItems;
    TFoundEvent FOnFound;
    quint16 FPort;
    QUdpSocket* FServer = nullptr;
    QString FErrorText;
};
