// Every job of the wizard, from the first page on, against the scripted register.
#include "WizardFixture.h"

#include "BrisaFile.h"
#include "CodePage.h"
#include "FileUtils.h"
#include "fmuBeforeCloseFN.h"
#include "fmuBrisaPages.h"
#include "fmuCheckLink.h"
#include "fmuCloseFN.h"
#include "fmuFiscalizationInfo.h"
#include "fmuINN.h"
#include "fmuNetParams.h"
#include "fmuSearchDevice.h"
#include "fmuSelectPortType.h"
#include "fmuSelectWorkType.h"
#include "fmuUserParams.h"
#include "fmuWorkMode.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Plays the operator for whole jobs. A test sets the choices below and calls WalkJob(), which goes
// through the wizard's pages and returns their names in order; TypeOn() fills in each page on the
// way. Jobs run one after another in the same window, so anything a job leaves behind can disturb
// the next one and be noticed.
class WizardJobs : public WizardFixture
{
protected:
    // Row chosen on the work-type page: 0 registration, 1 re-registration, 2 re-registration with
    // a new FN, 3 calculation-state report, 4 archive close, 5 OFD link.
    int jobRow = 0;
    // Row chosen on the network page: 0 Ethernet, 1 Wi-Fi, 2 RNDIS.
    int netRow = 0;
    bool useTCP = false;
    QString brisaReport; // where the registration report page saves the chain's report

    // Enters what the given page needs. The casts pick the matching page class, and a page that
    // matches none of them is left as it stands after TypeEntry().
    void TypeOn(TParamPage* page)
    {
        TypeEntry(page, useTCP, jobRow);
        // The INN field is disabled when the values come from the register, and then nothing is
        // typed. A typed RNM is built from "7", so a test can tell it from the register's own,
        // built from "5".
        if (auto* p = qobject_cast<TfmINN*>(page); p && p->edtINN->isEnabled()) {
            p->edtINN->setText(kINN);
            p->edtRNM->setText(QString::fromStdString(CalcRNM("7", kINN, kKKTSerial)));
        }
        // A tax system has to be chosen; the first box is the one that ends up as TaxSystem 1.
        if (auto* p = qobject_cast<TfmWorkMode*>(page))
            p->chkTax[0]->setChecked(true);
        if (auto* p = qobject_cast<TfmBeforeCloseFN*>(page))
            p->edtCashier->setText("Иванова, кассир");
        if (auto* p = qobject_cast<TfmSelectNetType*>(page))
            p->listBox->setCurrentRow(netRow);
        // The link check works in the background. The walk must wait for it to finish, or it would
        // try to go on while the result is still open.
        if (auto* p = qobject_cast<TfmCheckLink*>(page)) {
            ASSERT_TRUE(PumpUntil([p] { return !p->Task().Started(); }));
        }
        // Saves the report only for tests that set a path. The dialog's answer has to be in place
        // before the click, and it replaces the file name used for the earlier save.
        if (auto* p = qobject_cast<TfmFiscalizationInfo*>(page); p && !brisaReport.isEmpty()) {
            ui.saveFileName = brisaReport;
            p->btnSaveBrisa->click();
        }
        if (auto* p = qobject_cast<TfmRegParamsBrisa*>(page)) {
            p->edtCashierName->setText("Иванова А.А.");
            p->edtCashierPosition->setText("Кассир");
        }
    }

    // Walks from the current page until the page class named in stop is reached.
    Names WalkJob(const std::string& stop)
    {
        return Walk([this](TParamPage* page) { TypeOn(page); }, stop);
    }
};

} // namespace

