// The main window: start-up settings, the apply rules, and the live port and client lists.
#include "DcomFactory.h"
#include "LodestarTestClient.h"
#include "Registry.h"
#include "SerialPort.h"
#include "ServerSettings.h"
#include "ServerTestSupport.h"
#include "SocketDispatcher.h"
#include "TCPServer.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "fmuMain.h"
#include "oleMain.h"

#include "../common/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTreeWidget>

#include <sys/ioctl.h>

namespace {

// Settings live in two places, the global ServerSettings and a registry key, and the tests check
// both against the window's controls. Each test begins with the key deleted, the global at its
// defaults and a recorder in place of the real UI services: boxes the window raises land in
// ui.messages, and ui.confirmAnswers holds the replies to confirmations.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window in a test is a local of the test body, so it is created after this call and
        // destroyed before TearDown takes the recorder away again.
        SetUiServices(&ui);
        TRegistry().DeleteKey(kServerSettingsKey);
        // The global outlives a test, so without this reset the switches or applied values of one
        // test would carry over into the next.
        ServerSettings = TServerSettings{};
    }
    void TearDown() override
    {
        SetUiServices(nullptr);
        TRegistry().DeleteKey(kServerSettingsKey);
    }
    static void saveRegistry(const TServerSettings& s) { SaveSettingsToRegistry(s); }
    static TServerSettings readRegistry()
    {
        // Loading into a local leaves ServerSettings alone, so a test can tell what was saved from
        // what is in use.
        TServerSettings s;
        LoadSettingsFromRegistry(s);
        return s;
    }
    TRecordingUiServices ui;
};

TEST_F(WindowTest, CaptionNamesVersionAndWidth)
{
    TfmMain fm;
    fm.Start({});
    // The suffix follows the pointer size of the build under test: 8 bytes gives " (64-bit)",
    // anything else " (32-bit)".
    EXPECT_EQ(fm.windowTitle().toStdString(),
              "Лоудстар " + GetFileVersionInfoStr() + (sizeof(void*) == 8 ? " (64-bit)" : " (32-bit)"));
}

TEST_F(WindowTest, NoSavedSettingsShowZeroSecondsAndTheStartSavesThem)
{
    TfmMain fm;
    fm.Start({});
    EXPECT_EQ(fm.edtTimeout->value(), 0); // 10 ms is less than a second
    EXPECT_FALSE(fm.chbTCPEnabled->isChecked());
    EXPECT_EQ(fm.edtTCPPort->text(), "211");
    EXPECT_FALSE(fm.edtTCPPort->isEnabled());
    EXPECT_FALSE(fm.chbAutoCancel->isEnabled());
    TRegistry reg;
    // SetUp deleted this key, so finding it here shows that the start itself wrote it. The stored
    // time-out is the 0 seconds the box shows, not the 10 ms held as the default.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kServerSettingsKey));
    EXPECT_EQ(reg.ReadInteger("CloseTimeout"), 0);
    EXPECT_FALSE(fm.btnApply->isEnabled());
}

TEST_F(WindowTest, CommandLineSettingsAreUsedButNotSaved)
{
    // The fields are, in order, the TCP port, TCP enabled, AutoPortClose, AutoRecCancel and the
    // close time-out in milliseconds. The values differ from what the switches below give, so a
    // wrongly saved one would show.
    const TServerSettings saved{2100, false, false, true, 30000};
    saveRegistry(saved);
    {
        // The window lives in an inner scope so that the registry is read only after it is gone.
        // That covers a save on destruction as well as one at the start.
        TfmMain fm;
        // Time-outs are given in seconds and kept in milliseconds: /p5 becomes 5000 and shows as
        // 5. /t0 gives port 0 and leaves TCP off.
        fm.Start({"/t0", "/p5", "/a", "-Embedding"});
        EXPECT_EQ(ServerSettings.TCPPort, 0);
        EXPECT_FALSE(ServerSettings.TCPEnabled);
        EXPECT_EQ(ServerSettings.CloseTimeout, 5000);
        EXPECT_TRUE(ServerSettings.AutoPortClose);
        EXPECT_EQ(fm.edtTimeout->value(), 5);
        EXPECT_TRUE(fm.chbAutoUnlock->isChecked());
        EXPECT_TRUE(fm.chbAutoCancel->isEnabled());
        EXPECT_EQ(fm.edtTCPPort->text(), "0");
    }
    const TServerSettings now = readRegistry();
    EXPECT_EQ(now.TCPPort, 2100);
    EXPECT_EQ(now.CloseTimeout, 30000);
    EXPECT_TRUE(now.AutoRecCancel);
    EXPECT_FALSE(now.AutoPortClose);
}

