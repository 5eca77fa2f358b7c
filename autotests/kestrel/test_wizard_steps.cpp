// The pages of the search, network, state-check, archive-close, work-mode, OFD and retail-chain
// steps, one behaviour at a time.
#include "WizardFixture.h"

#include "BrisaFile.h"
#include "CodePage.h"
#include "StringUtils.h"
#include "fmuBeforeCloseFN.h"
#include "fmuBrisaPages.h"
#include "fmuCheckLink.h"
#include "fmuCheckStatus.h"
#include "fmuCloseFN.h"
#include "fmuConnectDevice.h"
#include "fmuNetParams.h"
#include "fmuOFDParams.h"
#include "fmuSearchDevice.h"
#include "fmuSelectWorkType.h"
#include "fmuWorkMode.h"
#include "untRegChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <atomic>
#include <future>

namespace {

// Adds to the fixture a way to call a page's handler directly and get its outcome as text, so one
// comparison covers success, a refusal and an error message.
class WizardSteps : public WizardFixture
{
protected:
    // Runs a page handler as the main window does; the error text, empty when none.
    std::string Run(const std::function<void()>& body)
    {
        try {
            // EAbort has its own handler ahead of the general one, so a declined confirmation
            // reads as "<abort>" and cannot be mistaken for an error with a message.
            body();
        } catch (const EAbort&) {
            return "<abort>";
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

} // namespace

TEST(WizardTexts, TimeDifference)
{
    // Below one second the times count as equal. Under a minute the minutes part is empty but its
    // blank stays, hence the leading space in " 59 сек."; 125 = 2 * 60 + 5.
    const std::pair<double, const char*> cases[] = {{0, "время совпадает"},
                                                    {0.4, "время совпадает"},
                                                    {59, " 59 сек."},
                                                    {60, "1 мин. 0 сек."},
                                                    {125, "2 мин. 5 сек."}};
    for (auto [seconds, text] : cases) {
        bool equal = false;
        // Times are in days, so seconds are divided by 86400. The call returns the text and
        // reports equality through its last argument.
        EXPECT_EQ(TimeDiffToStr(45000.5, 45000.5 + seconds / 86400, equal), text) << seconds;
        EXPECT_EQ(equal, seconds < 1);
        EXPECT_EQ(TimeDiffToStr(45000.5 + seconds / 86400, 45000.5, equal), text) << "without sign";
    }
}

TEST(WizardTexts, AddressesAndPorts)
{
    EXPECT_EQ(ParseIPAddress(" 10.0.255.1 ", "IP адрес"), (std::array<int, 4>{10, 0, 255, 1}));
    // In turn: a part over 255, too few parts, too many, letters, empty text, an empty part, and a
    // part of four digits.
    for (const char* bad : {"10.0.256.1", "10.0.1", "10.0.0.1.5", "a.b.c.d", "", "1..2.3", "1234.1.1.1"})
        EXPECT_THROW(ParseIPAddress(bad, "IP адрес"), EInputError) << bad;
    EXPECT_EQ(ParseTCPPort("7778"), 7778);
    // 0 and 65536 lie just outside the accepted range of 1 to 65535; the rest are not plain
    // digits.
    for (const char* bad : {"0", "65536", "", "77a", "-1"})
        EXPECT_THROW(ParseTCPPort(bad), EInputError) << bad;
    EXPECT_EQ(ParseReasonCodes("4294967295"), 0xFFFFFFFFu);
    // Bit 31 alone, 2147483648, does not fit a signed 32-bit integer, so the mask has to be parsed
    // as unsigned.
    EXPECT_EQ(ParseReasonCodes("2147483648"), 0x80000000u);
    EXPECT_THROW(ParseReasonCodes("4294967297"), EInputError); // never cut to 1
    // Text that is no number raises a different exception from a number that is out of range.
    EXPECT_THROW(ParseReasonCodes("x"), EConvertError);
}

TEST_F(WizardSteps, TheConnectPageGatesTheDriverVersion)
{
    MakeWindow();
    auto* page = PageOf<TfmConnectDevice>();
    EXPECT_TRUE(page->lblInfo->isHidden());
    EXPECT_TRUE(window->btnNext->isEnabled());
    // The builds on either side of the limit 4.13.0.594. The fake is changed before FormShow,
    // because that is where the page reads the version.
    for (auto [build, accepted] : {std::pair{593, false}, std::pair{594, true}}) {
        fake->preset(TallyxProp::DriverMinorVersion, 13);
        fake->preset(TallyxProp::DriverBuild, build);
        page->FormShow();
        EXPECT_EQ(window->btnNext->isEnabled(), accepted) << build;
        EXPECT_EQ(page->lblInfo->isHidden(), accepted);
        // The gate holds however Next is reached.
        EXPECT_EQ(Run([&] { page->Next(); }).empty(), accepted);
    }
    // The loop ended on the accepted build, which hides the label, so the refused one is set again
    // before the text is read.
    fake->preset(TallyxProp::DriverBuild, 593);
    page->FormShow();
    EXPECT_TRUE(page->lblInfo->text().contains("меньше минимальной"));
    EXPECT_TRUE(page->lblInfo->text().endsWith("4.13.0.594"));

    // The existing driver is released first; while it lived, FormShow would have no need to call
    // the new factory, and the failure to create one would not show.
    FreeDriver();
    SetDriverControlFactory([]() -> std::unique_ptr<ITallyxControl> { throw ETallyxCreate("Class not registered"); });
    page->FormShow();
    EXPECT_TRUE(page->lblInfo->text().startsWith("Внимание! Не установлен драйвер ФР\r\n"));
    EXPECT_FALSE(window->btnNext->isEnabled());
    // Without a driver the menu is closed as well as Next, so there is no way round this page.
    EXPECT_FALSE(window->btnMenu->isEnabled());
}

TEST_F(WizardSteps, GoingBackFromTheSearchStopsEveryWorker)
{
    // Holds the workers inside their first attempt. One set_value lets them all go, so the test
    // decides what happens while they are still busy.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> inside{0};
    searchHook = [&] {
        ++inside;
        gate.wait();
    };
    // The register answers at a speed that is not tried first, so an attempt finds nothing and a
    // worker that missed the stop would go on to a second one.
    answerBaudCode = 2; // 9600: not in the first attempt
    MakeWindow();
    window->btnNext->click();
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmSearchDevice");
    auto* page = PageOf<TfmSearchDevice>();
    ASSERT_TRUE(PumpUntil([&] { return inside == 3; })); // one attempt running per port
    EXPECT_FALSE(window->btnNext->isEnabled());
    // The workers are still held at this point, and the gate opens only after the page has
    // changed. Going back must therefore not wait for them, or this click would hang.
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmSelectPortType");
    release.set_value();
    ASSERT_TRUE(PumpUntil([&] { return page->AllFinished(); }));
    page->UpdateView();
    EXPECT_EQ(page->lvDevices->count(), 0);
    EXPECT_EQ(page->lblStatus->text(), "Поиск завершен");
    // Every worker ended after the attempt it was in.
    for (TFakeTallyx* worker : Workers()) {
        // The count shows that the stop took effect: a second GetDeviceMetrics would mean that a
        // worker had moved on to another speed.
        EXPECT_EQ(worker->callCount(TallyxMethod::GetDeviceMetrics), 1);
        EXPECT_FALSE(worker->concurrentUseSeen());
    }
    // Without a chosen register there is no way on.
    EXPECT_EQ(Run([&] { page->Next(); }), "Выберите устройство");
}

TEST_F(WizardSteps, TheSearchRefusesOldFirmware)
{
    MakeWindow();
    window->btnNext->click();
    window->btnNext->click();
    auto* page = PageOf<TfmSearchDevice>();
    ASSERT_TRUE(PumpUntil([&] { return page->AllFinished(); }));
    page->UpdateView();
    ASSERT_EQ(page->lvDevices->count(), 1);
    EXPECT_EQ(page->lvDevices->item(0)->text(), "КАССА-Ф, COM2, 115200, ЗН: 0000000000012345");
    EXPECT_TRUE(window->btnNext->isEnabled());
    // Installed after the search has finished, so it affects just the check made on Next. It
    // returns 0, a successful call, which leaves the date as the reason for the refusal.
    fake->onCall(TallyxMethod::GetECRStatus, [](TFakeTallyx& d) {
        d.preset(TallyxProp::ECRSoftDate, 43396.0); // 23.10.2018
        return 0;
    });
    window->btnNext->click();
    EXPECT_EQ(Current(), "TfmSearchDevice");
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages.last().text, "Прошивка ККТ устарела (23.10.2018).\r\n Требуется обновить прошивку");
}

TEST_F(WizardSteps, TheTCPPageListsAnnouncedRegistersAndStopsListeningOnHome)
{
    MakeWindow();
    window->btnNext->click();

    // The port type page is reached through CurrentPage and its list by object name; row 1 leads
    // to the TCP page instead of the serial search.
    auto* types = GetController().CurrentPage;
    qobject_cast<QListWidget*>(types->findChild<QListWidget*>("listBox"))->setCurrentRow(1);
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmTCPParams");
    auto* page = PageOf<TfmTCPParams>();
    EXPECT_EQ(page->edtIP->text(), "192.168.1.50");
    // Asserted before sending, because a datagram sent to a port nobody listens on is lost and the
    // wait below would run out.
    ASSERT_TRUE(page->Search().Active());
    QUdpSocket sender;
    sender.writeDatagram("SN:0000000000001234;IP:192.168.1.100;port:7790", QHostAddress::LocalHost,
                         TfmTCPParams::ListenPort());
    // The datagram arrives through the event loop, so the list is filled only while events are
    // being pumped.
    ASSERT_TRUE(PumpUntil([&] { return page->ListView->topLevelItemCount() == 1; }));
    page->ListView->setCurrentItem(page->ListView->topLevelItem(0));
    page->ListViewClick();
    EXPECT_EQ(page->edtIP->text(), "192.168.1.100");
    EXPECT_EQ(page->edtTCPPort->text(), "7790");
    // Choosing a register fills in the address and port but does not open the way on; that takes a
    // successful connection check.
    EXPECT_FALSE(window->btnNext->isEnabled());

    // The failing result comes first, then the good one, to show that the same button can be
    // pressed again after an error.
    ecrResult = 2;
    page->btnCheckConnectionClick();
    EXPECT_EQ(page->lblInfo->text(), "Нет связи с устройством");
    EXPECT_FALSE(window->btnNext->isEnabled());
    ecrResult = 0;
    page->btnCheckConnectionClick();
    EXPECT_TRUE(page->lblInfo->text().startsWith("Найдено устройство КАССА-Ф, Зав. номер: 0000000000012345"));
    EXPECT_TRUE(window->btnNext->isEnabled());

    // Leaving by Home must close the listening socket and empty the list, not just switch the
    // page.
    window->btnHome->click();
    EXPECT_FALSE(page->Search().Active());
    EXPECT_EQ(page->Search().Items().Count(), 0);
}

TEST_F(WizardSteps, ABusyDiscoveryPortLeavesTheTCPPageUsable)
{
    // Port 0 lets the system pick a free port. The socket must live to the end of the test, as its
    // destructor would give the port back.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 0));
    // Set before FormShow, which is where the page starts to listen and so meets the busy port.
    TfmTCPParams::ListenPort() = other.localPort();
    MakeWindow();
    auto* page = PageOf<TfmTCPParams>();
    page->FormShow();
    EXPECT_TRUE(page->lblInfo->text().startsWith("Поиск устройств по UDP недоступен: "));
    // The address can still be checked by hand: discovery is a convenience, and its failure shows
    // as text without blocking Next.
    page->btnCheckConnectionClick();
    EXPECT_TRUE(window->btnNext->isEnabled());
}

TEST_F(WizardSteps, TheStateCheckKeepsTheQueueOpenAndAsksBeforeCancellingAReceipt)
{
    MakeWindow();
    auto* page = qobject_cast<TfmCheckStatus*>(GetController().FindPageByClass("TFmCheckStatusBeforeCloseFN"));
    messageCount = 3;
    // Drops the calls recorded so far, so the comparison below sees what UpdateState alone does.
    // The expected trace has no Disconnect.
    fake->takeTrace();
    page->UpdateState();
    EXPECT_EQ(page->lblOFDStatus->text(),
              "Внимание! Есть неотправленные сообщения для ОФД (3 шт.)\r\nПродолжение невозможно");
    EXPECT_FALSE(page->btnSkip->isHidden());
    EXPECT_FALSE(window->btnNext->isEnabled());
    // The connection stays open so that the driver goes on sending.
    EXPECT_EQ(Calls(fake->takeTrace()), (Trace{"GetECRStatus()", "FNGetInfoExchangeStatus()"}));

    messageCount = 0;
    ecrMode = 8; // a receipt is open
    // First the refusal: with a receipt open, answering no must leave both the receipt and the
    // session as they are, so neither call is counted.
    ui.confirmAnswers = {false};
    page->btnCloseSessionClick();
    EXPECT_EQ(fake->callCount(TallyxMethod::SysAdminCancelCheck), 0);
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintReportWithCleaning), 0);
    ui.confirmAnswers = {true};
    // The report changes the fake's mode to 4, so the page finds the session closed when it reads
    // the state again.
    fake->onCall(TallyxMethod::PrintReportWithCleaning, [this](TFakeTallyx&) {
        ecrMode = 4;
        return 0;
    });
    page->btnCloseSessionClick();
    EXPECT_EQ(fake->callCount(TallyxMethod::SysAdminCancelCheck), 1);
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintReportWithCleaning), 1);
    EXPECT_EQ(page->lblOFDStatus->text(),
              "Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите \"Далее\" для продолжения");
    // The exchange runs while the page waits for messages to leave, and is suspended by Next,
    // before the archive is closed.
    EXPECT_EQ(fake->value(TallyxProp::OFDExchangeSuspended), TVariant(false));
    page->Next();
    EXPECT_EQ(GetController().NextPageClass, "TfmBeforeCloseFN");
    EXPECT_EQ(fake->value(TallyxProp::OFDExchangeSuspended), TVariant(true));
}

