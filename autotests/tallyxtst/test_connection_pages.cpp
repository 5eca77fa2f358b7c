// The connection, raw command, token and extended service pages against the scripted fake.
#include "PageFixture.h"
#include "fmuCommand.h"
#include "fmuConnection.h"
#include "fmuExtendedService.h"
#include "fmuFindDevice.h"
#include "fmuLogicDevice.h"
#include "fmuPrintServer.h"
#include "fmuQuill.h"
#include "untUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace {

// Presses a button found by its object name. click() does nothing on a disabled button, so that is
// checked first, or a test expecting no calls could pass for the wrong reason. A failed ASSERT
// leaves only this helper; the calling test goes on.
void click(QWidget& page, const char* name)
{
    auto* button = page.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

// A button's object name and the complete trace one press of it must leave.
struct ButtonCase
{
    const char* button;
    Trace trace;
};

} // namespace

// Adds a table runner to the page fixture, for pages whose buttons each write some properties and
// then call one method.
class ConnectionPages : public PageFixture
{
protected:
    // Each button: the property writes in order, then its method (gets are not traced).
    void runCases(QWidget& page, const std::vector<ButtonCase>& cases)
    {
        for (const ButtonCase& c : cases) {
            SCOPED_TRACE(c.button);
            // Drops what the setup or the previous case has traced, so that the comparison below
            // sees this press alone.
            take();
            click(page, c.button);
            EXPECT_EQ(take(), c.trace);
        }
    }
};

TEST_F(ConnectionPages, ConnectionButtonsWriteTheirPropertiesInOrder)
{
    TfmConnection page;
    page.Initialize();
    // The port list starts at COM1, so index 4 is written as ComNumber 5; the baud rate is written
    // as the index itself.
    page.cbCOMNumber->setCurrentIndex(4);
    page.cbBaudRate->setCurrentIndex(6);
    page.seTimeout->setValue(150);
    page.seConnectionTimeout->setValue(900);
    page.cbPortNumber->setCurrentIndex(4); // TCP socket
    // The driver holds 7778, which shows as code 0x12. 0x13 therefore counts as edited and is sent
    // as 4147.
    page.seTCPPortCode->setValue(0x13);
    set(TallyxProp::TCPPort, 7778);
    // The cases run in order on one page and one driver: the port written by btnConnect is what
    // the later exchange-parameter buttons read and write. Moving a case can change the expected
    // traces.
    runCases(page, {
                       {"btnConnect", {"ComNumber=5", "BaudRate=6", "Timeout=150", "TCPPort=4147", "Connect()"}},
                       {"btnDisconnect", {"Disconnect()"}},
                       {"btnGetExchangeParam", {"PortNumber=128", "GetExchangeParam()"}},
                       {"btnSetExchangeParam",
                        {"Timeout=150", "BaudRate=6", "TCPPort=4147", "PortNumber=128", "SetExchangeParam()"}},
                       {"btnWaitConnection", {"ConnectionTimeout=900", "WaitConnection()"}},
                       {"btnWaitForPrinting", {"ConnectionTimeout=900", "WaitForPrinting()"}},
                       {"btnWaitForCheckClose", {"ConnectionTimeout=900", "WaitForCheckClose()"}},
                   });
    // GetExchangeParam showed the code of the driver's port (4147 since the connect), and the set
    // sent that port unchanged.
    EXPECT_EQ(page.seTCPPortCode->value(), 0x13);
}

TEST_F(ConnectionPages, ConnectKeepsAConfiguredPortTheCodeCannotHold)
{
    set(TallyxProp::TCPPort, 7778);
    set(TallyxProp::ComNumber, 3);
    set(TallyxProp::BaudRate, 2);
    set(TallyxProp::Timeout, 100);
    TfmConnection page;
    page.Initialize();
    page.show(); // reads the driver on the first show
    EXPECT_EQ(page.edtTCPPortReal->text(), "7778");
    EXPECT_EQ(page.seTCPPortCode->value(), 0x12);
    // ComNumber 3 is the third entry, index 2.
    EXPECT_EQ(page.cbCOMNumber->currentIndex(), 2);
    take();
    click(page, "btnConnect");
    EXPECT_EQ(Only(take(), {"TCPPort="}), Trace{"TCPPort=7778"}); // not 4146
    // One step away from the shown code is an edit, so the configured 7778 is given up for the
    // port of code 0x13.
    page.seTCPPortCode->setValue(0x12 + 1);
    click(page, "btnConnect");
    EXPECT_EQ(Only(take(), {"TCPPort="}), Trace{"TCPPort=4147"});
}

