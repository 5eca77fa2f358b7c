// The cash-monitoring receiver over real loopback TCP and UDP sockets.
#include "CodePage.h"
#include "PageFixture.h"
#include "fmuTillwatch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Runs the event loop in slices of up to 5 ms, because the sockets and the page share this thread
// and would receive nothing while a test blocks. The condition is tested once more at the end, so
// one that turns true in the last slice still counts.
template <typename F> bool waitFor(F condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

} // namespace

class TillwatchPage : public PageFixture
{
protected:
    void open(bool udp)
    {
        (udp ? page.rbUDP : page.rbTCP)->setChecked(true);
        page.edtPort->setText("0"); // any free port
        page.btnOpenPort->click();
        ASSERT_NE(page.ListeningPort(), 0);
    }
    void connectClient(QTcpSocket& client)
    {
        // Keeps any application-wide or system proxy out of the loopback connection.
        client.setProxy(QNetworkProxy::NoProxy);
        client.connectToHost(QHostAddress::LocalHost, page.ListeningPort());
        ASSERT_TRUE(client.waitForConnected(2000));
    }
    // Sends the pieces one receive at a time: each is read before the next goes out.
    void sendPieces(QTcpSocket& client, const std::vector<QByteArray>& pieces)
    {
        for (const QByteArray& piece : pieces) {
            client.write(piece);
            ASSERT_TRUE(client.waitForBytesWritten(2000));
            // A condition that is never true turns waitFor into a plain 50 ms pump. Without it two
            // pieces could reach the receiver in one read, and the split would not be tested.
            waitFor([] { return false; }, 50); // the receiver reads this piece on its own
        }
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        page.chbCP866->setChecked(false);
    }

    TfmTillwatch page;
};

TEST_F(TillwatchPage, TcpLinesSplitAcrossReceivesAreReassembled)
{
    open(false);
    QTcpSocket client;
    // A failed ASSERT in a helper returns from the helper only. The wrapper ends the test here
    // too, before it writes to a socket that never connected.
    ASSERT_NO_FATAL_FAILURE(connectClient(client));
    // The CR ends "ABC", the LF opening the third piece belongs to that CR, "D" has its whole line
    // end, and "E" stays pending. That makes two lines so far.
    sendPieces(client, {"AB", "C\r", "\nD\r\n", "E"});
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 2; }));
    EXPECT_EQ(memoText(page.Memo), "ABC\nD"); // no empty line from the split CR LF
    EXPECT_EQ(page.lblLineCount->text(), "2");
    client.disconnectFromHost(); // the unfinished line arrives with the close
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 3; }));
    EXPECT_EQ(memoText(page.Memo), "ABC\nD\nE");
}

TEST_F(TillwatchPage, ATcpLineWithoutItsEndIsShownAfterTheQuietTime)
{
    open(false);
    QTcpSocket client;
    ASSERT_NO_FATAL_FAILURE(connectClient(client));
    // The quiet time is measured on this settable clock, so the test decides to the millisecond
    // when it is over.
    ui.clock = 1000;
    client.write("KKT;0001;Z-REPORT;no line end");
    ASSERT_TRUE(client.waitForBytesWritten(2000));
    ASSERT_TRUE(waitFor([&] { return page.QuietTimer->isActive(); })); // read, and held back
    // One millisecond short of the limit: a timeout now must leave the line held. Emitting the
    // signal by hand spares the real wait.
    ui.clock += TfmTillwatch::kQuietMs - 1;
    ASSERT_TRUE(QMetaObject::invokeMethod(page.QuietTimer, "timeout"));
    EXPECT_EQ(page.LineCount(), 0);
    // Exactly kQuietMs after the receive already counts as quiet.
    ui.clock += 1;
    ASSERT_TRUE(QMetaObject::invokeMethod(page.QuietTimer, "timeout"));
    EXPECT_EQ(page.LineCount(), 1);
    EXPECT_EQ(memoText(page.Memo), "KKT;0001;Z-REPORT;no line end");
    EXPECT_FALSE(page.QuietTimer->isActive());
    // Its line end comes later: no empty line; what follows is a line of its own.
    client.write("\r\nnext\r\n");
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 2; }));
    EXPECT_EQ(memoText(page.Memo), "KKT;0001;Z-REPORT;no line end\nnext");
}

TEST_F(TillwatchPage, ALineOfExactlyTheHeldSizeComesOutAsOneLine)
{
    open(false);
    QTcpSocket client;
    ASSERT_NO_FATAL_FAILURE(connectClient(client));
    // The boundary case: the line fills the pending buffer to its limit. Its CR LF must then end
    // that same line and not add an empty one, which would make three lines instead of two.
    const QByteArray line(static_cast<qsizetype>(TLineAssembler::kDefaultMaxPending), 'x');
    client.write(line + "\r\nnext\r\n");
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 2; }));
    EXPECT_EQ(memoText(page.Memo), QString(line) + "\nnext");
}

