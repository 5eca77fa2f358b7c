/*
 * Tests the search for a cash register on serial ports, from the helpers for baud rates, USB ids
 * and port names up to complete searches. FakeFactory replaces the driver factory, so each search
 * gets a TFakeTallyx that answers at one port and one speed only. startSearch starts a worker, the
 * test waits for it with WaitFor, and then reads the state and the calls the fake has recorded.
 * The factory and the port source are global, so each is put back after use.
 */
#include "ComportUtils.h"
#include "FakeTallyx.h"
#include "TallyxSearchDevice.h"
#include "USBUtils.h"
#include "untUtils2.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>

namespace {

// One fake per worker driver; the register answers only on AnswerPort at AnswerCode.
struct FakeFactory
{
    int AnswerPort = 3;
    int AnswerCode = 2; // 9600
    int SerialResult = 0;
    std::mutex lock;
    std::vector<TFakeTallyx*> fakes;
    std::shared_future<void> gate; // when set, every device-metrics call waits for it

    // The installed lambdas keep a pointer to this object, so it must outlive the searches. The
    // tests declare it before them, which destroys it after them.
    void install()
    {
        SetTallyxDeviceFactory([this] {
            auto fake = std::make_unique<TFakeTallyx>();
            fake->onCall(TallyxMethod::GetDeviceMetrics, [this](TFakeTallyx& f) {
                if (gate.valid())
                    gate.wait();
                // Both values are what the search has set on the driver just before the call; any
                // other pair answers -1, as if no device were there.
                if (f.value(TallyxProp::ComNumber).toInt() != AnswerPort ||
                    f.value(TallyxProp::BaudRate).toInt() != AnswerCode)
                    return -1;
                f.preset(TallyxProp::UModel, 19);
                // The spaces check trimming: GetName must return the text without them.
                f.preset(TallyxProp::UDescription, " КАССА-Ф ");
                return 0;
            });
            // The number is stored whatever SerialResult says, so a test can tell whether the
            // search respects the result code.
            fake->onCall(TallyxMethod::ReadSerialNumber, [this](TFakeTallyx& f) {
                f.preset(TallyxProp::SerialNumber, "0012345678 ");
                return SerialResult;
            });
            // Guards the list in case several workers create their drivers at once.
            std::lock_guard<std::mutex> guard(lock);
            // The pointer is taken before ownership moves out, since afterwards fake is null. It
            // is valid only as long as the search keeps its driver.
            fakes.push_back(fake.get());
            return std::unique_ptr<ITallyxControl>(std::move(fake));
        });
    }
    ~FakeFactory() { SetTallyxDeviceFactory(nullptr); }
};

// Returns while the worker may still be running; the caller must use WaitFor before it checks
// results. The 300 appears in the trace as Timeout=300.
std::shared_ptr<TVmTallyxSearchDevice> startSearch(int port)
{
    auto search = std::make_shared<TVmTallyxSearchDevice>();
    search->SetParams({port, 0, 300});
    search->Search();
    return search;
}

} // namespace

TEST(SerialSearch, BaudRateCodes)
{
    // Rates outside the table fall back to code 6, and codes outside 0 to 9 fall back to 115200,
    // which is the same speed.
    const std::pair<int, int> rates[] = {{2400, 0}, {9600, 2}, {115200, 6}, {921600, 9}, {1234, 6}, {0, 6}};
    for (auto [rate, code] : rates)
        EXPECT_EQ(TVmTallyxBaudrate::BaudrateToCode(rate), code) << rate;
    const std::pair<int, int> codes[] = {{0, 2400}, {2, 9600}, {6, 115200}, {9, 921600}, {10, 115200}, {-1, 115200}};
    for (auto [code, rate] : codes)
        EXPECT_EQ(TVmTallyxBaudrate::CodeToBaudrate(code), rate) << code;
}