// Started with a switch (as for every client), the server still takes the share of one
// address from the registry.
TEST_F(WindowTest, TheShareOfAnAddressHoldsWithASwitch)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kServerSettingsKey, true));
        reg.WriteInteger("TCPConnectionsPerAddress", 1);
    }
    TfmMain fm;
    // A port other than 0 after /t turns TCP on, so no saved settings are needed to get a
    // listener.
    fm.Start({QString("/t%1").arg(FreeTcpPort()), "-Embedding"});
    ASSERT_TRUE(fm.Server()->Server());
    const auto port = static_cast<uint16_t>(fm.Server()->Server()->ServerPort());
    RunClient([&] {
        TBlockConnection a, b;
        ASSERT_TRUE(a.ConnectTcp(port, "127.0.0.1"));
        EXPECT_GT(a.CreateObject(), 0);
        ASSERT_TRUE(b.ConnectTcp(port, "127.0.0.1"));
        EXPECT_THROW(b.CreateObject(), ERemoteError);
    });
}

TEST_F(WindowTest, AFailedListenAtStartTurnsTCPOffForTheRunOnly)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port. This server keeps holding it, so the window's own
    // listen on the same number has to fail.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    saveRegistry({taken.serverPort(), true, false, false, 10000});

    TfmMain fm;
    fm.Start({});
    EXPECT_TRUE(ui.messages.isEmpty()); // no box at start-up
    EXPECT_FALSE(fm.chbTCPEnabled->isChecked());
    EXPECT_FALSE(ServerSettings.TCPEnabled);
    EXPECT_EQ(fm.Server()->Server(), nullptr);
    // The window is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the label would appear if the window did.
    EXPECT_TRUE(fm.lblTCPError->isVisibleTo(&fm));
    EXPECT_TRUE(fm.lblTCPError->text().contains(QString::number(taken.serverPort())))
        << fm.lblTCPError->text().toStdString();
    // Only the running state was turned off. The saved choice is untouched, so a later start can
    // still find TCP enabled.
    EXPECT_TRUE(readRegistry().TCPEnabled);

    // A later apply saves what the window shows: the window and the registry agree.
    fm.edtTimeout->setValue(7);
    // click() does nothing on a disabled button, so this also relies on the edit above having
    // enabled Apply.
    fm.btnApply->click();
    EXPECT_EQ(readRegistry().CloseTimeout, 7000);
    EXPECT_FALSE(fm.chbTCPEnabled->isChecked());
    EXPECT_FALSE(readRegistry().TCPEnabled);
    EXPECT_FALSE(ServerSettings.TCPEnabled);

    // Once the port is free, switching TCP on again works and clears the error.
    const int port = taken.serverPort();
    // The port number is copied before the close because a QTcpServer that is not listening
    // reports port 0.
    taken.close();
    fm.chbTCPEnabled->click();
    EXPECT_TRUE(fm.edtTCPPort->isEnabled());
    fm.btnApply->click();
    ASSERT_TRUE(fm.Server()->Server());
    EXPECT_EQ(fm.Server()->Server()->ServerPort(), port);
    EXPECT_FALSE(fm.lblTCPError->isVisibleTo(&fm));
}

// Turning TCP off while a client is connected: after the confirmation its connection is closed
// and its objects are freed at once, on the main thread where they live, so even a stop
// time-out of 0 is met and the apply goes through.
TEST_F(WindowTest, TurningTCPOffWithAClientFreesItsObjectsAtOnce)
{
    const int port = FreeTcpPort();
    saveRegistry({port, true, false, false, 10000});
    TfmMain fm;
    fm.Start({});
    ASSERT_TRUE(fm.Server()->Server());
    fm.Server()->setStopTimeoutMs(0);
    TBlockConnection client;
    RunClient([&] {
        ASSERT_TRUE(client.ConnectTcp(static_cast<uint16_t>(port)));
        client.CreateObject();
    });
    ASSERT_EQ(fm.Server()->Server()->LiveObjects(), 1);
    // The factory's count is static and not tied to this listener, so the test compares against a
    // baseline instead of expecting zero afterwards.
    const int objectsBefore = TDcomFactory::LiveObjectCount();

    fm.chbTCPEnabled->click();
    // No answer is queued, yet the apply goes through: the recorder accepts a confirmation unless
    // a test tells it otherwise.
    fm.btnApply->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm"); // the clients will be dropped
    EXPECT_EQ(fm.Server()->Server(), nullptr);
    EXPECT_EQ(TDcomFactory::LiveObjectCount(), objectsBefore - 1);
    EXPECT_FALSE(fm.chbTCPEnabled->isChecked());
    EXPECT_FALSE(ServerSettings.TCPEnabled);
    EXPECT_FALSE(fm.lblTCPError->isVisibleTo(&fm));
    RunClient([&] { EXPECT_TRUE(client.WaitClosed()); });
}