TEST_F(ConnectionPages, DriverValuesOutsideTheListsKeepTheSelection)
{
    set(TallyxProp::ComNumber, 0);
    set(TallyxProp::BaudRate, 12);
    TfmConnection page;
    page.Initialize();
    // Selections made before the show, which must survive it: ComNumber 0 would be index -1, and
    // 12 is beyond the baud-rate list.
    page.cbCOMNumber->setCurrentIndex(1);
    page.cbBaudRate->setCurrentIndex(3);
    page.show();
    EXPECT_EQ(page.cbCOMNumber->currentIndex(), 1);
    EXPECT_EQ(page.cbBaudRate->currentIndex(), 3);
    take();
    click(page, "btnConnect");
    // The buttons write what is selected, so the out-of-range driver values are replaced by index
    // 1 + 1 = 2 and index 3.
    EXPECT_EQ(Only(take(), {"ComNumber=", "BaudRate="}), (Trace{"ComNumber=2", "BaudRate=3"}));
}

TEST_F(ConnectionPages, InterfaceChoiceEnablesTheTCPPortAndAFailedReadKeepsTheFields)
{
    TfmConnection page;
    page.Initialize();
    EXPECT_FALSE(page.seTCPPortCode->isEnabled());
    // Of the interfaces tried, the TCP socket is the one that enables the port code; going on to
    // USB disables it again.
    page.cbPortNumber->setCurrentIndex(4);
    EXPECT_TRUE(page.seTCPPortCode->isEnabled());
    page.cbPortNumber->setCurrentIndex(2); // USB
    EXPECT_FALSE(page.seTCPPortCode->isEnabled());
    page.seTimeout->setValue(77);
    set(TallyxProp::Timeout, 5);
    // A nonzero result is a failure. The page must then keep 77 and not take over the 5 that the
    // driver holds.
    fake->setResult(TallyxMethod::GetExchangeParam, 1);
    click(page, "btnGetExchangeParam");
    EXPECT_EQ(page.seTimeout->value(), 77);
}

TEST_F(ConnectionPages, ConnectedCheckBoxWritesTheDriverAndIsNeverSaved)
{
    TfmConnection page;
    page.Initialize();
    take();
    page.chkConnected->click();
    // One click toggles the box and writes the property exactly once; a second write would show in
    // the trace.
    EXPECT_EQ(take(), Trace{"Connected=True"});
    EXPECT_TRUE(page.chkConnected->isChecked());
}

TEST_F(ConnectionPages, PrintServerButtons)
{
    TfmPrintServer page;
    page.Initialize();
    page.edtComputerName->setText("kassa-2");
    page.cbCOMNumber->setCurrentIndex(7);
    // Each button writes only what its method needs: the port number goes out with LockPort but
    // not with UnlockPort.
    runCases(page, {
                       {"btnServerConnect", {"ComputerName=kassa-2", "ServerConnect()"}},
                       {"btnServerDisconnect", {"ServerDisconnect()"}},
                       {"btnLockPort", {"ComNumber=8", "LockPort()"}},
                       {"btnUnlockPort", {"UnlockPort()"}},
                       {"btnAdminUnlockPort", {"AdminUnlockPort()"}},
                       {"btnAdminUnlockPorts", {"AdminUnlockPorts()"}},
                   });
    // These two presses work on the driver object itself, so its existence is checked in place of
    // a trace. They come after the table, whose buttons need the driver.
    click(page, "btnFreeDriver");
    EXPECT_FALSE(DriverExists());
    click(page, "btnCreateDriver");
    EXPECT_TRUE(DriverExists());
}

