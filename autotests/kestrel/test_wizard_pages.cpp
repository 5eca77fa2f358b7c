/*
 * Walks the registration wizard page by page against a fake register and recorded message boxes,
 * then tests single pages and the page names used in the sources. The WizardFlow fixture installs
 * the UI services and driver factory, creates the driver and scripts the register's answers; a
 * test then builds the window and presses its buttons. Pages steer by writing NextPageClass into
 * the global controller and collect their data in its RegParams, which the tests read back.
 * Controller, services and driver are shared by the whole process, so they are reset around each
 * fixture test, and the window goes before them.
 */
#include "Abort.h"
#include "FakeTallyx.h"
#include "PageList.h"
#include "RNMUtil.h"
#include "UiServices.h"
#include "fmuEnterSerial.h"
#include "fmuFFD.h"
#include "fmuFiscalizationBefore.h"
#include "fmuFiscalizationInfo.h"
#include "fmuINN.h"
#include "fmuMain.h"
#include "fmuUserParams.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using Names = std::vector<std::string>;

namespace {

// The KKT serial and the INN also feed CalcRNM, so the registration number the tests type matches
// what the fake register reports. Changing one of them here changes the expected RNM too, but not
// the fixed one in table 18.
const char* const kKKTSerial = "0000000000012345";
const char* const kFNSerial = "9999078900001234";
const char* const kINN = "7707083893";

// A page that is not built yet, standing in with the behaviour its own Part gives it.
class TStubPage : public TPlaceholderPage
{
public:
    // A row without a base class has a null pointer there; it is turned into an empty string
    // because a std::string must not be built from null.
    TStubPage(QWidget* parent, const TWizardPageEntry& entry, std::function<void(TStubPage&)> next,
              std::function<void(TStubPage&)> show)
        : TPlaceholderPage(parent, entry.className, QString::fromUtf8(entry.caption),
                           entry.baseClassName ? entry.baseClassName : ""),
          FNext(std::move(next)), FShow(std::move(show))
    {}
    void Next() override
    {
        // Calling an empty std::function throws, so a stub without a handler simply does nothing.
        // NextPageClass then keeps what the test put there, which NextEdgeCases uses to choose the
        // target from outside.
        if (FNext)
            FNext(*this);
    }
    void FormShow() override
    {
        if (FShow)
            FShow(*this);
    }

private:
    std::function<void(TStubPage&)> FNext, FShow;
};

// Fixture for the tests that need a window, a driver and a scripted register. Tests change the
// plain members below to alter what the register answers or which job the walk takes.
class WizardFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetController();
        SetUiServices(&ui);
        // Drops a driver that may be left over, so that CreateDriver below goes through the
        // factory of this fixture and sets fake.
        FreeDriver();
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TFakeTallyx>();
            // The driver owns the control; fake only points into it. It dangles once the driver is
            // freed and is set anew by the next CreateDriver.
            fake = control.get();
            return control;
        });
        CreateDriver();
        // Must follow CreateDriver: until the factory has run, fake is null and there is nothing
        // to script.
        ScriptRegister();
    }

    void TearDown() override
    {
        // The window goes first because its pages may still use the driver, the services and the
        // controller while closing.
        window.reset();
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
        ResetController();
    }

    // Loads the answers of a healthy register. The handlers belong to the current fake, so this
    // has to be called again after each new CreateDriver. They capture this and read the members
    // when called, so a test may change kktSerial, ffdCode or the widths later without scripting
    // again.
    void ScriptRegister()
    {
        // Model parameter number to value. Number 28 is false, and that decides which report a new
        // FN gets in ReregistrationChains.
        params = {
            {72, TVariant(18)}, {73, TVariant(19)}, {75, TVariant(24)}, {28, TVariant(false)}, {35, TVariant(true)}};
        fake->onCall(TallyxMethod::ReadModelParamValue, [this](TFakeTallyx& f) {
            auto it = params.find(f.value(TallyxProp::ModelParamNumber).toInt());
            // A parameter outside the map fails with 93 and leaves ModelParamValue untouched, so a
            // page asking for it has to cope with a failed read.
            if (it == params.end())
                return 93;
            f.preset(TallyxProp::ModelParamValue, it->second);
            return 0;
        });
        // Keyed by table and field; the row number is not looked at. Field 3 ends in a space on
        // purpose: the tests expect the RNM as "0000000001054223", so the reading side has to trim
        // it. Field 14 is absent, which makes its read fail and leaves the place of payment empty.
        tables = {{{18, 1}, "0000000000012345"},
                  {{18, 2}, kINN},
                  {{18, 3}, "0000000001054223 "},
                  {{18, 7}, "ООО \"Ромашка\""},
                  {{18, 8}, "Иванов"},
                  {{18, 9}, "г. Москва"},
                  {{18, 10}, "ОФД"},
                  {{18, 11}, "ofd.example"},
                  {{18, 12}, "7704358518"}};
        fake->onCall(TallyxMethod::ReadTable, [this](TFakeTallyx& f) {
            const int table = f.value(TallyxProp::TableNumber).toInt(),
                      field = f.value(TallyxProp::FieldNumber).toInt();
            // This one field is answered as an integer, through a different property from the
            // strings below. It comes from ffdCode so that a test can switch the format between
            // two FormShow calls.
            if (table == 17 && field == 17) {
                f.preset(TallyxProp::ValueOfFieldInteger, ffdCode);
                return 0;
            }
            auto it = tables.find({table, field});
            if (it == tables.end())
                return 93;
            f.preset(TallyxProp::ValueOfFieldString, it->second);
            return 0;
        });
        fake->onCall(TallyxMethod::ReadSerialNumber, [this](TFakeTallyx& f) {
            // Follows the member, while field {18, 1} above stays fixed. A value of all zeros
            // makes the serial page treat the register as having no number yet.
            f.preset(TallyxProp::SerialNumber, kktSerial);
            return 0;
        });
        fake->onCall(TallyxMethod::FNGetSerial, [](TFakeTallyx& f) {
            // The same property as for the KKT serial: after either call SerialNumber holds the
            // answer of the last one, so a caller must fetch it before making the other call.
            f.preset(TallyxProp::SerialNumber, kFNSerial);
            return 0;
        });
        fake->onCall(TallyxMethod::FNGetFiscalizationResult, [](TFakeTallyx& f) {
            f.preset(TallyxProp::Date, 45292.0);
            f.preset(TallyxProp::Time, 0.5);
            f.preset(TallyxProp::DocumentNumber, 1);
            f.preset(TallyxProp::FiscalSignAsString, "3522109374");
            return 0;
        });
        fake->onCall(TallyxMethod::GetFontMetrics, [this](TFakeTallyx& f) {
            // The report page derives its line length from these two: 576 / 12 gives 48 characters
            // with the defaults.
            f.preset(TallyxProp::CharWidth, charWidth);
            f.preset(TallyxProp::PrintWidth, printWidth);
            return 0;
        });
        fake->onCall(TallyxMethod::GetECRStatus, [](TFakeTallyx& f) {
            f.preset(TallyxProp::ECRSoftVersion, "D.1");
            return 0;
        });
        fake->preset(TallyxProp::UModel, 19);
        fake->preset(TallyxProp::Timeout, 3000);
    }

    // The page list with stand-ins for the pages of the other jobs' steps (connection, job
    // choice, state checks, OFD, work mode, retail chain), so a walk tests the navigation and
    // the registration pages alone.
    std::vector<TWizardPageEntry> PagesWithStubs()
    {
        // The pages that stay real. All other rows keep their place and caption but get a stub, so
        // indexes in the walk are those of the shipped list.
        static const std::set<std::string> own = {"TfmSelectClientType",  "TfmEnterSerial", "TfmFFD",
                                                  "TfmUserParams",        "TfmINN",         "TfmFiscalizationBefore",
                                                  "TfmFiscalizationInfo", "TfmFinalMessage"};
        std::vector<TWizardPageEntry> pages = WizardPages();
        for (TWizardPageEntry& entry : pages) {
            const std::string name = entry.className;
            if (own.count(name))
                continue;
            // rfind with position 0 tests for a prefix. A stub is not derived from the shared
            // form, so the base name is given by hand for lookups by "TfmCheckStatus" to find it.
            // Mind the case: the rows start with "TFm", the shared form with "Tfm".
            if (name.rfind("TFmCheckStatus", 0) == 0)
                entry.baseClassName = "TfmCheckStatus";
            // Both stay empty for rows not handled below; such a stub has a Next that does
            // nothing.
            std::function<void(TStubPage&)> next, show;
            // Bound to the global controller, so the lambdas that capture it by reference remain
            // valid after this pass of the loop is over.
            TController& c = GetController();
            if (name == "TfmConnectDevice")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmSelectPortType"; };
            else if (name == "TfmSelectPortType")
                next = [&c](TStubPage&) {
                    c.IsComConnection = false;
                    c.NextPageClass = "TfmTCPParams";
                };
            else if (name == "TfmTCPParams")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmSelectWorkType"; };
            else if (name == "TfmSelectWorkType") {
                // Runs on each showing of the job page: going back skips the two port pages, and
                // data from an earlier job is dropped. OFDEnabled has to be set after
                // ClearRegParams, not before.
                show = [&c](TStubPage& page) {
                    page.PrevPage = c.FindPageByClass("TfmConnectDevice");
                    c.ClearRegParams();
                    c.RegParams.OFDEnabled = true;
                };
                // jobRow is read when Next is pressed, so a test may set it after the window is
                // built. 0 is a first registration, 1 a re-registration with the same FN, 2 one
                // with a new FN.
                next = [this, &c](TStubPage&) {
                    c.IsOFDSettingMode = false;
                    TRegParams& r = c.RegParams;
                    if (jobRow == 0) {
                        r.FirstTime = true;
                        c.NextPageClass = "TFmCheckStatusBeforeRegistration";
                    } else {
                        r.FirstTime = false;
                        r.NewFN = jobRow == 2;
                        // Retail chain mode branches off here for re-registration only. A first
                        // registration still passes the state check and the serial page, and it is
                        // the real serial page that then leads to TfmKKTParamsBrisa.
                        c.NextPageClass = c.BrisaMode ? "TfmKKTParamsBrisa" : "TFmCheckStatusBeforeReRegistration";
                    }
                };
            } else if (name == "TFmCheckStatusBeforeRegistration")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmEnterSerial"; };
            else if (name == "TFmCheckStatusBeforeReRegistration")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmSelectClientType"; };
            else if (name == "TfmOFDParams")
                next = [&c](TStubPage&) {
                    // Stands for the operator's input. The place page can refuse an empty sender
                    // e-mail and Type() does not fill that field, so the walk depends on the
                    // address set here.
                    TRegParams& r = c.RegParams;
                    r.OFDName = "ОФД";
                    r.OFDINN = "7704358518";
                    r.OFDServer = "ofd.example";
                    r.OFDPort = 7777;
                    r.TaxOfficeURL = "www.nalog.gov.ru";
                    r.SenderEmail = "shop@example.ru";
                    c.NextPageClass = c.IsOFDSettingMode ? "TfmSelectNetType" : "TfmUserParams";
                };
            else if (name == "TfmWorkMode")
                next = [&c](TStubPage&) {
                    TRegParams& r = c.RegParams;
                    r.TaxSystem = 1;
                    r.WorkMode = 0;
                    r.WorkModeEx = 0;
                    r.Agent = 0;
                    r.ReasonCode = 3;
                    c.NextPageClass = "TfmFiscalizationBefore";
                };
            else if (name == "TfmKKTParamsBrisa")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmOpenRegParamsBrisa"; };
            else if (name == "TfmOpenRegParamsBrisa")
                next = [&c](TStubPage&) { c.NextPageClass = "TfmRegParamsBrisa"; };
            else if (name == "TfmRegParamsBrisa")
                next = [&c](TStubPage&) {
                    // The retail chain path visits neither the FFD page, the place page nor the
                    // INN page, so the values they would collect are all set here before the
                    // write.
                    TRegParams& r = c.RegParams;
                    r.FFD = 2;
                    r.INN = kINN;
                    r.RNM = "0000000001054223";
                    r.User = "ООО \"Ромашка\"";
                    r.Cashier = "Иванов";
                    r.TaxSystem = 1;
                    r.ReasonCode = 3;
                    c.NextPageClass = "TfmFiscalizationBefore";
                };
            // Captured by value, as entry, next and show are gone or changed by the time the
            // window calls the factory. The copy of entry still carries the shipped factory, which
            // the stub does not use.
            entry.factory = [entry, next, show](QWidget* parent) { return new TStubPage(parent, entry, next, show); };
        }
        return pages;
    }

    // The folder is where the window looks for Brisa.ini; the empty one keeps retail chain mode
    // off. Reset an existing window before calling this again: the assignment builds the new
    // window while the old one is alive, and the old one takes the driver with it when it goes.
    void MakeWindow(const QString& folder = {})
    {
        window = std::make_unique<TfmMain>(PagesWithStubs(), folder.isEmpty() ? emptyFolder.path() : folder);
        window->show();
        QApplication::processEvents();
    }

    std::string Current() const
    {
        TParamPage* page = GetController().CurrentPage;
        return page ? page->ClassName() : std::string();
    }

    // What the operator types on the built pages before pressing Next.
    void Type()
    {
        TParamPage* page = GetController().CurrentPage;
        // In a re-registration with the same FN the INN field is disabled and already holds the
        // register's data, so it is left alone. Otherwise the RNM is computed from the serial the
        // fake reports; any other number would bring up a question.
        if (auto* inn = dynamic_cast<TfmINN*>(page); inn && inn->edtINN->isEnabled()) {
            inn->edtINN->setText(kINN);
            inn->edtRNM->setText(QString::fromStdString(CalcRNM("1", kINN, kktSerial)));
        }
        // The register has no value for this field, so it comes up empty, and with an address
        // present an empty place does not let the operator pass.
        if (auto* user = dynamic_cast<TfmUserParams*>(page))
            user->edtPaymentPlace->setText("Магазин");
    }

    // Presses Next until the connect page comes back, noting every page on the way.
    Names WalkToTheEnd(int maxSteps = 40)
    {
        // Starting with the current page means there are at least two entries after the first
        // click, so looking at size() - 2 is valid.
        Names seen{Current()};
        for (int i = 0; i < maxSteps; ++i) {
            Type();
            window->btnNext->click();
            seen.push_back(Current());
            // A repeated name means the page refused to move on; the walk stops there and the
            // comparison in the test shows where. maxSteps ends a walk that circles without
            // meeting the connect page. A new registration needs 15 clicks and gives 16 names.
            if (seen.back() == "TfmConnectDevice" || seen.back() == seen[seen.size() - 2])
                break;
        }
        return seen;
    }

    TRecordingUiServices ui;
    // Not owned, and valid only between CreateDriver and the end of that driver.
    TFakeTallyx* fake = nullptr;
    std::unique_ptr<TfmMain> window;
    std::map<int, TVariant> params;
    std::map<std::pair<int, int>, std::string> tables;
    std::string kktSerial = kKKTSerial;
    int ffdCode = 2;
    int charWidth = 12;
    int printWidth = 576;
    int jobRow = 0;
    QTemporaryDir emptyFolder;
};

