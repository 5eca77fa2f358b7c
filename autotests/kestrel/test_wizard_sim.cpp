// Every job of the wizard on the simulated register itself (not the scripted fake), with the
// real pages, from the first page to the final one; what a job wrote is read back.
#include "WizardFixture.h"

#include "BrisaFile.h"
#include "CodePage.h"
#include "FileUtils.h"
#include "SimTallyx.h"
#include "fmuBeforeCloseFN.h"
#include "fmuBrisaPages.h"
#include "fmuCalculationStateReport.h"
#include "fmuCheckLink.h"
#include "fmuCheckStatus.h"
#include "fmuCloseFN.h"
#include "fmuFFD.h"
#include "fmuFiscalizationInfo.h"
#include "fmuINN.h"
#include "fmuNetParams.h"
#include "fmuSearchDevice.h"
#include "fmuSelectPortType.h"
#include "fmuSelectWorkType.h"
#include "fmuWorkMode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <cmath>

// Readable values in failure messages.
void PrintTo(const TVariant& value, std::ostream* os) { *os << '"' << value.toString() << '"'; }

namespace {

const char* const kSimSerial = "0000000000012345";
const char* const kSimINN = "7707083893";

// Fixture that runs the wizard pages against simulated registers. A test sets the members below,
// calls WalkJob, and TypeOn reads those members page by page while the walk goes on. Results are
// then checked from three sides: the pages visited, the messages shown, and what the register
// reads back.
class WizardOnSim : public WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        // The wizard's driver and every worker's driver reach the simulated registers of this
        // test, seeded afresh.
        auto registers = std::make_shared<TSimRegisters>();
        // Both factories capture the same registers, so each driver object is new but the state is
        // common: a value written through the wizard's driver is visible to a worker's driver and
        // the other way round. Ownership of the object goes to the caller; the fixture keeps only
        // a raw pointer in sim.
        SetDriverControlFactory([this, registers] {
            auto control = std::make_unique<TSimTallyx>(registers);
            sim = control.get();
            return control;
        });
        // This factory leaves sim alone, so a worker starting its own driver does not redirect the
        // pointer away from the wizard's one.
        SetTallyxDeviceFactory([registers] { return std::make_unique<TSimTallyx>(registers); });
        // One fixed port, so the entry pages do not depend on the serial ports of the machine
        // running the test.
        SetSerialPortSource([] {
            return std::vector<TSerialPortInfo>{{"ttyS1", "/dev/ttyS1", "Порт 2", false, 0, false, 0}};
        });
    }

    // Job chosen on the job page. The tests use 0 for a new registration, 1 and 2 for
    // re-registration without and with a new FN, 3 for the calculation report, 4 for the archive
    // close, 5 for the OFD link.
    int jobRow = 0;
    // Row in the FFD list. Table 17, field 17 reads back 2 for row 0 and 4 for row 1.
    int ffdRow = 1; // "ФФД 1.2"
    // Row in the network list: 0 Ethernet, 1 WiFi, 2 RNDIS.
    int netRow = 0;
    bool useTCP = false;
    // Derived from the same INN and serial that the test types and the register reports, so the
    // three agree. Changing either constant changes this number along with it.
    std::string typedRNM = CalcRNM("7", kSimINN, kSimSerial);
    std::string reasonCodes = "2097152"; // bit 21: "Изменение версии ФФД"

    // What an operator does on each page before pressing "Далее >".
    void TypeOn(TParamPage* page)
    {
        // Each block below tests the page by cast and is skipped when the cast gives null. A cast
        // to a base page also matches its subclasses, so one block can serve several pages.
        TypeEntry(page, useTCP, jobRow);
        if (auto* p = qobject_cast<TfmCheckStatus*>(page)) {
            // Close the shift, then wait for the driver to send the queue.
            if (p->btnCloseSession->isEnabled())
                p->btnCloseSession->click();
            // At most three presses, and none when the button is already enabled. The bound turns
            // a queue that never empties into a failed expectation instead of an endless loop.
            for (int i = 0; i < 3 && !window->btnNext->isEnabled(); ++i)
                p->btnUpdataState->click();
            EXPECT_TRUE(window->btnNext->isEnabled()) << p->lblOFDStatus->text().toStdString();
        }
        if (auto* p = qobject_cast<TfmFFD*>(page))
            p->cbbFFD->setCurrentIndex(ffdRow);
        // The fields are disabled when the register keeps its own INN and RNM, as in a
        // re-registration without a new FN. Typing is skipped then, and the test expects the
        // seeded RNM.
        if (auto* p = qobject_cast<TfmINN*>(page); p && p->edtINN->isEnabled()) {
            p->edtINN->setText(kSimINN);
            p->edtRNM->setText(QString::fromStdString(typedRNM));
        }
        if (auto* p = qobject_cast<TfmWorkMode*>(page)) {
            // The two boxes add up as bits: 1 + 2 = 3, the value the first test expects in
            // TaxSystem and TaxType.
            p->chkTax[0]->setChecked(true);
            p->chkTax[1]->setChecked(true);
            if (p->edtReasonCodes->isEnabled())
                p->edtReasonCodes->setText(QString::fromStdString(reasonCodes));
        }
        if (auto* p = qobject_cast<TfmBeforeCloseFN*>(page))
            p->edtCashier->setText("Иванова, кассир");
        if (auto* p = qobject_cast<TfmSelectNetType*>(page))
            p->listBox->setCurrentRow(netRow);
        if (auto* p = qobject_cast<TfmCheckLink*>(page)) {
            // The link check runs as a background task, so events are pumped until it stops; its
            // state is meaningful only after that. A failed ASSERT leaves TypeOn, not the whole
            // test.
            ASSERT_TRUE(PumpUntil([p] { return !p->Task().Started(); }));
            EXPECT_TRUE(p->Task().State().Succeeded()) << p->Task().State().Text().toStdString();
        }
        if (auto* p = qobject_cast<TfmRegParamsBrisa*>(page)) {
            // Name and position are typed separately and come back joined with the position first:
            // "Кассир Иванова А.А.".
            p->edtCashierName->setText("Иванова А.А.");
            p->edtCashierPosition->setText("Кассир");
        }
    }

    Names WalkJob(const std::string& stop)
    {
        // The walk starts from the page now shown, which is the first name returned, and ends with
        // stop. When the two are the same page it still goes round the job: from TfmSelectWorkType
        // through the report back to TfmSelectWorkType. Members changed between two calls
        // therefore take effect on the starting page.
        return Walk([this](TParamPage* page) { TypeOn(page); }, stop);
    }

    // No error box, no question but the confirmations the jobs ask on purpose.
    void ExpectNoErrors()
    {
        // Looser than checking that messages is empty: confirmations and notices pass. The list
        // keeps growing across walks until a test clears it.
        for (const auto& m : ui.messages)
            EXPECT_NE(m.kind, "error") << m.text.toStdString();
    }

    // The register's answers, read on the wizard's own driver.
    int FNPhase()
    {
        // The status call has to come first, because it fills the property read next. EXPECT is
        // used since ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(Driver().FNGetStatus(), 0);
        return Driver().FNLifeState();
    }
    std::string FNSerial()
    {
        EXPECT_EQ(Driver().FNGetSerial(), 0);
        return Driver().SerialNumber();
    }
    TVariant Cell(int table, int field, int row = 1)
    {
        // Selects the cell on the wizard's own driver and leaves that selection behind, so code
        // that reads a table afterwards must set its own numbers.
        TVmTallyx& d = Driver();
        d.setTableNumber(table);
        d.setRowNumber(row);
        d.setFieldNumber(field);
        EXPECT_EQ(d.ReadTable(), 0);
        // A non-zero field type means text, zero means a number. Expected values have to be built
        // to match, as in TVariant("km.example") against TVariant(4).
        return d.FieldType() ? TVariant(d.ValueOfFieldString()) : TVariant(d.ValueOfFieldInteger());
    }

    // Not owned. Null until the wizard's driver is created, then the latest one created.
    TSimTallyx* sim = nullptr;
};

} // namespace

