/*
 * Checks the TVmTallyx wrapper over two kinds of control: a fake that answers from a script and
 * records a trace, and a simulator that keeps tables and parameters of its own. A test sets
 * properties first, then calls a method that works on them, and gets the outcome as the return
 * value and through ResultCode. The wrapper takes the control over, so a test that inspects the
 * fake later keeps a reference to it from before the move. Some tests change process-wide state,
 * the TALLYX_DRIVER variable or the properties hook, and clear it at their end.
 */
#include "FakeTallyx.h"
#include "SimTallyx.h"
#include "TVmTallyx.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TallyxMembers, NamesAndIdsRoundTrip)
{
    EXPECT_EQ(static_cast<int>(TallyxProp::ResultCode), 201);
    EXPECT_EQ(static_cast<int>(TallyxProp::Password), 188);
    EXPECT_STREQ(TallyxPropName(TallyxProp::ECRInput), "ECRInput");
    TallyxMethod method;
    ASSERT_TRUE(TallyxMethodByName("ReadTable", method));
    EXPECT_EQ(method, TallyxMethod::ReadTable);
    EXPECT_FALSE(TallyxMethodByName("NoSuchMethod", method));
}

TEST(FakeTallyx, TracesSetsAndCallsInOrderAndReportsResult)
{
    auto fake = std::make_unique<TFakeTallyx>();
    TFakeTallyx& f = *fake;
    // The first three calls take 80, 80 and 0 in turn; the fourth finds the list used up and gets
    // 0 again.
    f.setResults(TallyxMethod::ReadTable, {80, 80, 0});
    f.setDescription(80, "Идет печать");
    TVmTallyx driver(std::move(fake));
    driver.setTableNumber(18);
    driver.setStringForPrinting("Тест");
    EXPECT_EQ(driver.ReadTable(), 80);
    EXPECT_EQ(driver.ResultCodeDescription(), "Идет печать");
    EXPECT_EQ(driver.ReadTable(), 80);
    EXPECT_EQ(driver.ReadTable(), 0);
    EXPECT_EQ(driver.ReadTable(), 0); // the last result repeats
    EXPECT_EQ(driver.ResultCode(), 0);
    // Property reads such as ResultCodeDescription leave no line here; a set is logged as
    // name=value and a call with its brackets.
    EXPECT_EQ(f.trace(), (std::vector<std::string>{"TableNumber=18", "StringForPrinting=Тест", "ReadTable()",
                                                   "ReadTable()", "ReadTable()", "ReadTable()"}));
    EXPECT_EQ(f.callCount(TallyxMethod::ReadTable), 4);
    EXPECT_FALSE(f.concurrentUseSeen());
}

TEST(FakeTallyx, ScriptSetsAnswers)
{
    auto fake = std::make_unique<TFakeTallyx>();
    fake->onCall(TallyxMethod::ReadModelParamValue, [](TFakeTallyx& f) {
        // The script runs inside the call, so it sees the number set just before: 72 gives 24,
        // other numbers give 0.
        f.preset(TallyxProp::ModelParamValue, f.value(TallyxProp::ModelParamNumber).toInt() == 72 ? 24 : 0);
        return 0;
    });
    TVmTallyx driver(std::move(fake));
    driver.setModelParamNumber(72);
    ASSERT_EQ(driver.ReadModelParamValue(), 0);
    EXPECT_EQ(driver.ModelParamValue().toInt(), 24);
}

TEST(SimTallyx, TablesParamsAndUnknownAnswer93)
{
    TVmTallyx driver(std::make_unique<TSimTallyx>());
    driver.setTableNumber(2);
    driver.setRowNumber(1);
    driver.setFieldNumber(2);
    ASSERT_EQ(driver.ReadTable(), 0);
    EXPECT_EQ(driver.ValueOfFieldString(), "Кассир 1");

    driver.setValueOfFieldString("Иванов");
    ASSERT_EQ(driver.WriteTable(), 0);
    ASSERT_EQ(driver.ReadTable(), 0);
    EXPECT_EQ(driver.ValueOfFieldString(), "Иванов");

    // The simulator has no table 99, so reading and writing it both answer 93.
    driver.setTableNumber(99);
    EXPECT_EQ(driver.ReadTable(), 93);
    EXPECT_EQ(driver.ResultCode(), 93);
    EXPECT_EQ(driver.WriteTable(), 93);

    driver.setModelParamNumber(72);
    ASSERT_EQ(driver.ReadModelParamValue(), 0);
    EXPECT_EQ(driver.ModelParamValue().toInt(), 18);
    driver.setModelParamNumber(9999);
    EXPECT_EQ(driver.ReadModelParamValue(), 93);
}

TEST(SimTallyx, KeepsPropertiesFillsStatusAndPanelFields)
{
    TVmTallyx driver(std::make_unique<TSimTallyx>());
    EXPECT_EQ(driver.Password(), 30);
    driver.setPassword(1);
    EXPECT_EQ(driver.Password(), 1);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 2);
    EXPECT_EQ(driver.ResultCodeDescription(), "Ошибок нет");
    EXPECT_FALSE(driver.ECRInput().empty());
    EXPECT_FALSE(driver.ECROutput().empty());
    EXPECT_EQ(driver.Beep(), 0);
}

TEST(SimTallyx, ExchangeBytesEchoesTheCommandCode)
{
    TVmTallyx driver(std::make_unique<TSimTallyx>());
    driver.setTransferBytes("FF 01 02");
    ASSERT_EQ(driver.ExchangeBytes(), 0);
    // One property carries both request and reply: the first two bytes come back and the third,
    // 02, gives way to 00.
    EXPECT_EQ(driver.TransferBytes(), "FF 01 00");
}

TEST(DriverFactory, NoneFailsAsAnUninstalledDriver)
{
    ::setenv("TALLYX_DRIVER", "none", 1);
    EXPECT_THROW(TVmTallyx driver, ETallyxCreate);
    ::setenv("TALLYX_DRIVER", "sim", 1);
    // The variable is looked up at each construction, so the same process gets a working driver
    // once the value is sim.
    TVmTallyx driver;
    EXPECT_EQ(driver.GetECRStatus(), 0);
    ::unsetenv("TALLYX_DRIVER");
}

// Every driver object the factory makes talks to the process's register of its port.
TEST(DriverFactory, ObjectsOnOnePortTalkToOneRegister)
{
    TVmTallyx writer, reader;
    // Each object has properties of its own, so port and cell are set on both; only the written
    // value travels through the shared register.
    for (TVmTallyx* d : {&writer, &reader}) {
        d->setComNumber(9);
        d->setTableNumber(18);
        d->setRowNumber(1);
        d->setFieldNumber(7);
    }
    writer.setValueOfFieldString("ИП Сидоров");
    ASSERT_EQ(writer.WriteTable(), 0);
    ASSERT_EQ(reader.ReadTable(), 0);
    EXPECT_EQ(reader.ValueOfFieldString(), "ИП Сидоров");
}

TEST(ShowProperties, RunsTheInstalledHook)
{
    int shown = 0;
    SetShowPropertiesHook([&](ITallyxControl& control) {
        ++shown;
        control.set(TallyxProp::ComNumber, 5);
        return true;
    });
    TVmTallyx driver(std::make_unique<TSimTallyx>());
    EXPECT_EQ(driver.ShowProperties(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(driver.ComNumber(), 5);
    // The hook holds a reference to the local counter, so it must be removed before the test
    // returns.
    SetShowPropertiesHook(nullptr);
}