const Names kEntry = {"TfmConnectDevice", "TfmSelectPortType", "TfmTCPParams", "TfmSelectWorkType"};
// From the FFD page on, new registration and re-registration take the same path. The connect page
// at the end is part of it, since the last page leads back there and that is what stops the walk.
const Names kRegistrationTail = {"TfmFFD",          "TfmOFDParams",           "TfmUserParams",        "TfmINN",
                                 "TfmWorkMode",     "TfmFiscalizationBefore", "TfmFiscalizationInfo", "TfmFinalMessage",
                                 "TfmConnectDevice"};

Names Concat(std::initializer_list<Names> parts)
{
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(WizardFlow, PagesInTheirFixedOrder)
{
    MakeWindow();
    TParamPages& pages = window->Pages();
    ASSERT_EQ(pages.Count(), 32);
    EXPECT_EQ(pages.Items(0)->ClassName(), "TfmConnectDevice");
    EXPECT_EQ(pages.Items(9)->ClassName(), "TfmFiscalizationBefore");
    EXPECT_EQ(pages.Items(9)->Caption(), "Регистрация ККТ");
    EXPECT_EQ(pages.Items(31)->ClassName(), "TFmCheckStatusBeforeReRegistration");
    EXPECT_EQ(pages.Items(25)->Caption(), "Открыть файл с парметрами (Brisa)");
    // the shared form of the state checks, and the first page of a class wins (29 is never shown)
    EXPECT_EQ(pages.IndexByClass("TfmCheckStatus"), 26);
    EXPECT_EQ(pages.IndexByClass("TFmCheckStatusBeforeCloseFN"), 26);
    // Each page is also a TParamPage, and the search returns the first match, hence row 0. Only a
    // name that fits no row gives -1.
    EXPECT_EQ(pages.IndexByClass("TParamPage"), 0);
    EXPECT_EQ(pages.IndexByClass("TfmNoSuchPage"), -1);
    // the shipped list: every page of its class, with its caption
    TfmMain shipped(WizardPages(), emptyFolder.path());
    EXPECT_NE(dynamic_cast<TfmINN*>(shipped.Pages().Items(8)), nullptr);
    for (int i = 0; i < 32; ++i) {
        const TWizardPageEntry& entry = WizardPages()[static_cast<size_t>(i)];
        EXPECT_TRUE(shipped.Pages().Items(i)->IsOfClass(entry.className)) << i;
        EXPECT_EQ(shipped.Pages().Items(i)->Caption().toStdString(), entry.caption) << i;
    }
    EXPECT_EQ(shipped.Pages().IndexByClass("TfmCheckStatus"), 26);
}

TEST_F(WizardFlow, CaptionAndRetailChainMode)
{
    MakeWindow();
    EXPECT_TRUE(window->windowTitle().startsWith("ОРВЕЙН: Кестрел "));
    EXPECT_FALSE(window->windowTitle().endsWith(" [Brisa]"));
    EXPECT_FALSE(GetController().BrisaMode);
    // The first window must be gone before the second is made, see MakeWindow; BrisaMode is then
    // set afresh from the new folder.
    window.reset();

    QTemporaryDir folder;
    QFile ini(folder.filePath("Brisa.ini")); // empty: only its existence counts
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    MakeWindow(folder.path());
    EXPECT_TRUE(GetController().BrisaMode);
    EXPECT_TRUE(window->windowTitle().endsWith(" [Brisa]"));
}

TEST_F(WizardFlow, NewRegistrationChain)
{
    MakeWindow();
    EXPECT_EQ(window->pnlTop->text(), "Подключите устройство");
    // The first page has nowhere to go back to.
    EXPECT_FALSE(window->btnPrev->isEnabled());
    jobRow = 0;
    const Names seen = WalkToTheEnd();
    EXPECT_EQ(seen, Concat({kEntry,
                            {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial", "TfmSelectClientType"},
                            kRegistrationTail}));
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildReregistrationReport), 0);
    // The register already reports a number that is not zero, so the serial page passes without
    // writing.
    EXPECT_EQ(fake->callCount(TallyxMethod::SetSerialNumber), 0);
    // The streamed text is evaluated only when the check fails, that is, when the list has a first
    // element to show.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.first().text.toStdString();
    const TRegParams& r = GetController().RegParams;
    EXPECT_EQ(r.FFD, 2);
    EXPECT_EQ(r.INN, kINN);
    // Both serials were read from the register during the walk; nothing typed them.
    EXPECT_EQ(r.KKTSerial, "0000000000012345");
    EXPECT_EQ(r.FNSerial, kFNSerial);
    EXPECT_EQ(r.DocType, 1);
    EXPECT_EQ(r.User, "ООО \"Ромашка\"");
}

