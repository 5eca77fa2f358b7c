// The simulated register as a model of a register with an FN: tables with their structure,
// the clock, shift and receipts, the FN's life and the OFD queue.
#include "SimTallyx.h"
#include "TVmTallyx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The compiled-in seed with extra lines after it (later lines override earlier ones).
std::string SeedWith(const std::string& extra)
{
    std::ifstream in(SIM_REGISTER_SEED_FILE);
    std::stringstream text;
    text << in.rdbuf() << '\n' << extra;
    return text.str();
}

struct Sim
{
    TSimTallyx* sim;
    TVmTallyx d;
    explicit Sim(const std::string& extra = {}) : Sim(std::make_unique<TSimTallyx>(SeedWith(extra))) {}
    explicit Sim(std::unique_ptr<TSimTallyx> control) : sim(control.get()), d(std::move(control)) {}

    int read(int table, int row, int field)
    {
        d.setTableNumber(table);
        d.setRowNumber(row);
        d.setFieldNumber(field);
        return d.ReadTable();
    }
    int writeInt(int table, int row, int field, int value)
    {
        d.setTableNumber(table);
        d.setRowNumber(row);
        d.setFieldNumber(field);
        d.setValueOfFieldInteger(value);
        return d.WriteTable();
    }
    int writeText(int table, int row, int field, const std::string& value)
    {
        d.setTableNumber(table);
        d.setRowNumber(row);
        d.setFieldNumber(field);
        d.setValueOfFieldString(value);
        return d.WriteTable();
    }
    // A sale of one item for the amount (ten-thousandths), paid in cash.
    int sell(int64_t amount, int64_t paid)
    {
        d.setCheckType(1);
        d.setSumm1Enabled(false);
        d.setPrice(amount);
        d.setQuantity(1.0);
        if (int code = d.FNOperation())
            return code;
        d.setSumm1(paid);
        return d.FNCloseCheckEx();
    }
    int phase()
    {
        EXPECT_EQ(d.FNGetStatus(), 0);
        return d.FNLifeState();
    }
};

// The computer's local date and time in days since 1899-12-30 (1970-01-01 is day 25569).
double ComputerNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<double>(t + tm.tm_gmtoff) / 86400.0 + 25569.0;
}

} // namespace

TEST(SimTables, StructureAnswersAndReadWriteWithinTheFieldsRange)
{
    Sim s;
    auto& d = s.d;
    d.setTableNumber(18);
    ASSERT_EQ(d.GetTableStruct(), 0);
    EXPECT_EQ(d.TableName(), "Регистрационные данные ФН");
    EXPECT_EQ(d.RowNumber(), 1);
    EXPECT_EQ(d.FieldNumber(), 22);

    d.setTableNumber(19);
    d.setFieldNumber(2);
    ASSERT_EQ(d.GetFieldStruct(), 0);
    EXPECT_EQ(d.FieldName(), "Порт");
    EXPECT_FALSE(d.FieldType());
    EXPECT_EQ(d.FieldSize(), 2);
    EXPECT_EQ(d.MINValueOfField(), 0);
    EXPECT_EQ(d.MAXValueOfField(), 65535);

    // Number fields take an integer or its text; a value outside the range is refused and the
    // cell keeps its value.
    EXPECT_EQ(s.writeInt(19, 1, 2, 8080), 0);
    EXPECT_EQ(s.writeText(19, 1, 2, " 8081 "), 0);
    ASSERT_EQ(s.read(19, 1, 2), 0);
    EXPECT_EQ(d.ValueOfFieldInteger(), 8081);
    EXPECT_EQ(d.ValueOfFieldString(), "8081");
    EXPECT_EQ(d.FieldName(), "Порт"); // a read fills the field's structure too
    for (int bad : {65536, -1}) {
        EXPECT_EQ(s.writeInt(19, 1, 2, bad), TSimTallyx::kBadParameter) << bad;
        EXPECT_EQ(d.ResultCodeDescription(), "Некорректные параметры в команде");
    }
    EXPECT_EQ(s.writeText(19, 1, 2, "порт"), TSimTallyx::kBadParameter);
    ASSERT_EQ(s.read(19, 1, 2), 0);
    EXPECT_EQ(d.ValueOfFieldInteger(), 8081);

    // Text fields count characters, not bytes; a number written to one is stored as its text.
    EXPECT_EQ(s.writeText(18, 1, 12, "ИННИННИННИНН"), 0);
    EXPECT_EQ(s.writeText(18, 1, 12, "1234567890123"), TSimTallyx::kBadParameter);
    EXPECT_EQ(s.writeInt(24, 1, 1, 42), 0);
    ASSERT_EQ(s.read(24, 1, 1), 0);
    EXPECT_EQ(d.ValueOfFieldString(), "42");

    // A 32-bit unsigned value handed over in a signed integer (bit 31 set).
    EXPECT_EQ(s.writeInt(18, 1, 22, static_cast<int>(0x80000001u)), 0);
    ASSERT_EQ(s.read(18, 1, 22), 0);
    EXPECT_EQ(static_cast<uint32_t>(d.ValueOfFieldInteger()), 0x80000001u);
}

