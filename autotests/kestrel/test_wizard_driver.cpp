/*
 * Pins down what the driver layer sends to a register, in exact order. A fake control records
 * property writes and method calls as text lines; the fixture hands it to the driver through a
 * factory and keeps a plain pointer for scripting and inspection. Small builders compose the
 * expected trace, which the tests compare with takeTrace(), a call that also empties the record.
 * Model parameters are answered from the fixture's map, so editing an entry turns the fake into
 * another kind of register. Two tests at the end do without the fake: one runs a registration on
 * the default control, the other checks ClearRegParams().
 */
#include "FakeTallyx.h"
#include "untDriver.h"

#include <gtest/gtest.h>

#include <map>

using Trace = std::vector<std::string>;

namespace {

// The register's real numbers of the renumbered tables, distinct so that a test shows them.
constexpr int kTable18 = 118, kTable19 = 119, kTable24 = 124;

// Gives each test a new driver with a new fake behind it, an ordinary register without model
// parameter 28 and an empty trace.
class WizardDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateDriver() does nothing while a driver exists, so one left by another test has to go
        // first or the new factory would not be asked.
        FreeDriver();
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TFakeTallyx>();
            // The driver takes ownership of the control; this pointer is good only until the next
            // FreeDriver().
            fake = control.get();
            return control;
        });
        CreateDriver();
        // Parameters 72, 73 and 75 hold the real numbers of tables 18, 19 and 24. Parameter 28
        // switches the tables and reports that a registration uses, and is off by default here.
        params = {{72, TVariant(kTable18)},
                  {73, TVariant(kTable19)},
                  {75, TVariant(kTable24)},
                  {28, TVariant(false)},
                  {35, TVariant(true)}};
        // A number that is not in the map fails with code 93, so a test makes a parameter read
        // fail by erasing its entry. The answer is set with preset(), which adds no line to the
        // trace.
        fake->onCall(TallyxMethod::ReadModelParamValue, [this](TFakeTallyx& f) {
            auto it = params.find(f.value(TallyxProp::ModelParamNumber).toInt());
            if (it == params.end())
                return 93;
            f.preset(TallyxProp::ModelParamValue, it->second);
            return 0;
        });
        // The value WriteRegistration() must put back: the expected traces end in Timeout=3000
        // because of this line.
        fake->preset(TallyxProp::Timeout, 3000);
        // Drops the lines written while the driver was created, so that a test sees only its own
        // calls.
        fake->takeTrace();
    }

    void TearDown() override
    {
        FreeDriver();
        SetDriverControlFactory(nullptr);
        // The retry settings are shared by all tests. Without this reset a lowered MaxTries would
        // leak into the next test, and so would a Sleep routine that refers to a local vector
        // already gone.
        BusyRetry() = TBusyRetry{};
    }

    // Not owned. Points at the control made last by the factory and dangles once the driver is
    // freed.
    TFakeTallyx* fake = nullptr;
    std::map<int, TVariant> params;
};

// Expected trace pieces, as the register sees them.
Trace ParamRead(int number) { return {"ModelParamNumber=" + std::to_string(number), "ReadModelParamValue()"}; }

// Expected lines for addressing one field. Address(18, 1, 7) gives ModelParamNumber=72,
// ReadModelParamValue(), TableNumber=118, RowNumber=1, FieldNumber=7. Address(17, 1, 3) has no
// parameter read and keeps 17, since only 18, 19 and 24 are renumbered.
Trace Address(int logical, int row, int field)
{
    Trace t;
    int physical = logical;
    if (logical == 18 || logical == 19 || logical == 24) {
        t = ParamRead(logical == 18 ? 72 : logical == 19 ? 73 : 75);
        physical = logical == 18 ? kTable18 : logical == 19 ? kTable19 : kTable24;
    }
    t.insert(t.end(), {"TableNumber=" + std::to_string(physical), "RowNumber=" + std::to_string(row),
                       "FieldNumber=" + std::to_string(field)});
    return t;
}