// Takes one register through registration, report and archive close. The order matters, since each
// part starts from the page and the register state left by the one before.
TEST_F(WizardOnSim, NewRegistrationOverSerialThenTheCalculationReportAndTheArchiveClose)
{
    MakeWindow();
    const std::string oldFN = "9999078900001234";
    EXPECT_EQ(
        WalkJob("TfmConnectDevice"),
        Concat(
            {kSerialEntry, {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial", "TfmSelectClientType"}, kTypedTail}));
    // The streamed text is evaluated only when the check fails, that is when the list has an
    // element, so first() is not called on an empty list.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    EXPECT_EQ(GetController().KKTName, "ККТ СИМУЛЯТОР-Ф");
    EXPECT_EQ(GetController().KKTSN, kSimSerial);

    // The registration report page showed what the register answers back.
    const TRegParams& r = GetController().RegParams;
    EXPECT_EQ(r.RNM, typedRNM);
    EXPECT_EQ(r.INN, kSimINN);
    EXPECT_EQ(r.TaxSystem, 3);
    EXPECT_EQ(r.KKTSerial, kSimSerial);
    EXPECT_EQ(r.FNSerial, "9999078900001235"); // a fresh FN stands in for the registered one
    EXPECT_EQ(r.DocNumber, 1);
    EXPECT_FALSE(r.FiscalSign.empty());
    // Only the whole parts are compared, so time passing between the registration and this line
    // makes no difference.
    EXPECT_EQ(std::floor(r.DateTime), std::floor(sim->now()));
    // Fills the getters that follow; there is no point in comparing them if the request itself
    // failed.
    ASSERT_EQ(Driver().FNGetFiscalizationResult(), 0);
    EXPECT_EQ(Driver().KKTRegistrationNumber(), typedRNM);
    EXPECT_EQ(Driver().TaxType(), 3);
    EXPECT_EQ(FNPhase(), TSimTallyx::kPhaseFiscal);
    EXPECT_NE(FNSerial(), oldFN);
    EXPECT_EQ(Cell(17, 17), TVariant(4));
    EXPECT_EQ(Cell(19, 5), TVariant("km.example"));

    // The calculation-state report.
    EXPECT_EQ(WalkJob("TfmSelectWorkType"), kSerialEntry);
    // Set after the walk has stopped on the job page, so the next walk picks the report there.
    // Messages are cleared so that the count below covers this job alone.
    jobRow = 3;
    ui.messages.clear();
    EXPECT_EQ(WalkJob("TfmSelectWorkType"),
              (Names{"TfmSelectWorkType", "TfmCalculationStateReport", "TfmSelectWorkType"}));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Отчет успешно распечатан");

    // The archive close, after its confirmation.
    jobRow = 4;
    ui.messages.clear();
    EXPECT_EQ(WalkJob("TfmSelectWorkType"), (Names{"TfmSelectWorkType", "TFmCheckStatusBeforeCloseFN",
                                                   "TfmBeforeCloseFN", "TfmCloseFN", "TfmSelectWorkType"}));
    ExpectNoErrors();
    // The trailing space belongs to the page's text.
    EXPECT_EQ(PageOf<TfmCloseFN>()->lblStatus->text(), "Архив ФН успешно закрыт ");
    // The cashier typed before the close ends up in row 30 of this table.
    EXPECT_EQ(Cell(2, 2, 30), TVariant("Иванова, кассир"));
    const int phase = FNPhase();
    EXPECT_TRUE(phase == TSimTallyx::kPhaseClosed || phase == TSimTallyx::kPhaseArchiveRead) << phase;
    // A second close is refused by the FN and shown on the page.
    EXPECT_EQ(WalkJob("TfmCloseFN"),
              (Names{"TfmSelectWorkType", "TFmCheckStatusBeforeCloseFN", "TfmBeforeCloseFN", "TfmCloseFN"}));
    EXPECT_EQ(PageOf<TfmCloseFN>()->lblStatus->text(), "Ошибка при закрытии архива ФН: 2, Другое состояние ФН");
}

TEST_F(WizardOnSim, NewRegistrationOverTCP)
{
    useTCP = true;
    // The lower FFD row, so that this test and the previous one cover both rows for a new
    // registration.
    ffdRow = 0;
    MakeWindow();
    EXPECT_EQ(
        WalkJob("TfmConnectDevice"),
        Concat({kTCPEntry, {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial", "TfmSelectClientType"}, kTypedTail}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    EXPECT_EQ(GetController().KKTName, "ККТ СИМУЛЯТОР-Ф");
    EXPECT_EQ(GetController().RegParams.FFD, 2);
    ASSERT_EQ(Driver().FNGetFiscalizationResult(), 0);
    EXPECT_EQ(Driver().INN(), kSimINN);
    EXPECT_EQ(Driver().KKTRegistrationNumber(), typedRNM);
    // A first registration carries no reason; re-registrations below give 1 or 2.
    EXPECT_EQ(Driver().RegistrationReasonCode(), 0);
    EXPECT_EQ(Cell(17, 17), TVariant(2));
    EXPECT_EQ(Driver().ConnectionType(), 6);
}

TEST_F(WizardOnSim, ReregistrationsWithAndWithoutANewFNInFFD105And12)
{
    useTCP = true;
    MakeWindow();
    const std::string seededRNM = "0000000001054223";
    // The rows without a new FN must run first. Row 2 writes typedRNM into the registers, which
    // live through the whole loop, and a later row 1 would then no longer find seededRNM.
    for (auto [row, ffd] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{2, 0}, std::pair{2, 1}}) {
        SCOPED_TRACE("job row " + std::to_string(row) + ", FFD row " + std::to_string(ffd));
        jobRow = row;
        ffdRow = ffd;
        ui.messages.clear();
        // Read before the walk, as the walk may replace the FN; compared afterwards for equality
        // or difference depending on the job.
        const std::string fnBefore = FNSerial();
        EXPECT_EQ(WalkJob("TfmConnectDevice"),
                  Concat({kTCPEntry, {"TFmCheckStatusBeforeReRegistration", "TfmSelectClientType"}, kTypedTail}));
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
        const TRegParams& r = GetController().RegParams;
        EXPECT_EQ(r.DocType, 2);
        ASSERT_EQ(Driver().FNGetFiscalizationResult(), 0);
        EXPECT_EQ(Driver().DocumentNumber(), r.DocNumber);
        EXPECT_EQ(FNPhase(), TSimTallyx::kPhaseFiscal);
        EXPECT_EQ(Cell(17, 17), TVariant(ffd == 0 ? 2 : 4));
        if (row == 1) {
            // Without a new FN the INN and RNM stay the register's and the reason is the page's.
            EXPECT_EQ(Driver().KKTRegistrationNumber(), seededRNM);
            EXPECT_EQ(Driver().RegistrationReasonCode(), 2);
            EXPECT_EQ(FNSerial(), fnBefore);
        } else {
            EXPECT_EQ(Driver().KKTRegistrationNumber(), typedRNM);
            EXPECT_EQ(Driver().RegistrationReasonCode(), 1);
            EXPECT_NE(FNSerial(), fnBefore);
        }
        // FFD 1.2 sends the extended reason codes.
        if (ffd == 1) {
            // The same number that was typed as decimal text: 1 << 21 = 2097152.
            EXPECT_EQ(Driver().RegistrationReasonCodeEx(), 1 << 21);
        }
    }
}

TEST_F(WizardOnSim, TheOFDLinkOverEthernetRNDISAndWiFi)
{
    useTCP = true;
    MakeWindow();
    jobRow = 5;
    // Pages common to the network types; only the parameter and check pages between head and tail
    // differ.
    const Names ofdHead = {"TfmOFDParams", "TfmSelectNetType"};
    const Names ofdTail = {"TfmOFDExchangeState", "TfmFinalMessage", "TfmConnectDevice"};

    netRow = 0; // Ethernet, with DHCP as the register has it
    EXPECT_EQ(WalkJob("TfmConnectDevice"),
              Concat({kTCPEntry, ofdHead, {"TfmEthernetParams", "TfmCheckEthernet"}, ofdTail}));
    ExpectNoErrors();
    EXPECT_EQ(PageOf<TfmCheckEthernet>()->Task().State().Text(),
              "Связь успешно установлена: 192.168.137.111:7778\r\nНажмите \"Далее\"");
    // This cell stays 0 with DHCP and becomes 1 once a fixed address is entered, as the RNDIS part
    // shows.
    EXPECT_EQ(Cell(16, 1), TVariant(0));
    EXPECT_EQ(Cell(21, 6), TVariant(0));
    EXPECT_EQ(Cell(21, 9), TVariant(0));

    netRow = 2; // RNDIS: a fixed address
    auto* rndis = PageOf<TfmRNDISParams>();
    ui.messages.clear();
    EXPECT_EQ(WalkJob("TfmRNDISParams"), Concat({kTCPEntry, ofdHead, {"TfmRNDISParams"}}));
    // The walk stops on the page so the address can be typed there; the next one resumes from it,
    // which is why its list begins with TfmRNDISParams.
    rndis->ipStatic->setText("10.0.0.7");
    EXPECT_EQ(WalkJob("TfmConnectDevice"), Concat({{"TfmRNDISParams", "TfmCheckRNDIS"}, ofdTail}));
    ExpectNoErrors();
    EXPECT_EQ(Cell(16, 1), TVariant(1));
    EXPECT_EQ(Cell(16, 3), TVariant(10));
    EXPECT_EQ(Cell(16, 6), TVariant(7));
    EXPECT_EQ(Cell(21, 9), TVariant(1));
    EXPECT_TRUE(PageOf<TfmCheckRNDIS>()->Task().State().Succeeded());

    netRow = 1; // WiFi
    auto* wifi = PageOf<TfmWiFiParams>();
    EXPECT_EQ(WalkJob("TfmWiFiParams"), Concat({kTCPEntry, ofdHead, {"TfmWiFiParams"}}));
    EXPECT_EQ(wifi->edtWiFiSSID->text(), "Kassa-WiFi");
    wifi->edtWiFiSSID->setText("Shop-5G");
    // The route is not compared in full here, only that it passes the final message and returns to
    // the start.
    const Names wifiRest = WalkJob("TfmConnectDevice");
    // Guards back() on the next line, which is undefined for an empty vector.
    ASSERT_FALSE(wifiRest.empty());
    EXPECT_EQ(wifiRest.back(), "TfmConnectDevice");
    EXPECT_NE(std::find(wifiRest.begin(), wifiRest.end(), "TfmFinalMessage"), wifiRest.end());
    ExpectNoErrors();
    EXPECT_EQ(Cell(21, 6), TVariant(1));
    EXPECT_EQ(Cell(21, 7), TVariant("Shop-5G"));
}

// The check reads the address the wizard wrote (its own driver object shares the register) and
// reaches the register over TCP there.
TEST_F(WizardOnSim, TheEthernetCheckReachesAFixedAddressJustWritten)
{
    MakeWindow();
    jobRow = 5;
    netRow = 0;
    auto* ethernet = PageOf<TfmEthernetParams>();
    EXPECT_EQ(WalkJob("TfmEthernetParams"),
              Concat({kSerialEntry, {"TfmOFDParams", "TfmSelectNetType", "TfmEthernetParams"}}));
    ethernet->chkDHCP->setChecked(false);
    ethernet->ipStatic->setText("10.1.2.3");
    ethernet->edtTCPPort->setText("7790");
    EXPECT_EQ(WalkJob("TfmConnectDevice"), (Names{"TfmEthernetParams", "TfmCheckEthernet", "TfmOFDExchangeState",
                                                  "TfmFinalMessage", "TfmConnectDevice"}));
    ExpectNoErrors();
    EXPECT_EQ(PageOf<TfmCheckEthernet>()->Task().State().Text().toStdString(),
              "Связь успешно установлена: 10.1.2.3:7790\r\nНажмите \"Далее\"");
    EXPECT_EQ(Cell(16, 1), TVariant(1));
    EXPECT_EQ(Cell(21, 4), TVariant(7790));
}

TEST_F(WizardOnSim, RetailChainRegistration)
{
    std::vector<std::string> lines = LoadLinesFromFile(std::string(WIZARD_TEST_DATA) + "/brisa_params.txt");
    // rfind with position 0 matches only at the start of the line. The RNM line is replaced by one
    // calculated for the simulated serial; the other lines are kept.
    for (auto& line : lines)
        if (line.rfind("рег. номер ККТ:", 0) == 0)
            line = "рег. номер ККТ: " + CalcRNM("9", kSimINN, kSimSerial);
    // The edited copy goes to the test's own directory, leaving the shared data file unchanged.
    const QString params = files.filePath("params.txt");
    SaveLinesToFile1251(params.toStdString(), lines);
    ui.openFileName = params;
    // Given without an extension; the file is read back below as kkt.txt.
    ui.saveFileName = files.filePath("kkt");

    MakeWindow(true);
    EXPECT_EQ(WalkJob("TfmConnectDevice"),
              Concat({kSerialEntry,
                      {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial", "TfmKKTParamsBrisa",
                       "TfmOpenRegParamsBrisa", "TfmRegParamsBrisa", "TfmFiscalizationBefore", "TfmFiscalizationInfo",
                       "TfmFinalMessage", "TfmConnectDevice"}}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    const std::vector<std::string> kkt = LoadLinesFromFile(files.filePath("kkt.txt").toStdString());
    // Stops the test before the indexed reads below if the file is shorter than expected.
    ASSERT_EQ(kkt.size(), 10u);
    EXPECT_EQ(kkt[3], std::string("зав. номер ККТ: ") + kSimSerial);
    EXPECT_EQ(kkt[4], "Модель ККТ: ККТ СИМУЛЯТОР-Ф");
    ASSERT_EQ(Driver().FNGetFiscalizationResult(), 0);
    EXPECT_EQ(Driver().KKTRegistrationNumber(), CalcRNM("9", kSimINN, kSimSerial));
    EXPECT_EQ(Driver().INN(), GetController().RegParams.INN);
    EXPECT_EQ(FNPhase(), TSimTallyx::kPhaseFiscal);
    EXPECT_EQ(GetController().RegParams.Cashier, "Кассир Иванова А.А.");
    EXPECT_EQ(Cell(18, 8), TVariant("Кассир Иванова А.А."));
}
