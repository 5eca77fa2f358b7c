/*
 * Checks how TDriver30 builds its description, forwards calls and handles a missing driver, and
 * also covers attribute escaping, password masking and the choice of driver. The fixture installs
 * a factory that hands out one shared fake control or throws, and each TDriver30 gets a lookup
 * function that answers for the driver's version and log file. Calls then run from TDriver30
 * through the factory to the fake, whose trace and preset answers the tests use. The factory is
 * global state, so it is cleared after each fixture test, and the last test clears it itself
 * before it relies on the environment variable.
 */
#include "Driver30.h"
#include "DriverFactory.h"
#include "TVmTallyx1C30.h"
#include "VersionInfo.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using M = Tallyx1CMethod;

// Follows the pointer size of the test build, so 8-byte pointers give " (x64)".
std::string widthSuffix() { return sizeof(void*) == 4 ? " (x32)" : " (x64)"; }

class Driver30 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = std::make_shared<TFakeTallyx1C30>();
        // The flag is read on each call and not when the factory is set, so a test can still make
        // the driver disappear after SetUp.
        SetTallyx1C30Factory([this]() -> std::shared_ptr<ITallyx1C30Control> {
            if (!installed)
                throw std::runtime_error("Class not registered");
            return fake;
        });
    }
    // The factory captured this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetTallyx1C30Factory(nullptr); }

    std::shared_ptr<TFakeTallyx1C30> fake;
    bool installed = true;
};

TEST_F(Driver30, DescriptionGolden)
{
    TDriver30 driver([](int dispId) -> std::string {
        return dispId == TDriver30::kDriverVersionDispId ? "5.17.0.1" : "D:\\Logs\\drv.log";
    });
    std::string text;
    EXPECT_EQ(driver.GetDescription(text), 1);
    const std::string name = "Vellumark Tallyx: драйвер ККТ с передачей данных в ОФД 4.7 (ФФД 1.2)" + widthSuffix();
    // Compares the whole text, which fixes the attribute order, the spacing and both line ends as
    // well as the values.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<DriverDescription Name=\"" +
                        name + "\" Description=\"" + name +
                        "\" EquipmentType=\"KKT\" IntegrationComponent=\"true\" MainDriverInstalled=\"true\" "
                        "DriverVersion=\"5.17.0.1\" IntegrationComponentVersion=\"" +
                        GetFileVersionInfoStr() +
                        "\" DownloadURL=\"https://www.vellumark.example/download\" LogIsEnabled=\"true\" "
                        "LogPath=\"D:\\Logs\\\"/>\n");
    // Building the description makes a single traced call on the control: it sets the format
    // version.
    EXPECT_EQ(fake->trace(), std::vector<std::string>{"vq_FormatVersion=47"});
}

TEST_F(Driver30, DescriptionWithoutDriver)
{
    installed = false;
    // The lookup fails as well as the factory, so the version and the log folder both come from
    // the fallbacks.
    TDriver30 driver([](int) -> std::string { throw std::runtime_error("Class not registered"); });
    std::string text;
    EXPECT_EQ(driver.GetDescription(text), 1);
    EXPECT_NE(text.find("MainDriverInstalled=\"false\" DriverVersion=\"1.0\""), std::string::npos);
    EXPECT_NE(text.find("LogPath=\"C:\\\"/>"), std::string::npos);
    EXPECT_TRUE(fake->trace().empty());
}

TEST_F(Driver30, LogPathIsTheFolderOfTheDriversLog)
{
    // The folder runs up to and including the last separator, of either kind. A bare file name or
    // an empty path gives an empty folder.
    for (auto [file, folder] :
         std::vector<std::pair<std::string, std::string>>{{"D:\\Logs\\drv.log", "D:\\Logs\\"},
                                                          {"/var/log/tallyx/drv.log", "/var/log/tallyx/"},
                                                          {"drv.log", ""},
                                                          {"", ""}}) {
        // The copy has to be named in the capture, because C++17 lambdas can't capture a
        // structured binding directly.
        TDriver30 driver([file = file](int) { return file; });
        EXPECT_EQ(driver.GetLogPath(), folder) << file;
    }
}