// A string write to row 1. It does not ask for the field's type, unlike an integer write.
Trace WriteStr(int table, int field, const std::string& value)
{
    Trace t = Address(table, 1, field);
    t.insert(t.end(), {"ValueOfFieldString=" + value, "WriteTable()"});
    return t;
}

// An integer write to row 1 for a field the register reports as numeric. GetFieldStruct() stands
// between the address and the value because the answer decides which value property is filled.
Trace WriteInt(int table, int field, long long value)
{
    Trace t = Address(table, 1, field);
    t.insert(t.end(), {"GetFieldStruct()", "ValueOfFieldInteger=" + std::to_string(value), "WriteTable()"});
    return t;
}

// Expected lines of one check for parameter 28. The metrics are requested first, and the answer is
// not cached, so these lines return wherever the code asks again.
Trace P28Query() { return {"GetDeviceMetrics()", "ModelParamNumber=28", "ReadModelParamValue()"}; }

Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A first registration with OFD exchange and FFD code 2. Tests change the few fields they are
// about, so a change here shifts the expected traces of many tests.
TRegParams BaseParams()
{
    TRegParams r;
    r.FirstTime = true;
    r.OFDEnabled = true;
    r.INN = "7707083893";
    r.RNM = "0000000001054223";
    r.User = "ООО \"Ромашка\"";
    r.Cashier = "Иванов";
    r.Address = "г. Москва";
    r.OFDName = "ОФД";
    r.OFDUrl = "ofd.example";
    r.OFDINN = "7704358518";
    r.TaxOfficeURL = "www.nalog.gov.ru";
    r.PayPlace = "Магазин";
    r.SenderEmail = "shop@example.ru";
    r.TaxSystem = 1;
    r.WorkMode = 0;
    r.WorkModeEx = 0;
    r.Agent = 0;
    r.ReasonCode = 3;
    r.FFD = 2;
    r.OFDServer = "ofd.example";
    r.OFDPort = 7777;
    r.ServerKM = "km.example";
    r.PortKM = 7790;
    // Bits 31 and 0 are set. The value does not fit a signed 32-bit integer, which makes a wrong
    // conversion visible.
    r.ReasonCodesEx = 0x80000001u;
    return r;
}

// Fields 7 to 15 of table 18 in the order they are sent. Each write looks up the real table number
// again, so parameter 72 is read nine times.
Trace Table18Texts(const TRegParams& r)
{
    return Join({WriteStr(18, 7, r.User), WriteStr(18, 8, r.Cashier), WriteStr(18, 9, r.Address),
                 WriteStr(18, 10, r.OFDName), WriteStr(18, 11, r.OFDUrl), WriteStr(18, 12, r.OFDINN),
                 WriteStr(18, 13, r.TaxOfficeURL), WriteStr(18, 14, r.PayPlace), WriteStr(18, 15, r.SenderEmail)});
}

// The properties set between opening the FN document and building the report. The reason is passed
// separately because a registration with a new FN sends 1 whatever ReasonCode holds.
Trace FiscalProps(const TRegParams& r, int reason)
{
    return {"INN=" + r.INN,
            "KKTRegistrationNumber=" + r.RNM,
            "TaxType=" + std::to_string(r.TaxSystem),
            "WorkMode=" + std::to_string(r.WorkMode),
            "RegistrationReasonCode=" + std::to_string(reason),
            "WaitForPrinting()"};
}

} // namespace

TEST_F(WizardDriver, CreateDriverSuspendsOFDExchangeAndRetriesAfterAFailure)
{
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    EXPECT_THROW(Driver(), EDriverNotInstalled);
    try {
        Driver();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Не установлен драйвер ФР");
    }
    // A factory that throws must leave no driver behind, so that a later CreateDriver() can try
    // again with a working one.
    SetDriverControlFactory([]() -> std::unique_ptr<ITallyxControl> { throw ETallyxCreate("Class not registered"); });
    EXPECT_THROW(CreateDriver(), ETallyxCreate);
    EXPECT_FALSE(DriverExists());
    // Disconnecting with no driver is allowed, so cleanup code need not ask first.
    EXPECT_NO_THROW(DisconnectDriver());

    SetDriverControlFactory([this] {
        auto control = std::make_unique<TFakeTallyx>();
        fake = control.get();
        return control;
    });
    CreateDriver();
    TFakeTallyx* first = fake;
    CreateDriver(); // only the first call creates
    EXPECT_EQ(fake, first);
    // Suspending the OFD exchange is all that creation sends, and the second CreateDriver() added
    // nothing.
    EXPECT_EQ(fake->trace(), Trace({"OFDExchangeSuspended=True"}));
}