TEST_F(WizardSteps, TheSkipButtonMovesOnOnce)
{
    MakeWindow();

    auto* work = PageOf<TfmSelectWorkType>();
    // Jumps straight to the page without walking through the earlier steps. CurrentPage is merely
    // assigned, so FormShow has to be called by hand.
    GetController().CurrentPage = work;
    work->FormShow();
    work->listBox->setCurrentRow(4);
    // Unsent messages are needed before the click, as the Skip button appears because of them.
    messageCount = 2;
    window->btnNext->click();
    ASSERT_EQ(Current(), "TFmCheckStatusBeforeCloseFN");
    auto* page = qobject_cast<TfmCheckStatus*>(Page());
    ASSERT_FALSE(page->btnSkip->isHidden());
    // Taken as a baseline because earlier pages disconnect too. Each Next disconnects once, so a
    // doubled step would show as + 2.
    const int disconnects = fake->callCount(TallyxMethod::Disconnect);
    page->btnSkipClick();
    EXPECT_EQ(Current(), "TfmBeforeCloseFN");
    EXPECT_EQ(fake->callCount(TallyxMethod::Disconnect), disconnects + 1); // one Next, not two
}

TEST_F(WizardSteps, TheArchiveClosesOnceAndAFailedReadBackIsRetried)
{
    MakeWindow(true);
    auto* before = PageOf<TfmBeforeCloseFN>();
    auto* close = PageOf<TfmCloseFN>();
    // The empty cashier field is refused before the confirmation is asked, so no answer has been
    // prepared yet.
    EXPECT_EQ(Run([&] { before->Next(); }), "Введите имя и должность кассира");
    before->edtCashier->setText("Петрова, старший кассир");
    ui.confirmAnswers = {false};
    EXPECT_EQ(Run([&] { before->Next(); }), "<abort>");
    // After a refusal the archive must be untouched, and no table may have been written either.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCloseFiscalMode), 0);
    EXPECT_TRUE(writes->empty());

    // The first status read fails with 5 and the second succeeds. The archive itself closes, so
    // Next still returns without an error and the failure is left for the next page to show.
    fake->setResults(TallyxMethod::FNGetStatus, {5, 0});
    EXPECT_EQ(Run([&] { before->Next(); }), "");
    close->FormShow();
    EXPECT_EQ(close->lblStatus->text(), "Архив ФН успешно закрыт ");
    // Until the data has been read back there is nothing complete to save, so Retry is offered in
    // place of the save button.
    EXPECT_FALSE(close->btnRetry->isHidden());
    EXPECT_TRUE(close->btnSaveBrisa->isHidden());
    EXPECT_TRUE(close->lblReadBack->text().contains("Ошибка 5"));
    // Repeats the reading and not the closing; the call count checked below stays at 1.
    close->btnRetryClick();
    EXPECT_TRUE(close->btnRetry->isHidden());
    EXPECT_FALSE(close->btnSaveBrisa->isHidden());
    // Shown again, or Next pressed again before it: the archive is not closed a second time.
    close->FormShow();
    EXPECT_EQ(Run([&] { before->Next(); }), "");
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCloseFiscalMode), 1);

    // These values come from the successful second read. The cashier here is not the one typed on
    // the page before.
    const TBrisaCloseFNRec& rec = close->BrisaParams();
    EXPECT_EQ(rec.DocNumber, 18);
    EXPECT_EQ(rec.FiscalSign, "1234567890");
    EXPECT_EQ(rec.SessionNumber, 41);
    EXPECT_EQ(rec.KKTSerial, kKKTSerial);
    EXPECT_EQ(rec.FNSerial, kFNSerial);
    EXPECT_EQ(rec.Cashier, "Иванов");
    // The slash becomes an underscore in the suggested name, so the typed code cannot turn into a
    // folder: "../F1" gives ".._F1".
    close->edtBrisaFactoryCode->setText("../F1");
    // Given without an extension; the page adds ".txt", which is why the file is read back as
    // close.txt.
    ui.saveFileName = files.filePath("close");
    close->btnSaveBrisaClick();
    EXPECT_EQ(ui.dialogDirs.last(), "20240131_03_.._F1_0000000000012345.txt");
    const auto lines = LoadLinesFromFile(files.filePath("close.txt").toStdString());
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[14], "дата, время: 31.01.2024 06:00:00");
}