TEST(SimTables, NoSuchTableRowOrFieldAnswers93)
{
    Sim s;
    for (auto [table, row, field] : {std::tuple{99, 1, 1}, std::tuple{2, 31, 1}, std::tuple{2, 0, 1},
                                     std::tuple{18, 1, 23}, std::tuple{18, 1, 0}}) {
        SCOPED_TRACE(std::to_string(table) + "." + std::to_string(row) + "." + std::to_string(field));
        EXPECT_EQ(s.read(table, row, field), TSimTallyx::kNoSuchTableOrField);
        EXPECT_EQ(s.writeInt(table, row, field, 0), TSimTallyx::kNoSuchTableOrField);
    }
    s.d.setTableNumber(25);
    EXPECT_EQ(s.d.GetTableStruct(), TSimTallyx::kNoSuchTableOrField);
    // Tables 1 to 24 follow one another, so a scan by number reaches them all.
    for (int table = 1; table <= 24; ++table) {
        s.d.setTableNumber(table);
        EXPECT_EQ(s.d.GetTableStruct(), 0) << table;
    }
}

TEST(SimTables, TheSeedServesEveryTableFieldAndParameterTheProgramsUse)
{
    Sim s;
    // (table, last row, fields) of the wizard jobs and the test-program pages.
    const std::vector<std::tuple<int, int, std::vector<int>>> used = {
        {2, 30, {1, 2}},
        {6, 12, {1, 2, 3}},
        {10, 1, {4, 7, 10, 11, 14, 15, 29, 32}},
        {13, 1, {21, 22}},
        {14, 1, {1}},
        {16, 1, {1, 2, 3, 6, 7, 10, 11, 14, 15, 18, 19, 23, 24}},
        {17, 1, {3, 12, 17, 28}},
        {18, 1, {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22}},
        {19, 1, {1, 2, 5, 6}},
        {20, 1, {6, 7, 8, 17}},
        {21, 1, {3, 4, 6, 7, 8, 9}},
        {22, 1, {1, 2, 3, 4, 5}},
        {24, 1, {1}},
    };
    for (const auto& [table, row, fields] : used)
        for (int field : fields)
            EXPECT_EQ(s.read(table, row, field), 0) << table << "." << row << "." << field;
    for (int param : {1, 9, 12, 24, 25, 27, 28, 29, 30, 32, 35, 37, 53, 55, 57, 71, 72, 73, 75}) {
        s.d.setModelParamNumber(param);
        EXPECT_EQ(s.d.ReadModelParamValue(), 0) << param;
    }
    // The list by index names each parameter.
    ASSERT_EQ(s.d.GetDeviceMetrics(), 0);
    EXPECT_EQ(s.d.UDescription(), "ККТ СИМУЛЯТОР-Ф");
    ASSERT_GT(s.d.ModelParamCount(), 60);
    s.d.setModelParamIndex(0);
    ASSERT_EQ(s.d.ReadModelParam(), 0);
    EXPECT_EQ(s.d.ModelParamNumber(), 1);
    EXPECT_EQ(s.d.ModelParamDescription(), "Датчик журнальной ленты");
    s.d.setModelParamIndex(s.d.ModelParamCount());
    EXPECT_NE(s.d.ReadModelParam(), 0);
}