TEST_F(WizardDriver, CheckResultNamesCodeAndDescription)
{
    EXPECT_NO_THROW(CheckResult(0));
    // The fake returns this text as the description of code 93, and the exception message is built
    // from both: "Ошибка ", the code, a comma and the text.
    fake->setDescription(93, "Нет такой таблицы");
    fake->setResult(TallyxMethod::ReadTable, 93);
    try {
        ReadTableStr(17, 1, 1);
        FAIL() << "no exception";
    } catch (const EDriverResult& e) {
        EXPECT_EQ(e.Code(), 93);
        EXPECT_STREQ(e.what(), "Ошибка 93, Нет такой таблицы");
    }
}

TEST_F(WizardDriver, TableNumbersAreRenumberedOnEveryCall)
{
    // Table 17 keeps its number, and the empty trace below shows that the register is not even
    // asked.
    EXPECT_EQ(CorrectTableNumber(17), 17);
    EXPECT_TRUE(fake->trace().empty());
    EXPECT_EQ(CorrectTableNumber(18), kTable18);
    EXPECT_EQ(CorrectTableNumber(18), kTable18);
    EXPECT_EQ(CorrectTableNumber(24), kTable24);
    // Parameter 72 appears twice for the two calls with 18: the number is read anew each time and
    // not remembered.
    EXPECT_EQ(fake->takeTrace(), Join({ParamRead(72), ParamRead(72), ParamRead(75)}));
    // If the register cannot name the real table, the call throws. It does not fall back to the
    // logical number, which could address a different table.
    params.erase(73);
    EXPECT_THROW(CorrectTableNumber(19), EDriverResult);
}

TEST_F(WizardDriver, WriteTableIntFollowsTheFieldType)
{
    // The fake has no field type set yet, so the field counts as numeric and the value goes out as
    // an integer.
    WriteTableInt(17, 1, 3, 2);
    // From here on the register reports a string field, so 42 must be sent as the text "42"
    // through ValueOfFieldString.
    fake->onCall(TallyxMethod::GetFieldStruct, [](TFakeTallyx& f) {
        f.preset(TallyxProp::FieldType, true);
        return 0;
    });
    WriteTableInt(18, 1, 16, 42);
    EXPECT_EQ(fake->takeTrace(), Join({{"TableNumber=17", "RowNumber=1", "FieldNumber=3", "GetFieldStruct()",
                                        "ValueOfFieldInteger=2", "WriteTable()"},
                                       ParamRead(72),
                                       {"TableNumber=118", "RowNumber=1", "FieldNumber=16", "GetFieldStruct()",
                                        "ValueOfFieldString=42", "WriteTable()"}}));
}

TEST_F(WizardDriver, WriteTableCardinalPassesBit31)
{
    // 0x80000001 is 2147483649; less 2^32 that is -2147483647, the signed number with the same
    // bits. The trace has no GetFieldStruct(), so this write is integer whatever the field's type.
    WriteTableCardinal(18, 22, 0x80000001u);
    EXPECT_EQ(fake->takeTrace(), Join({Address(18, 1, 22), {"ValueOfFieldInteger=-2147483647", "WriteTable()"}}));
    // the bit pattern is unchanged
    EXPECT_EQ(static_cast<uint32_t>(fake->value(TallyxProp::ValueOfFieldInteger).toInt()), 0x80000001u);
}