TEST_F(TillwatchPage, ALoneLineEndFirstShowsOneEmptyLine)
{
    QTemporaryDir dir;
    open(true);
    QUdpSocket sender;
    sender.setProxy(QNetworkProxy::NoProxy);
    // The same steps run on a fresh memo and on a cleared one. A memo holding one empty line has
    // the same text as an empty memo, so the line count and the saved file have to tell them
    // apart.
    for (const bool cleared : {false, true}) {
        if (cleared)
            page.btnClear->click();
        // Clearing leaves the count alone, so the second round starts from 2 and must compare
        // relative to it.
        const int64_t before = page.LineCount();
        sender.writeDatagram("\r\n", QHostAddress::LocalHost, page.ListeningPort());
        ASSERT_TRUE(waitFor([&] { return page.LineCount() == before + 1; }));
        ui.saveFileName = dir.filePath(cleared ? "cleared" : "first");
        page.btnSaveData->click();
        QFile saved(ui.saveFileName + ".txt");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), "\r\n"); // one line, as counted
        sender.writeDatagram("A\r\n", QHostAddress::LocalHost, page.ListeningPort());
        ASSERT_TRUE(waitFor([&] { return page.LineCount() == before + 2; }));
        EXPECT_EQ(memoText(page.Memo), "\nA");
        EXPECT_EQ(page.Memo->blockCount(), 2);
    }
}

TEST_F(TillwatchPage, UdpDatagramsCountTheirLinesAndCp866IsConverted)
{
    page.chbCP866->setChecked(true);
    open(true);
    QUdpSocket sender;
    sender.setProxy(QNetworkProxy::NoProxy);
    sender.writeDatagram("A\r\nB\r\n", QHostAddress::LocalHost, page.ListeningPort());
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 2; }));
    EXPECT_EQ(memoText(page.Memo), "A\nB");
    // In CP866 the bytes 80h and AFh are the letters А and п. The datagram has no line end and
    // still counts as one line.
    sender.writeDatagram("\x80\xAF", QHostAddress::LocalHost, page.ListeningPort());
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 3; }));
    EXPECT_EQ(memoText(page.Memo), "A\nB\nАп");
}

TEST_F(TillwatchPage, HiddenDataStillCountsAndReopeningResetsTheCountOnly)
{
    open(true);
    QUdpSocket sender;
    sender.setProxy(QNetworkProxy::NoProxy);
    sender.writeDatagram("one\n", QHostAddress::LocalHost, page.ListeningPort());
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 1; }));
    page.chbShowData->setChecked(false);
    // Two lines in one datagram, the last without an end: 1 + 2 = 3 are counted while the memo
    // stays at "one".
    sender.writeDatagram("two\nthree", QHostAddress::LocalHost, page.ListeningPort());
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 3; }));
    EXPECT_EQ(memoText(page.Memo), "one");
    page.btnClear->click();
    EXPECT_EQ(page.LineCount(), 3);
    page.Memo->setPlainText("kept");
    page.btnClosePort->click();
    EXPECT_EQ(page.ListeningPort(), 0);
    EXPECT_TRUE(page.btnOpenPort->isEnabled());
    // Opens in the other mode this time: the count restarts from 0, and the text put in the memo
    // stays.
    open(false);
    EXPECT_EQ(page.LineCount(), 0);
    EXPECT_EQ(page.lblLineCount->text(), "0");
    EXPECT_EQ(memoText(page.Memo), "kept");
}

TEST_F(TillwatchPage, APortInUseOrABadNameShowsTheErrorAndKeepsOpenEnabled)
{
    QTcpServer other;
    other.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free port, which this server then holds while the page tries
    // to open the same one.
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4, 0));
    page.edtPort->setText(QString::number(other.serverPort()));
    page.btnOpenPort->click();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_TRUE(page.btnOpenPort->isEnabled());
    EXPECT_FALSE(page.btnClosePort->isEnabled());
    page.edtPort->setText("no-such-service-here");
    page.btnOpenPort->click();
    EXPECT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[1], "Неверный номер порта: no-such-service-here");
    EXPECT_EQ(page.edtPort->maxLength(), 100);
}

TEST_F(TillwatchPage, AnEndlessTcpLineIsKeptInBoundedPieces)
{
    open(false);
    QTcpSocket client;
    ASSERT_NO_FATAL_FAILURE(connectClient(client));
    // 8 chunks of 16384 bytes make 131072, exactly twice 65536, so both pieces come out full.
    const QByteArray chunk(16 * 1024, 'x');
    for (int i = 0; i < 8; ++i)
        client.write(chunk);
    ASSERT_TRUE(client.waitForBytesWritten(2000));
    // 128 KiB without a line end come out as two full pieces of 64 KiB.
    ASSERT_TRUE(waitFor([&] { return page.LineCount() == 2; }));
    EXPECT_EQ(page.Memo->blockCount(), 2);
    EXPECT_EQ(page.Memo->document()->firstBlock().text().size(), 64 * 1024);
    EXPECT_EQ(page.Memo->maximumBlockCount(), TfmTillwatch::kMaxMemoLines);
}

TEST_F(TillwatchPage, SavesTheMemoAsEightBitText)
{
    QTemporaryDir dir;
    page.Memo->setPlainText("Касса 1\nитог");
    // The name has no extension; the page adds ".txt" when it saves.
    ui.saveFileName = dir.filePath("tw");
    page.btnSaveData->click();
    QFile file(dir.filePath("tw.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line break is saved as CR LF, and the last line gets one too. At one byte per letter
    // that is 7 + 2 + 4 + 2 = 15 bytes.
    EXPECT_EQ(file.readAll().toStdString(), Utf8ToCp1251("Касса 1\r\nитог\r\n"));
}
