/*
 * Drives TDriver against a scripted TFakeTallyx control and checks the property writes and calls
 * it makes, the values it returns and the exceptions it throws. A device test scripts answers with
 * preset, setResult or onCall, calls the driver, then compares the result or the recorded trace,
 * where order matters. The creation test works on the process-wide driver instead and has to put
 * the factory back before it ends.
 */
#include "FakeTallyx.h"
#include "PrinterTypes.h"
#include "untDriver.h"

#include <gtest/gtest.h>

namespace {

// A TDriver over the scripted fake, with model parameters answered from a table.
struct FakeDriver
{
    // Borrowed: the control is moved into driver, so this pointer is usable only while driver
    // lives.
    TFakeTallyx* fake;
    std::unique_ptr<TDriver> driver;
    std::vector<int> sleeps;

    // Sleep captures this, so an instance must stay where it was built. The raw pointer is taken
    // before the move, because control is null afterwards.
    explicit FakeDriver(std::map<int, TVariant> params = {})
    {
        auto control = std::make_unique<TFakeTallyx>();
        fake = control.get();
        fake->onCall(TallyxMethod::ReadModelParamValue, [params](TFakeTallyx& f) {
            auto it = params.find(f.value(TallyxProp::ModelParamNumber).toInt());
            if (it == params.end())
                return 93;
            f.preset(TallyxProp::ModelParamValue, it->second);
            return 0;
        });
        driver = std::make_unique<TDriver>(std::move(control));
        driver->Sleep = [this](int ms) { sleeps.push_back(ms); };
    }
};

using Trace = std::vector<std::string>;
using Params = std::map<int, TVariant>;

} // namespace

// Table 18 is looked up through parameter 72 and table 19 through 73, so 18 becomes 24 here. The
// read sets the row before the lookup, the write looks up first. Table 17 passes unchanged without
// touching the device.
TEST(Driver, TablesEighteenAndNineteenAreRenumberedForReadsAndWrites)
{
    FakeDriver d(Params{{72, 24}, {73, 25}});
    d.fake->preset(TallyxProp::ValueOfFieldInteger, 5);
    EXPECT_EQ(d.driver->ReadTableInt(18, 1, 5), 5);
    EXPECT_EQ(d.fake->takeTrace(), (Trace{"RowNumber=1", "ModelParamNumber=72", "ReadModelParamValue()",
                                          "TableNumber=24", "FieldNumber=5", "ReadTable()"}));
    d.driver->WriteTableInt(19, 2, 3, 7);
    EXPECT_EQ(d.fake->takeTrace(), (Trace{"ModelParamNumber=73", "ReadModelParamValue()", "TableNumber=25",
                                          "RowNumber=2", "FieldNumber=3", "ValueOfFieldInteger=7", "WriteTable()"}));
    EXPECT_EQ(d.driver->CorrectTableNumber(17), 17);
    EXPECT_TRUE(d.fake->trace().empty());
}

// The defaulting read sends table 18 as given, although parameter 72 would answer 24, and turns
// code 93 into 7. The plain read raises the same code.
TEST(Driver, ReadTableDefKeepsTheNumberAndReturnsTheDefaultOnError)
{
    FakeDriver d(Params{{72, 24}});
    d.fake->setResult(TallyxMethod::ReadTable, 93);
    EXPECT_EQ(d.driver->ReadTableDef(18, 1, 5, 7), 7);
    EXPECT_EQ(d.fake->takeTrace(), (Trace{"RowNumber=1", "TableNumber=18", "FieldNumber=5", "ReadTable()"}));
    EXPECT_THROW(d.driver->ReadTableInt(17, 1, 1), EAbort);
}

TEST(Driver, ModelParameterAccessors)
{
    FakeDriver d(Params{{71, true}, {1, 1}, {32, 46}, {53, "256"}, {55, "1.5"}});
    EXPECT_TRUE(d.driver->CapFN());
    EXPECT_FALSE(d.driver->CapJrnSensor()); // only the variant True counts
    EXPECT_EQ(d.driver->MaxCmdLength(), 256);
    EXPECT_TRUE(d.driver->IsModelType2());
    EXPECT_THROW(d.driver->MaxLineWidth(), EVariantConvert);
    EXPECT_THROW(d.driver->CapSlip(), EAbort);
}