TEST_F(WizardSteps, AFailedArchiveCloseIsShownOnThePage)
{
    MakeWindow();
    closeResult = 1;
    auto* before = PageOf<TfmBeforeCloseFN>();
    before->edtCashier->setText("Петрова");
    // Called without Run: a failed closing is not thrown here but kept, and the next page shows it
    // with its code and text.
    before->Next();
    auto* close = PageOf<TfmCloseFN>();
    close->FormShow();
    EXPECT_EQ(close->lblStatus->text(), "Ошибка при закрытии архива ФН: 1, Ошибка 1");
    EXPECT_FALSE(close->Closed());
}

TEST_F(WizardSteps, TheWorkModePageCountsOnlyWhatTheFFDAllows)
{
    MakeWindow();
    auto* page = PageOf<TfmWorkMode>();
    TRegParams& r = GetController().RegParams;
    // Clears what the fixture filled in, so the page starts from known values and just the fields
    // set below matter.
    ClearRegParams(r);
    r.FirstTime = true;
    r.FFD = 4;
    page->FormShow();
    page->chkTax[0]->setChecked(true);
    // Box 4 stands for bit 4 of the mask, hence 0x10.
    page->chkWorkModeEx[4]->setChecked(true);
    page->chkWorkMode[6]->setChecked(true);
    EXPECT_EQ(page->GetWorkModeEx(), 0x10);
    // Back to FFD 1.05: the FFD 1.2 boxes keep their ticks but count no more.
    r.FFD = 2;
    // The page applies the FFD when it is shown, so a changed version takes effect after this
    // call.
    page->FormShow();
    EXPECT_FALSE(page->chkWorkModeEx[4]->isEnabled());
    EXPECT_EQ(page->GetWorkModeEx(), 0);
    EXPECT_EQ(page->GetWorkMode(), 0);
    page->chkTax[0]->setChecked(true);
    EXPECT_EQ(Run([&] { page->Next(); }), "");
    // The OSU support query belongs to box 7, which is not ticked here, so the device must not be
    // asked.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNGetOSUSupportStatus), 0);
    EXPECT_EQ(r.WorkModeEx, 0);
    EXPECT_EQ(r.TaxSystem, 1);
}