TEST(SimClock, TheComputersClockWithAnOffsetThatDateAndTimeWritesMove)
{
    Sim s;
    auto registerNow = [&] {
        EXPECT_EQ(s.d.GetECRStatus(), 0);
        return s.d.Date() + s.d.Time();
    };
    EXPECT_EQ(s.d.Date(), 0.0); // nothing before the first status
    EXPECT_NEAR(registerNow(), ComputerNow(), 3.0 / 86400);
    EXPECT_EQ(s.d.Date(), std::floor(ComputerNow()));

    s.sim->setClockOffset(-125);
    EXPECT_NEAR(registerNow(), ComputerNow() - 125.0 / 86400, 3.0 / 86400);

    // Setting the date waits for its confirmation; the time of day is kept.
    const double target = std::floor(ComputerNow()) + 10 + 0.25;
    s.d.setDate(std::floor(target));
    ASSERT_EQ(s.d.SetDate(), 0);
    EXPECT_NEAR(registerNow(), ComputerNow() - 125.0 / 86400, 3.0 / 86400);
    ASSERT_EQ(s.d.ConfirmDate(), 0);
    s.d.setTime(target - std::floor(target));
    ASSERT_EQ(s.d.SetTime(), 0);
    EXPECT_NEAR(registerNow(), target, 3.0 / 86400);
    EXPECT_EQ(s.d.ConfirmDate(), TSimTallyx::kNotInThisMode); // no date waits
}

TEST(SimShift, ModesFollowTheShiftAndTheReceipt)
{
    Sim s;
    auto& d = s.d;
    auto mode = [&] {
        EXPECT_EQ(d.GetECRStatus(), 0);
        return d.ECRMode();
    };
    EXPECT_EQ(mode(), 2);
    EXPECT_EQ(d.ECRModeDescription(), "Открытая смена, 24 часа не кончились");
    EXPECT_EQ(d.SessionNumber(), 4); // the last closed shift

    // A sale: the receipt is open with its submode until it is paid in full.
    d.setCheckType(2); // sale return
    ASSERT_EQ(d.OpenCheck(), 0);
    d.setCheckType(2);
    d.setPrice(1234500);
    d.setQuantity(2.0);
    ASSERT_EQ(d.FNOperation(), 0);
    EXPECT_EQ(mode(), 8);
    EXPECT_EQ(d.ECRModeStatus(), 2);
    EXPECT_EQ(d.QuantityOfOperations(), 1);
    EXPECT_EQ(d.PrintReportWithCleaning(), TSimTallyx::kReceiptOpen);
    ASSERT_EQ(d.CheckSubTotal(), 0);
    EXPECT_EQ(d.Summ1(), 2469000);
    d.setSumm1(2000000);
    EXPECT_EQ(d.FNCloseCheckEx(), TSimTallyx::kPaymentShort);
    d.setSumm1(2500000);
    ASSERT_EQ(d.FNCloseCheckEx(), 0);
    EXPECT_EQ(d.Change(), 31000);
    const int number = d.DocumentNumber();
    EXPECT_EQ(number, 13);
    EXPECT_EQ(d.FiscalSignAsString(), std::to_string(static_cast<uint32_t>(d.FiscalSign())));
    EXPECT_EQ(d.ReceiptNumber(), 1);
    d.setDocumentNumber(number);
    ASSERT_EQ(d.FNFindDocument(), 0);
    EXPECT_EQ(d.DocumentType(), 3);
    EXPECT_EQ(d.OperationType(), 2);
    EXPECT_EQ(d.Summ1(), 2469000);
    EXPECT_FALSE(d.OFDTicketReceived());

    // A cancelled receipt makes no document.
    ASSERT_EQ(d.FNOperation(), 0);
    ASSERT_EQ(d.SysAdminCancelCheck(), 0);
    EXPECT_EQ(mode(), 2);

    // The Z-report closes the shift; the next sale opens the next one.
    ASSERT_EQ(d.PrintReportWithCleaning(), 0);
    EXPECT_EQ(d.DocumentNumber(), number + 1);
    EXPECT_EQ(mode(), 4);
    EXPECT_EQ(d.ECRModeDescription(), "Закрытая смена");
    EXPECT_EQ(d.SessionNumber(), 5);
    EXPECT_EQ(d.PrintReportWithCleaning(), TSimTallyx::kNotInThisMode);
    ASSERT_EQ(s.sell(100000, 100000), 0);
    EXPECT_EQ(d.DocumentNumber(), number + 3); // the shift's opening report, then the receipt
    ASSERT_EQ(d.FNGetCurrentSessionParams(), 0);
    EXPECT_EQ(d.SessionNumber(), 6);
    EXPECT_EQ(d.FNSessionState(), 1);
    EXPECT_EQ(d.ReceiptNumber(), 1);

    // Past 24 hours the shift must be closed before the next sale.
    s.sim->setClockOffset(25 * 3600);
    EXPECT_EQ(mode(), 3);
    EXPECT_EQ(s.sell(100000, 100000), TSimTallyx::kShiftOver24Hours);
    ASSERT_EQ(d.PrintReportWithCleaning(), 0);
    EXPECT_EQ(mode(), 4);
}