TEST_F(WizardFlow, ReregistrationChains)
{
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        MakeWindow();
        jobRow = row;
        const int before = fake->callCount(TallyxMethod::FNBuildReregistrationReport);
        const Names seen = WalkToTheEnd();
        EXPECT_EQ(seen,
                  Concat({kEntry, {"TFmCheckStatusBeforeReRegistration", "TfmSelectClientType"}, kRegistrationTail}));
        // without parameter 28 a new FN is registered with the registration report
        EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildReregistrationReport) - before, row == 1 ? 1 : 0);
        const TRegParams& r = GetController().RegParams;
        EXPECT_EQ(r.DocType, 2);
        // the INN and RNM come from the register unless the FN is new
        EXPECT_EQ(r.RNM, row == 1 ? "0000000001054223" : CalcRNM("1", kINN, kKKTSerial));
        // Closing down the window also frees the driver and with it the fake, so a new one has to
        // be created and scripted before the next pass, in this order.
        window.reset();
        CreateDriver();
        ScriptRegister();
    }
}

TEST_F(WizardFlow, RetailChainChains)
{
    QTemporaryDir folder;
    QFile ini(folder.filePath("Brisa.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    const Names brisaTail = {"TfmKKTParamsBrisa",      "TfmOpenRegParamsBrisa", "TfmRegParamsBrisa",
                             "TfmFiscalizationBefore", "TfmFiscalizationInfo",  "TfmFinalMessage",
                             "TfmConnectDevice"};
    MakeWindow(folder.path());
    jobRow = 0;
    // Compared with the normal chain, the path leaves after the serial page, where
    // TfmSelectClientType would follow.
    EXPECT_EQ(WalkToTheEnd(), Concat({kEntry, {"TFmCheckStatusBeforeRegistration", "TfmEnterSerial"}, brisaTail}));
    window.reset();
    CreateDriver();
    ScriptRegister();
    MakeWindow(folder.path());
    jobRow = 1;
    EXPECT_EQ(WalkToTheEnd(), Concat({kEntry, brisaTail}));
}

TEST_F(WizardFlow, BackAndHome)
{
    MakeWindow();
    jobRow = 0;
    // Nine clicks from the connect page: port type, TCP, job, state check, serial, client type,
    // FFD, OFD, and the ninth lands on the place page.
    for (int i = 0; i < 9; ++i) {
        Type();
        window->btnNext->click();
    }
    ASSERT_EQ(Current(), "TfmUserParams");
    Type();
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmINN");
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmUserParams");
    EXPECT_EQ(window->pnlTop->text(), "Настройки места установки ККТ");
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmOFDParams");
    window->btnNext->click();
    EXPECT_EQ(Current(), "TfmUserParams");

    // The work-type page sends "< Назад" to the connect page.
    window->btnHome->click();
    EXPECT_EQ(Current(), "TfmConnectDevice");
    EXPECT_EQ(window->PageIndex(), 0);
    // Home itself points the next step at the job page, but the connect stub overwrites this when
    // Next is pressed. That is why three clicks are needed below, through port type and TCP.
    EXPECT_EQ(GetController().NextPageClass, "TfmSelectWorkType");
    EXPECT_FALSE(window->btnPrev->isEnabled());
    for (int i = 0; i < 3; ++i)
        window->btnNext->click();
    ASSERT_EQ(Current(), "TfmSelectWorkType");
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmConnectDevice");
}

TEST_F(WizardFlow, BackAfterTheWriteCannotWriteAgain)
{
    MakeWindow();
    jobRow = 0;
    while (Current() != "TfmFiscalizationInfo") {
        Type();
        const std::string before = Current();
        window->btnNext->click();
        // Also keeps the loop from running forever if a page refuses to move on.
        ASSERT_NE(Current(), before);
    }
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
    EXPECT_FALSE(window->btnPrev->isEnabled());
    window->btnPrev->click();
    // A click on a disabled button does nothing in Qt, so the controller is called directly as
    // well: the lock has to hold there too, or a second write could be reached.
    GetController().Prev();
    EXPECT_EQ(Current(), "TfmFiscalizationInfo");
    // from the last page back to the report, still locked
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmFinalMessage");
    // Back works from the last page, but the report page must come up locked again, and neither
    // report call may have been repeated.
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmFiscalizationInfo");
    EXPECT_FALSE(window->btnPrev->isEnabled());
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBeginRegistrationReport), 1);
}