TEST_F(WizardSteps, TheOSUQueryAndTheReasonMask)
{
    MakeWindow();
    auto* page = PageOf<TfmWorkMode>();
    TRegParams& r = GetController().RegParams;
    ClearRegParams(r);
    // A repeated registration under FFD 1.2 needs reason codes, and a mask of 0 is refused as
    // nothing chosen.
    r.FirstTime = false;
    r.FFD = 4;
    page->FormShow();
    page->chkTax[0]->setChecked(true);
    TypeInto(page->edtReasonCodes, "0");
    EXPECT_TRUE(Run([&] { page->Next(); }).find("Не выбрана ни один из расширенных кодов") != std::string::npos);
    // One more than 32 bits can hold plus one: cut to 32 bits it would become 1, a valid mask with
    // the wrong reason, so it has to be refused.
    TypeInto(page->edtReasonCodes, "4294967297");
    EXPECT_TRUE(Run([&] { page->Next(); }).rfind("Некорректное значение расширенных кодов причин", 0) == 0);
    TypeInto(page->edtReasonCodes, "2147483648");
    // Box 7 is bit 7, 0x80, and makes Next ask the register whether OSU is supported.
    page->chkWorkMode[7]->setChecked(true);

    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 1); // a failed query does not pass
    EXPECT_EQ(Run([&] { page->Next(); }), "Ошибка 1, Ошибка 1");
    // Code 51 is handled apart from other errors: it leads to a question the user may decline,
    // while code 1 above stops with its error text.
    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 51);
    ui.confirmAnswers = {false};
    EXPECT_EQ(Run([&] { page->Next(); }), "<abort>");
    EXPECT_TRUE(ui.messages.last().text.startsWith("Текущая прошивка ККТ \r\nне поддерживает"));
    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 0);
    // The call itself succeeds, but status 255 means that the FN lacks support. This too is a
    // warning, and a yes lets the step go on.
    fake->preset(TallyxProp::FNOSUSupportStatus, 255);
    ui.confirmAnswers = {true};
    EXPECT_EQ(Run([&] { page->Next(); }), "");
    EXPECT_TRUE(ui.messages.last().text.startsWith("ФН не поддерживает ОСУ."));
    EXPECT_EQ(r.ReasonCodesEx, 0x80000000u);
    EXPECT_EQ(r.WorkMode, 0x80);

    // Takes the place of the selection dialog. It receives the current text, changes it in place
    // and returns true to accept; the field then shows "3".
    page->EditReasonCodes = [](QString& text) {
        EXPECT_EQ(text, "2147483648");
        text = "3";
        return true;
    };
    page->btnSelectReasonCodesClick();
    EXPECT_EQ(page->edtReasonCodes->text(), "3");
}