TEST(Driver, IsModelType2Table)
{
    // The accepted models are not one range: 16, 19 and 46 pass while 15, 17 and 47 do not.
    const std::pair<int, bool> cases[] = {{15, false}, {16, true}, {17, false}, {46, true},  {47, false},
                                          {48, false}, {19, true}, {0, false},  {-1, false}, {1 << 30, false}};
    for (auto [model, expected] : cases)
        EXPECT_EQ(TDriver::IsModelType2(model), expected) << model;
}

// Amounts are in ten-thousandths: 12345678 is 1234.5678, rounded to 1234,57 with PointPosition on
// and cut to 1234 with it off. Cutting -0.5 gives 0 without a minus sign.
TEST(Driver, AmountToStr)
{
    FakeDriver d;
    d.fake->preset(TallyxProp::PointPosition, true);
    EXPECT_EQ(d.driver->AmountToStr(12345678, ','), "1234,57");
    EXPECT_EQ(d.driver->AmountToStr(12345678, '.'), "1234.57");
    d.fake->preset(TallyxProp::PointPosition, false);
    EXPECT_EQ(d.driver->AmountToStr(12345678, ','), "1234");
    EXPECT_EQ(d.driver->AmountToStr(-5000, ','), "0");
}

// The width is 480 / 12 = 40 characters. The letter takes two UTF-8 bytes, so 100 of them go out
// as 80, 80 and 40 bytes. CRLF counts as one break, and the empty line is printed too.
TEST(Driver, PrintTextCutsLinesByCharactersOfTheFontWidth)
{
    FakeDriver d;
    d.fake->onCall(TallyxMethod::GetFontMetrics, [](TFakeTallyx& f) {
        f.preset(TallyxProp::PrintWidth, 480);
        f.preset(TallyxProp::CharWidth, 12);
        return 0;
    });
    std::vector<std::string> printed;
    d.fake->onCall(TallyxMethod::PrintStringWithFont, [&](TFakeTallyx& f) {
        printed.push_back(f.value(TallyxProp::StringForPrinting).toString());
        return 0;
    });
    std::string line;
    for (int i = 0; i < 100; ++i)
        line += "Ж";
    d.driver->PrintText(line + "\r\n\r\nab", 2);
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0].size(), 80u); // 40 Cyrillic characters
    EXPECT_EQ(printed[2].size(), 40u); // the remaining 20
    EXPECT_EQ(printed[3], "");
    EXPECT_EQ(printed[4], "ab");
}

// A zero character width cannot divide, 5 / 12 leaves no whole character and -480 / 12 is
// negative, so all three fall back to 40.
TEST(Driver, PrintTextWidthFallsBackTo40ForUnusableMetrics)
{
    for (auto [printWidth, charWidth] : {std::pair{576, 0}, {5, 12}, {-480, 12}}) {
        FakeDriver d;
        d.fake->onCall(TallyxMethod::GetFontMetrics, [=](TFakeTallyx& f) {
            f.preset(TallyxProp::PrintWidth, printWidth);
            f.preset(TallyxProp::CharWidth, charWidth);
            return 0;
        });
        EXPECT_EQ(d.driver->GetPrintStringWidth(1), 40) << printWidth << "/" << charWidth;
    }
}

// Codes 80 and 75 are both retried. The driver pauses 50 ms after each of the five attempts, the
// last included, before it aborts.
TEST(Driver, PrintTextRetriesABusyDeviceFiveTimesThenAborts)
{
    FakeDriver d;
    d.fake->setResult(TallyxMethod::PrintStringWithFont, 80);
    EXPECT_THROW(d.driver->PrintText("x", 1), EAbort);
    EXPECT_EQ(d.fake->callCount(TallyxMethod::PrintStringWithFont), 5);
    EXPECT_EQ(d.sleeps, (std::vector<int>(5, 50)));

    FakeDriver ok;
    ok.fake->setResults(TallyxMethod::PrintStringWithFont, {75, 0});
    ok.driver->PrintText("x", 1);
    EXPECT_EQ(ok.fake->callCount(TallyxMethod::PrintStringWithFont), 2);
}