TEST_F(WizardDriver, ReadDefaultsForAMissingField)
{
    // Code 93 is the one failure that the Def readers turn into an empty string or 0.
    fake->setResult(TallyxMethod::ReadTable, 93);
    EXPECT_EQ(ReadTableStrDef(18, 1, 14), "");
    EXPECT_EQ(ReadTableIntDef(17, 1, 30), 0);
    fake->setResult(TallyxMethod::ReadTable, 0);
    fake->preset(TallyxProp::ValueOfFieldString, "Склад");
    fake->preset(TallyxProp::ValueOfFieldInteger, 7);
    EXPECT_EQ(ReadTableStrDef(18, 1, 14), "Склад");
    EXPECT_EQ(ReadTableIntDef(17, 1, 30), 7);
    // Another code is a real failure and must reach the caller; a default here would pass off a
    // broken read as an empty field.
    fake->setResult(TallyxMethod::ReadTable, 3);
    EXPECT_THROW(ReadTableStrDef(18, 1, 14), EDriverResult);
    EXPECT_THROW(ReadTableIntDef(17, 1, 30), EDriverResult);
}

TEST_F(WizardDriver, ModelParameter28)
{
    struct Case
    {
        TVariant value;
        bool expected;
    };
    // Registers may answer with a boolean or a number: any value other than zero counts as set, -1
    // included, and an empty variant counts as not set.
    const Case cases[] = {{TVariant(true), true}, {TVariant(false), false}, {TVariant(1), true},
                          {TVariant(0), false},   {TVariant(-1), true},     {TVariant(), false}};
    for (const Case& c : cases) {
        params[28] = c.value;
        EXPECT_EQ(IsModelParam28Set(), c.expected) << c.value.toString();
    }
    // A failed read says False, whatever an earlier read left in ModelParamValue.
    params[28] = TVariant(true);
    // Leaves True behind in ModelParamValue, so that the failed read below has a stale value to be
    // misled by.
    ASSERT_TRUE(IsModelParam28Set());
    params.erase(28);
    EXPECT_FALSE(IsModelParam28Set());
    EXPECT_FALSE(ReadModelParam28());

    // Unlike a failed parameter read, a failed metrics request is not taken as "no": it throws.
    fake->setResult(TallyxMethod::GetDeviceMetrics, 2);
    EXPECT_THROW(IsModelParam28Set(), EDriverResult);
}

TEST_F(WizardDriver, IsUModel19)
{
    // The model number is preset as if the register had reported it; 19 alone gives true of the
    // two values tried.
    fake->preset(TallyxProp::UModel, 19);
    EXPECT_TRUE(IsUModel19());
    fake->preset(TallyxProp::UModel, 152);
    EXPECT_FALSE(IsUModel19());
}

TEST_F(WizardDriver, FFDVersionTables)
{
    // Without parameter 28: table 17 field 17, and field 3 for every code above 0.
    WriteFFDVersion(0);
    // Code 0 writes field 17 alone and leaves field 3 untouched.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), WriteInt(17, 17, 0)}));
    WriteFFDVersion(4);
    // Field 17 receives the code itself, 4, while field 3 receives a fixed 2.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), WriteInt(17, 17, 4), WriteInt(17, 3, 2)}));
    // Presets what the next ReadTable() leaves behind, so ReadFFDVersion() returns the stored code
    // unchanged.
    fake->preset(TallyxProp::ValueOfFieldInteger, 2);
    EXPECT_EQ(ReadFFDVersion(), 2);
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), Address(17, 1, 17), {"ReadTable()"}}));

    // With it: written to table 10 field 29 (code 1 as 0), read from field 4.
    params[28] = TVariant(true);
    WriteFFDVersion(1);
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), WriteInt(10, 29, 0)}));
    WriteFFDVersion(2);
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), WriteInt(10, 29, 2)}));
    ReadFFDVersion();
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(), Address(10, 1, 4), {"ReadTable()"}}));
}