TEST_F(Driver30, AttributesAreEscaped)
{
    TDriver30 driver([](int dispId) -> std::string {
        return dispId == TDriver30::kDriverVersionDispId ? "1<2>\"3\"" : "D:\\R&D\\drv.log";
    });
    std::string text;
    driver.GetDescription(text);
    EXPECT_NE(text.find("DriverVersion=\"1&lt;2&gt;&quot;3&quot;\""), std::string::npos);
    EXPECT_NE(text.find("LogPath=\"D:\\R&amp;D\\\""), std::string::npos);

    // Tabs and line breaks become character references, since an XML reader would turn the raw
    // ones in an attribute into spaces. The control character 0x01, which XML 1.0 forbids, and the
    // invalid UTF-8 byte 0xFF both become U+FFFD, written as EF BF BD. An apostrophe stays, as the
    // values stand in double quotes.
    for (auto [raw, escaped] :
         std::vector<std::pair<std::string, std::string>>{{"a&b", "a&amp;b"},
                                                          {"<x>", "&lt;x&gt;"},
                                                          {"\"q\"", "&quot;q&quot;"},
                                                          {"it's", "it's"},
                                                          {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
                                                          {std::string("a\x01z"), "a\xEF\xBF\xBDz"},
                                                          {"\xFF", "\xEF\xBF\xBD"},
                                                          {"ККТ", "ККТ"}}) {
        EXPECT_EQ(XmlEscapeAttribute(raw), escaped) << raw;
    }
}

TEST_F(Driver30, ForwardingRules)
{
    TDriver30 driver([](int) { return std::string(); });
    // The driver's 1C object is created by the first call, then reused.
    int creations = 0;
    // Replaces the fixture's factory with one that counts, so two calls with one creation show the
    // reuse.
    SetTallyx1C30Factory([&]() -> std::shared_ptr<ITallyx1C30Control> {
        ++creations;
        return fake;
    });
    EXPECT_TRUE(driver.Close("1"));
    EXPECT_TRUE(driver.OpenCashDrawer("1"));
    EXPECT_EQ(creations, 1);

    // Outputs are emptied before the call.
    std::string deviceId = "stale";
    // A failing answer leaves the output to the wrapper, so the empty text proves that the stale
    // one was removed.
    fake->setAnswer(M::Open, 0);
    EXPECT_FALSE(driver.Open(deviceId));
    EXPECT_EQ(deviceId, "");

    // SetParameter answers false, without raising, when the driver call raises.
    fake->setRaise(M::SetParameter, "boom");
    EXPECT_FALSE(driver.SetParameter("Port", "1"));
    // Close stands for the ordinary case, where an error from the driver reaches the caller.
    fake->setRaise(M::Close, "boom");
    EXPECT_THROW(driver.Close("1"), std::runtime_error);
}

TEST_F(Driver30, NotInstalledText)
{
    installed = false;
    TDriver30 driver([](int) { return std::string(); });
    try {
        driver.Close("1");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The factory's own message is replaced by this text, which the caller sees instead.
        EXPECT_STREQ(e.what(), "Объект драйвера не установлен");
    }
    // Without the driver these two still answer and don't throw: a fixed revision and false.
    EXPECT_EQ(driver.GetInterfaceRevision(), 4001);
    EXPECT_FALSE(driver.SetParameter("Port", "1"));
}

TEST(Driver30Log, PasswordValuesAreMasked)
{
    // The word is found anywhere in the name and in any case, for Cyrillic letters too. The
    // shorter "Pass" is not enough.
    for (auto [name, masked] : std::vector<std::pair<std::string, bool>>{{"Password", true},
                                                                         {"SysAdminPassword", true},
                                                                         {"PASSWORD", true},
                                                                         {"Пароль", true},
                                                                         {"ПАРОЛЬ кассира", true},
                                                                         {"парольАдмина", true},
                                                                         {"Port", false},
                                                                         {"Pass", false}}) {
        // Checks just that the real value is hidden or shown, and leaves the form of the mask
        // open.
        EXPECT_EQ(ParameterLogValue(name, "30") != "30", masked) << name;
    }
}

// The factory follows TALLYX_DRIVER when no test factory is installed.
TEST(Tallyx1C30Factory, SimulatedAndNone)
{
    // Clears any factory set earlier, so the environment variable decides.
    SetTallyx1C30Factory(nullptr);
    setenv("TALLYX_DRIVER", "none", 1);
    // With "none" the constructor itself throws, so no half-made object is left to use.
    EXPECT_THROW(TVmTallyx1C30(), ETallyxCreate);
    setenv("TALLYX_DRIVER", "sim", 1);
    TVmTallyx1C30 driver;
    std::string deviceId;
    EXPECT_TRUE(driver.Open(deviceId));
    EXPECT_EQ(deviceId, "1");
    driver.setvq_FormatVersion(30);
    EXPECT_EQ(driver.vq_FormatVersion(), 30);
    unsetenv("TALLYX_DRIVER");
}

} // namespace