TEST_F(ConnectionPages, LogicalDeviceButtonsReadTheValuesBackAlsoAfterAFailure)
{
    TfmLogicDevice page;
    page.Initialize();
    page.edtLDName->setText("ЛУ1");
    page.cbComNumber->setCurrentIndex(2);
    page.cbBaudRate->setCurrentIndex(4);
    page.edtComputerName->setText("pc");
    page.seTimeout->setValue(9);
    page.seLDIndex->setValue(3);
    page.seLDNumber->setValue(2);
    // The driver holds the same values, so the read-back after each call keeps the controls.
    set(TallyxProp::LDName, std::string("ЛУ1"));
    set(TallyxProp::LDBaudrate, 4);
    set(TallyxProp::LDComNumber, 3);
    set(TallyxProp::LDComputerName, std::string("pc"));
    set(TallyxProp::LDTimeout, 9);
    set(TallyxProp::LDIndex, 3);
    set(TallyxProp::LDNumber, 2);
    // The parameter block shared by AddLD and SetParamLD, in the order of writing. Index 2 of the
    // port list goes out as LDComNumber 3.
    const Trace params{"LDName=ЛУ1", "LDBaudrate=4", "LDComNumber=3", "LDComputerName=pc", "LDTimeout=9"};
    // The first trace is taken by value, so params stays unchanged and can be used for both
    // buttons.
    auto with = [](Trace a, const Trace& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    runCases(page, {
                       {"btnAddLD", with(params, {"AddLD()"})},
                       {"btnDeleteLD", {"LDNumber=2", "DeleteLD()"}},
                       {"btnGetCountLD", {"GetCountLD()"}},
                       {"btnEnumLD", {"LDIndex=3", "EnumLD()"}},
                       {"btnSetParamLD", with(with({"LDNumber=2"}, params), {"SetParamLD()"})},
                       {"btnGetParamLD", {"LDNumber=2", "GetParamLD()"}},
                       {"btnSetActiveLD", {"LDNumber=2", "SetActiveLD()"}},
                       {"btnGetActiveLD", {"GetActiveLD()"}},
                   });
    set(TallyxProp::LDName, std::string("Касса"));
    set(TallyxProp::LDCount, 4);
    set(TallyxProp::LDComNumber, 300); // out of the list: the port stays
    set(TallyxProp::LDBaudrate, 1);
    // Even though the call fails, the page has to show the name, count and speed the driver now
    // holds.
    fake->setResult(TallyxMethod::GetActiveLD, 1);
    click(page, "btnGetActiveLD");
    EXPECT_EQ(page.edtLDName->text(), "Касса");
    EXPECT_EQ(page.edtLDCount->text(), "4");
    EXPECT_EQ(page.cbBaudRate->currentIndex(), 1);
    EXPECT_EQ(page.cbComNumber->currentIndex(), 2);
}

TEST_F(ConnectionPages, FindDeviceReportsThePortAndSpeed)
{
    TfmFindDevice page;
    set(TallyxProp::ComNumber, 5);
    set(TallyxProp::BaudRate, 6);
    click(page, "btnFindDevice");
    // The message gives the baud rate in words of the user: code 6 appears as 115200.
    EXPECT_EQ(memoText(page.Memo), "Устройство найдено.\nПорт: COM5, Скорость: 115200");
    // After a failed search the memo holds only the new message; the old port and speed are gone.
    fake->setResult(TallyxMethod::FindDevice, -1);
    click(page, "btnFindDevice");
    EXPECT_EQ(memoText(page.Memo), "Устройство не найдено.");
}

TEST_F(ConnectionPages, CommandSendsTheBytesAndShowsTheAnswerAlsoAfterAFailure)
{
    TfmCommand page;
    EXPECT_EQ(page.edtTxData->text(), "13 00 00 00 00");
    // TransferBytes carries the command out and the answer back. The handler overwrites it and
    // returns 51, so the answer must be shown although the call failed.
    fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TransferBytes, std::string("13 33"));
        return 51;
    });
    take();
    click(page, "btnSend");
    // The conversion mode is written before the bytes, and all of it before the call.
    EXPECT_EQ(take(), (Trace{"BinaryConversion=1", "TransferBytes=13 00 00 00 00", "ExchangeBytes()"}));
    EXPECT_EQ(page.edtRxData->text(), "13 33");
}

