/*
 * Runs the wizard window against fake devices, so that a test can walk its pages and inspect what
 * was sent. SetUp replaces process-wide services and factories: the wizard's driver gets one fake
 * scripted from tables, and each worker gets its own, scripted from workerTables and kept for the
 * test. A test adjusts the fields, calls MakeWindow and then Walk, with a callback such as
 * TypeEntry filling in each page. Workers run on their own threads, so the list of their fakes is
 * locked. TearDown destroys the window before the services it relies on.
 */
#pragma once

// A wizard window over scripted fakes: the wizard's driver, one fake per worker driver, a list
// of serial ports, a free UDP port for discovery and a temporary common data folder.

#include "ComportUtils.h"
#include "FakeTallyx.h"
#include "RNMUtil.h"
#include "TallyxDevice.h"
#include "UiServices.h"
#include "fmuMain.h"
#include "fmuSearchDevice.h"
#include "fmuSelectPortType.h"
#include "fmuSelectWorkType.h"
#include "fmuTCPParams.h"
#include "untController.h"
#include "untDriver.h"
#include "untUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

using Names = std::vector<std::string>;
using Trace = std::vector<std::string>;

// The page lists one after the other.
inline Names Concat(std::initializer_list<Names> parts)
{
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The page names of a walk: the way in over a serial port or TCP, and the pages of a job whose
// parameters are typed in.
inline const Names kSerialEntry = {"TfmConnectDevice", "TfmSelectPortType", "TfmSearchDevice", "TfmSelectWorkType"};
// The two ways in differ only in their third page.
inline const Names kTCPEntry = {"TfmConnectDevice", "TfmSelectPortType", "TfmTCPParams", "TfmSelectWorkType"};
// The tail ends on the page the walk began with. Joined to either entry by Concat it makes 13
// names, which is the form Walk returns.
inline const Names kTypedTail = {"TfmFFD",          "TfmOFDParams",           "TfmUserParams",        "TfmINN",
                                 "TfmWorkMode",     "TfmFiscalizationBefore", "TfmFiscalizationInfo", "TfmFinalMessage",
                                 "TfmConnectDevice"};

// Types a text into an edit as the user does, so its key filter or validator runs.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    // Typing goes through the validator one character at a time, so the edit may end up with less
    // than the given text. setText would bypass that check.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The same serial is answered by table 18 and by ReadSerialNumber and goes into CalcRNM, so the
// sources agree as long as they all use this constant.
inline const char* const kKKTSerial = "0000000000012345";
inline const char* const kFNSerial = "9999078900001234";
inline const char* const kINN = "7707083893";
inline const char* const kOFDINN = "7704358518";

// The register's tables: (table, row, field) -> value.
using TTables = std::map<std::tuple<int, int, int>, TVariant>;

// Lets queued events and timers run until pred holds (at most a few seconds).
template <typename Pred> bool PumpUntil(Pred pred, int ms = 5000)
{
    // The predicate is tested before any events are processed and once more at the end, so it may
    // be called again after it has held and should have no side effects. A condition that becomes
    // true during the last pass still counts.
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// The method calls of a trace, in order ("GetECRStatus()").
inline Trace Calls(const Trace& trace)
{
    // Only lines ending in "()" are calls. A property line such as "TableNumber=18" is dropped.
    Trace calls;
    for (const auto& line : trace)
        if (line.size() > 2 && line.compare(line.size() - 2, 2, "()") == 0)
            calls.push_back(line);
    return calls;
}

// The recording services, safe for a worker's sleeps and clock while the test thread runs.
// What an operator does on the pages of the way in: the port type (serial or TCP), the device
// search (waits for its end), the TCP check and the job of row jobRow.
inline void TypeEntry(TParamPage* page, bool useTCP, int jobRow)
{
    // A cast to another page's class gives null, as does a null page, so this one function can be
    // handed every page of a walk and acts only on those it knows.
    if (auto* p = qobject_cast<TfmSelectPortType*>(page))
        p->listBox->setCurrentRow(useTCP ? 1 : 0);
    if (auto* p = qobject_cast<TfmSearchDevice*>(page)) {
        // The search runs on workers, so events are pumped until all have finished and only then
        // is the view refreshed. A failed assertion leaves this function only, and the calling
        // test goes on.
        ASSERT_TRUE(PumpUntil([p] { return p->AllFinished(); }));
        p->UpdateView();
    }
    if (auto* p = qobject_cast<TfmTCPParams*>(page))
        p->btnCheckConnection->click();
    if (auto* p = qobject_cast<TfmSelectWorkType*>(page))
        p->listBox->setCurrentRow(jobRow);
}

// Only the two overrides below take the lock. The other inherited members are not guarded here, so
// they belong to the test thread.
class TThreadSafeUi : public TRecordingUiServices
{
public:
    void sleepMs(int ms) override
    {
        std::lock_guard<std::mutex> lock(FLock);
        TRecordingUiServices::sleepMs(ms);
    }
    quint32 tickCount() override
    {
        std::lock_guard<std::mutex> lock(FLock);
        return TRecordingUiServices::tickCount();
    }

private:
    std::mutex FLock;
};

// Scripts a fake as a register with the given tables: reads answer from them (93 when
// missing), writes go into them and into the write log.
inline void ScriptTables(TFakeTallyx& fake, std::shared_ptr<TTables> tables, std::shared_ptr<Trace> writes)
{
    // The address of a field is read from the properties set before the call: table 18, row 1,
    // field 4 finds the serial kFNSerial.
    auto key = [](TFakeTallyx& f) {
        return std::make_tuple(f.value(TallyxProp::TableNumber).toInt(), f.value(TallyxProp::RowNumber).toInt(),
                               f.value(TallyxProp::FieldNumber).toInt());
    };
    // The handlers hold shared pointers, so the tables live as long as the fake, and a test that
    // changes their content changes the next answer.
    fake.onCall(TallyxMethod::ReadTable, [tables, key](TFakeTallyx& f) {
        auto it = tables->find(key(f));
        if (it == tables->end())
            return 93;
        // A caller may read the value as text or as a number, so both properties are filled. A
        // value stored as text gives 0 as its number.
        f.preset(TallyxProp::ValueOfFieldString, it->second.toString());
        f.preset(TallyxProp::ValueOfFieldInteger, it->second.isString() ? 0 : it->second.toInt());
        return 0;
    });
    fake.onCall(TallyxMethod::WriteTable, [tables, writes, key](TFakeTallyx& f) {
        // The value is the one set last.
        TVariant value;
        // Both value properties may still hold something from an earlier call, so the trace is
        // searched backwards for the one assigned last. With "ValueOfFieldString=a" followed by
        // "ValueOfFieldInteger=5", 5 is stored.
        for (auto it = f.trace().rbegin(); it != f.trace().rend(); ++it) {
            if (it->rfind("ValueOfFieldString=", 0) == 0) {
                value = f.value(TallyxProp::ValueOfFieldString);
                break;
            }
            if (it->rfind("ValueOfFieldInteger=", 0) == 0) {
                value = f.value(TallyxProp::ValueOfFieldInteger);
                break;
            }
        }
        const auto [t, r, fl] = key(f);
        (*tables)[key(f)] = value;
        // The log is optional. A line reads like "T17 R1 F17=2": table, row, field and the value
        // as text.
        if (writes)
            writes->push_back("T" + std::to_string(t) + " R" + std::to_string(r) + " F" + std::to_string(fl) + "=" +
                              value.toString());
        return 0;
    });
    fake.onCall(TallyxMethod::GetFieldStruct, [](TFakeTallyx& f) {
        f.preset(TallyxProp::FieldType, false);
        return 0;
    });
}

// A worker's driver control over a fake that the test keeps.
class TSharedControl : public ITallyxControl
{
public:
    // The wizard owns and destroys this wrapper while the fake is shared with the test, so a
    // worker's trace can still be read after its driver is gone.
    explicit TSharedControl(std::shared_ptr<TFakeTallyx> fake) : FFake(std::move(fake)) {}
    TVariant get(TallyxProp prop) override { return FFake->get(prop); }
    void set(TallyxProp prop, const TVariant& value) override { FFake->set(prop, value); }
    int call(TallyxMethod method) override { return FFake->call(method); }

private:
    std::shared_ptr<TFakeTallyx> FFake;
};

// The scripted handlers capture the fixture and read plain fields such as ecrMode or tcpResult
// when called, so a change applies from the next call. The table pointers are copied when a fake
// is created: to affect an existing driver, change the content of the map and do not replace the
// pointer.
class WizardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetController();
        SetUiServices(&ui);
        // Any driver left from before is dropped, so that the next one has to come from the
        // factory installed below.
        FreeDriver();
        qputenv(kCommonDataEnv, dataFolder.path().toLocal8Bit());
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TFakeTallyx>();
            // The driver owns the fake. This raw pointer is valid only while that driver lives,
            // and each newly created driver replaces it.
            fake = control.get();
            ScriptRegister(*fake);
            return control;
        });
        SetTallyxDeviceFactory([this] {
            auto worker = std::make_shared<TFakeTallyx>();
            ScriptWorker(*worker);
            // Several workers may ask for a driver at once, so the shared list is locked. The new
            // fake is fully scripted before it is added.
            std::lock_guard<std::mutex> lock(workerLock);
            workers.push_back(worker);
            return std::unique_ptr<ITallyxControl>(std::make_unique<TSharedControl>(worker));
        });
        SetSerialPortSource([] {
            return std::vector<TSerialPortInfo>{
                {"ttyS0", "/dev/ttyS0", "Порт 1", false, 0, false, 0},
                {"ttyS1", "/dev/ttyS1", "Порт 2", true, 0x1A86, true, 0x7523},
                {"ttyS2", "/dev/ttyS2", "Модем", true, 0x0E8D, true, 0x0003},
                {"ttyS3", "/dev/ttyS3", "Порт 4", false, 0, false, 0},
            };
        });
        // Binding to port 0 makes the system choose a free port. The probe socket closes when
        // SetUp ends, which leaves the number free for the wizard's own listener.
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        TfmTCPParams::ListenPort() = probe.localPort();
        // This has to come before the first driver is created, because ScriptRegister hands the
        // current table pointers to the fake.
        InitRegister();
    }

    void TearDown() override
    {
        // The window goes first because its pages use the driver and the services removed below.
        // The services must be unset here as well, since ui is a member and dies with the fixture.
        window.reset();
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetTallyxDeviceFactory(nullptr);
        SetSerialPortSource(nullptr);
        SetUiServices(nullptr);
        qunsetenv(kCommonDataEnv);
        ResetController();
    }

    // The register as the wizard's driver sees it.
    void InitRegister()
    {
        // Field 3 of table 18 is calculated from the INN and the serial, so it stays consistent
        // when those constants change. Table 16 keeps each network address as four fields with one
        // octet each, while table 22 keeps each as a single string.
        tables = std::make_shared<TTables>(TTables{
            {{18, 1, 1}, kKKTSerial},
            {{18, 1, 2}, kINN},
            {{18, 1, 3}, CalcRNM("5", kINN, kKKTSerial)},
            {{18, 1, 4}, kFNSerial},
            {{18, 1, 7}, "ООО \"Ромашка\""},
            {{18, 1, 8}, "Иванов"},
            {{18, 1, 9}, "г. Москва"},
            {{18, 1, 10}, "ОФД-Я"},
            {{18, 1, 11}, "ofd.example.ru"},
            {{18, 1, 12}, kOFDINN},
            {{18, 1, 14}, "Магазин"},
            {{18, 1, 15}, "shop@example.ru"},
            {{17, 1, 17}, 2},
            {{19, 1, 1}, "ofd.server.ru"},
            {{19, 1, 2}, 7777},
            {{16, 1, 1}, 0},
            {{16, 1, 2}, 10},
            {{16, 1, 3}, 192},
            {{16, 1, 4}, 168},
            {{16, 1, 5}, 1},
            {{16, 1, 6}, 50},
            {{16, 1, 7}, 192},
            {{16, 1, 8}, 168},
            {{16, 1, 9}, 1},
            {{16, 1, 10}, 1},
            {{16, 1, 11}, 255},
            {{16, 1, 12}, 255},
            {{16, 1, 13}, 255},
            {{16, 1, 14}, 0},
            {{16, 1, 15}, 8},
            {{16, 1, 16}, 8},
            {{16, 1, 17}, 8},
            {{16, 1, 18}, 8},
            {{21, 1, 4}, 7778},
            {{21, 1, 7}, "shop-wifi"},
            {{21, 1, 8}, "secret"},
            {{22, 1, 1}, 0},
            {{22, 1, 2}, "192.168.2.50"},
            {{22, 1, 3}, "255.255.255.0"},
            {{22, 1, 4}, "192.168.2.1"},
            {{22, 1, 5}, "8.8.4.4"},
        });
        writes = std::make_shared<Trace>();
        modelParams = {{72, 18}, {73, 19}, {75, 24}, {28, false}, {35, true}};
    }

    void ScriptRegister(TFakeTallyx& f)
    {
        ScriptTables(f, tables, writes);
        f.preset(TallyxProp::DriverMajorVersion, 4);
        f.preset(TallyxProp::DriverMinorVersion, 16);
        f.preset(TallyxProp::DriverRelease, 0);
        f.preset(TallyxProp::DriverBuild, 700);
        f.preset(TallyxProp::SysAdminPassword, 30);
        f.preset(TallyxProp::ComputerName, "192.168.1.50");
        f.preset(TallyxProp::TCPPort, 7778);
        f.preset(TallyxProp::UModel, 19);
        f.preset(TallyxProp::UDescription, " КАССА-Ф ");
        // A parameter that is not in modelParams answers 93, the code ScriptTables uses for a
        // missing field.
        f.onCall(TallyxMethod::ReadModelParamValue, [this](TFakeTallyx& d) {
            auto it = modelParams.find(d.value(TallyxProp::ModelParamNumber).toInt());
            if (it == modelParams.end())
                return 93;
            d.preset(TallyxProp::ModelParamValue, it->second);
            return 0;
        });
        f.onCall(TallyxMethod::GetECRStatus, [this](TFakeTallyx& d) {
            // The properties are filled whatever ecrResult is, so a test can combine any mode with
            // a failing call.
            d.preset(TallyxProp::ECRMode, ecrMode);
            d.preset(TallyxProp::ECRSoftVersion, "D.1");
            d.preset(TallyxProp::ECRSoftDate, 44000.0);
            d.preset(TallyxProp::Date, 45322.0);
            d.preset(TallyxProp::Time, 0.5);
            return ecrResult;
        });
        f.onCall(TallyxMethod::FNGetInfoExchangeStatus, [this](TFakeTallyx& d) {
            d.preset(TallyxProp::MessageCount, messageCount);
            return 0;
        });
        f.onCall(TallyxMethod::ReadSerialNumber, [](TFakeTallyx& d) {
            d.preset(TallyxProp::SerialNumber, kKKTSerial);
            return 0;
        });
        f.onCall(TallyxMethod::FNGetSerial, [](TFakeTallyx& d) {
            d.preset(TallyxProp::SerialNumber, kFNSerial);
            return 0;
        });
        f.onCall(TallyxMethod::FNGetFiscalizationResult, [](TFakeTallyx& d) {
            d.preset(TallyxProp::Date, 45322.0);
            d.preset(TallyxProp::Time, 0.5);
            d.preset(TallyxProp::DocumentNumber, 17);
            d.preset(TallyxProp::FiscalSignAsString, "3522109374");
            d.preset(TallyxProp::TaxType, 1);
            d.preset(TallyxProp::WorkMode, 0);
            d.preset(TallyxProp::INN, kINN);
            return 0;
        });
        f.onCall(TallyxMethod::GetFontMetrics, [](TFakeTallyx& d) {
            d.preset(TallyxProp::CharWidth, 12);
            d.preset(TallyxProp::PrintWidth, 576);
            return 0;
        });
        f.onCall(TallyxMethod::FNCloseFiscalMode, [this](TFakeTallyx& d) {
            // The closing document is number 18, one after the 17 given by
            // FNGetFiscalizationResult. It is filled in even when closeResult reports a failure.
            d.preset(TallyxProp::DocumentNumber, 18);
            d.preset(TallyxProp::FiscalSignAsString, "1234567890");
            return closeResult;
        });
        f.onCall(TallyxMethod::FNFindDocument, [](TFakeTallyx& d) {
            d.preset(TallyxProp::Date, 45322.0);
            d.preset(TallyxProp::Time, 0.25);
            return 0;
        });
        f.onCall(TallyxMethod::FNGetCurrentSessionParams, [](TFakeTallyx& d) {
            d.preset(TallyxProp::SessionNumber, 41);
            return 0;
        });
    }

    // A worker's own driver: on a serial port it answers on COM2 at 115200 only; over TCP
    // and for table reads it answers from the worker tables.
    void ScriptWorker(TFakeTallyx& f)
    {
        // Workers get no write log, so writes holds only what the wizard's own driver wrote.
        ScriptTables(f, workerTables, nullptr);
        f.onCall(TallyxMethod::GetDeviceMetrics, [this](TFakeTallyx& d) {
            // The hook runs before the port and speed are checked, so it sees the failing attempts
            // too.
            if (searchHook)
                searchHook();
            // Only port 2 combined with answerBaudCode gets an answer. Every other pair fails with
            // -1, so the search has to reach that combination.
            if (d.value(TallyxProp::ComNumber).toInt() != 2 || d.value(TallyxProp::BaudRate).toInt() != answerBaudCode)
                return -1;
            d.preset(TallyxProp::UModel, 19);
            d.preset(TallyxProp::UDescription, " КАССА-Ф ");
            return 0;
        });
        f.onCall(TallyxMethod::ReadSerialNumber, [](TFakeTallyx& d) {
            d.preset(TallyxProp::SerialNumber, kKKTSerial);
            return 0;
        });
        // The counter is created per fake, so each worker counts its own polls, and it is shared
        // because the handler outlives this function. The handler below is registered after
        // ScriptTables so that it takes the place of that function's ReadTable.
        auto polls = std::make_shared<int>(0);
        // The DHCP state reaches 10 after a few polls.
        f.onCall(TallyxMethod::ReadTable, [this, polls](TFakeTallyx& d) {
            const int table = d.value(TallyxProp::TableNumber).toInt(),
                      field = d.value(TallyxProp::FieldNumber).toInt();
            if (table == 16 && field == 2) {
                if (dhcpHook)
                    dhcpHook();
                ++*polls;
                // With dhcpPollsNeeded at 3 the successive reads give 3, 3 and 10.
                d.preset(TallyxProp::ValueOfFieldInteger, *polls >= dhcpPollsNeeded ? 10 : 3);
                return 0;
            }
            auto it = workerTables->find({table, d.value(TallyxProp::RowNumber).toInt(), field});
            if (it == workerTables->end())
                return 93;
            // Only the number is filled in here, unlike in ScriptTables, which also gives the
            // text.
            d.preset(TallyxProp::ValueOfFieldInteger, it->second.toInt());
            return 0;
        });
        f.onCall(TallyxMethod::GetECRStatus, [this](TFakeTallyx& d) {
            d.setDescription(2, "Нет связи");
            return tcpResult;
        });
    }

    void MakeWindow(bool brisa = false)
    {
        if (brisa) {
            // Opening the file for writing is enough to create it empty. It is closed at the end
            // of this block, before the window gets the folder.
            QFile ini(brisaFolder.filePath("Brisa.ini"));
            ini.open(QIODevice::WriteOnly);
        }
        window = std::make_unique<TfmMain>(WizardPages(), brisa ? brisaFolder.path() : plainFolder.path());
        window->show();
        QApplication::processEvents();
    }

    TParamPage* Page() const { return GetController().CurrentPage; }
    // Without a current page this is an empty string, so Walk can compare names without a null
    // check.
    std::string Current() const { return Page() ? Page()->ClassName() : std::string(); }
    template <typename T> T* PageOf() const
    {
        // The lookup goes by the class name in the meta object, so T needs its own Q_OBJECT. The
        // result is null when the page is of another class.
        return qobject_cast<T*>(GetController().FindPageByClass(T::staticMetaObject.className()));
    }

    // Presses Next, typing on each page first, until the page stop (or no page change).
    Names Walk(const std::function<void(TParamPage*)>& type, const std::string& stop, int maxSteps = 40)
    {
        // The starting page is recorded but not compared with stop, so a walk can begin and end on
        // the same page, as one through kTypedTail does.
        Names seen{Current()};
        for (int i = 0; i < maxSteps; ++i) {
            if (type)
                type(Page());
            window->btnNext->click();
            seen.push_back(Current());
            // A page that refuses Next stays current, so its name ends the list twice, as in
            // "TfmINN", "TfmINN". maxSteps bounds a walk that never meets either condition.
            if (seen.back() == stop || seen.back() == seen[seen.size() - 2])
                break;
        }
        return seen;
    }

    std::vector<TFakeTallyx*> Workers()
    {
        // The list is copied under the lock. The pointers stay valid afterwards because workers
        // keeps every fake until the fixture is destroyed.
        std::lock_guard<std::mutex> lock(workerLock);
        std::vector<TFakeTallyx*> result;
        for (auto& worker : workers)
            result.push_back(worker.get());
        return result;
    }

    TThreadSafeUi ui;
    // Null until the wizard's driver is first created.
    TFakeTallyx* fake = nullptr;
    std::unique_ptr<TfmMain> window;
    std::shared_ptr<TTables> tables;
    std::shared_ptr<Trace> writes;
    // Field 2 of table 16 is left out because the workers' ReadTable handler computes it from the
    // number of polls.
    std::shared_ptr<TTables> workerTables = std::make_shared<TTables>(TTables{
        {{16, 1, 1}, 0}, {{16, 1, 3}, 192}, {{16, 1, 4}, 168}, {{16, 1, 5}, 1}, {{16, 1, 6}, 50}, {{21, 1, 4}, 7778}});
    std::map<int, TVariant> modelParams;
    std::mutex workerLock;
    std::vector<std::shared_ptr<TFakeTallyx>> workers; // kept after their driver objects are gone
    int ecrMode = 4;
    int messageCount = 0;
    int closeResult = 0;
    int tcpResult = 0;
    int ecrResult = 0;      // GetECRStatus of the wizard's driver
    int answerBaudCode = 6; // the searched register answers at 115200
    int dhcpPollsNeeded = 3;
    // Run on the workers' threads: in each search attempt, and at each DHCP state read.
    std::function<void()> searchHook, dhcpHook;
    // The wizard is given plainFolder or brisaFolder, and the ini file is created only in the
    // latter, so the two kinds of window cannot affect each other. All four folders are deleted
    // with the fixture.
    QTemporaryDir dataFolder, plainFolder, brisaFolder, files;
};