TEST_F(WindowTest, ApplyRefusesABadPort)
{
    TfmMain fm;
    fm.Start({});
    fm.chbTCPEnabled->click();
    // 0 and 65536 are the nearest values outside the range 1 to 65535; the rest are negative, not
    // a number, and empty.
    for (const char* text : {"0", "65536", "-1", "abc", ""}) {
        ui.messages.clear();
        fm.edtTCPPort->setText(text);
        // A refused apply must leave the button enabled. Otherwise the click in the next pass
        // would do nothing and no message would be recorded.
        fm.btnApply->click();
        ASSERT_EQ(ui.messages.size(), 1) << text;
        EXPECT_EQ(ui.messages[0].kind, "error");
        EXPECT_EQ(ui.messages[0].text, "Порт TCP должен быть числом от 1 до 65535");
        EXPECT_FALSE(ServerSettings.TCPEnabled) << text;
        EXPECT_EQ(fm.Server()->Server(), nullptr);
    }
}

TEST_F(WindowTest, RefusingToDropClientsKeepsListenerAndSettings)
{
    TfmMain fm;
    fm.Start({});
    const int port = FreeTcpPort();
    fm.chbTCPEnabled->click();
    fm.edtTCPPort->setText(QString::number(port));
    fm.btnApply->click();
    ASSERT_TRUE(ui.messages.isEmpty());
    // The pointer is kept to compare later: the same dispatcher means the listener was not stopped
    // and made anew.
    TSocketDispatcher* listener = fm.Server()->Server();
    ASSERT_TRUE(listener);

    TBlockConnection client;
    RunClient([&] {
        ASSERT_TRUE(client.ConnectTcp(static_cast<uint16_t>(port)));
        client.CreateObject();
    });
    // Apply with nothing changed keeps the connection.
    fm.btnApply->setEnabled(true);
    // Apply was enabled by hand just above, since click() has no effect on a disabled button and
    // nothing has been edited.
    fm.btnApply->click();
    EXPECT_EQ(fm.Server()->Server(), listener);

    fm.chbTCPEnabled->click();
    ui.confirmAnswers = {false};
    fm.btnApply->click();
    // One message in all, so the unchanged apply above raised no box and this one asked once.
    EXPECT_EQ(ui.messages.size(), 1);
    // With Apply still enabled, the same edit can be tried again without retyping, as the second
    // click below does.
    EXPECT_TRUE(fm.btnApply->isEnabled());
    EXPECT_TRUE(ServerSettings.TCPEnabled);
    EXPECT_EQ(fm.Server()->Server(), listener);
    EXPECT_TRUE(readRegistry().TCPEnabled);
    EXPECT_FALSE(fm.chbTCPEnabled->isChecked()); // the controls keep what was typed

    ui.confirmAnswers = {true};
    fm.btnApply->click();
    EXPECT_FALSE(ServerSettings.TCPEnabled);
    EXPECT_EQ(fm.Server()->Server(), nullptr);
    EXPECT_FALSE(readRegistry().TCPEnabled);
    RunClient([&] { EXPECT_TRUE(client.WaitClosed()); });
}

TEST_F(WindowTest, ListsFollowPortsAndClients)
{
    TfmMain fm;
    fm.Start({});
    // The condition is never true, so this keeps handling events until its limit of 20 runs out,
    // giving the lists time to catch up.
    auto pump = [] { PumpUntil([] { return false; }, 20); };
    {
        // The inner scope ends this client's life. The last checks rely on that to see both lists
        // empty.
        TLodestar a;
        a.Connect(4321, "TallyxTst", "DESK1");
        a.LockPort(71);
        pump();
        ASSERT_EQ(fm.lvClients->topLevelItemCount(), 1);
        QTreeWidgetItem* client = fm.lvClients->topLevelItem(0);
        EXPECT_EQ(client->text(0), "1");
        EXPECT_EQ(client->text(1), "DESK1");
        EXPECT_EQ(client->text(2), "4321");
        EXPECT_EQ(client->text(3), "TallyxTst");
        EXPECT_EQ(fm.edtClientCount->text(), "1");

        ASSERT_EQ(fm.lvPorts->topLevelItemCount(), 1);
        QTreeWidgetItem* row = fm.lvPorts->topLevelItem(0);
        EXPECT_EQ(row->text(0), "COM 71");
        // The state column reads "busy" here and "free" after the unlock.
        EXPECT_EQ(row->text(1), "занят");
        EXPECT_EQ(row->text(2), "DESK1");
        EXPECT_EQ(row->text(3), "4321");
        EXPECT_EQ(row->text(4), "TallyxTst");

        // Choosing a client row does not drive the port button; the port row does.
        fm.lvClients->setCurrentItem(client);
        fm.lvPorts->setCurrentItem(nullptr);
        EXPECT_FALSE(fm.btnUnlockPort->isEnabled());
        fm.lvPorts->setCurrentItem(row);
        EXPECT_TRUE(fm.btnUnlockPort->isEnabled());
        fm.btnUnlockPort->click();
        pump();
        // Unlocking updates the existing row, so the pointer taken earlier still serves. The port
        // stays listed because the client is still connected to it.
        EXPECT_EQ(row->text(1), "свободен");
        EXPECT_EQ(row->text(2), "");
        EXPECT_FALSE(fm.btnUnlockPort->isEnabled());
    }
    pump();
    EXPECT_EQ(fm.lvPorts->topLevelItemCount(), 0);
    EXPECT_EQ(fm.lvClients->topLevelItemCount(), 0);
    EXPECT_EQ(fm.edtClientCount->text(), "0");
}