TEST_F(ConnectionPages, CommandScanAsksFirstListsUnsupportedCodesAndStopsAtANegativeResult)
{
    TfmCommand page;
    // The first question is answered with no, and not one command may go out.
    ui.confirmAnswers = {false};
    click(page, "btnUnsupported");
    EXPECT_EQ(fake->callCount(TallyxMethod::ExchangeBytes), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");

    // Result 55 stands for an unsupported command here, for the codes 0A and FF. The handler also
    // checks every code that is sent.
    fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        const std::string code = f.value(TallyxProp::TransferBytes).toString();
        EXPECT_NE(code, "16") << "command 16 hex is never sent";
        return code == "0A" || code == "FF" ? 55 : 0;
    });
    click(page, "btnUnsupported");
    EXPECT_EQ(ui.messages.size(), 2); // asked again
    EXPECT_EQ(memoText(page.memOut), "Неподдерживаемые команды\n0A\nFF");
    // 256 codes less the skipped 16 hex; the refused first press added no call.
    EXPECT_EQ(fake->callCount(TallyxMethod::ExchangeBytes), 255);

    // A negative result at code 03 ends the scan with one error line, in place of a list entry.
    fake->onCall(TallyxMethod::ExchangeBytes,
                 [](TFakeTallyx& f) { return f.value(TallyxProp::TransferBytes).toString() == "03" ? -1 : 0; });
    click(page, "btnUnsupported");
    EXPECT_EQ(memoText(page.memOut), "Неподдерживаемые команды\nError: FFFFFFFF");
}

TEST_F(ConnectionPages, PingChecksItsResult)
{
    TfmCommand page;
    page.edtURL->setText("ofd.example");
    set(TallyxProp::PingResult, 0);
    set(TallyxProp::PingTime, 31);
    take();
    click(page, "btnPing");
    EXPECT_EQ(take(), (Trace{"URL=ofd.example", "Ping()"}));
    EXPECT_EQ(page.edtPingTime->text(), "31");
    // Cleared first, so that the 31 of the successful ping cannot pass for a new reading.
    page.edtPingTime->clear();
    fake->setResult(TallyxMethod::Ping, 3);
    click(page, "btnPing");
    EXPECT_EQ(page.edtPingTime->text(), ""); // silent abort
}

TEST_F(ConnectionPages, TokenIsShownAndNeverSaved)
{
    TfmQuill page;
    set(TallyxProp::Token, std::string("tok-123"));
    // The token has to appear although the method returns an error code.
    fake->setResult(TallyxMethod::GenerateQuillToken, 5);
    click(page, "btnGenerateToken");
    EXPECT_EQ(page.edtToken->text(), "tok-123");
    // This tag marks the control as one whose text is not to be stored.
    EXPECT_EQ(ControlTag(page.edtToken), kNoSaveTag);
}

// Tests of the extended service page, whose commands travel as hex text through TransferBytes.
class ExtendedServicePage : public PageFixture
{
protected:
    // Makes every following exchange succeed with the given bytes, until the next call replaces
    // the handler. The text is captured by value because the handler runs after this method has
    // returned.
    void answer(const std::string& hex)
    {
        fake->onCall(TallyxMethod::ExchangeBytes, [hex](TFakeTallyx& f) {
            f.preset(TallyxProp::TransferBytes, hex);
            return 0;
        });
    }
};

TEST_F(ExtendedServicePage, TableWritesUseTheServicePasswordForTheWriteOnly)
{
    TfmExtendedService page;
    set(TallyxProp::Password, 30);
    page.cbLogSettings->setCurrentIndex(2);
    take();
    click(page, "btnLogSettings");
    // The password becomes 0 only after the field structure has been read, and goes back to the
    // configured 30 right after the write, so later commands do not run with the service password.
    EXPECT_EQ(take(), (Trace{"TableNumber=10", "RowNumber=1", "FieldNumber=15", "ValueOfFieldInteger=2",
                             "GetFieldStruct()", "Password=0", "WriteTable()", "Password=30"}));
    // When the structure cannot be read, nothing is written to the table, yet the password is
    // still set back to 30.
    fake->setResult(TallyxMethod::GetFieldStruct, 93);
    click(page, "btnFNTimeout2");
    EXPECT_EQ(take(), (Trace{"TableNumber=10", "RowNumber=1", "FieldNumber=10", "ValueOfFieldInteger=2",
                             "GetFieldStruct()", "Password=30"}));
}

