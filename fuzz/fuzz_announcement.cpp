// The UDP announcement parser: what it accepts is a serial of at most 64 characters, a
// canonical dotted IPv4 address (every reader takes it the same way) and a port in 1..65535;
// the listener lists each serial once.

#include "FuzzSupport.h"
#include "TCPDeviceSearch.h"

#include <QCoreApplication>
#include <QHostAddress>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    TTCPAnnouncement a;
    if (ParseTCPAnnouncement(datagram, a)) {
        FUZZ_CHECK(Size <= static_cast<size_t>(kMaxAnnouncementSize));
        FUZZ_CHECK(a.Serial.size() <= kMaxAnnouncedSerialLength);
        FUZZ_CHECK(a.Port >= 1 && a.Port <= 65535);
        QHostAddress address;
        FUZZ_CHECK(address.setAddress(a.IP));
        FUZZ_CHECK(address.protocol() == QAbstractSocket::IPv4Protocol);
        FUZZ_CHECK(address.toString() == a.IP);
    }
    // Twice the same datagram lists it at most once.
    int found = 0;
    TTCPDeviceSearch search([&](TTCPSearchItem*) { ++found; }, 0);
    search.HandleDatagram(datagram);
    search.HandleDatagram(datagram);
    FUZZ_CHECK(found == (ParseTCPAnnouncement(datagram, a) ? 1 : 0));
    FUZZ_CHECK(search.Items().Count() == found);
    return 0;
}