// The metrics call runs under the system administrator password. Code 55 aborts it, yet the trace
// still ends with the operator's password written back.
TEST(Driver, FontWidthRestoresThePasswordAlsoAfterAnAbort)
{
    FakeDriver d;
    d.fake->preset(TallyxProp::Password, 1);
    d.fake->preset(TallyxProp::SysAdminPassword, 30);
    d.fake->setResult(TallyxMethod::GetFontMetrics, 55);
    EXPECT_THROW(d.driver->GetPrintStringWidth(1), EAbort);
    EXPECT_EQ(d.driver->Password(), 1);
    EXPECT_EQ(d.fake->trace(), (Trace{"Password=30", "FontType=1", "GetFontMetrics()", "Password=1"}));
}

TEST(Driver, PrintTextInFontZeroLetsTheDeviceWrap)
{
    FakeDriver d;
    d.driver->PrintText("a\nb", 0);
    EXPECT_EQ(d.fake->trace(), (Trace{"StringForPrinting=a\nb", "PrintStringWithWrap()"}));
}

TEST(Driver, TagsAndStructuredTags)
{
    FakeDriver d;
    d.driver->AddTagStr(1008, "a@b");
    d.driver->SendTagUnixTimeOperation(1273, 46000.5);
    d.driver->BeginSTLVTag(1223);
    EXPECT_EQ(d.fake->takeTrace(),
              (Trace{"TagNumber=1008", "TagType=7", "TagValueStr=a@b", "FNAddTag()", "TagNumber=1273", "TagType=6",
                     "TagValueDateTime=46000.5", "FNSendTagOperation()", "TagNumber=1223", "FNBeginSTLVTag()"}));
    d.fake->setResult(TallyxMethod::FNSendTag, 1);
    EXPECT_THROW(d.driver->SendTagStr(1, "x"), EAbort);
}

// Code 55 is returned rather than thrown, and the hex text is still parsed, so the answer can be
// filled although the call failed.
TEST(Driver, SendCommandNeverAbortsAndReturnsTheAnswer)
{
    FakeDriver d;
    d.fake->onCall(TallyxMethod::ExchangeBytes, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TransferBytes, "FC 00 01");
        return 55;
    });
    std::vector<uint8_t> answer;
    EXPECT_EQ(d.driver->SendCommand({0xFC}, answer), 55);
    EXPECT_EQ(answer, (std::vector<uint8_t>{0xFC, 0x00, 0x01}));
    EXPECT_EQ(d.fake->trace(), (Trace{"BinaryConversion=1", "TransferBytes=FC", "ExchangeBytes()"}));
}

// A failed creation leaves no driver behind, so the second Driver() call asks the factory again.
TEST(Driver, CreationFailureCarriesThePrefixAndIsRetried)
{
    int attempts = 0;
    SetDriverControlFactory([&]() -> std::unique_ptr<ITallyxControl> {
        if (++attempts == 1)
            throw ETallyxCreate("Class not registered");
        return std::make_unique<TFakeTallyx>();
    });
    FreeDriver();
    try {
        Driver();
        FAIL();
    } catch (const EDriverCreate& e) {
        EXPECT_STREQ(e.what(), "Ошибка создания объекта драйвера: Class not registered");
    }
    EXPECT_FALSE(DriverExists());
    Driver();
    EXPECT_TRUE(DriverExists());
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    // The factory holds a reference to the local attempts, so it must not outlive this test.
    SetDriverControlFactory(nullptr);
}

TEST(PrinterTypes, DocumentTypesAndErrorTexts)
{
    EXPECT_EQ(FNFindDocumentTypeToStr(41), "Бланк строгой отчетности");
    EXPECT_EQ(FNFindDocumentTypeToStr(8), "Неизвестный тип документа");
    EXPECT_EQ(FNStatusDocumentTypeToStr(18), "Отчет об изменении параметров регистрации в связи с заменой ФН");
    EXPECT_EQ(GetFNErrorDescription(33), "Нет связи с ФН. Фатальная ошибка !!!");
    EXPECT_EQ(GetFNErrorDescription(15), "Неизвестный код ошибки");
    EXPECT_EQ(BoolToYesNo(true), "[да]");
}