TEST_F(WizardDriver, TagSendsWaitOutABusyRegister)
{
    // The results are handed out one per call: busy with 80, busy with 75, then success. So both
    // codes are retried, and three calls are expected.
    fake->setResults(TallyxMethod::FNSendTag, {80, 75, 0});
    SendTagStr(1203, "500100732259");
    EXPECT_EQ(fake->callCount(TallyxMethod::FNSendTag), 3);
    // The tag properties are set once and only FNSendTag() is repeated.
    EXPECT_EQ(fake->takeTrace(), Trace({"TagNumber=1203", "TagValueStr=500100732259", "TagType=7", "FNSendTag()",
                                        "FNSendTag()", "FNSendTag()"}));
    fake->setResults(TallyxMethod::FNSendTag, {0});
    // A byte tag differs from a string tag in two lines: the value goes to TagValueInt and the
    // type is 0 instead of 7.
    SendTagByte(1057, 4);
    EXPECT_EQ(fake->takeTrace(), Trace({"TagNumber=1057", "TagValueInt=4", "TagType=0", "FNSendTag()"}));
}

TEST_F(WizardDriver, ARegisterThatStaysBusyEndsTheRetry)
{
    for (int busy : {80, 75}) {
        // The last result in the list keeps being returned, so a list of one means a register that
        // stays busy for good.
        fake->setResults(TallyxMethod::FNBuildRegistrationReport, {busy});
        // The fake's counter runs on through both rounds of the loop, so only the difference
        // belongs to this round.
        const int before = fake->callCount(TallyxMethod::FNBuildRegistrationReport);
        try {
            BuildRegistrationReport();
            FAIL() << "no exception";
        } catch (const EDriverResult& e) {
            EXPECT_EQ(e.Code(), busy);
        }
        // By default 100 calls are made, the first one included; then the last busy code is
        // thrown.
        EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport) - before, 100);
    }
    // bound and wait are parameters; the wait goes through the sleep routine
    std::vector<int> sleeps;
    BusyRetry().MaxTries = 3;
    BusyRetry().WaitMs = 25;
    BusyRetry().Sleep = [&sleeps](int ms) { sleeps.push_back(ms); };
    fake->setResults(TallyxMethod::FNBeginRegistrationReport, {80});
    EXPECT_THROW(BeginRegistrationReport(), EDriverResult);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBeginRegistrationReport), 3);
    // Three tries have two waits between them: there is no sleep after the last failure.
    EXPECT_EQ(sleeps, std::vector<int>({25, 25}));
    // other calls are not retried
    fake->setResults(TallyxMethod::WriteTable, {80, 0});
    EXPECT_THROW(WriteTableStr(17, 1, 1, "x"), EDriverResult);
    EXPECT_EQ(fake->callCount(TallyxMethod::WriteTable), 1);
}

// Registration write: the exact order of what is sent.

TEST_F(WizardDriver, WriteRegistrationNewFFD105)
{
    TRegParams r = BaseParams();
    r.Agent = 0x04;
    WriteRegistration(r);
    // The first parameter 28 query belongs to WriteRegistration(), the second to
    // WriteFFDVersion(). The timeout is raised to 10000 for the whole job and put back at the end.
    // FFD code 2 brings no KM server fields and no extended reasons, and a first registration
    // opens report type 0 with the given reason, 3.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(),
                                       {"Timeout=10000"},
                                       P28Query(),
                                       WriteInt(17, 17, 2),
                                       WriteInt(17, 3, 2),
                                       Table18Texts(r),
                                       WriteInt(18, 16, 4), // the agent bits go to the table without parameter 28
                                       WriteInt(18, 21, 0),
                                       WriteStr(19, 1, "ofd.example"),
                                       WriteInt(19, 2, 7777),
                                       {"ReportTypeInt=0", "FNBeginRegistrationReport()"},
                                       FiscalProps(r, 3),
                                       {"FNBuildRegistrationReport()", "Timeout=3000"}}));
}