TEST_F(WizardFlow, FailedWriteStaysOnThePage)
{
    MakeWindow();
    jobRow = 0;
    fake->setDescription(3, "Некорректное состояние ФН");
    // Only the building step fails. The document has been begun by then, which is why one cancel
    // is expected below; without it the begun document would stay open in the FN.
    fake->setResult(TallyxMethod::FNBuildRegistrationReport, 3);
    while (Current() != "TfmFiscalizationBefore") {
        Type();
        window->btnNext->click();
    }
    window->btnNext->click();
    EXPECT_EQ(Current(), "TfmFiscalizationBefore");
    ASSERT_EQ(ui.messages.size(), 1);
    // The text joins the result code and the description set above for that code.
    EXPECT_EQ(ui.messages[0].text, "Ошибка 3, Некорректное состояние ФН");
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCancelDocument), 1);
    // The prior page's link is unchanged; the operator may go back and change the data.
    window->btnPrev->click();
    EXPECT_EQ(Current(), "TfmWorkMode");
}

TEST_F(WizardFlow, NextThatNamesNoOtherPage)
{
    std::vector<TWizardPageEntry> pages = PagesWithStubs();
    int shows = 0;
    // The init capture copies the row before the new factory is assigned to it. The throwing Next
    // makes a wrong call visible, since it would end in a message, and the test expects none.
    pages[0].factory = [&shows, entry = pages[0]](QWidget* parent) {
        // a connect page that found no driver: Next and Settings locked
        return new TStubPage(
            parent, entry, [](TStubPage&) { throw std::runtime_error("нет"); },
            [&shows](TStubPage&) {
                ++shows;
                GetController().EnableNext(false);
                GetController().EnableSettings(false);
            });
    };
    window = std::make_unique<TfmMain>(pages, emptyFolder.path());
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(window->btnNext->isEnabled());
    // Home on the page already shown keeps its locks
    window->btnHome->click();
    EXPECT_FALSE(window->btnNext->isEnabled());
    EXPECT_FALSE(window->btnMenu->isEnabled());
    EXPECT_FALSE(window->btnPrev->isEnabled());
    // Goes round the disabled button: the controller must also refuse to run the page's Next while
    // it is locked.
    GetController().Next();
    EXPECT_EQ(Current(), "TfmConnectDevice");
    EXPECT_TRUE(ui.messages.isEmpty());

    // The settings button without a driver object reports it instead of failing.
    FreeDriver();
    // Calls the handler itself, because the button is disabled and a click would not reach it.
    window->btnMenuClick();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Не установлен драйвер ФР");
}

