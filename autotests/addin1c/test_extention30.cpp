/*
 * Runs the add-in's routines against a fake driver and checks what the driver receives, what comes
 * back in the host records and what happens when a step fails. The fixture installs a driver
 * factory before it builds the object, so a routine called through the table ends up at the fake,
 * which logs the call and supplies its answer. Parameters and results live in counted host memory,
 * and teardown checks that nothing is left in it. The driver is created lazily, so a test that
 * removes it after a call has used it must also build a new object.
 */
#include "AddinTestSupport.h"
#include "Extention30.h"
#include "LogFile.h"
#include "TVmTallyx1C30.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using M = Tallyx1CMethod;

class Extention30 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = std::make_shared<TFakeTallyx1C30>();
        // The counter goes up before the throw, so creations counts attempts, failed ones
        // included. The lambda reads installed at call time, which lets a test take the driver
        // away without replacing the factory.
        SetTallyx1C30Factory([this]() -> std::shared_ptr<ITallyx1C30Control> {
            ++creations;
            if (!installed)
                throw std::runtime_error("Class not registered");
            return fake;
        });
        object = std::make_unique<TExtention30>([](int) -> std::string { return "5.17.0.1"; });
        // The object holds a plain pointer to the fixture's memory. It has to be set before a
        // routine writes text, because string results are allocated through it.
        object->V8MM = &memory;
    }
    void TearDown() override
    {
        // The order matters. The result record is released through the object, so that happens
        // while the object still exists, and the leak check comes after the parameters, the result
        // and the object are gone. The factory is removed because its lambda captures this
        // fixture.
        params.clear();
        object->V8ClearVar(&ret);
        object.reset();
        SetTallyx1C30Factory(nullptr);
        EXPECT_TRUE(memory.blocks.empty());
        EXPECT_EQ(memory.badFrees, 0);
    }

    // Finds the routine by exact name in the method table and invokes it through its member
    // pointer. It bypasses the binding layer, so the routine itself has to check the parameter
    // count. Parameters stay in place between calls, and a test clears them when the next routine
    // needs others. An unknown name throws instead of returning false, so a misspelt name can't
    // pass as an expected failure.
    bool call(const std::string& name)
    {
        for (const TExtention30Method& row : kExtention30Methods)
            if (name == row.Name) {
                // Releases the previous result first. This allows several calls in one test
                // without leaks, and an Empty record afterwards means the routine wrote nothing.
                object->V8ClearVar(&ret);
                return ((*object).*row.Routine)(&ret, params.data(), params.count());
            }
        throw std::logic_error("no method " + name);
    }

    // Declared before the parameters and the object, so it is destroyed after them; both refer to
    // it.
    TestMemory memory;
    HostParams params{memory};
    V8Variant ret{};
    std::shared_ptr<TFakeTallyx1C30> fake;
    std::unique_ptr<TExtention30> object;
    bool installed = true;
    int creations = 0;
};

TEST(Extention30Table, ThirtySevenMethodsRegisteredInOrder)
{
    const TClassReg& reg = RegisterExtention30();
    EXPECT_EQ(&reg, &RegisterExtention30()); // registered once
    ASSERT_EQ(reg.MethCount(), 37);
    EXPECT_EQ(reg.PropCount(), 0);
    EXPECT_EQ(reg.NatApiClassName, "VqTallyx1C4");
    EXPECT_EQ(reg.RegisterExtensionAs, "VqTallyx1C4");
    // One set takes the names of both languages, so a name may not repeat within a language or
    // across the two: 37 methods have to yield 74 different strings.
    std::set<std::string> names;
    for (int i = 0; i < reg.MethCount(); ++i) {
        const TMethReg& meth = reg.MethList[i];
        EXPECT_TRUE(meth.IsFunction);
        // The registry has to keep the order of the array, because the host calls a method by its
        // index.
        EXPECT_EQ(meth.MethName, kExtention30Methods[i].Name);
        EXPECT_EQ(meth.ParamCount, kExtention30Methods[i].ParamCount);
        EXPECT_EQ(meth.DefParams.ValueCount(), 0);
        EXPECT_TRUE(names.insert(meth.MethName).second);
        EXPECT_TRUE(names.insert(meth.MethNameLoc).second);
    }
    EXPECT_EQ(reg.FindMethod(u"ПолучитьРевизиюИнтерфейса"), reg.FindMethod(u"GetInterfaceRevision"));
    // Indexes start at 0, so the last of the 37 methods is 36.
    EXPECT_EQ(reg.FindMethod(u"ConfirmKM"), 36);
    EXPECT_EQ(reg.MethList[17].MethNameLoc, "АвтонастройкаОборудования");
    EXPECT_EQ(reg.MethList[17].ParamCount, 5);
}