TEST(SimFN, LifeCycleFromReadyThroughFiscalModeToTheClosedArchive)
{
    Sim s("state fn.phase ready\nstate shift.open false\n");
    auto& d = s.d;
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseReady);
    EXPECT_EQ(d.FNGetFiscalizationResult(), TSimTallyx::kNoData);
    EXPECT_EQ(s.sell(10000, 10000), TSimTallyx::kFNStateError);
    EXPECT_EQ(d.ResultCodeDescription(), "Другое состояние ФН");
    d.setReportTypeInt(2);
    EXPECT_EQ(d.FNBuildReregistrationReport(), TSimTallyx::kFNStateError);

    // Registration: the parameters are stored and read back.
    d.setReportTypeInt(0);
    ASSERT_EQ(d.FNBeginRegistrationReport(), 0);
    ASSERT_EQ(d.FNGetStatus(), 0);
    EXPECT_EQ(d.FNCurrentDocument(), 1);
    d.setINN("7725225244");
    d.setKKTRegistrationNumber("0000000007000001");
    d.setTaxType(2);
    d.setWorkMode(0x21);
    ASSERT_EQ(d.FNBuildRegistrationReport(), 0);
    const int regDoc = d.DocumentNumber();
    EXPECT_EQ(regDoc, 1);
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseFiscal);
    EXPECT_EQ(d.FNCurrentDocument(), 0);
    EXPECT_EQ(d.SerialNumber(), "9999078900001234");
    d.setINN("");
    ASSERT_EQ(d.FNGetFiscalizationResult(), 0);
    EXPECT_EQ(d.INN(), "7725225244");
    EXPECT_EQ(d.KKTRegistrationNumber(), "0000000007000001");
    EXPECT_EQ(d.TaxType(), 2);
    EXPECT_EQ(d.WorkMode(), 0x21);
    EXPECT_EQ(d.DocumentNumber(), regDoc);
    EXPECT_EQ(d.RegistrationReasonCode(), 0);
    EXPECT_EQ(d.INNOFD(), "7704358518");
    EXPECT_EQ(std::floor(d.Date()), std::floor(ComputerNow()));
    ASSERT_EQ(s.read(18, 1, 2), 0);
    EXPECT_EQ(d.ValueOfFieldString(), "7725225244");

    // A change of parameters: the second registration, with its reason codes.
    ASSERT_EQ(s.writeInt(18, 1, 22, 1 << 21), 0);
    d.setReportTypeInt(2);
    d.setTaxType(1);
    d.setRegistrationReasonCode(4);
    ASSERT_EQ(d.FNBuildReregistrationReport(), 0);
    d.setRegistrationNumber(1);
    ASSERT_EQ(d.FNGetFiscalizationResultByNumber(), 0);
    EXPECT_EQ(d.TaxType(), 2);
    d.setRegistrationNumber(2);
    ASSERT_EQ(d.FNGetFiscalizationResultByNumber(), 0);
    EXPECT_EQ(d.TaxType(), 1);
    EXPECT_EQ(d.RegistrationReasonCode(), 4);
    EXPECT_EQ(d.RegistrationReasonCodeEx(), 1 << 21);
    // The OFD of each registration is the one of its time.
    ASSERT_EQ(s.writeText(18, 1, 12, "7710146102"), 0);
    d.setRegistrationNumber(2);
    ASSERT_EQ(d.FNGetFiscalizationResultByNumber(), 0);
    EXPECT_EQ(d.INNOFD(), "7704358518");
    d.setDocumentNumber(2);
    ASSERT_EQ(d.FNFindDocument(), 0);
    EXPECT_EQ(d.DocumentType(), 11);
    EXPECT_EQ(d.RegistrationReasonCode(), 4);
    ASSERT_EQ(d.FNGetExpirationTime(), 0);
    EXPECT_EQ(d.RegistrationNumber(), 2);
    EXPECT_EQ(d.FreeRegistration(), 28);

    // Closing the archive needs a closed shift; afterwards nothing fiscal is possible.
    ASSERT_EQ(s.sell(10000, 10000), 0);
    EXPECT_EQ(d.FNCloseFiscalMode(), TSimTallyx::kNotInThisMode);
    ASSERT_EQ(d.FNBuildCalculationStateReport(), 0);
    EXPECT_EQ(d.DocumentCount(), 4); // both reports, the shift's opening report and the receipt
    ASSERT_EQ(d.PrintReportWithCleaning(), 0);
    ASSERT_EQ(d.FNCloseFiscalMode(), 0);
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseClosed);
    EXPECT_EQ(d.FNCloseFiscalMode(), TSimTallyx::kFNStateError);
    EXPECT_EQ(d.FNBuildCalculationStateReport(), TSimTallyx::kFNStateError);
    EXPECT_EQ(d.OpenSession(), TSimTallyx::kFNStateError);
    d.setReportTypeInt(2);
    EXPECT_EQ(d.FNBuildReregistrationReport(), TSimTallyx::kFNStateError);
    // Once the queue is sent the archive can be read.
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseArchiveRead);

    // A registration with a new FN stands for a fresh FN put in.
    d.setReportTypeInt(1);
    d.setRegistrationReasonCode(1);
    ASSERT_EQ(d.FNBuildReregistrationReport(), 0);
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseFiscal);
    EXPECT_EQ(d.SerialNumber(), "9999078900001235");
    EXPECT_EQ(d.DocumentNumber(), 1);
    ASSERT_EQ(d.FNGetFiscalizationResult(), 0);
    EXPECT_EQ(d.RegistrationReasonCode(), 1);
    ASSERT_EQ(s.read(18, 1, 4), 0);
    EXPECT_EQ(d.ValueOfFieldString(), "9999078900001235");
}