TEST_F(WizardDriver, WriteRegistrationNewFNFFD12WithCashierINNAndAutomat)
{
    // Together these settings take the branches for a new FN, FFD code 4, a cashier INN and an
    // automat number in one run.
    TRegParams r = BaseParams();
    r.FirstTime = false;
    r.NewFN = true;
    r.FFD = 4;
    r.CashierINN = "500100732259";
    r.WorkMode = 0x04;
    r.WorkModeEx = 0x10;
    r.AutomatNumber = "A-17";
    r.Agent = 0x04; // FFD 1.2 writes no agent
    WriteRegistration(r);
    // Compared with FFD code 2, field 16 of table 18 is missing, the KM server goes to fields 5
    // and 6 of table 19, and the extended reasons go to field 22. Tag 1203 and those reasons
    // follow FNBeginRegistrationReport(), while the other tables are written before it. A new FN
    // means report type 1 and reason 1, although ReasonCode is 3.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(),
                                       {"Timeout=10000"},
                                       P28Query(),
                                       WriteInt(17, 17, 4),
                                       WriteInt(17, 3, 2),
                                       Table18Texts(r),
                                       WriteInt(18, 21, 16),
                                       WriteStr(24, 1, "A-17"),
                                       WriteStr(19, 1, "ofd.example"),
                                       WriteInt(19, 2, 7777),
                                       WriteStr(19, 5, "km.example"),
                                       WriteInt(19, 6, 7790),
                                       {"ReportTypeInt=1", "FNBeginRegistrationReport()"},
                                       {"TagNumber=1203", "TagValueStr=500100732259", "TagType=7", "FNSendTag()"},
                                       Address(18, 1, 22),
                                       {"ValueOfFieldInteger=-2147483647", "WriteTable()"},
                                       FiscalProps(r, 1),
                                       {"FNBuildRegistrationReport()", "Timeout=3000"}}));
}

TEST_F(WizardDriver, WriteRegistrationReregistrationFFD12WithoutOFD)
{
    TRegParams r = BaseParams();
    r.FirstTime = false;
    r.NewFN = false;
    r.OFDEnabled = false; // an autonomous register: no table 19, not even for the KM server
    r.FFD = 4;
    r.ReasonCode = 4;
    WriteRegistration(r);
    // Report type 2 keeps the given reason, 4, and ends in FNBuildReregistrationReport(). With
    // CashierINN empty no tag 1203 is sent.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(),
                                       {"Timeout=10000"},
                                       P28Query(),
                                       WriteInt(17, 17, 4),
                                       WriteInt(17, 3, 2),
                                       Table18Texts(r),
                                       WriteInt(18, 21, 0),
                                       {"ReportTypeInt=2", "FNBeginRegistrationReport()"},
                                       Address(18, 1, 22),
                                       {"ValueOfFieldInteger=-2147483647", "WriteTable()"},
                                       FiscalProps(r, 4),
                                       {"FNBuildReregistrationReport()", "Timeout=3000"}}));
}

TEST_F(WizardDriver, WriteRegistrationReregistrationFFD105SendsNoExtendedReasons)
{
    TRegParams r = BaseParams();
    r.FirstTime = false;
    r.FFD = 2;
    r.ReasonCode = 2;
    WriteRegistration(r);
    const Trace trace = fake->takeTrace();
    // Only the end of the trace matters here: between opening the document and the fiscal
    // properties there must be no write to field 22, although ReasonCodesEx is set.
    const Trace tail = Join({{"ReportTypeInt=2", "FNBeginRegistrationReport()"},
                             FiscalProps(r, 2),
                             {"FNBuildReregistrationReport()", "Timeout=3000"}});
    // Stops the test if the trace is shorter than the tail; the iterator below would otherwise
    // point before its beginning.
    ASSERT_GE(trace.size(), tail.size());
    EXPECT_EQ(Trace(trace.end() - static_cast<long>(tail.size()), trace.end()), tail);
}