// Each row: the method, its parameters as the host passes them, and the calls the driver sees.
struct ForwardCase
{
    const char* method;
    // A function rather than ready-made parameters, because the records must be allocated in the
    // memory of the running fixture.
    std::function<void(HostParams&)> params;
    // Property assignments are listed along with calls, in the order they reach the driver.
    std::vector<std::string> trace;
};

TEST_F(Extention30, ForwardsInputsToTheDriver)
{
    // Output parameters don't show up in the traces: Open is given one slot and is logged as
    // "Open()". Booleans reach the driver as -1 or 0, and SetParameter turns its value into text
    // whatever its type. In EquipmentAutoSetup a last argument of 0 becomes 10000, while 3000
    // passes unchanged.
    const std::vector<ForwardCase> cases = {
        {"GetInterfaceRevision", [](HostParams&) {}, {"vq_FormatVersion=47", "GetInterfaceRevision()"}},
        {"GetLastError", [](HostParams& p) { p.out(); }, {"GetLastError()"}},
        {"GetParameters", [](HostParams& p) { p.out(); }, {"GetParameters()"}},
        {"SetParameter", [](HostParams& p) { p.text("Timeout").integer(5); }, {"SetParameter(\"Timeout\", \"5\")"}},
        {"SetParameter", [](HostParams& p) { p.text("Flag").boolean(true); }, {"SetParameter(\"Flag\", \"True\")"}},
        {"SetParameter", [](HostParams& p) { p.text("Rate").number(1.5); }, {"SetParameter(\"Rate\", \"1.5\")"}},
        {"Open", [](HostParams& p) { p.out(); }, {"Open()"}},
        {"Close", [](HostParams& p) { p.text("7"); }, {"Close(\"7\")"}},
        {"DeviceTest", [](HostParams& p) { p.out().out(); }, {"DeviceTest()"}},
        {"GetAdditionalActions", [](HostParams& p) { p.out(); }, {"GetAdditionalActions()"}},
        {"DoAdditionalAction", [](HostParams& p) { p.text("Beep"); }, {"DoAdditionalAction(\"Beep\")"}},
        {"EquipmentParameters",
         [](HostParams& p) { p.text("ККТ").out(); },
         {"vq_FormatVersion=47", "EquipmentParameters(\"ККТ\")"}},
        {"EquipmentTest",
         [](HostParams& p) { p.text("ККТ").text("<c/>").out().out(); },
         {"EquipmentTest(\"ККТ\", \"<c/>\")"}},
        {"SetApplicationInformation",
         [](HostParams& p) { p.text("<app/>"); },
         {"SetApplicationInformation(\"<app/>\")"}},
        {"ConnectEquipment",
         [](HostParams& p) { p.out().text("ККТ").text("<c/>"); },
         {"ConnectEquipment(\"ККТ\", \"<c/>\")"}},
        {"DisconnectEquipment", [](HostParams& p) { p.text("7"); }, {"DisconnectEquipment(\"7\")"}},
        {"EquipmentAutoSetup",
         [](HostParams& p) { p.out().text("<in/>").out().boolean(true).integer(0); },
         {"EquipmentAutoSetup(\"<in/>\", -1, 10000)"}},
        {"EquipmentAutoSetup",
         [](HostParams& p) { p.out().text("<in/>").out().boolean(false).integer(3000); },
         {"EquipmentAutoSetup(\"<in/>\", 0, 3000)"}},
        {"GetDataKKT", [](HostParams& p) { p.text("7").out(); }, {"GetDataKKT(\"7\")"}},
        {"OperationFN",
         [](HostParams& p) { p.text("7").integer(2).text("<f/>"); },
         {"OperationFN(\"7\", 2, \"<f/>\")"}},
        {"OpenShift", [](HostParams& p) { p.text("7").text("<i/>").out(); }, {"OpenShift(\"7\", \"<i/>\")"}},
        {"CloseShift", [](HostParams& p) { p.text("7").text("<i/>").out(); }, {"CloseShift(\"7\", \"<i/>\")"}},
        {"ProcessCheck",
         [](HostParams& p) { p.text("7").boolean(true).text("<check/>").out(); },
         {"vq_FormatVersion=30", "ProcessCheck(\"7\", -1, \"<check/>\")"}},
        {"ProcessCorrectionCheck",
         [](HostParams& p) { p.text("7").boolean(false).text("<check/>").out(); },
         {"ProcessCorrectionCheck(\"7\", 0, \"<check/>\")"}},
        {"PrintTextDocument",
         [](HostParams& p) { p.text("7").text("<doc/>"); },
         {"PrintTextDocument(\"7\", \"<doc/>\")"}},
        {"CashInOutcome",
         [](HostParams& p) { p.text("7").text("<i/>").number(150.25); },
         {"CashInOutcome(\"7\", \"<i/>\", 150.25)"}},
        // An amount passed as an unsigned 16-bit integer keeps its value.
        {"CashInOutcome",
         [](HostParams& p) { p.text("7").text("<i/>").integer(500, V8_VT_UI2); },
         {"CashInOutcome(\"7\", \"<i/>\", 500)"}},
        {"PrintXReport", [](HostParams& p) { p.text("7").text("<i/>"); }, {"PrintXReport(\"7\", \"<i/>\")"}},
        {"PrintCheckCopy", [](HostParams& p) { p.text("7").text("12"); }, {"PrintCheckCopy(\"7\", \"12\")"}},
        {"GetCurrentStatus",
         [](HostParams& p) { p.text("7").text("<i/>").out(); },
         {"GetCurrentStatus(\"7\", \"<i/>\")"}},
        {"ReportCurrentStatusOfSettlements",
         [](HostParams& p) { p.text("7").text("<i/>").out(); },
         {"ReportCurrentStatusOfSettlements(\"7\", \"<i/>\")"}},
        {"OpenCashDrawer", [](HostParams& p) { p.text("7"); }, {"OpenCashDrawer(\"7\")"}},
        {"GetLineLength", [](HostParams& p) { p.text("7").out(); }, {"GetLineLength(\"7\")"}},
        {"OpenSessionRegistrationKM", [](HostParams& p) { p.text("7"); }, {"OpenSessionRegistrationKM(\"7\")"}},
        {"CloseSessionRegistrationKM", [](HostParams& p) { p.text("7"); }, {"CloseSessionRegistrationKM(\"7\")"}},
        {"RequestKM", [](HostParams& p) { p.text("7").text("<km/>").out(); }, {"RequestKM(\"7\", \"<km/>\")"}},
        {"GetProcessingKMResult", [](HostParams& p) { p.text("7").out().out(); }, {"GetProcessingKMResult(\"7\")"}},
        {"ConfirmKM", [](HostParams& p) { p.text("7").text("guid").integer(1); }, {"ConfirmKM(\"7\", \"guid\", 1)"}},
    };
    // The rows share one object and one driver, so state carries over from row to row.
    // EquipmentParameters therefore shows that the format version is assigned again, not just on
    // the first use.
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.method);
        params.clear();
        c.params(params);
        // Drops whatever is still in the trace, so the comparison below sees this row's calls
        // alone.
        fake->takeTrace();
        EXPECT_TRUE(call(c.method));
        EXPECT_EQ(fake->takeTrace(), c.trace);
    }
}