TEST_F(WizardFlow, NextEdgeCases)
{
    std::vector<TWizardPageEntry> pages = PagesWithStubs();
    // Without a Next handler the first page leaves NextPageClass as the test set it, so one click
    // can jump to any class.
    pages[0].factory = [entry = pages[0]](QWidget* parent) { return new TStubPage(parent, entry, {}, {}); };
    int shows = 0;
    std::string nextClass = "TfmOFDParams";
    // Row 5 is TfmOFDParams. nextClass is captured by reference, so the test can redirect the page
    // later; shows counts how often it was shown.
    pages[5].factory = [&, entry = pages[5]](QWidget* parent) {
        return new TStubPage(
            parent, entry, [&](TStubPage&) { GetController().NextPageClass = nextClass; },
            [&](TStubPage&) { ++shows; });
    };
    window = std::make_unique<TfmMain>(pages, emptyFolder.path());
    window->show();
    QApplication::processEvents();
    TController& c = GetController();

    // The serial page raises on a bad number: page, CurrentPage and links stay.
    c.NextPageClass = "TfmEnterSerial";
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmEnterSerial");
    kktSerial = "0000000000000000";
    TParamPage* serial = c.CurrentPage;
    // The page was first shown while the register had a number, which locks the field. Showing it
    // again after the serial became zeros makes the field editable.
    serial->FormShow();
    TParamPage* prev = serial->PrevPage;
    static_cast<TfmEnterSerial*>(serial)->edtSerial->setText("12AB");
    window->btnNext->click();
    EXPECT_EQ(c.CurrentPage, serial);
    EXPECT_EQ(serial->PrevPage, prev);
    // Through the button the exception does not escape: it ends as one message. Calling Next() on
    // the page directly, as the single-page tests do, lets it through.
    EXPECT_EQ(ui.messages.size(), 1);

    // A Next that names its own class: nothing changes on screen, the page does not show
    // again and becomes its own PrevPage.
    window->btnHome->click();
    c.NextPageClass = "TfmOFDParams";
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmOFDParams");
    EXPECT_EQ(shows, 1);
    TParamPage* ofd = c.CurrentPage;
    window->btnNext->click();
    EXPECT_EQ(c.CurrentPage, ofd);
    EXPECT_EQ(shows, 1);
    // The link is set although no change of page takes place, so Back then stays here as well;
    // Home or another Next is the way out.
    EXPECT_EQ(ofd->PrevPage, ofd);
    window->btnPrev->click();
    EXPECT_EQ(c.CurrentPage, ofd);

    // A class that matches no page shows page 0; a page without PrevPage goes back to page 0.
    nextClass = "TfmNoSuchPage";
    window->btnNext->click();
    EXPECT_EQ(window->PageIndex(), 0);
    EXPECT_EQ(Current(), "TfmConnectDevice");
    c.NextPageClass = "TfmFinalMessage";
    window->btnNext->click();
    ASSERT_EQ(Current(), "TfmFinalMessage");
    // Removes the link that the step to this page has just set, to reach the case of Back without
    // a target.
    c.CurrentPage->PrevPage = nullptr;
    window->btnPrev->click();
    EXPECT_EQ(window->PageIndex(), 0);
}