TEST(SerialSearch, UsbIdsAndPortNumbers)
{
    // Letter case does not matter, and an id that is too short gives 0. The two ids are read
    // separately: a vendor that is not hexadecimal gives 0 while its product is still read.
    // Without a vendor part the product is 0 as well.
    const std::tuple<const char*, int, int> ids[] = {
        {"USB\\VID_0E8D&PID_0003", 0x0E8D, 0x0003},
        {"usb\\vid_1a86&pid_2012&rev_0254", 0x1A86, 0x2012},
        {"ACPI\\PNP0501", 0, 0},
        {"USB\\VID_12&PID_34", 0, 0},
        {"USB\\VID_zzzz&PID_2012", 0, 0x2012},
        {"PID_2012 without vendor", 0, 0},
    };
    for (auto [hw, vid, pid] : ids) {
        EXPECT_EQ(GetUSBVid(hw), vid) << hw;
        EXPECT_EQ(GetUSBPid(hw), pid) << hw;
    }
    // A number counts only between "(COM" and the closing bracket; a missing digit, a letter or a
    // missing bracket gives -1.
    const std::pair<const char*, int> names[] = {{"USB Serial Device (COM12)", 12},
                                                 {"Printer Port (LPT1)", -1},
                                                 {"Port (COM)", -1},
                                                 {"Port (COM3", -1},
                                                 {"Serial", -1},
                                                 {"X (COMa)", -1}};
    for (auto [name, number] : names)
        EXPECT_EQ(ComNumberOfFriendlyName(name), number) << name;
}

TEST(SerialSearch, EnumeratesPortsWithTheirNumbersAndIds)
{
    SetSerialPortSource([] {
        std::vector<TSerialPortInfo> ports(3);
        // The COM number is the ttyS number plus one, so ttyS2 becomes COM3 and ttyS11 becomes
        // COM12. ttyUSB0 gets no number.
        ports[0] = {"ttyS2", "/dev/ttyS2", "Встроенный порт", false, 0, false, 0};
        ports[1] = {"ttyUSB0", "/dev/ttyUSB0", "USB serial", true, 0x1A86, true, 0x7523};
        ports[2] = {"ttyS11", "/dev/ttyS11", "", true, 0x0E8D, true, 0x0003};
        return ports;
    });
    TSerialPorts ports;
    ports.EnumPorts();
    // The real source is restored before the first ASSERT, which could leave the test early.
    SetSerialPortSource(nullptr);
    ASSERT_EQ(ports.Count(), 2); // the port without a COM number is not listed
    EXPECT_EQ(ports.Items(0).Name, "COM3");
    EXPECT_EQ(ports.Items(0).FriendlyName, "Встроенный порт (COM3)");
    EXPECT_EQ(ports.Items(0).vid(), 0);
    EXPECT_EQ(ports.Items(1).Name, "COM12");
    // With an empty description the system name of the port is used instead.
    EXPECT_EQ(ports.Items(1).FriendlyName, "ttyS11 (COM12)");
    // The id text is built in the Windows form, so the functions that take ids from such strings
    // work on it as well.
    EXPECT_EQ(ports.Items(1).HWStr, "USB\\VID_0E8D&PID_0003");
    EXPECT_EQ(ports.Items(1).vid(), 0x0E8D);
    EXPECT_EQ(ports.IndexOfComNumber(12), 1);
    EXPECT_EQ(ports.IndexOfComNumber(5), -1);
}