TEST_F(WizardDriver, WriteRegistrationWithParameter28)
{
    params[28] = TVariant(true);
    TRegParams r = BaseParams();
    r.FirstTime = false;
    r.NewFN = true;
    r.FFD = 2;
    r.Agent = 0x05;
    r.WorkMode = 0x04;
    r.WorkModeEx = 0x01;
    r.AutomatNumber = "77";
    WriteRegistration(r);
    // With parameter 28 the agent bits travel as tag 1057 inside the document, not as a table
    // field, so 0x05 appears as TagValueInt=5. The extended modes go to table 13 and the automat
    // number to table 16, neither of which is renumbered. Table 19 still is, so its writes begin
    // with a read of parameter 73.
    EXPECT_EQ(fake->takeTrace(), Join({P28Query(),
                                       {"Timeout=10000"},
                                       WriteInt(10, 32, 1),
                                       P28Query(),
                                       WriteInt(10, 29, 2),
                                       Table18Texts(r),
                                       WriteInt(13, 21, 1),
                                       WriteStr(16, 1, "77"),
                                       WriteStr(19, 1, "ofd.example"),
                                       WriteInt(19, 2, 7777),
                                       {"ReportTypeInt=1", "FNBeginRegistrationReport()"},
                                       {"TagNumber=1057", "TagValueInt=5", "TagType=0", "FNSendTag()"},
                                       FiscalProps(r, 1),
                                       // a new FN on such a register is a re-registration report
                                       {"FNBuildReregistrationReport()", "Timeout=3000"}}));
}

TEST_F(WizardDriver, WriteRegistrationReasonsGoToTable13WithParameter28)
{
    params[28] = TVariant(true);
    TRegParams r = BaseParams();
    r.FirstTime = false;
    r.FFD = 4;
    WriteRegistration(r);
    const Trace trace = fake->takeTrace();
    const Trace reasons = {"TableNumber=13", "RowNumber=1", "FieldNumber=22", "ValueOfFieldInteger=-2147483647",
                           "WriteTable()"};
    // Looks for the five lines as one unbroken run anywhere in the trace, since the lines around
    // them are not the subject. Field 22 is the same as in table 18; just the table differs.
    EXPECT_NE(std::search(trace.begin(), trace.end(), reasons.begin(), reasons.end()), trace.end());
}

TEST_F(WizardDriver, FailureBeforeTheDocumentDoesNotCancel)
{
    // table 18 field 9 fails: the FN document is not open yet
    fake->onCall(TallyxMethod::WriteTable, [](TFakeTallyx& f) {
        return f.value(TallyxProp::TableNumber).toInt() == kTable18 && f.value(TallyxProp::FieldNumber).toInt() == 9
                   ? 3
                   : 0;
    });
    TRegParams r = BaseParams();
    EXPECT_THROW(WriteRegistration(r), EDriverResult);
    const Trace trace = fake->takeTrace();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNCancelDocument), 0);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBeginRegistrationReport), 0);
    // The address is the text for field 9, so nothing more is written after the failing call. The
    // old timeout comes back even though the job ended in an exception.
    const Trace tail = {"ValueOfFieldString=г. Москва", "WriteTable()", "Timeout=3000"};
    EXPECT_EQ(Trace(trace.end() - 3, trace.end()), tail);
}

TEST_F(WizardDriver, FailureAfterTheDocumentCancelsIt)
{
    fake->setDescription(1, "Неизвестная команда");
    // The cashier's tag is sent after the document is opened, so this failure leaves an open
    // document that has to be cancelled.
    fake->setResult(TallyxMethod::FNSendTag, 1);
    TRegParams r = BaseParams();
    r.CashierINN = "500100732259";
    try {
        WriteRegistration(r);
        FAIL() << "no exception";
    } catch (const EDriverResult& e) {
        EXPECT_STREQ(e.what(), "Ошибка 1, Неизвестная команда");
    }
    const Trace trace = fake->takeTrace();
    // The cancel follows the failed tag at once, with no fiscal properties or report build in
    // between, and the timeout is restored last.
    const Trace tail = {
        "ReportTypeInt=0", "FNBeginRegistrationReport()", "TagNumber=1203", "TagValueStr=500100732259", "TagType=7",
        "FNSendTag()",     "FNCancelDocument()",          "Timeout=3000"};
    EXPECT_EQ(Trace(trace.end() - static_cast<long>(tail.size()), trace.end()), tail);

    // the cancel's own result does not hide the first failure
    fake->setResult(TallyxMethod::FNSendTag, 0);
    // Second round: the tag succeeds, the report build stays busy with 80, and the cancel itself
    // fails with 5. The caller must get 80, the cause, and not 5.
    fake->setResult(TallyxMethod::FNCancelDocument, 5);
    // Shortens the retry from 100 tries to 4. TearDown() restores the default.
    BusyRetry().MaxTries = 4;
    fake->setResult(TallyxMethod::FNBuildRegistrationReport, 80);
    try {
        WriteRegistration(r);
        FAIL() << "no exception";
    } catch (const EDriverResult& e) {
        EXPECT_EQ(e.Code(), 80);
    }
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 4);
    EXPECT_EQ(fake->takeTrace().back(), "Timeout=3000");
}