TEST_F(WizardSteps, TheOFDPageWithoutTemplatesOrOFDTable)
{
    MakeWindow();
    auto* page = PageOf<TfmOFDParams>();
    TRegParams& r = GetController().RegParams;
    ClearRegParams(r);
    r.OFDEnabled = false; // an autonomous register
    r.FFD = 4;
    // The template folder is missing when the page is first shown; FormShow has to create it and
    // still offer its one standing entry.
    QDir(dataFolder.path()).removeRecursively();
    // Cleared so that the loop below looks at what FormShow asks, and an autonomous register must
    // not be asked for table 19.
    fake->takeTrace();
    page->FormShow();
    EXPECT_TRUE(QDir(dataFolder.path() + "/Vellumark/Kestrel/Templates").exists());
    EXPECT_EQ(page->cbTemplate->count(), 1);
    for (const auto& line : fake->trace())
        EXPECT_NE(line, "TableNumber=19");
    EXPECT_FALSE(page->edtOFDPort->isEnabled());
    // With OFD exchange off, the KM server is still filled in under FFD 1.2, and its port is saved
    // while OFDPort stays 0.
    page->edtServerKM->setText("km.example.ru");
    TypeInto(page->edtPortKM, "7790");
    EXPECT_EQ(Run([&] { page->Next(); }), "");
    EXPECT_EQ(r.OFDPort, 0);
    EXPECT_EQ(r.PortKM, 7790);
    EXPECT_EQ(GetController().NextPageClass, "TfmUserParams");

    TypeInto(page->edtPortKM, "70000");
    EXPECT_TRUE(Run([&] { page->Next(); }).rfind("Некорректное значение \"Порт сервера КМ\"", 0) == 0);
    TypeInto(page->edtPortKM, "7790");
    // Contains a letter O in place of the zero, so it fails as malformed, before the check digit
    // matters.
    page->edtINNOFD->setText("77O4358518");
    EXPECT_EQ(Run([&] { page->Next(); }), "Ошибка в ИНН ОФД");
    // All digits, but the last is wrong. For 770435851 the weighted sum is 184, and 184 mod 11 =
    // 8, so a final 9 is refused.
    page->edtINNOFD->setText("7704358519");
    EXPECT_EQ(Run([&] { page->Next(); }), "ИНН ОФД не валидный!");
}