TEST_F(WizardJobs, RegistrationArchiveCloseAndReportOverASerialPortInOneSession)
{
    MakeWindow();
    // Job 1: a new registration.
    jobRow = 0;
    // A walk that ends on the connection page has gone through the entire job and come back to the
    // start, ready for the next one.
    EXPECT_EQ(
        WalkJob("TfmConnectDevice"),
        Concat(
            {kSerialEntry, {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial", "TfmSelectClientType"}, kTypedTail}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    // The search ran one worker with a driver of its own per port (the 0E8D modem is skipped).
    const auto searchers = Workers();
    // The count is asserted first: a search that started no workers would otherwise pass the loop
    // below without checking anything.
    ASSERT_EQ(searchers.size(), 3u);
    for (TFakeTallyx* worker : searchers)
        EXPECT_FALSE(worker->concurrentUseSeen());
    EXPECT_FALSE(fake->concurrentUseSeen());
    // The writes list holds table writes alone, as table, row, field and value. The registration
    // writes FFD code 2 to table 17, then the texts, the modes and the OFD server. The agent and
    // extended modes are 0 because nothing was ticked for them.
    EXPECT_EQ(*writes,
              (Trace{"T17 R1 F17=2", "T17 R1 F3=2", "T18 R1 F7=ООО \"Ромашка\"", "T18 R1 F8=Иванов",
                     "T18 R1 F9=г. Москва", "T18 R1 F10=ОФД-Я", "T18 R1 F11=ofd.example.ru", "T18 R1 F12=7704358518",
                     "T18 R1 F13=www.nalog.gov.ru", "T18 R1 F14=Магазин", "T18 R1 F15=shop@example.ru", "T18 R1 F16=0",
                     "T18 R1 F21=0", "T19 R1 F1=ofd.server.ru", "T19 R1 F2=7777"}));
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
    const TRegParams& r = GetController().RegParams;
    EXPECT_EQ(r.RNM, CalcRNM("7", kINN, kKKTSerial));
    EXPECT_EQ(r.TaxSystem, 1);
    EXPECT_EQ(GetController().KKTName, "КАССА-Ф");
    // Read from the wizard's own driver, which must end up with the connection settings itself;
    // the workers' drivers are separate objects.
    EXPECT_EQ(fake->value(TallyxProp::ComNumber), TVariant(2));
    EXPECT_EQ(fake->value(TallyxProp::BaudRate), TVariant(6));
    EXPECT_EQ(fake->value(TallyxProp::Password), TVariant(30));

    // Job 2: the archive close, in the same window.
    EXPECT_EQ(WalkJob("TfmSelectWorkType"), kSerialEntry);
    jobRow = 4;
    // Empties both records, so that the checks below see the archive close and not the entry
    // pages.
    fake->takeTrace();
    writes->clear();
    EXPECT_EQ(WalkJob("TfmSelectWorkType"), (Names{"TfmSelectWorkType", "TFmCheckStatusBeforeCloseFN",
                                                   "TfmBeforeCloseFN", "TfmCloseFN", "TfmSelectWorkType"}));
    // Taken once and kept, because takeTrace() empties the record and the trace is examined twice
    // below.
    const Trace closeTrace = fake->takeTrace();
    // Calls() reduces the trace to method calls. Closing the fiscal mode must appear exactly once,
    // and each step ends with its own Disconnect().
    EXPECT_EQ(Calls(closeTrace), (Trace{"GetECRStatus()", "FNGetInfoExchangeStatus()", "Disconnect()", // state check
                                        "Disconnect()",                                                // leaving it
                                        "WriteTable()", "Disconnect()",                                // the cashier
                                        "FNCloseFiscalMode()", "Disconnect()",      // the close, once
                                        "ReadModelParamValue()", "Disconnect()"})); // the work-type page
    EXPECT_EQ(*writes, (Trace{"T2 R30 F2=Иванова, кассир"}));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(ui.messages[0].box.icon, TBoxIcon::Warning);
    EXPECT_EQ(ui.messages[0].box.buttons, TBoxButtons::OkCancel);
    EXPECT_FALSE(ui.messages[0].box.defaultAccept); // Cancel is the default
    // The driver's own OFD exchange ran only while the state was checked.
    auto suspended = std::find(closeTrace.begin(), closeTrace.end(), "OFDExchangeSuspended=False");
    ASSERT_NE(suspended, closeTrace.end());
    // The search starts at the place where the exchange was resumed, so it proves that the
    // suspension came after it and not just that both lines exist.
    EXPECT_NE(std::find(suspended, closeTrace.end(), "OFDExchangeSuspended=True"), closeTrace.end());
    EXPECT_EQ(PageOf<TfmCloseFN>()->lblStatus->text(), "Архив ФН успешно закрыт ");

    // Job 3: the calculation-state report.
    jobRow = 3;
    // Drops the confirmation of the archive close, so that the single message expected below is
    // the report's own.
    ui.messages.clear();
    EXPECT_EQ(WalkJob("TfmSelectWorkType"),
              (Names{"TfmSelectWorkType", "TfmCalculationStateReport", "TfmSelectWorkType"}));
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildCalculationStateReport), 1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Отчет успешно распечатан");
    // The counter has been running since the window was made: still 1 means that the report job
    // did not close the archive again.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCloseFiscalMode), 1);
}

TEST_F(WizardJobs, BothReregistrationsOverTCPInOneSession)
{
    useTCP = true;
    MakeWindow();
    // Row 1 keeps the FN and row 2 brings a new one. Running them in this order also shows that
    // the second job replaces the RNM taken from the register with the typed one.
    for (int row : {1, 2}) {
        // Adds the row to failure messages, since both rounds fail at the same lines.
        SCOPED_TRACE(row);
        jobRow = row;
        writes->clear();
        EXPECT_EQ(WalkJob("TfmConnectDevice"),
                  Concat({kTCPEntry, {"TFmCheckStatusBeforeReRegistration", "TfmSelectClientType"}, kTypedTail}));
        const TRegParams& r = GetController().RegParams;
        // Without a new FN the INN and RNM are the register's; with one they are typed.
        EXPECT_EQ(r.RNM, row == 1 ? CalcRNM("5", kINN, kKKTSerial) : CalcRNM("7", kINN, kKKTSerial));
        // Both kinds are document type 2; NewFN is what tells them apart.
        EXPECT_EQ(r.DocType, 2);
        EXPECT_FALSE(r.FirstTime);
        EXPECT_EQ(r.NewFN, row == 2);
        // The list was cleared for this round, so its front is the first write of this job: the
        // FFD code.
        EXPECT_EQ(writes->front(), "T17 R1 F17=2");
    }
    // Without model parameter 28 a new FN is registered with the registration report.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildReregistrationReport), 1);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
    // The connection typed on the TCP pages must still be set on the wizard's own driver after
    // both jobs.
    EXPECT_EQ(fake->value(TallyxProp::ConnectionType), TVariant(6));
    EXPECT_EQ(fake->value(TallyxProp::ComputerName), TVariant("192.168.1.50"));
    EXPECT_EQ(fake->value(TallyxProp::TCPPort), TVariant(7778));
    EXPECT_EQ(fake->value(TallyxProp::TCPConnectionTimeout), TVariant(2000));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
}

TEST_F(WizardJobs, TheOFDLinkOverEthernetRNDISAndWiFiInOneSession)
{
    useTCP = true;
    MakeWindow();
    jobRow = 5;

    netRow = 0;
    EXPECT_EQ(WalkJob("TfmConnectDevice"),
              Concat({kTCPEntry,
                      {"TfmOFDParams", "TfmSelectNetType", "TfmEthernetParams", "TfmCheckEthernet",
                       "TfmOFDExchangeState", "TfmFinalMessage", "TfmConnectDevice"}}));
    // The OFD page writes the OFD link itself: no later page of this job does.
    EXPECT_EQ(*writes, (Trace{"T19 R1 F1=ofd.server.ru", "T19 R1 F2=7777", "T21 R1 F3=1", "T21 R1 F6=0", "T16 R1 F1=0",
                              "T21 R1 F4=7778", "T21 R1 F9=0"}));
    // At least one message is required before the first is read; later ones are not checked here.
    ASSERT_GE(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Настройки Ethernet успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\"");
    auto* check = PageOf<TfmCheckEthernet>();
    EXPECT_TRUE(check->Task().State().Succeeded());
    EXPECT_EQ(check->Task().State().Text(), "Связь успешно установлена: 192.168.1.50:7778\r\nНажмите \"Далее\"");
    EXPECT_EQ(ui.sleeps, (QList<int>{50, 50})); // the DHCP wait polled three times
    // The check used two driver objects of its own: one like the wizard's for the tables, one over TCP.
    auto checkers = Workers();
    // The size is asserted because the checks below index the list.
    ASSERT_EQ(checkers.size(), 2u);
    EXPECT_EQ(checkers[0]->value(TallyxProp::ConnectionType), TVariant(6));
    EXPECT_EQ(checkers[0]->value(TallyxProp::ComputerName), TVariant("192.168.1.50"));
    EXPECT_EQ(checkers[1]->value(TallyxProp::ComputerName), TVariant("192.168.1.50"));
    EXPECT_EQ(checkers[1]->value(TallyxProp::TCPPort), TVariant(7778));
    EXPECT_EQ(checkers[1]->value(TallyxProp::TCPConnectionTimeout), TVariant(10000));
    // The second driver only tries the connection; reading the address from the tables is left to
    // the first.
    EXPECT_EQ(checkers[1]->callCount(TallyxMethod::ReadTable), 0);

    netRow = 2;
    writes->clear();
    EXPECT_EQ(WalkJob("TfmConnectDevice"),
              Concat({kTCPEntry,
                      {"TfmOFDParams", "TfmSelectNetType", "TfmRNDISParams", "TfmCheckRNDIS", "TfmOFDExchangeState",
                       "TfmFinalMessage", "TfmConnectDevice"}}));
    EXPECT_EQ(*writes, (Trace{"T19 R1 F1=ofd.server.ru",
                              "T19 R1 F2=7777",
                              "T21 R1 F3=1",
                              "T21 R1 F6=0",
                              "T16 R1 F1=1",
                              "T16 R1 F3=192",
                              "T16 R1 F4=168",
                              "T16 R1 F5=1",
                              "T16 R1 F6=50",
                              "T16 R1 F7=192",
                              "T16 R1 F8=168",
                              "T16 R1 F9=1",
                              "T16 R1 F10=1",
                              "T16 R1 F11=255",
                              "T16 R1 F12=255",
                              "T16 R1 F13=255",
                              "T16 R1 F14=0",
                              "T16 R1 F15=8",
                              "T16 R1 F16=8",
                              "T16 R1 F17=8",
                              "T16 R1 F18=8",
                              "T21 R1 F4=7778",
                              "T21 R1 F9=1"}));
    // RNDIS reads no table: the address is the one the RNDIS page stored.
    checkers = Workers();
    // The list keeps the two drivers of the Ethernet check, so the RNDIS check added just one, at
    // index 2.
    ASSERT_EQ(checkers.size(), 3u);
    EXPECT_EQ(checkers[2]->callCount(TallyxMethod::ReadTable), 0);
    EXPECT_TRUE(PageOf<TfmCheckRNDIS>()->Task().State().Succeeded());

    netRow = 1;
    writes->clear();
    // The Wi-Fi path has no link check page: it goes from the parameters straight to the exchange
    // state.
    EXPECT_EQ(WalkJob("TfmConnectDevice"), Concat({kTCPEntry,
                                                   {"TfmOFDParams", "TfmSelectNetType", "TfmWiFiParams",
                                                    "TfmOFDExchangeState", "TfmFinalMessage", "TfmConnectDevice"}}));
    EXPECT_EQ(*writes,
              (Trace{"T19 R1 F1=ofd.server.ru", "T19 R1 F2=7777", "T21 R1 F3=1", "T21 R1 F6=1", "T21 R1 F7=shop-wifi",
                     "T21 R1 F8=secret", "T22 R1 F1=0", "T21 R1 F9=0", "T21 R1 F4=7778"}));
    // Covers the drivers of all the checks so far: none may have been used from two threads at
    // once.
    for (TFakeTallyx* worker : Workers())
        EXPECT_FALSE(worker->concurrentUseSeen());
    EXPECT_FALSE(fake->concurrentUseSeen());
}

TEST_F(WizardJobs, RetailChainRegistrationAndReregistrationInOneSession)
{
    // The chain's parameter file, with an RNM that belongs to this register.
    std::vector<std::string> lines = LoadLinesFromFile(std::string(WIZARD_TEST_DATA) + "/brisa_params.txt");
    // Only the line that starts with this label is replaced; rfind() with position 0 tests for a
    // prefix. The number is derived from the INN and serial of the scripted register, so that the
    // wizard accepts it.
    for (auto& line : lines)
        if (line.rfind("рег. номер ККТ:", 0) == 0)
            line = "рег. номер ККТ: " + CalcRNM("9", kINN, kKKTSerial);
    const QString params = files.filePath("params.txt");
    // Written in code page 1251, the encoding in which the wizard's parameter files are kept.
    SaveLinesToFile1251(params.toStdString(), lines);
    // Answers for the file dialogs, set before the walk because the pages open them on the way.
    // The save name covers the register's parameter file; TypeOn() later swaps in the report's
    // path.
    ui.openFileName = params;
    ui.saveFileName = files.filePath("kkt");
    brisaReport = files.filePath("report.txt");

    // The argument switches the window to the retail chain's pages, as the page names below show.
    MakeWindow(true);
    // The pages both jobs share. The registration has the state check and the serial page before
    // them, the re-registration neither.
    const Names brisaTail = {"TfmKKTParamsBrisa",      "TfmOpenRegParamsBrisa", "TfmRegParamsBrisa",
                             "TfmFiscalizationBefore", "TfmFiscalizationInfo",  "TfmFinalMessage",
                             "TfmConnectDevice"};
    jobRow = 0;
    EXPECT_EQ(WalkJob("TfmConnectDevice"),
              Concat({kSerialEntry, {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial"}, brisaTail}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    // The register parameter file, saved under the proposed name with its extension added.
    ASSERT_FALSE(ui.dialogDirs.isEmpty());
    EXPECT_TRUE(ui.dialogDirs[0].endsWith("_04__0000000000012345.txt")) << ui.dialogDirs[0].toStdString();
    const std::vector<std::string> kkt = LoadLinesFromFile(files.filePath("kkt.txt").toStdString());
    // Asserted before indexing: a file with fewer lines would make the reads below run past the
    // end.
    ASSERT_EQ(kkt.size(), 10u);
    EXPECT_EQ(kkt[3], "зав. номер ККТ: 0000000000012345");
    EXPECT_EQ(kkt[5], "зав. номер ФН: 9999078900001234");
    // The file's flags give the extended modes (excise, lottery, printer in automat).
    EXPECT_NE(std::find(writes->begin(), writes->end(), "T18 R1 F21=13"), writes->end());
    // A reference to the controller's own parameters, so the checks after the second job see that
    // job's values through it.
    const TRegParams& r = GetController().RegParams;
    // The page has separate fields for name and position; the position comes first in the stored
    // cashier text.
    EXPECT_EQ(r.Cashier, "Кассир Иванова А.А.");
    EXPECT_EQ(r.FFD, 1); // "1.0" is the code of "1.0 new"
    EXPECT_EQ(r.OFDServer, "ofd.example.ru");
    const std::vector<std::string> report = LoadLinesFromFile(brisaReport.toStdString());
    ASSERT_EQ(report.size(), 39u); // a new registration has no reason line
    EXPECT_EQ(report[17], "Тип документа: 1");
    EXPECT_EQ(report[35], "дата, время: 31.01.2024 12:00:00");

    jobRow = 1;
    // Planted on purpose: the re-registration must reset it to 0, or old reasons would be sent
    // with the new report.
    GetController().RegParams.ReasonCodesEx = 0x80000001; // left over from an earlier job
    EXPECT_EQ(WalkJob("TfmConnectDevice"), Concat({kSerialEntry, brisaTail}));
    EXPECT_EQ(r.ReasonCode, 2);
    EXPECT_EQ(r.ReasonCodesEx, 0u);
    EXPECT_EQ(r.DocType, 2);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildReregistrationReport), 1);
    const std::vector<std::string> second = LoadLinesFromFile(brisaReport.toStdString());
    // One line more than for the registration, namely the reason line at index 25. Lines before it
    // keep their index, so the document type is still at 17.
    ASSERT_EQ(second.size(), 40u);
    EXPECT_EQ(second[17], "Тип документа: 2");
    EXPECT_EQ(second[25], "Код причины перерегистрации: 2");
}