TEST(SimFN, RegistrationNeedsAClosedShiftAndNoReceipt)
{
    Sim s;
    s.d.setReportTypeInt(2);
    EXPECT_EQ(s.d.FNBuildReregistrationReport(), TSimTallyx::kNotInThisMode);
    ASSERT_EQ(s.d.PrintReportWithCleaning(), 0);
    ASSERT_EQ(s.d.FNBuildReregistrationReport(), 0);
    EXPECT_EQ(s.phase(), TSimTallyx::kPhaseFiscal);
}

TEST(SimOFD, TheQueueFollowsTheDocumentsAndIsSentOnlyWhileTheExchangeRuns)
{
    Sim s("value 21 1 3 0\n"); // no network of its own: the driver's exchange sends
    auto& d = s.d;
    d.setOFDExchangeSuspended(true);
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(d.MessageCount(), 0);
    EXPECT_EQ(d.Date(), 0.0);
    ASSERT_EQ(s.sell(10000, 10000), 0);
    const int first = d.DocumentNumber();
    ASSERT_EQ(d.PrintReportWithCleaning(), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
        EXPECT_EQ(d.MessageCount(), 2);
        EXPECT_EQ(d.DocumentNumber(), first);
        EXPECT_EQ(std::floor(d.Date()), std::floor(ComputerNow()));
    }
    ASSERT_EQ(d.FNBuildCalculationStateReport(), 0);
    EXPECT_EQ(d.DocumentCount(), 2);
    // The driver's own exchange sends the queue after it was reported.
    d.setOFDExchangeSuspended(false);
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(d.MessageCount(), 3);
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(d.MessageCount(), 0);
    d.setDocumentNumber(first);
    ASSERT_EQ(d.FNFindDocument(), 0);
    EXPECT_TRUE(d.OFDTicketReceived());
    ASSERT_EQ(d.FNReadFiscalBarcode(), 0);
    EXPECT_NE(d.BarCode().find("&s=1.00&fn=9999078900001234&i=" + std::to_string(first) + "&fp="), std::string::npos)
        << d.BarCode();
    ASSERT_EQ(d.FNGetDocumentAsString(), 0);
    EXPECT_EQ(d.StringForPrinting().rfind("КАССОВЫЙ ЧЕК\r\nПРИХОД\r\nИТОГ =1.00\r\n", 0), 0u) << d.StringForPrinting();
    d.setDocumentNumber(999);
    EXPECT_EQ(d.FNFindDocument(), TSimTallyx::kNoData);
    EXPECT_EQ(d.FNGetDocumentAsString(), TSimTallyx::kNoData);
    // With its network on, the register sends by itself.
    d.setOFDExchangeSuspended(true);
    ASSERT_EQ(d.PrintReportWithCleaning(), TSimTallyx::kNotInThisMode);
    ASSERT_EQ(d.OpenSession(), 0);
    ASSERT_EQ(s.writeInt(21, 1, 3, 1), 0);
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(d.MessageCount(), 1);
    ASSERT_EQ(d.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(d.MessageCount(), 0);
}

TEST(SimDevice, FactoryNumberModelAndStatusBeforeAnyOtherCall)
{
    Sim s;
    auto& d = s.d;
    ASSERT_EQ(d.GetECRStatus(), 0);
    EXPECT_EQ(d.UDescription(), "ККТ СИМУЛЯТОР-Ф"); // filled on connecting
    EXPECT_EQ(d.UModel(), 22);                      // model parameter 32
    EXPECT_EQ(d.SerialNumber(), "0000000000012345");
    ASSERT_EQ(d.FNGetSerial(), 0);
    EXPECT_EQ(d.SerialNumber(), "9999078900001234");
    ASSERT_EQ(d.ReadSerialNumber(), 0);
    EXPECT_EQ(d.SerialNumber(), "0000000000012345");
    d.setSerialNumber("0000000000099999");
    EXPECT_EQ(d.SetSerialNumber(), TSimTallyx::kSerialAlreadySet);

    Sim blank("value 18 1 1 0000000000000000\n");
    blank.d.setSerialNumber("0000000000099999");
    ASSERT_EQ(blank.d.SetSerialNumber(), 0);
    ASSERT_EQ(blank.d.ReadSerialNumber(), 0);
    EXPECT_EQ(blank.d.SerialNumber(), "0000000000099999");
}

// Members that other parts of the member list declare: the model serves them by name, so these
// checks run once they are declared.
TEST(SimNamedMembers, LoopsEndAndTheGoodsBaseKeepsWhatWasWritten)
{
    TSimTallyx sim(SeedWith(""));
    auto method = [](const char* name) {
        TallyxMethod m;
        return TallyxMethodByName(name, m) ? std::optional<TallyxMethod>(m) : std::nullopt;
    };
    auto property = [](const char* name) {
        TallyxProp p;
        return TallyxPropByName(name, p) ? std::optional<TallyxProp>(p) : std::nullopt;
    };
    int checked = 0;
    // Reads that a page repeats until the end code.
    const std::pair<const char*, int> ends[] = {
        {"FNReadNotificationBlock", TSimTallyx::kNoData},
        {"DBGetNextDocument", TSimTallyx::kNoMoreDBDocuments},
        {"DBPrintNextDocument", TSimTallyx::kNoMoreDBDocuments},
    };
    for (const auto& [name, code] : ends)
        if (auto m = method(name)) {
            EXPECT_EQ(sim.call(*m), code) << name;
            ++checked;
        }
    if (auto reg = property("RegisterNumber"); reg && method("GetOperationReg")) {
        sim.set(*reg, 199);
        EXPECT_EQ(sim.call(*method("GetOperationReg")), 0);
        sim.set(*reg, 200);
        EXPECT_EQ(sim.call(*method("GetOperationReg")), TSimTallyx::kNoSuchRegister);
        ++checked;
    }
    if (auto request = method("FNRequestFiscalDocumentTLV"), read = method("FNReadFiscalDocumentTLV");
        request && read) {
        sim.set(TallyxProp::DocumentNumber, 1);
        ASSERT_EQ(sim.call(*request), 0);
        EXPECT_EQ(sim.get(TallyxProp::DocumentType).toInt(), 1);
        ASSERT_EQ(sim.call(*read), 0);
        const std::string tlv = sim.get(TallyxProp::TLVData).toString();
        EXPECT_NE(tlv.find(std::string("\x10\x04\x04\x00\x01\x00\x00\x00", 8)), std::string::npos); // 1040 = 1
        EXPECT_EQ(sim.call(*read), TSimTallyx::kNoData);
        ++checked;
    }
    auto code = property("WareCode");
    if (auto update = method("UpdateWare"), readWare = method("ReadWare"); code && update && readWare) {
        sim.set(*code, 77);
        EXPECT_EQ(sim.call(*readWare), TSimTallyx::kNoData);
        sim.set(TallyxProp::Department, 3);
        sim.set(TallyxProp::Price, TVariant(int64_t(1250000)));
        sim.set(TallyxProp::StringForPrinting, "Хлеб");
        ASSERT_EQ(sim.call(*update), 0);
        sim.set(TallyxProp::StringForPrinting, "");
        ASSERT_EQ(sim.call(*readWare), 0);
        EXPECT_EQ(sim.get(TallyxProp::StringForPrinting).toString(), "Хлеб");
        EXPECT_EQ(sim.get(TallyxProp::Price).toInt64(), 1250000);
        EXPECT_EQ(sim.get(TallyxProp::Department).toInt(), 3);
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "none of these members is declared yet";
}

namespace {

// A driver object on the given registers, connected to a serial port or a TCP address.
std::unique_ptr<TSimTallyx> OnSerialPort(const std::shared_ptr<TSimRegisters>& registers, int comNumber)
{
    auto control = std::make_unique<TSimTallyx>(registers);
    control->set(TallyxProp::ConnectionType, 0);
    control->set(TallyxProp::ComNumber, comNumber);
    return control;
}

std::unique_ptr<TSimTallyx> OnTCP(const std::shared_ptr<TSimRegisters>& registers, const std::string& address, int port)
{
    auto control = std::make_unique<TSimTallyx>(registers);
    control->set(TallyxProp::ConnectionType, 6);
    control->set(TallyxProp::ComputerName, address);
    control->set(TallyxProp::TCPPort, port);
    return control;
}

std::string UserName(Sim& s)
{
    EXPECT_EQ(s.read(18, 1, 7), 0);
    return s.d.ValueOfFieldString();
}

// Writes the register's network settings: address 10.1.2.lastOctet, TCP port.
void SetNetworkAddress(Sim& s, int lastOctet, int port)
{
    for (auto [field, octet] : {std::pair{3, 10}, std::pair{4, 1}, std::pair{5, 2}, std::pair{6, lastOctet}})
        ASSERT_EQ(s.writeInt(16, 1, field, octet), 0);
    ASSERT_EQ(s.writeInt(21, 1, 4, port), 0);
}

} // namespace

TEST(SimRegisters, DriverObjectsOnOnePortShareOneRegisterAndOtherPortsHaveTheirOwn)
{
    auto registers = std::make_shared<TSimRegisters>(SeedWith(""));
    Sim first(OnSerialPort(registers, 3)), second(OnSerialPort(registers, 3)), other(OnSerialPort(registers, 4));
    const std::string seeded = UserName(other);

    ASSERT_EQ(first.writeText(18, 1, 7, "ООО Ромашка"), 0);
    EXPECT_EQ(UserName(second), "ООО Ромашка");
    EXPECT_EQ(UserName(other), seeded);
    // The register's state, not only its tables: the clock, the shift and the FN's documents.
    first.sim->setClockOffset(3600);
    EXPECT_EQ(second.sim->clockOffset(), 3600);
    EXPECT_EQ(other.sim->clockOffset(), 0);
    ASSERT_EQ(second.d.PrintReportWithCleaning(), 0);
    ASSERT_EQ(first.d.GetECRStatus(), 0);
    EXPECT_EQ(first.d.ECRMode(), 4);
    ASSERT_EQ(other.d.GetECRStatus(), 0);
    EXPECT_EQ(other.d.ECRMode(), 2);
    // Each object keeps its own properties.
    first.d.setTableNumber(2);
    EXPECT_EQ(second.d.TableNumber(), 18);
}

TEST(SimRegisters, ATCPAddressReachesTheRegisterWhoseNetworkSettingsNameIt)
{
    auto registers = std::make_shared<TSimRegisters>(SeedWith(""));
    Sim serial(OnSerialPort(registers, 1));
    ASSERT_EQ(serial.writeText(18, 1, 7, "ООО Ромашка"), 0);
    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(serial, 3, 7790));

    Sim lan(OnTCP(registers, "10.1.2.3", 7790));
    EXPECT_EQ(UserName(lan), "ООО Ромашка");
    Sim byAddress(OnTCP(registers, "", 7790));
    byAddress.d.setUseIPAddress(true);
    byAddress.d.setIPAddress("10.1.2.3");
    EXPECT_EQ(UserName(byAddress), "ООО Ромашка");
    // An address that no register holds reaches a register of its own.
    Sim elsewhere(OnTCP(registers, "10.1.2.3", 7791));
    EXPECT_NE(UserName(elsewhere), "ООО Ромашка");
}

// The address is looked up at every call: a register reached over TCP before another one took
// its address, an address given up, and an address that two registers hold.
TEST(SimRegisters, ATCPAddressFollowsTheRegistersNetworkSettingsAsTheyChange)
{
    auto registers = std::make_shared<TSimRegisters>(SeedWith(""));
    Sim first(OnSerialPort(registers, 1)), second(OnSerialPort(registers, 2));
    ASSERT_EQ(first.writeText(18, 1, 7, "Первая"), 0);
    ASSERT_EQ(second.writeText(18, 1, 7, "Вторая"), 0);
    Sim lan(OnTCP(registers, "10.1.2.3", 7790));
    EXPECT_NE(UserName(lan), "Первая"); // nobody holds the address yet: a register of its own

    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(first, 3, 7790));
    EXPECT_EQ(UserName(lan), "Первая");
    // Both hold it: the first reached answers.
    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(second, 3, 7790));
    EXPECT_EQ(UserName(lan), "Первая");
    // The first moves on: the second answers there, the first at its new address.
    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(first, 4, 7790));
    EXPECT_EQ(UserName(lan), "Вторая");
    Sim moved(OnTCP(registers, "10.1.2.4", 7790));
    EXPECT_EQ(UserName(moved), "Первая");
    // Given up by both: the one reached there last.
    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(second, 5, 7790));
    EXPECT_EQ(UserName(lan), "Вторая");
    // And changed back.
    ASSERT_NO_FATAL_FAILURE(SetNetworkAddress(first, 3, 7790));
    EXPECT_EQ(UserName(lan), "Первая");
}

TEST(SimRegisters, CallsFromSeveralThreadsRunOneAtATime)
{
    auto registers = std::make_shared<TSimRegisters>(SeedWith(""));
    Sim probe(OnSerialPort(registers, 1));
    ASSERT_EQ(probe.d.FNGetStatus(), 0);
    const int before = probe.d.DocumentNumber();
    constexpr int kThreads = 4, kReports = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&registers] {
            TVmTallyx d(OnSerialPort(registers, 1));
            for (int i = 0; i < kReports; ++i)
                EXPECT_EQ(d.FNBuildCalculationStateReport(), 0);
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(probe.d.FNGetStatus(), 0);
    EXPECT_EQ(probe.d.DocumentNumber(), before + kThreads * kReports);
}