TEST_F(WizardSteps, OFDTemplatesSaveListLoadAndRestore)
{
    MakeWindow();
    auto* page = PageOf<TfmOFDParams>();
    TRegParams& r = GetController().RegParams;
    ClearRegParams(r);
    r.OFDEnabled = true;
    r.FFD = 2;
    page->FormShow();
    EXPECT_EQ(page->edtOFDServer->text(), "ofd.server.ru");
    // Differs from the register's own name, so the checks below can tell whether a value came from
    // the template or from the device.
    page->edtOFDName->setText("Из шаблона");
    ui.saveFileName = GetTemplatesPath() + "ЯРУС (ОФД-Я)";
    page->btnSaveFileClick();
    EXPECT_EQ(ui.dialogDirs.last(), GetTemplatesPath());
    QFile broken(GetTemplatesPath() + "broken.xml");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The tags are left open, which makes the file unreadable as XML. It is still listed, and the
    // error appears when it is chosen.
    broken.write("<OFDParams><OFDName>");
    broken.close();

    page->FormShow();
    // One entry for the register's own values and two for the files. Showing the page again reads
    // the name back from the register, so the edited one is gone from the field.
    ASSERT_EQ(page->cbTemplate->count(), 3);
    EXPECT_EQ(page->cbTemplate->itemText(1), "ЯРУС (ОФД-Я)");
    EXPECT_EQ(page->edtOFDName->text(), "ОФД-Я");
    page->cbTemplate->setCurrentIndex(1);
    EXPECT_EQ(page->edtOFDName->text(), "Из шаблона");
    // Entry 0 brings back the values read from the register.
    page->cbTemplate->setCurrentIndex(0);
    EXPECT_EQ(page->edtOFDName->text(), "ОФД-Я");
    // A template that cannot be read must change nothing: the message appears and the field keeps
    // the value restored one step earlier.
    page->cbTemplate->setCurrentIndex(2);
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().text.startsWith("Ошибка в шаблоне \"broken\""));
    EXPECT_EQ(page->edtOFDName->text(), "ОФД-Я");
}

