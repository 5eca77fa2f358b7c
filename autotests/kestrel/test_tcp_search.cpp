/*
 * Checks the parser for register announcements and the listener that builds a device list from
 * them. The parser runs alone against a table of datagrams. The listener gets real datagrams over
 * loopback, and drain() pumps the Qt event loop until a marker sent last turns up in the list, so
 * the tests need no fixed delays. The cap test leaves the network out and passes datagrams
 * straight to HandleDatagram().
 */
#include "TCPDeviceSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Binding to port 0 makes the system pick an unused port. The probe closes when the function
// returns, which frees the number for the search under test to bind.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

void send(quint16 port, const QByteArray& datagram)
{
    QUdpSocket sender;
    sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
}

// Pumps events until the marker datagram has been handled by the listener.
void drain(TTCPDeviceSearch& search, quint16 port, const QString& markerSerial)
{
    // Junk and repeated serials leave nothing to wait for, so the marker is sent after them: once
    // it is listed, the datagrams before it are taken as handled too.
    send(port, "SN:" + markerSerial.toLatin1() + ";IP:10.0.0.1;port:1");
    QElapsedTimer timer;
    timer.start();
    // Datagrams are handled while events run on this thread, so the loop must pump rather than
    // sleep. Five seconds bounds the wait if the marker never comes.
    while (!search.Items().FindBySerial(markerSerial) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A failed ASSERT leaves only drain(); the calling test goes on to its own checks.
    ASSERT_TRUE(search.Items().FindBySerial(markerSerial)) << "datagrams did not arrive";
}

} // namespace

TEST(TCPAnnouncement, ParseTable)
{
    struct Case
    {
        QByteArray datagram;
        // When false, the row expects a refusal and its serial, IP and port are not compared.
        bool ok;
        const char* serial;
        const char* ip;
        int port;
    };
    const Case cases[] = {
        {"SN:0000000000001234;IP:192.168.1.100;port:7778", true, "0000000000001234", "192.168.1.100", 7778},
        {"SN:0000000000001234; IP:192.168.1.100; port:7778", true, "0000000000001234", "192.168.1.100", 7778},
        {"SN:77;IP:10.0.0.5;port: 211 \r\n", true, "77", "10.0.0.5", 211},
        {"SN:1;IP:10.0.0.5", false, "", "", 0},          // no port
        {"SN:1;IP:10.0.0.5;port:77x", false, "", "", 0}, // not a number
        {"SN:1;IP:10.0.0.5;port:-5", false, "", "", 0},  // outside 1..65535
        {"SN:1;IP:10.0.0.5;port:65536", false, "", "", 0},
        {"SN:1;IP:10.0.0.5;port:0", false, "", "", 0},
        {"SN:1;IP:evil.example;port:7778", false, "", "", 0}, // not an IPv4 address
        {"SN:1;IP:300.1.1.1;port:7778", false, "", "", 0},
        {"SN:1;IP:10.0.0.0;port:7778", true, "1", "10.0.0.0", 7778},
        // Leading zeros: other readers take 010 as 8.
        {"SN:1;IP:09.0.0.1;port:7778", false, "", "", 0},
        {"SN:1;IP:010.0.0.1;port:7778", false, "", "", 0},
        {"SN:1;IP:192.168.001.010;port:7778", false, "", "", 0},
        {"SN:1;IP:192.168.1.00;port:7778", false, "", "", 0},
        {"IP:10.0.0.5;port:7778", false, "", "", 0}, // no serial marker
        {"SN:" + QByteArray(65, '1') + ";IP:10.0.0.5;port:7778", false, "", "", 0},
        {"SN:1;IP:10.0.0.5;port:7778" + QByteArray(600, ' '), false, "", "", 0}, // oversized
    };
    for (const Case& c : cases) {
        // A fresh result for each row, so that no field can carry over from the row before.
        TTCPAnnouncement a;
        ASSERT_EQ(ParseTCPAnnouncement(c.datagram, a), c.ok) << c.datagram.constData();
        if (!c.ok)
            continue;
        EXPECT_EQ(a.Serial, c.serial);
        EXPECT_EQ(a.IP, c.ip);
        EXPECT_EQ(a.Port, c.port);
    }
}