TEST_F(Extention30, WritesReturnValuesAndOutputs)
{
    fake->setAnswer(M::GetInterfaceRevision, 3004);
    EXPECT_TRUE(call("GetInterfaceRevision"));
    EXPECT_EQ(ret.vt, V8_VT_I4);
    EXPECT_EQ(ret.lVal, 3004);

    // The answer's list holds the outputs in their own order, not by parameter position. The
    // integer return goes to the result record and the text to the parameter.
    fake->setAnswer(M::GetLastError, 5, {std::string("Нет связи")});
    params.out();
    EXPECT_TRUE(call("GetLastError"));
    EXPECT_EQ(ret.lVal, 5);
    EXPECT_EQ(params.textAt(0), "Нет связи");

    params.clear();
    // The driver's true value has to arrive as a boolean record holding 1, not as the driver's own
    // number.
    fake->setAnswer(M::Open, kDriverTrue.Value, {std::string("7")});
    params.out();
    EXPECT_TRUE(call("Open"));
    EXPECT_EQ(ret.vt, V8_VT_BOOL);
    EXPECT_EQ(ret.ui8Val, 1);
    EXPECT_EQ(params.textAt(0), "7");

    // The driver's "failed" is an answer, not an error.
    params.clear();
    fake->setAnswer(M::Close, 0);
    params.text("7");
    EXPECT_TRUE(call("Close"));
    EXPECT_EQ(ret.vt, V8_VT_BOOL);
    EXPECT_EQ(ret.ui8Val, 0);

    params.clear();
    // An integer output keeps its type: the slot becomes an I4 record and not text.
    fake->setAnswer(M::GetLineLength, kDriverTrue.Value, {int32_t{42}});
    params.text("7").out();
    EXPECT_TRUE(call("GetLineLength"));
    EXPECT_EQ(params[1].vt, V8_VT_I4);
    EXPECT_EQ(params[1].lVal, 42);

    params.clear();
    // Two outputs of different types after one input: the first lands in parameter 1, the second
    // in parameter 2.
    fake->setAnswer(M::GetProcessingKMResult, kDriverTrue.Value, {std::string("<r/>"), int32_t{2}});
    params.text("7").out().out();
    EXPECT_TRUE(call("GetProcessingKMResult"));
    EXPECT_EQ(params.textAt(1), "<r/>");
    EXPECT_EQ(params[2].vt, V8_VT_I4);
    EXPECT_EQ(params[2].lVal, 2);

    params.clear();
    // Here the outputs are not adjacent. The first answer goes to parameter 0 and the second to
    // parameter 2, with the input text between them.
    fake->setAnswer(M::EquipmentAutoSetup, kDriverTrue.Value, {std::string("ККТ"), std::string("<out/>")});
    params.out().text("<in/>").out().boolean(true).integer(0);
    EXPECT_TRUE(call("EquipmentAutoSetup"));
    EXPECT_EQ(params.textAt(0), "ККТ");
    EXPECT_EQ(params.textAt(2), "<out/>");
}