TEST_F(WindowTest, ClosingWithLiveClientsAsksFirst)
{
    TfmMain fm;
    fm.Start({});
    fm.show();
    // Holding an object made directly by the factory is enough to count as a live client; no
    // connection is needed.
    auto object = TDcomFactory::CreateObject(kLodestarClassID);
    ui.confirmAnswers = {false};
    fm.close();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(ui.messages[0].box.icon, TBoxIcon::Warning);
    EXPECT_FALSE(ui.messages[0].box.defaultAccept); // No: the clients stay
    EXPECT_TRUE(fm.isVisible());
}

} // namespace

// Only COM3 and com7 are usable, hence the count of 2. A port without a usable entry falls back to
// /dev/ttyS with its number less one, so COM4 resolves to /dev/ttyS3.
TEST(ServerSettingsTest, SerialPortMapComesFromTheSettings)
{
    {
        TRegistry reg;
        reg.DeleteKey(kSerialPortsKey);
        ASSERT_TRUE(reg.OpenKey(kSerialPortsKey, true));
        reg.WriteString("COM3", "/dev/ttyUSB0");
        // Names match in any letter case, and blanks around the path are trimmed.
        reg.WriteString("com7", " /dev/ttyACM1 ");
        reg.WriteString("COM0", "/dev/null"); // no port 0
        reg.WriteString("COM4", "ttyUSB1");   // not a device path
        reg.WriteInteger("COM5", 5);          // wrong type
        reg.WriteString("Other", "/dev/ttyS9");
    }
    EXPECT_EQ(LoadSerialPortMap(), 2);
    EXPECT_EQ(ResolveSerialPortPath(3), "/dev/ttyUSB0");
    EXPECT_EQ(ResolveSerialPortPath(7), "/dev/ttyACM1");
    EXPECT_EQ(ResolveSerialPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(ResolveSerialPortPath(5), "/dev/ttyS4");
    TRegistry reg;
    reg.DeleteKey(kSerialPortsKey);
    // A reload replaces the earlier map instead of adding to it: with the key gone, COM3 goes back
    // to /dev/ttyS2.
    EXPECT_EQ(LoadSerialPortMap(), 0);
    EXPECT_EQ(ResolveSerialPortPath(3), "/dev/ttyS2");
}

// Last in this file: calls stay stopped for the rest of the process.
// Once the close is accepted no call starts: a block that comes in then is not run.
TEST_F(WindowTest, NoCallStartsOnceTheCloseIsAccepted)
{
    TTempDir dir;
    const std::string path = dir / "Lodestar.sock";
    // This dispatcher is separate from the window's own server, so the test shows that accepting
    // the close stops calls on other listeners too.
    TSocketDispatcher local;
    ASSERT_TRUE(local.ListenLocal(QString::fromStdString(path), nullptr));
    TfmMain fm;
    fm.Start({});
    fm.show();
    TBlockConnection client;
    int32_t object = 0;
    RunClient([&] {
        ASSERT_TRUE(client.ConnectUnix(path));
        object = client.CreateObject();
    });
    ui.confirmAnswers = {true};
    fm.close();
    ASSERT_EQ(ui.messages.size(), 1);
    // The block is sent raw, without waiting for a reply. An ordinary call would wait for an
    // answer that must not come.
    ASSERT_TRUE(client.SendRaw(DataBlock::EncodeBlock(DataBlock::EncodeInvoke({object, 7, DISPATCH_PROPERTYGET, {}}))));
    // Several rounds of event handling give the dispatcher its chance to read the block, so that
    // silence afterwards means something.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    int answered = 0;
    ::ioctl(client.Socket(), FIONREAD, &answered);
    // FIONREAD reports how many bytes wait unread on the client's socket; 0 means that no answer
    // was sent.
    EXPECT_EQ(answered, 0);
}