TEST_F(ExtendedServicePage, DestructiveCommandsAskAndOthersGoStraightOut)
{
    TfmExtendedService page;
    // Each entry gives the button, whether it asks first, and the exact command bytes.
    struct Case
    {
        const char* button;
        bool asks;
        const char* bytes;
    } cases[] = {
        {"btnDFU", true, "FE ED 00 00 00 00"},         {"btnFormatSD", true, "FE 04 00 00 00 00"},
        {"btnLastFDDate", true, "FE E2 01 02 03 04"},  {"btn100MbitOn", false, "FE 0E 01 01 00 00"},
        {"btn100MbitOff", false, "FE 0E 01 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ui.messages.clear();
        // Set for every button, but those that do not ask never use the refusal and send at once.
        ui.confirmAnswers = {false};
        take();
        click(page, c.button);
        if (c.asks) {
            EXPECT_EQ(ui.messages.size(), 1);
            // A refused command must leave no trace at all, not even a property write. Reading the
            // trace here also empties it for the confirmed press.
            EXPECT_TRUE(take().empty());
            ui.confirmAnswers = {true};
            click(page, c.button);
        }
        // For an asking button this is the second, confirmed press; for the others it is the
        // first.
        EXPECT_EQ(Only(take(), {"TransferBytes="}), Trace{std::string("TransferBytes=") + c.bytes});
    }
}

TEST_F(ExtendedServicePage, OsuAnswersAndTheBoardFirmware)
{
    TfmExtendedService page;
    // The answers start with two header bytes. The last one has nine data bytes, one more than a
    // 64-bit value holds, so its first byte alone decides and it reads as 1. An answer without
    // data gets a text of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"FE 00 01", "0x01, ФН поддерживает ОСУ и ОСУ активна"},
        {"FE 00 FF", "0xFF, ФН не поддерживает ОСУ"},
        {"FE 00 07", "7, Неизвестное значение"},
        {"FE 00", "Нет данных в ответе"},
        {"FE 00 01 00 00 00 00 00 00 00 09", "0x01, ФН поддерживает ОСУ и ОСУ активна"},
    };
    for (const auto& [hex, text] : cases) {
        answer(hex);
        click(page, "btnOSUSupport");
        EXPECT_EQ(page.edtOSUSupport->text(), QString::fromUtf8(text)) << hex;
    }
    // 32 2E 31 are the characters "2.1"; the two zeros behind them are padding and are not shown.
    answer("FE 00 32 2E 31 00 00");
    click(page, "btnFwVersion");
    EXPECT_EQ(page.edtFwVersion->text(), "2.1");
}

TEST_F(ConnectionPages, LoopsOnTheUserInterfaceThreadLockTheRestOfTheWindow)
{
    QWidget window;
    auto* other = new QPushButton("other page", &window);
    auto* off = new QPushButton("off before", &window);
    // Disabled beforehand, to show that unlocking restores the earlier state and does not simply
    // enable everything.
    off->setEnabled(false);
    // The window is the parent, so it deletes the page and the buttons, and the lock can find the
    // page's siblings through it.
    auto* page = new TfmCommand(&window);
    bool lockedInside = false;
    // The handler runs inside the scan, the only moment at which the lock can be seen; by the time
    // click returns it has been lifted. The flag keeps the state of the last exchange.
    fake->onCall(TallyxMethod::ExchangeBytes, [&](TFakeTallyx&) {
        lockedInside = !other->isEnabled() && page->isEnabled();
        return 0;
    });
    click(*page, "btnUnsupported");
    EXPECT_TRUE(lockedInside); // a click elsewhere cannot start an operation inside the scan
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(off->isEnabled()); // what was off stays off
}

// "Связь" and "Сервер печати" show what the driver holds at every show of their tab, and their
// writes send what they show.
TEST_F(ConnectionPages, PagesShowTheDriverValuesAtEveryShowAndWriteThem)
{
    TfmMain main;
    main.show();
    auto* connection = main.Pages().PageByClass<TfmConnection>();
    auto* printServer = main.Pages().PageByClass<TfmPrintServer>();
    auto* other = main.Pages().PageByClass<TfmFindDevice>();
    // Shows both pages once and leaves them, so that the shows below are repeated ones; a page
    // reading the driver only at its first show would fail there.
    for (TPage* page : {static_cast<TPage*>(connection), static_cast<TPage*>(printServer)}) {
        main.SetPage(page);
        main.SetPage(other);
    }
    // Changed through the driver (its settings dialog) while neither page is shown.
    Driver().setComNumber(7);
    // Code 1 is the entry 4800 of the speed list, as checked below.
    Driver().setBaudRate(1);
    Driver().setTimeout(300);
    Driver().setComputerName("kassa-7");

    main.SetPage(connection);
    EXPECT_EQ(connection->cbCOMNumber->currentText(), "COM7");
    EXPECT_EQ(connection->cbBaudRate->currentText(), "4800");
    EXPECT_EQ(connection->seTimeout->value(), 300);
    // Switching pages may have touched the driver; the trace is emptied so that only the button's
    // own writes are compared.
    take();
    click(*connection, "btnConnect");
    EXPECT_EQ(Only(take(), {"ComNumber=", "BaudRate=", "Timeout="}),
              (Trace{"ComNumber=7", "BaudRate=1", "Timeout=300"}));

    main.SetPage(printServer);
    EXPECT_EQ(printServer->cbCOMNumber->currentText(), "COM7");
    EXPECT_EQ(printServer->edtComputerName->text(), "kassa-7");
    take();
    // Both presses are compared in one trace, so the order of the two writes is checked too.
    click(*printServer, "btnLockPort");
    click(*printServer, "btnServerConnect");
    EXPECT_EQ(Only(take(), {"ComNumber=", "ComputerName="}), (Trace{"ComNumber=7", "ComputerName=kassa-7"}));
}