// Runs without the fixture, so it clears any old driver itself and sets the factory to null, which
// makes CreateDriver() use its default control. Values are checked by reading them back, not by a
// trace.
TEST(WizardDriverSim, RegistrationRunsAgainstTheSimulatedRegister)
{
    FreeDriver();
    SetDriverControlFactory(nullptr);
    CreateDriver();
    // A registration needs a closed shift, as the state-check page makes sure.
    ASSERT_EQ(Driver().PrintReportWithCleaning(), 0);
    // One pass for each side of the FFD branch: code 2 sends no extended reasons, code 4 does.
    for (int ffd : {2, 4}) {
        TRegParams r = BaseParams();
        r.FirstTime = false;
        r.FFD = ffd;
        r.WorkMode = 0x04;
        r.AutomatNumber = "42";
        r.CashierINN = "500100732259";
        EXPECT_NO_THROW(WriteRegistration(r)) << ffd;
        // The read goes through the same renumbering as the write, so a mistake in either
        // direction shows up here.
        EXPECT_EQ(ReadTableStr(18, 1, 7), r.User);
        EXPECT_EQ(ReadTableStr(24, 1, 1), "42");
        EXPECT_EQ(ReadFFDVersion(), ffd);
    }
    // Only the pass with FFD code 4 writes field 22. The cast back to unsigned restores the bit
    // pattern that was sent as a negative number.
    EXPECT_EQ(static_cast<uint32_t>(ReadTableInt(18, 1, 22)), 0x80000001u);
    FreeDriver();
}

TEST(WizardRegParams, ClearKeepsFlagsSerialsAndKMServer)
{
    TRegParams r = BaseParams();
    // BaseParams() leaves these fields unset. They get values here so that clearing, or keeping,
    // them can be observed.
    r.NewFN = true;
    r.KKTSerial = "0000000000012345";
    r.CashierINN = "500100732259";
    r.AutomatNumber = "7";
    ClearRegParams(r);
    for (const std::string* text :
         {&r.INN, &r.RNM, &r.User, &r.Cashier, &r.Address, &r.AutomatNumber, &r.TaxOfficeURL, &r.SenderEmail,
          &r.PayPlace, &r.OFDName, &r.OFDUrl, &r.OFDINN, &r.OFDServer, &r.CashierINN})
        EXPECT_TRUE(text->empty());
    // The fields are cast to int because the list needs a single type. They become kNotChosen and
    // not 0, since 0 is a valid setting, as the work mode in BaseParams() shows.
    for (int value : {int(r.TaxSystem), int(r.Agent), int(r.WorkMode), int(r.WorkModeEx), r.ReasonCode, r.FFD})
        EXPECT_EQ(value, kNotChosen);
    // The OFD port is cleared along with the OFD server, whereas the KM server and its port
    // survive below.
    EXPECT_EQ(r.OFDPort, 0);
    EXPECT_TRUE(r.FirstTime && r.OFDEnabled && r.NewFN);
    EXPECT_EQ(r.ServerKM, "km.example");
    EXPECT_EQ(r.PortKM, 7790);
    EXPECT_EQ(r.ReasonCodesEx, 0x80000001u);
    EXPECT_EQ(r.KKTSerial, "0000000000012345");
}