TEST(TCPAnnouncement, BytesBecomeCharactersOfTheSameCode)
{
    TTCPAnnouncement a;
    // The zero byte is added as a sized array because a plain literal would end at it. The serial
    // is the two bytes 00 and FF, expected as the two characters U+0000 and U+00FF.
    ASSERT_TRUE(ParseTCPAnnouncement(QByteArray("SN:") + QByteArray(1, '\0') + "\xFF;IP:1.2.3.4;port:5", a));
    EXPECT_EQ(a.Serial, QString(QChar(0)) + QChar(0xFF));
}

TEST(TCPDeviceSearch, ListsEachAnnouncedRegisterOnceAndIgnoresJunk)
{
    const quint16 port = freeUdpPort();
    // Collects the serials in the order the callback reports them, repeats included.
    std::vector<QString> found;
    TTCPDeviceSearch search([&](TTCPSearchItem* item) { found.push_back(item->Serial()); }, port);
    ASSERT_TRUE(search.Start()) << search.ErrorText().toStdString();

    send(port, "SN:0000000000001234;IP:192.168.1.100;port:7778");
    send(port, "SN:0000000000001234;IP:192.168.1.101;port:9999"); // known serial: ignored
    send(port, "garbage");
    send(port, QByteArray(4000, 'x'));
    // A well-formed announcement that is refused for its length alone: "big" must not show up in
    // the list.
    send(port, "SN:big;IP:10.0.0.9;port:7778" + QByteArray(1000, ' '));
    send(port, "SN:0000000000005678; IP:10.0.0.2; port:7779");
    drain(search, port, "marker");

    // Comparing the whole vector proves the order, the absence of junk and that the repeated
    // serial was reported once. It also guards the pointer used below.
    ASSERT_EQ(found, (std::vector<QString>{"0000000000001234", "0000000000005678", "marker"}));
    const TTCPSearchItem* first = search.Items().FindBySerial("0000000000001234");
    EXPECT_EQ(first->IP(), "192.168.1.100");
    EXPECT_EQ(first->Port(), 7778);

    // After a stop every register is listed again as its next datagram arrives.
    search.Stop();
    EXPECT_FALSE(search.Active());
    EXPECT_EQ(search.Items().Count(), 0);
    found.clear();
    ASSERT_TRUE(search.Start());
    send(port, "SN:0000000000001234;IP:192.168.1.100;port:7778");
    drain(search, port, "marker2");
    EXPECT_EQ(found, (std::vector<QString>{"0000000000001234", "marker2"}));
}

TEST(TCPDeviceSearch, TheListIsCapped)
{
    // No callback is given and Start() is not called, so the datagrams reach the list without a
    // socket.
    TTCPDeviceSearch search(nullptr, 0);
    // Each number is a new serial, so the last 50 are turned away by the cap and not as
    // duplicates.
    for (int i = 0; i < kMaxTCPSearchItems + 50; ++i)
        search.HandleDatagram("SN:" + QByteArray::number(i) + ";IP:10.0.0.1;port:7778");
    EXPECT_EQ(search.Items().Count(), kMaxTCPSearchItems);
}

TEST(TCPDeviceSearch, ABusyPortIsReportedNotFatal)
{
    QUdpSocket other;
    // The socket stays open to the end of the test and so keeps the port occupied while Start()
    // tries to bind it.
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 0));
    TTCPDeviceSearch search(nullptr, other.localPort());
    EXPECT_FALSE(search.Start());
    EXPECT_FALSE(search.ErrorText().isEmpty());
    EXPECT_FALSE(search.Active());
}