TEST_F(Extention30, FormatVersionStaysAfterProcessCheck)
{
    params.text("7").boolean(true).text("<check/>").out();
    ASSERT_TRUE(call("ProcessCheck"));
    int versionSeen = 0;
    // The handler runs while the driver call is in progress, so it reads the version in force at
    // that moment. ProcessCheck set 30, and GetCurrentStatus must neither restore the earlier
    // value nor set its own.
    fake->onCall(M::GetCurrentStatus, [&](const std::vector<Tallyx1CArg>&, std::vector<Tallyx1CArg>&) {
        versionSeen = fake->formatVersion();
        return 1;
    });
    params.clear();
    params.text("7").text("<i/>").out();
    ASSERT_TRUE(call("GetCurrentStatus"));
    EXPECT_EQ(versionSeen, 30);
}

TEST_F(Extention30, DriverObjectIsCreatedOnceOnFirstUse)
{
    // Building the object must not touch the factory, so the add-in can be loaded before a driver
    // is needed.
    EXPECT_EQ(creations, 0);
    params.text("7");
    EXPECT_TRUE(call("Close"));
    // Both routines take a single text, so the same parameter serves the second call, which must
    // reuse the driver of the first.
    EXPECT_TRUE(call("OpenCashDrawer"));
    EXPECT_EQ(creations, 1);
}

TEST_F(Extention30, ErrorPaths)
{
    // Too few parameters: a failed call; more than required are accepted.
    EXPECT_FALSE(call("Open"));
    params.out().out();
    EXPECT_TRUE(call("Open"));

    // A driver call that raises fails the routine, except in SetParameter.
    params.clear();
    fake->setRaise(M::Close, "link lost");
    params.text("7");
    EXPECT_FALSE(call("Close"));
    params.clear();
    fake->setRaise(M::SetParameter, "link lost");
    params.text("Port").integer(1);
    // The exception turns into a false answer: the routine itself succeeds, and the failure is
    // seen in the result record alone.
    EXPECT_TRUE(call("SetParameter"));
    EXPECT_EQ(ret.vt, V8_VT_BOOL);
    EXPECT_EQ(ret.ui8Val, 0);

    // The revision falls back to 4001 when the driver's call raises, 4007 when there is no driver.
    fake->setRaise(M::GetInterfaceRevision, "x");
    params.clear();
    EXPECT_TRUE(call("GetInterfaceRevision"));
    EXPECT_EQ(ret.lVal, 4001);

    // The application information fails quietly.
    fake->setRaise(M::SetApplicationInformation, "x");
    params.text("<app/>");
    EXPECT_FALSE(call("SetApplicationInformation"));

    // Localization methods answer true and leave the return record Empty.
    params.clear();
    EXPECT_TRUE(call("GetLocalizationPattern"));
    EXPECT_EQ(ret.vt, V8_VT_EMPTY);
    EXPECT_TRUE(call("SetLocalization"));
    EXPECT_EQ(ret.vt, V8_VT_EMPTY);
}