TEST_F(WizardSteps, NetworkSettingsAreCheckedBeforeAnyWrite)
{
    MakeWindow();
    auto* page = PageOf<TfmEthernetParams>();
    page->FormShow();
    EXPECT_TRUE(page->chkDHCP->isChecked());
    EXPECT_FALSE(page->ipStatic->isEnabled());
    EXPECT_EQ(page->ipDNS->text(), "8.8.8.8");
    // The address fields follow the DHCP box, and UpdateView brings them into line with it.
    page->chkDHCP->setChecked(false);
    page->UpdateView();
    TypeInto(page->edtTCPPort, "7x7");
    EXPECT_EQ(page->edtTCPPort->text(), "77"); // digits only
    // Passes the digit filter but exceeds 65535, so the range is checked on Next.
    TypeInto(page->edtTCPPort, "70000");
    EXPECT_TRUE(Run([&] { page->Next(); }).rfind("Некорректный порт: 70000", 0) == 0);
    TypeInto(page->edtTCPPort, "7779");
    page->ipMask->setText("255.255.256.0");
    EXPECT_EQ(Run([&] { page->Next(); }), "Некорректный адрес в поле \"Маска\": 255.255.256.0");
    // Two wrong inputs have been refused by now and not one table field was written: all fields
    // are checked before the first write.
    EXPECT_TRUE(writes->empty());
    page->ipMask->setText("255.255.255.0");
    page->ipDNS->setText("1.1.1.1");
    EXPECT_EQ(Run([&] { page->Next(); }), "");
    EXPECT_NE(std::find(writes->begin(), writes->end(), "T16 R1 F15=1"), writes->end()); // the DNS typed
    // The controller takes over the address, port and DHCP setting once the write has succeeded.
    EXPECT_EQ(GetController().IP, "192.168.1.50");
    EXPECT_EQ(GetController().TCPPort, 7779);
    EXPECT_FALSE(GetController().DHCP);

    auto* wifi = PageOf<TfmWiFiParams>();
    wifi->FormShow();
    wifi->chkDHCP->setChecked(false);
    wifi->UpdateView();
    EXPECT_TRUE(wifi->ipStatic->isEnabled());
    EXPECT_FALSE(wifi->ipStatic->isHidden());
    wifi->ipStatic->setText("192.168.2.77");
    // Empties the list of the Ethernet writes, so the search below finds what the Wi-Fi page
    // wrote, here the whole address in one field.
    writes->clear();
    EXPECT_EQ(Run([&] { wifi->Next(); }), "");
    EXPECT_NE(std::find(writes->begin(), writes->end(), "T22 R1 F2=192.168.2.77"), writes->end());
    EXPECT_EQ(GetController().NextPageClass, "TfmOFDExchangeState");
}

TEST_F(WizardSteps, TheLinkCheckTimesOutStopsAndDisablesTheSettings)
{
    MakeWindow();
    auto* page = PageOf<TfmCheckEthernet>();
    // So many polls that the address cannot arrive within the 500 ms set below, and the check has
    // to end by its timeout.
    dhcpPollsNeeded = 1000000;
    page->Task().DHCPTimeoutMs = 500;
    page->StartCheck();
    EXPECT_FALSE(window->btnMenu->isEnabled());
    EXPECT_FALSE(window->btnNext->isEnabled());
    // The task's end is handled in the event loop, which also enables the buttons again.
    ASSERT_TRUE(PumpUntil([&] { return !page->Task().Started(); }));
    EXPECT_EQ(page->Task().State().Text(), "Не удается получить IP по DHCP 3");
    EXPECT_TRUE(window->btnMenu->isEnabled());
    // A failed check does not hold the user here: Next opens as it would after a good one.
    EXPECT_TRUE(window->btnNext->isEnabled());
    EXPECT_TRUE(page->btnStart->isEnabled());

    // A stop during the wait ends the worker at its next check of the flag.
    page->Task().DHCPTimeoutMs = 60000;
    // Kept as a pointer for the hook, which runs on the worker's thread and needs just the stop
    // flag.
    TCheckLANWorkTask* task = &page->Task();
    std::atomic<bool> waiting{false};
    dhcpHook = [&] {
        waiting = true;
        // Keeps the worker in its wait until the flag is set, so the stop always arrives in the
        // middle of the check. With the timeout now at 60 seconds, it is the stop that ends it.
        while (!task->State().StopFlag())
            std::this_thread::yield();
    };
    page->StartCheck();
    ASSERT_TRUE(PumpUntil([&] { return waiting.load(); }));
    page->btnStop->click();
    // Checked without pumping events: the click itself waits for the worker, so the task has ended
    // when it returns.
    EXPECT_FALSE(page->Task().Started());
    EXPECT_EQ(page->Task().State().Text(), "Операция отменена");
    // Tells a stop by the user from a timeout, which also ends the check early.
    EXPECT_TRUE(page->Task().State().UserCancelled());
    EXPECT_TRUE(window->btnPrev->isEnabled());

    // Closing the window during a check stops and joins the worker first.
    waiting = false;
    // The flag was set back to false first; left true from the last run, it would end the wait
    // below before the worker had started.
    page->StartCheck();
    ASSERT_TRUE(PumpUntil([&] { return waiting.load(); }));
    // The page and its task die with the window, so a worker still running would be using freed
    // memory.
    window.reset();
    for (TFakeTallyx* worker : Workers())
        EXPECT_FALSE(worker->concurrentUseSeen());
}