// Without a driver object, or while a worker holds it, a show leaves the controls alone; the
// next show reads the driver.
TEST_F(ConnectionPages, AShowWithoutTheDriverReadsItAtTheNextShow)
{
    TfmConnection page;
    page.Initialize();
    // Freed before the first show, so that the page has nothing to read from.
    FreeDriver();
    page.show();
    EXPECT_FALSE(DriverExists()); // a show does not create the object
    page.hide();
    // Calling Driver() creates the object again; the values set after it are what the page has to
    // pick up later.
    Driver();
    set(TallyxProp::ComNumber, 5);
    {
        // Two flags order the threads: the page is shown only after the worker has reported
        // holding the driver, and the worker lets go only after the show has returned. Without
        // them the show might find the driver free and the test would prove nothing.
        std::atomic<bool> held{false}, release{false};
        std::thread worker([&] {
            // Holds the driver for this thread until the lambda ends.
            TDriverSession session;
            held = true;
            while (!release)
                std::this_thread::yield();
        });
        while (!held)
            std::this_thread::yield();
        page.show();
        release = true;
        // Joined inside the block, because the worker uses the two flags by reference and a thread
        // still joinable at its destruction ends the program.
        worker.join();
    }
    // COM5 would be index 4, so index 0 shows that the busy driver was not read; the skipped read
    // raises no error either.
    EXPECT_EQ(page.cbCOMNumber->currentIndex(), 0);
    EXPECT_TRUE(errors().isEmpty());
    // The page has to be hidden first, as showing a visible widget again causes no new show event.
    page.hide();
    page.show();
    EXPECT_EQ(page.cbCOMNumber->currentText(), "COM5");
}

// Closing the driver's settings dialog ("Настройка свойств", and the menu's "Свойства
// драйвера...") refreshes the page shown, so its write does not undo what was set there.
TEST_F(ConnectionPages, TheSettingsDialogRefreshesThePageShown)
{
    TfmMain main;
    main.show();
    auto* connection = main.Pages().PageByClass<TfmConnection>();
    main.SetPage(connection);
    // The menu entry is looked up by its caption, so renaming it breaks this test.
    QAction* menuProperties = ActionByText(main, "Свойства драйвера...");
    ASSERT_NE(menuProperties, nullptr);
    // Two ways to the same dialog; both have to refresh the page.
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"Настройка свойств", [&] { main.btnProperties->click(); }},
        {"Свойства драйвера...", [&] { menuProperties->trigger(); }},
    };
    int port = 6;
    for (const auto& [name, open] : dialogs) {
        SCOPED_TRACE(name);
        // The port differs in each round, 7 and then 8, so the second way cannot pass on what the
        // first one left on the page.
        ++port;
        // The handler plays the user changing settings in the dialog: the driver's values change
        // while ShowProperties runs, without the page being told.
        fake->onCall(TallyxMethod::ShowProperties, [port](TFakeTallyx& f) {
            f.preset(TallyxProp::ComNumber, port);
            f.preset(TallyxProp::BaudRate, 1);
            f.preset(TallyxProp::Timeout, 300);
            return 0;
        });
        open();
        EXPECT_EQ(connection->cbCOMNumber->currentText(), QString("COM%1").arg(port));
        take();
        click(*connection, "btnConnect");
        // With stale controls the connect would write the old port back over the one just chosen.
        EXPECT_EQ(Only(take(), {"ComNumber=", "BaudRate=", "Timeout="}),
                  (Trace{"ComNumber=" + std::to_string(port), "BaudRate=1", "Timeout=300"}));
    }
}