TEST_F(WizardFlow, ClosingStopsPagesBeforeTheDriverGoes)
{
    std::vector<TWizardPageEntry> pages = PagesWithStubs();
    std::vector<std::string> events;
    // Notes at two moments, on being told to stop and on destruction, whether the driver still
    // exists. It writes through a reference to the test's vector, so the window has to be
    // destroyed inside the test, before that vector.
    struct TWatchPage : public TPlaceholderPage
    {
        TWatchPage(QWidget* parent, std::vector<std::string>& events)
            : TPlaceholderPage(parent, "TfmSearchDevice", "Поиск устройств"), FEvents(events)
        {}
        ~TWatchPage() override { FEvents.push_back(DriverExists() ? "freed with driver" : "freed without driver"); }
        void CloseEvent() override
        {
            FEvents.push_back(DriverExists() ? "stopped with driver" : "stopped without driver");
        }
        std::vector<std::string>& FEvents;
    };
    pages[1].factory = [&events](QWidget* parent) { return new TWatchPage(parent, events); };
    window = std::make_unique<TfmMain>(pages, emptyFolder.path());
    window->show();
    window->close();
    window.reset();
    // The exact list also shows that the page is stopped once, although the window is first closed
    // and then destroyed. The driver goes only after the pages are freed.
    EXPECT_EQ(events, std::vector<std::string>({"stopped with driver", "freed with driver"}));
    EXPECT_FALSE(DriverExists());
}

TEST_F(WizardFlow, WindowIsAsLargeAsItsLargestPage)
{
    std::vector<TWizardPageEntry> pages = PagesWithStubs();
    pages[5].factory = [entry = pages[5]](QWidget* parent) {
        auto* page = new TStubPage(parent, entry, {}, {});
        // The oversized page is never shown here; the site must be large enough for it from the
        // start, with the small first page on screen.
        page->setMinimumSize(1100, 700);
        return page;
    };
    window = std::make_unique<TfmMain>(pages, emptyFolder.path());
    window->show();
    QApplication::processEvents();
    EXPECT_GE(window->pnlSite->width(), 1100);
    EXPECT_GE(window->pnlSite->height(), 700);
}

// Single pages.

TEST_F(WizardFlow, FactoryNumberIsCheckedAndWrittenOnce)
{
    MakeWindow();
    kktSerial = "0000000000000000";
    auto* page = static_cast<TfmEnterSerial*>(window->FindPageByClass("TfmEnterSerial"));
    // Called by hand, since the page is tested without navigating to it; this is what reads the
    // serial from the register.
    page->FormShow();
    EXPECT_TRUE(page->edtSerial->isEnabled());
    // The page itself is not on screen, so isVisible() would be false for any label. isVisibleTo
    // tells whether it would be seen once the page is shown.
    EXPECT_FALSE(page->lblSerialEntered->isVisibleTo(page));

    // a scanned line gives its third item
    page->edtSerial->setText("AB;CD;0123456789;X");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(page->edtSerial, &enter);
    EXPECT_EQ(page->edtSerial->text(), "0123456789");
    page->edtSerial->setText("12 34");
    // Without semicolons there is no third item to take, so Return leaves the text as it was,
    // spaces included.
    QApplication::sendEvent(page->edtSerial, &enter);
    EXPECT_EQ(page->edtSerial->text(), "12 34");

    // not 1 to 20 digits: refused before anything reaches the register
    for (const char* text : {"12 34", "0012 3456 7890", "12AB", "-5", "x;y;12-3", "x;y;"}) {
        page->edtSerial->setText(text);
        EXPECT_THROW(page->Next(), EInputError) << text;
    }
    EXPECT_EQ(fake->callCount(TallyxMethod::SetSerialNumber), 0);

    // the operator declines the one-time write
    page->edtSerial->setText("AB;CD;0123456789;X");
    ui.confirmAnswers = {false};
    EXPECT_THROW(page->Next(), EAbort);
    EXPECT_EQ(fake->callCount(TallyxMethod::SetSerialNumber), 0);

    // Empties the trace of the earlier attempts, so the comparison below sees the calls of this
    // Next alone.
    fake->takeTrace();
    ui.messages.clear();
    ui.confirmAnswers = {true};
    page->Next();
    // The serial is read again just before the write, to catch a number that appeared since the
    // page was shown. The connection is dropped afterwards, as the device has to be restarted.
    EXPECT_EQ(fake->takeTrace(), std::vector<std::string>({"ReadSerialNumber()", "SerialNumber=0123456789",
                                                           "SetSerialNumber()", "Disconnect()"}));
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(ui.messages[0].box.icon, TBoxIcon::Warning);
    EXPECT_EQ(ui.messages[0].box.buttons, TBoxButtons::OkCancel);
    EXPECT_FALSE(ui.messages[0].box.defaultAccept); // Cancel is the default
    EXPECT_EQ(ui.messages[1].text, "Заводской номер успешно введен!\r\nПерезагрузите устройство");
    EXPECT_EQ(GetController().NextPageClass, "TfmSelectClientType");

    // a number that arrived meanwhile is named, not overwritten
    kktSerial = "0000000000054321";
    // The field is still editable from the earlier FormShow while the register now has a number,
    // so only the read inside Next can notice it. The count of writes stays at 1.
    ui.messages.clear();
    page->edtSerial->setText("777");
    page->Next();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Заводской номер уже введен!\r\n0000000000054321");
    EXPECT_EQ(ui.messages[0].kind, "error");
    EXPECT_EQ(ui.messages[0].caption, "Внимание");
    EXPECT_EQ(fake->callCount(TallyxMethod::SetSerialNumber), 1);

    // a register with a number shows it locked
    page->FormShow();
    EXPECT_FALSE(page->edtSerial->isEnabled());
    EXPECT_EQ(page->edtSerial->text(), "0000000000054321");
    page->Next();
    EXPECT_EQ(fake->callCount(TallyxMethod::SetSerialNumber), 1);
}