TEST_F(WizardSteps, AFailedConnectionIsTheCheckText)
{
    // The key is table, row and field. This goes into the tables the workers see, not those of the
    // window's own driver.
    workerTables->insert_or_assign({16, 1, 1}, 1); // a fixed address: no DHCP wait
    tcpResult = 2;
    MakeWindow();
    auto* page = PageOf<TfmCheckEthernet>();
    page->StartCheck();
    ASSERT_TRUE(PumpUntil([&] { return !page->Task().Started(); }));
    EXPECT_EQ(page->Task().State().Text(),
              "Ошибка подключения к : 192.168.1.50:7778, Нет связи \r\nПроверьте настройки сети");
    // No sleep means that the failed connection is reported at once, without waiting for an
    // address.
    EXPECT_TRUE(ui.sleeps.isEmpty());
}

TEST_F(WizardSteps, TheChainsFileIsCheckedBeforeItCounts)
{
    MakeWindow(true);
    auto* page = PageOf<TfmOpenRegParamsBrisa>();
    std::vector<std::string> lines = LoadLinesFromFile(std::string(WIZARD_TEST_DATA) + "/brisa_params.txt");
    // Writes the good file with one line replaced, found by its beginning. Each call starts from
    // the untouched lines, so every file holds a single fault.
    auto write = [&](const std::string& replaced, const std::string& by) {
        std::vector<std::string> copy;
        for (const auto& line : lines)
            copy.push_back(line.rfind(replaced, 0) == 0 ? by : line);
        SaveLinesToFile1251(files.filePath("p.txt").toStdString(), copy);
    };
    ui.openFileName = files.filePath("p.txt");
    TRegParams& r = GetController().RegParams;
    // A marker: as long as it is there, nothing from a refused file has reached the shared
    // parameters.
    r.User = "before";

    // The last digit should be 3: the weighted sum of 770708389 is 267, and 267 mod 11 = 3.
    write("ИНН пользователя:", "ИНН пользователя: 7707083894");
    EXPECT_EQ(Run([&] { page->Next(); }), "Введен некорректный ИНН!");
    write("ИНН ОФД:", "ИНН ОФД: 7704358519");
    EXPECT_EQ(Run([&] { page->Next(); }), "ИНН ОФД не валидный!");
    // The new line begins with "Порт" too, but the attribute name must match in full, so the value
    // counts as missing.
    write("Порт:", "Порт сервера: 1");
    EXPECT_EQ(Run([&] { page->Next(); }), "Не найден атрибут файла: Порт");
    SaveLinesToFile1251(files.filePath("p.txt").toStdString(), lines); // as it is: its RNM is not this register's
    // A foreign RNM is a question and not an error. The first answer, no, must leave the
    // parameters as they were; the second, yes, takes the file over.
    ui.confirmAnswers = {false};
    EXPECT_EQ(Run([&] { page->Next(); }), "<abort>");
    EXPECT_EQ(ui.messages.last().text, "Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?");
    EXPECT_EQ(r.User, "before");
    ui.confirmAnswers = {true};
    EXPECT_EQ(Run([&] { page->Next(); }), "");
    EXPECT_EQ(r.User, "ООО \"Ромашка\"");
    // The serial number is the register's own.
    EXPECT_EQ(r.KKTSerial, kKKTSerial);

    auto* reg = PageOf<TfmRegParamsBrisa>();
    reg->edtCashierName->setText("Иванова");
    reg->edtCashierPosition->setText("Кассир");
    // Each pair is list row and FFD code. The first two are crossed, row 0 giving code 1 and row 1
    // giving code 0, so the row number cannot be stored as the code.
    const std::pair<int, int> rows[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}};
    for (auto [row, code] : rows) {
        reg->cbbFFD->setCurrentIndex(row);
        reg->Next();
        EXPECT_EQ(r.FFD, code) << reg->cbbFFD->currentText().toStdString();
    }
    // The twelfth digit is wrong: the weighted sum of the first eleven is 141, and 141 mod 11 = 9,
    // not 8.
    reg->edtCashierINN->setText("500100732258");
    EXPECT_EQ(Run([&] { reg->Next(); }), "Некорректный ИНН кассира!");
}