TEST_F(Extention30, WithoutTheDriver)
{
    // Enough on its own here, because no routine has run yet and the object holds no driver.
    installed = false;
    EXPECT_TRUE(call("GetInterfaceRevision"));
    EXPECT_EQ(ret.lVal, 4007);

    params.out();
    EXPECT_TRUE(call("GetAdditionalActions"));
    EXPECT_EQ(ret.ui8Val, 1);
    // Without a driver these two routines answer with built-in texts and report success, so a host
    // can still query them. Close has no such substitute and fails.
    EXPECT_EQ(params.textAt(0), TExtention30::kEmptyActions);

    params.clear();
    params.text("ККТ").out();
    EXPECT_TRUE(call("EquipmentParameters"));
    EXPECT_EQ(params.textAt(1), TExtention30::kEmptySettings);

    params.clear();
    params.text("7");
    EXPECT_FALSE(call("Close"));
}

TEST_F(Extention30, FailedWriteFailsTheCall)
{
    fake->setAnswer(M::Open, kDriverTrue.Value, {std::string("7")});
    params.out();
    // Set after the parameters are built, so the refusal hits the routine's own write. The slot is
    // then marked as a string with a null pointer, which a reader takes as empty text.
    memory.refuse = true;
    EXPECT_FALSE(call("Open"));
    EXPECT_EQ(params[0].vt, V8_VT_PWSTR);
    EXPECT_EQ(params[0].wstr.pwstrVal, nullptr);
    // Also on a fallback path that otherwise answers true.
    installed = false;
    // The old object already holds the driver from the call above, so clearing installed would not
    // affect it. The new object has to ask the factory again, and needs its memory pointer set
    // again too.
    object = std::make_unique<TExtention30>([](int) -> std::string { return ""; });
    object->V8MM = &memory;
    EXPECT_FALSE(call("GetAdditionalActions"));
    memory.refuse = false;
}

// Converts expected texts to the log's encoding. A character takes at least as many bytes in UTF-8
// as in CP1251, so a buffer of the input's size is enough. For "Нет", 6 bytes go in and 3 come
// out, which leaves outLeft at 3 and cuts the result to 6 - 3 = 3.
std::string toCp1251(const std::string& utf8)
{
    // The target encoding comes first, then the source.
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    std::string in = utf8, out(utf8.size(), '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// With the log switched on: the error lines carry the routine's texts, and passwords are masked.
TEST_F(Extention30, LogLines)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const auto folder = std::filesystem::temp_directory_path() / ("addin1c_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "addin.log";
    GetLogFile()->SetFileName(file.string());
    GetLogFile()->SetEnabled(true);

    EXPECT_FALSE(call("Open"));
    params.text("SysAdminPassword").text("secret30");
    EXPECT_TRUE(call("SetParameter"));
    params.clear();
    params.text("ПарольКассира").text("secret31");
    EXPECT_TRUE(call("SetParameter"));
    params.clear();
    params.text("Port").text("COM3");
    EXPECT_TRUE(call("SetParameter"));
    // The driver was created by the SetParameter calls, so a new object is needed to reach the
    // missing-driver error.
    installed = false;
    object = std::make_unique<TExtention30>([](int) -> std::string { return ""; });
    object->V8MM = &memory;
    params.clear();
    params.text("7");
    EXPECT_FALSE(call("Close"));

    // The log object is shared by the whole process, so it is switched off and its name cleared
    // before the file is read and removed; later tests then don't write to it.
    GetLogFile()->SetEnabled(false);
    GetLogFile()->SetFileName("");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // Removed before the checks, so a failed expectation doesn't leave the folder behind.
    std::filesystem::remove_all(folder);

    EXPECT_NE(log.find("[DEBUG] TExtention30 Open ParamCount = 0"), std::string::npos);
    EXPECT_NE(log.find("[ERROR] TExtention30 Incorrect Params count: 0; Must be: 1"), std::string::npos);
    // The log is in CP1251, so Cyrillic text has to be converted before the search. The ASCII
    // parts have the same bytes in both encodings.
    EXPECT_NE(log.find("[ERROR] TExtention30 " + toCp1251("Объект драйвера не установлен")), std::string::npos);
    // The prefix covers both secret30 and secret31, so the English and the Russian parameter name
    // must both trigger masking. It searches the whole log, because a parameter is logged in two
    // places, as the two Port lines below show.
    EXPECT_EQ(log.find("secret3"), std::string::npos);
    EXPECT_NE(log.find("TDriver30 SetParameter: SysAdminPassword = ********"), std::string::npos);
    EXPECT_NE(log.find("TDriver30 SetParameter: Port = COM3"), std::string::npos);
    EXPECT_NE(log.find("[DEBUG] Port COM3"), std::string::npos);
}

} // namespace