TEST_F(WizardFlow, FFDPage)
{
    MakeWindow();
    auto* page = static_cast<TfmFFD*>(window->FindPageByClass("TfmFFD"));
    ffdCode = 3;
    page->FormShow();
    // Code 3 selects the first entry of the list, while code 4 below selects the entry for 1.2.
    EXPECT_EQ(page->cbbFFD->currentIndex(), 0);
    ffdCode = 4;
    page->FormShow();
    EXPECT_EQ(page->cbbFFD->currentText(), "ФФД 1.2");

    // old firmware: FFD 1.2 asks first
    fake->onCall(TallyxMethod::GetECRStatus, [](TFakeTallyx& f) {
        f.preset(TallyxProp::ECRSoftVersion, "A.4");
        return 0;
    });
    ui.confirmAnswers = {false};
    EXPECT_THROW(page->Next(), EAbort);
    // The choice is stored only after the operator agrees; a refusal leaves the cleared value 0.
    EXPECT_EQ(GetController().RegParams.FFD, 0);
    ui.confirmAnswers = {true};
    page->Next();
    EXPECT_EQ(GetController().RegParams.FFD, 4);
    EXPECT_EQ(GetController().NextPageClass, "TfmOFDParams");
    EXPECT_EQ(ui.messages.size(), 2);

    // model 152 is not asked
    fake->preset(TallyxProp::UModel, 152);
    fake->takeTrace();
    page->Next();
    // The model is looked at first, and for this one the status with the firmware version is not
    // even requested.
    EXPECT_EQ(fake->takeTrace(), std::vector<std::string>({"GetDeviceMetrics()"}));
    EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(WizardFlow, PlacePageChecks)
{
    MakeWindow();
    auto* page = static_cast<TfmUserParams*>(window->FindPageByClass("TfmUserParams"));
    GetController().RegParams.FFD = 2;
    GetController().RegParams.SenderEmail = "shop@example.ru";
    page->FormShow();
    EXPECT_EQ(page->edtUser->text(), "ООО \"Ромашка\"");
    EXPECT_EQ(page->edtAddress->text(), "г. Москва");
    EXPECT_EQ(page->edtPaymentPlace->text(), ""); // field 14 missing: empty

    // Compares the whole text, because several fields raise the same exception type and only the
    // message tells which check refused. The checks run in a fixed order, so each case below first
    // repairs the field that failed before it.
    auto expectError = [&](const char* message) {
        try {
            page->Next();
            ADD_FAILURE() << "no error for " << message;
        } catch (const EInputError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    page->edtUser->clear();
    expectError("Введите значение \"Наименование организации\"!");
    page->edtUser->setText("ООО \"Ромашка\"");
    page->edtOperator->clear();
    expectError("Введите значение \"Имя оператора\"!");
    page->edtOperator->setText("Иванов");
    page->edtAddress->clear();
    page->edtPaymentPlace->setText("Магазин");
    expectError("Введите значение \"Адрес организации\"!");
    page->edtAddress->setText("г. Москва");
    page->edtPaymentPlace->clear();
    // With an address but no place the page asks first; the refusal here turns into the error
    // about the place.
    ui.confirmAnswers = {false};
    expectError("Введите значение \"Место расчетов\"!");
    page->edtPaymentPlace->setText("Магазин");
    // Nothing before the @, nothing after it, and no @ at all. "a@b" passes below, so no dot is
    // demanded in the domain.
    for (const char* email : {"@example.ru", "shop@", "shop.example.ru"}) {
        page->edtSenderEmail->setText(email);
        expectError("Введен некорректный E-mail отправителя");
    }
    page->edtSenderEmail->clear();
    expectError("Введите значение \"E-mail отправителя\"!");
    page->edtSenderEmail->setText("a@b");
    // Differs from the accepted number below in the last digit alone, 0 for 9, so it has the right
    // length and fails on the check digit.
    page->edtCashierINN->setText("500100732250");
    expectError("Введен невалидный \"ИНН кассира\" !");
    page->edtCashierINN->setText("500100732259");
    page->Next();
    EXPECT_EQ(GetController().RegParams.CashierINN, "500100732259");
    EXPECT_EQ(GetController().NextPageClass, "TfmINN");

    // no address and no place: neither checked nor asked
    ui.messages.clear();
    // Address and place are checked against each other: if one is filled, the other is demanded;
    // with both empty the page moves on.
    page->edtAddress->clear();
    page->edtPaymentPlace->clear();
    page->Next();
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(WizardFlow, INNPage)
{
    MakeWindow();
    auto* page = static_cast<TfmINN*>(window->FindPageByClass("TfmINN"));
    TController& c = GetController();
    c.RegParams.FirstTime = true;
    // Selects the permitted length of the INN: 10 digits when set, 12 when not. It is applied in
    // FormShow, so the page must be shown again after a change.
    c.Yur = true;
    page->FormShow();
    EXPECT_EQ(page->edtINN->maxLength(), 10);
    EXPECT_TRUE(page->edtINN->isEnabled());
    EXPECT_FALSE(page->lblInfo->isVisibleTo(page));
    c.Yur = false;
    page->FormShow();
    EXPECT_EQ(page->edtINN->maxLength(), 12);

    // only digits are typed
    page->edtINN->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(page->edtINN, &letter);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(page->edtINN, &digit);
    EXPECT_EQ(page->edtINN->text(), "7");

    // The valid INN with its last digit raised from 3 to 4, so the check digit no longer fits.
    page->edtINN->setText("7707083894");
    EXPECT_THROW(page->Next(), EInputError);
    page->edtINN->setText(kINN);
    EXPECT_THROW(page->Next(), EInputError); // no RNM
    // Has the right form but does not belong to this INN and serial. That is a question for the
    // operator, not an error, and declining it must leave RegParams.RNM empty.
    page->edtRNM->setText("0000000001000000");
    ui.confirmAnswers = {false};
    EXPECT_THROW(page->Next(), EAbort);
    EXPECT_EQ(ui.messages.back().text, "Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?");
    EXPECT_TRUE(c.RegParams.RNM.empty());
    page->edtRNM->setText(QString::fromStdString(CalcRNM("1", kINN, kKKTSerial)));
    ui.messages.clear();
    page->Next();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(c.RegParams.INN, kINN);
    EXPECT_EQ(c.NextPageClass, "TfmWorkMode");

    // a re-registration without a new FN shows the register's data, locked
    c.RegParams.FirstTime = false;
    // Both flags matter: with a new FN the fields are open for input even when this is not the
    // first registration.
    c.RegParams.NewFN = false;
    page->FormShow();
    EXPECT_FALSE(page->edtINN->isEnabled());
    EXPECT_TRUE(page->lblInfo->isVisibleTo(page));
    EXPECT_EQ(page->edtRNM->text(), "0000000001054223");
}

TEST_F(WizardFlow, ReportPageWidthPrintAndSave)
{
    MakeWindow();
    GetController().RegParams.FirstTime = true;
    auto* page = static_cast<TfmFiscalizationInfo*>(window->FindPageByClass("TfmFiscalizationInfo"));

    // a print width below one character: the default width, not an endless cut
    charWidth = 12;
    // 6 / 12 is 0 characters in whole numbers, so the page falls back to 40. The title has 19
    // characters and is centred with (40 - 19) / 2 = 10 spaces.
    printWidth = 6;
    page->FormShow();
    const QStringList lines = page->Memo->toPlainText().split('\n');
    EXPECT_EQ(lines.first(), QString(10, ' ') + "ОТЧЕТ О РЕГИСТРАЦИИ");
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 40) << line.toStdString();
    EXPECT_FALSE(page->btnSaveBrisa->isVisibleTo(page));

    charWidth = 12;
    printWidth = 576;
    page->FormShow();
    const int count = page->Memo->toPlainText().split('\n').size();
    // Now 576 / 12 = 48 characters to a line, and (48 - 19) / 2 = 14 spaces before the title.
    EXPECT_EQ(page->Memo->toPlainText().split('\n').first(), QString(14, ' ') + "ОТЧЕТ О РЕГИСТРАЦИИ");

    // busy lines are retried five times 50 ms apart; lines that stay unprinted are reported
    fake->setResults(TallyxMethod::PrintString, {80, 0, 80, 80, 80, 80, 80, 0});
    ui.messages.clear();
    ui.sleeps.clear();
    page->btnPrintReceiptClick();
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintString), count + 5);
    EXPECT_EQ(ui.sleeps, QList<int>({50, 50, 50, 50, 50}));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QString("Не удалось распечатать строк отчета: 1 из %1").arg(count));
    EXPECT_EQ(fake->callCount(TallyxMethod::CutCheck), 1);

    QTemporaryDir dir;
    // The answer the recorded save dialog gives, so no real dialog opens.
    ui.saveFileName = dir.filePath("reg.txt");
    page->btnSaveClick();
    QFile saved(ui.saveFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The file is written with one byte to a Cyrillic letter, not in UTF-8, and with the same 14
    // spaces of indent as on the page.
    EXPECT_TRUE(bytes.startsWith(QByteArray(14, ' ') +
                                 "\xCE\xD2\xD7\xC5\xD2 \xCE \xD0\xC5\xC3\xC8\xD1\xD2\xD0\xC0\xD6\xC8\xC8\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), count) << bytes.toStdString();
    // Equal counts of line feeds and of CR LF pairs mean that no line ends in a bare line feed,
    // and that the last line is terminated too.
    EXPECT_EQ(bytes.count('\n'), count);
    // a folder that is not there: the error is shown, nothing else happens
    ui.messages.clear();
    ui.saveFileName = dir.filePath("missing/reg.txt");
    page->btnSaveClick();
    EXPECT_EQ(ui.messages.size(), 1);
}

// The pages move on by class name in strings, and an unknown name falls back to the first page:
// every page class named in the wizard's sources must be a row of the page list.
TEST(WizardPageNames, EveryNamedPageClassIsInThePageList)
{
    std::set<std::string> listed;
    for (const TWizardPageEntry& entry : WizardPages()) {
        listed.insert(entry.className);
        if (entry.baseClassName)
            listed.insert(entry.baseClassName); // a page is also of its shared form's class
    }
    const QString root = QStringLiteral(KESTREL_SOURCE_DIR);
    // Matches a whole quoted literal starting with "Tfm". Names spelled "TFm", such as those of
    // the state check rows, are not covered by this search.
    const QRegularExpression literal(QStringLiteral("\"(Tfm[A-Za-z0-9_]+)\""));
    int named = 0;
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const std::string name = match.next().captured(1).toStdString();
            ++named;
            EXPECT_TRUE(listed.count(name)) << name << " in " << file.fileName().toStdString();
        }
    }
    // Without this the test would pass with nothing checked if the directory were wrong or empty.
    EXPECT_GT(named, 30);
}