TEST(SerialSearch, FindsTheRegisterOnOnePortAtOneSpeedWithOneDriverPerWorker)
{
    FakeFactory factory;
    factory.install();
    std::vector<std::shared_ptr<TVmTallyxSearchDevice>> searches;
    for (int port : {1, 2, 3, 4})
        searches.push_back(startSearch(port));
    // All searches are started before the first wait, so the workers can overlap and shared use of
    // one driver would be seen.
    for (auto& s : searches)
        s->WaitFor();

    for (size_t i = 0; i < searches.size(); ++i) {
        const TSearchState state = searches[i]->GetState();
        EXPECT_TRUE(state.Finished);
        // Index 2 is port 3, the one where the fake answers.
        if (i == 2) {
            EXPECT_TRUE(state.Succeded);
            // The text keeps the trailing space of the raw factory number, while GetSerial below
            // returns it trimmed.
            EXPECT_EQ(state.Text, "КАССА-Ф, COM3, 9600, ЗН: 0012345678 ");
            EXPECT_EQ(state.DeviceID, 19);
            // The speed that worked is written back to the parameters.
            EXPECT_EQ(searches[i]->GetParams().Baudrate, 9600);
            EXPECT_EQ(searches[i]->GetName(), "КАССА-Ф");
            EXPECT_EQ(searches[i]->GetSerial(), "0012345678");
        } else {
            EXPECT_FALSE(state.Succeded);
            EXPECT_EQ(state.Text, "Не найдено");
        }
    }
    ASSERT_EQ(factory.fakes.size(), 4u);
    for (TFakeTallyx* fake : factory.fakes) {
        EXPECT_FALSE(fake->concurrentUseSeen());
        // Each lock must have its unlock, also after the attempts that failed.
        EXPECT_EQ(fake->callCount(TallyxMethod::LockPort), fake->callCount(TallyxMethod::UnlockPort));
    }
    // The register at 9600 answered on the eighth attempt, every other port tried all ten rates.
    TFakeTallyx* found = nullptr;
    // Looked up by port, so the test does not depend on the order in which the fakes were created.
    for (TFakeTallyx* fake : factory.fakes) {
        if (fake->value(TallyxProp::PortNumber).toInt() == 3)
            found = fake;
    }
    ASSERT_NE(found, nullptr);
    // The count depends on the order in which the rates are tried; a new order changes the 8.
    EXPECT_EQ(found->callCount(TallyxMethod::GetDeviceMetrics), 8);
    EXPECT_EQ(found->value(TallyxProp::OFDExchangeSuspended), TVariant(true));
    for (TFakeTallyx* fake : factory.fakes) {
        if (fake != found) {
            EXPECT_EQ(fake->callCount(TallyxMethod::GetDeviceMetrics), 10);
        }
    }
}

// Pins the exact order of driver calls. The port is locked before the first command and unlocked
// after the factory number is read, and the driver is disconnected at the end. Values stored with
// preset do not appear in the trace.
TEST(SerialSearch, AnAttemptTrace)
{
    FakeFactory factory;
    factory.AnswerCode = 6; // 115200, the first rate tried
    factory.install();
    auto search = startSearch(3);
    search->WaitFor();
    const auto trace = factory.fakes.at(0)->trace();
    const std::vector<std::string> expected = {"OFDExchangeSuspended=True",
                                               "Disconnect()",
                                               "PortNumber=3",
                                               "Timeout=300",
                                               "ConnectionType=0",
                                               "ProtocolType=0",
                                               "Disconnect()",
                                               "ConnectionType=0",
                                               "ProtocolType=0",
                                               "ComNumber=3",
                                               "Timeout=1000",
                                               "SearchTimeout=600",
                                               "MaxCommandSendCount=1",
                                               "MaxAnswerReadCount=1",
                                               "BaudRate=6",
                                               "LockPort()",
                                               "GetDeviceMetrics()",
                                               "ReadSerialNumber()",
                                               "UnlockPort()",
                                               "Disconnect()"};
    EXPECT_EQ(trace, expected);
}

TEST(SerialSearch, AnUnreadableFactoryNumberIsShownAsUnknown)
{
    FakeFactory factory;
    factory.SerialResult = 1;
    factory.install();
    auto search = startSearch(3);
    search->WaitFor();
    // A failed read of the factory number does not undo the find. The fake has stored a number,
    // but the result code 1 makes the search ignore it.
    EXPECT_EQ(search->GetState().Text, "КАССА-Ф, COM3, 9600, ЗН: неизвестен");
    EXPECT_EQ(search->GetSerial(), "");
}

TEST(SerialSearch, StopEndsEveryWorkerAfterItsCurrentAttempt)
{
    FakeFactory factory;
    std::promise<void> release;
    // A shared future, because several workers wait for the same release. It is set before any
    // search starts, so no first attempt can slip past.
    factory.gate = release.get_future().share();
    factory.install();
    std::vector<std::shared_ptr<TVmTallyxSearchDevice>> searches;
    for (int port : {1, 3})
        searches.push_back(startSearch(port));
    // Stop must return without waiting for the worker: the gate opens only after this loop, so a
    // waiting Stop would hang here.
    for (auto& s : searches)
        s->Stop();
    release.set_value();
    for (auto& s : searches) {
        s->WaitFor();
        const TSearchState state = s->GetState();
        EXPECT_TRUE(state.Finished);
        EXPECT_FALSE(state.Succeded);
        EXPECT_EQ(state.Text, "Поиск отменен");
    }
    for (TFakeTallyx* fake : factory.fakes)
        EXPECT_LE(fake->callCount(TallyxMethod::GetDeviceMetrics), 1);
}
