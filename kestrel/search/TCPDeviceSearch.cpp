/*
 * Collects the registers that announce themselves by UDP. The socket's readyRead leads to
 * readPending, which passes datagrams of acceptable size to HandleDatagram; there they are parsed,
 * checked against the serials already listed, added to FItems and reported through FOnFound. Items
 * and their list are tied both ways: an item enters the list in its constructor and leaves it in
 * its destructor. Start and Stop empty the list, so item pointers handed to the callback end their
 * life there.
 */
#include "TCPDeviceSearch.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

TTCPSearchItem::TTCPSearchItem(TTCPSearchItems* owner, const QString& serial, const QString& ip, int port)
    : FOwner(owner), FSerial(serial), FIP(ip), FPort(port)
{
    // Registering here is what gives the list ownership; an item built with a null owner belongs
    // to its creator.
    if (FOwner)
        FOwner->FList.push_back(this);
}

TTCPSearchItem::~TTCPSearchItem()
{
    if (FOwner)
        FOwner->Remove(this);
}

TTCPSearchItems::~TTCPSearchItems() { Clear(); }

TTCPSearchItem* TTCPSearchItems::Add(const QString& serial, const QString& ip, int port)
{
    return new TTCPSearchItem(this, serial, ip, port);
}

TTCPSearchItem* TTCPSearchItems::FindBySerial(const QString& serial) const
{
    for (auto* item : FList)
        if (item->Serial() == serial)
            return item;
    return nullptr;
}

void TTCPSearchItems::Clear()
{
    // The loop ends because the item's destructor calls Remove, which shortens FList. Taking the
    // last item avoids shifting the others.
    while (!FList.empty())
        delete FList.back();
}

void TTCPSearchItems::Remove(TTCPSearchItem* item)
{
    FList.erase(std::remove(FList.begin(), FList.end(), item), FList.end());
    item->FOwner = nullptr;
}

namespace {

// Text from the 1-based position pos to the end (the whole text for positions below 1).
QString copyFrom(const QString& text, qsizetype pos) { return text.mid(std::max<qsizetype>(pos, 1) - 1); }

// 1-based position of sub in text, 0 when absent.
qsizetype pos(const QString& sub, const QString& text) { return text.indexOf(sub) + 1; }

QString cutAtSemicolon(const QString& text)
{
    const qsizetype semicolon = text.indexOf(';');
    return semicolon < 0 ? text : text.left(semicolon);
}

// Blanks and control characters off both ends.
QString trimControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

bool isDottedIPv4(const QString& text)
{
    const QStringList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // A leading zero is refused: other readers take such an octet as octal.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        for (QChar c : part)
            if (c < '0' || c > '9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

bool ParseTCPAnnouncement(const QByteArray& datagram, TTCPAnnouncement& result)
{
    if (datagram.size() > kMaxAnnouncementSize)
        return false;
    // One character per byte, the byte's value as its code.
    QString text = QString::fromLatin1(datagram);
    if (!text.contains("SN") || !text.contains("IP") || !text.contains("port"))
        return false;
    const QString serial = cutAtSemicolon(copyFrom(text, pos("SN", text) + 3));
    text.remove(0, pos(";", text));
    const QString ip = cutAtSemicolon(copyFrom(text, pos("IP", text) + 3));
    // Drops one character beyond the semicolon, meant for the optional blank. With "; port:7778"
    // the rest is "port:7778", found at 1 and copied from 6. With ";port:7778" the "p" goes too
    // and "ort:7778" remains; pos then returns 0 and the copy starts at 5, which is again "7778".
    // The extra 1 here and the 5 below have to change together.
    text.remove(0, pos(";", text) + 1);
    const QString portText = trimControls(copyFrom(text, pos("port", text) + 5));

    bool ok = false;
    const int port = portText.toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return false;
    if (serial.size() > kMaxAnnouncedSerialLength || !isDottedIPv4(ip))
        return false;
    // The result is written after the last check, so a refused datagram leaves the caller's
    // structure untouched.
    result.Serial = serial;
    result.IP = ip;
    result.Port = port;
    return true;
}

TTCPDeviceSearch::TTCPDeviceSearch(TFoundEvent onFound, quint16 port, QObject* parent)
    : QObject(parent), FOnFound(std::move(onFound)), FPort(port)
{}

TTCPDeviceSearch::~TTCPDeviceSearch()
{
    delete FServer;
    FServer = nullptr;
}

bool TTCPDeviceSearch::Start()
{
    FItems.Clear();
    FErrorText.clear();
    // A repeated Start empties the list but keeps the socket that is already bound.
    if (FServer)
        return true;
    auto* server = new QUdpSocket(this);
    if (!server->bind(QHostAddress::AnyIPv4, FPort)) {
        // The text has to be fetched before the socket is deleted. FServer is set after a
        // successful bind, so Active stays false on this path.
        FErrorText = server->errorString();
        delete server;
        return false;
    }
    FServer = server;
    connect(FServer, &QUdpSocket::readyRead, this, &TTCPDeviceSearch::readPending);
    return true;
}

void TTCPDeviceSearch::Stop()
{
    delete FServer;
    FServer = nullptr;
    FItems.Clear();
}

bool TTCPDeviceSearch::Active() const { return FServer != nullptr; }

void TTCPDeviceSearch::readPending()
{
    // FServer is tested anew on each pass because FOnFound runs inside this loop, and a Stop
    // called from it sets the pointer to null.
    while (FServer && FServer->hasPendingDatagrams()) {
        const qint64 size = FServer->pendingDatagramSize();
        // Oversized datagrams are read only as far as needed to drop them.
        const QNetworkDatagram datagram = FServer->receiveDatagram(kMaxAnnouncementSize + 1);
        if (size > kMaxAnnouncementSize)
            continue;
        HandleDatagram(datagram.data());
    }
}

void TTCPDeviceSearch::HandleDatagram(const QByteArray& datagram)
{
    TTCPAnnouncement announcement;
    if (!ParseTCPAnnouncement(datagram, announcement))
        return;
    // The first announcement of a serial wins: a later one with another address changes nothing.
    // Once the list is full, new serials are ignored until Start or Stop empties it.
    if (FItems.FindBySerial(announcement.Serial) || FItems.Count() >= kMaxTCPSearchItems)
        return;
    TTCPSearchItem* item = FItems.Add(announcement.Serial, announcement.IP, announcement.Port);
    if (FOnFound)
        FOnFound(item);
}
