// The pages whose loops run on a worker: the connection test, the receipt test and the dump
// reader. Each run ends on the user-interface thread; the scripted fake reports any moment at
// which two threads used the driver at once.
#include "PageFixture.h"
#include "fmuConnection.h"
#include "fmuConnectionTest.h"
#include "fmuDump.h"
#include "fmuQuill.h"
#include "fmuReadDump.h"
#include "fmuTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Pumps events until the run is over. The end of a run is handled on this thread, so a wait that
// blocked would never see Running() turn false. Returns false when ms pass first.
template <typename P> bool waitIdle(P& page, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (page.Running() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !page.Running();
}

// As waitIdle, for any condition. It is evaluated on this thread, so whatever a worker changes for
// it must be atomic.
template <typename F> bool waitFor(F condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// findChild gives null for an unknown name and the callers use the result at once, so name must be
// the button's exact object name.
QPushButton* button(QWidget& page, const char* name) { return page.findChild<QPushButton*>(name); }

} // namespace

class WorkerPages : public PageFixture
{
protected:
    void TearDown() override
    {
        // Checked for every test of this fixture and of those derived from it, and before the base
        // class takes its own things down.
        EXPECT_FALSE(fake->concurrentUseSeen());
        PageFixture::TearDown();
    }

    // A click outside the worker's page and the driver method it ends in (none: it only sets
    // properties, and the fake's watch for two users at once is the check).
    struct OtherClick
    {
        std::function<void()> click;
        std::optional<TallyxMethod> method;
    };

    // Five clicks outside page while its worker runs, each made while the worker is inside a
    // request that the gate holds until the click waits for the driver. Each click runs after
    // that request and before the worker's next one, and none is refused.
    template <typename P>
    void clicksGoAfterTheRequestInFlight(
        P& page, TallyxMethod request, std::function<void(TFakeTallyx&)> serve = [](TFakeTallyx&) {},
        std::optional<OtherClick> otherClick = {})
    {
        TfmQuill other;
        const OtherClick click = otherClick.value_or(
            OtherClick{[&] { button(other, "btnGenerateToken")->click(); }, TallyxMethod::GenerateQuillToken});
        // The test thread closes the gate and the worker reports that it is held, so both flags
        // are atomic.
        std::atomic<bool> gateClosed{false}, held{false};
        int heldAt = 0; // the number of the held request; read under the driver session
        std::vector<int> requestsBetween;
        fake->onCall(request, [&](TFakeTallyx& f) {
            serve(f);
            // exchange opens the gate again in the same step, so one closing holds exactly one
            // request and the following ones pass freely.
            if (gateClosed.exchange(false)) {
                heldAt = f.callCount(request);
                held = true;
                QElapsedTimer guard; // only against a hang of a broken build
                guard.start();
                // The request stays unfinished until another thread is waiting for the driver,
                // which is the click made below. So the click is known to have arrived during the
                // request and not after it.
                while (!TDriverSession::OthersWaiting() && guard.elapsed() < 10000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        });
        if (click.method)
            fake->onCall(*click.method, [&](TFakeTallyx& f) {
                // Counts the worker's requests since the held one. If request 7 was held and the
                // click comes next, this is 7 - 7 = 0; had the worker got in first, it would be 8
                // - 7 = 1.
                requestsBetween.push_back(f.callCount(request) - heldAt);
                return 0;
            });
        button(page, "btnStart")->click();
        for (int round = 0; round < 5; ++round) {
            // Must come before the gate closes. In the other order the worker could report held at
            // once and this line would wipe the report, leaving the wait below to time out.
            held = false;
            gateClosed = true;
            ASSERT_TRUE(waitFor([&] { return held.load(); }));
            // Blocks this thread inside the click until the held request has returned and the
            // driver is free.
            click.click();
        }
        page.RequestStop();
        ASSERT_TRUE(waitIdle(page));
        // Five zeros, one per round, or an empty list when the click ends in no driver method and
        // so nothing was recorded.
        EXPECT_EQ(requestsBetween, std::vector<int>(click.method ? 5 : 0, 0));
        EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
    }
};

TEST_F(WorkerPages, AClickOnAnotherPageRunsAfterTheWorkersRequestInFlight)
{
    {
        SCOPED_TRACE("Проверка связи");
        TfmConnectionTest page;
        clicksGoAfterTheRequestInFlight(page, TallyxMethod::GetDeviceMetrics);
    }
    {
        SCOPED_TRACE("Тест");
        TfmTest page;
        page.edtCount->setText("0"); // until stopped
        clicksGoAfterTheRequestInFlight(page, TallyxMethod::PrintString);
    }
    {
        SCOPED_TRACE("Дамп");
        TfmReadDump page;
        page.Initialize();
        set(TallyxProp::DataBlockNumber, 1000000);
        // Every GetData needs a block to deliver, here a single byte. The huge block count set
        // above keeps the run from finishing before the five rounds are over.
        clicksGoAfterTheRequestInFlight(page, TallyxMethod::GetData,
                                        [](TFakeTallyx& f) { f.preset(TallyxProp::DataBlock, std::string("d")); });
    }
}

// The main window's own driver calls ("Настройка свойств", "Свойства драйвера...") wait for a
// worker's request in flight as a page's button does, and never run beside it.
TEST_F(WorkerPages, TheMainWindowsDriverCallsWaitForTheWorkersRequestInFlight)
{
    {
        // The window lives in a block of its own, so that it is destroyed before the fixture's
        // TearDown runs.
        TfmMain main;
        main.show();
        auto* page = main.Pages().PageByClass<TfmConnectionTest>();
        main.SetPage(page);
        for (const char* box : {"chkCheckFM", "chkUseShortStatus"}) // the worker asks GetDeviceMetrics
            page->findChild<QCheckBox*>(box)->setChecked(false);
        QAction* menuProperties = ActionByText(main, "Свойства драйвера...");
        ASSERT_NE(menuProperties, nullptr);
        const auto serveNothing = [](TFakeTallyx&) {};
        {
            SCOPED_TRACE("Настройка свойств");
            clicksGoAfterTheRequestInFlight(
                *page, TallyxMethod::GetDeviceMetrics, serveNothing,
                OtherClick{[&] { main.btnProperties->click(); }, TallyxMethod::ShowProperties});
        }
        {
            SCOPED_TRACE("Свойства драйвера...");
            clicksGoAfterTheRequestInFlight(
                *page, TallyxMethod::GetDeviceMetrics, serveNothing,
                OtherClick{[&] { menuProperties->trigger(); }, TallyxMethod::ShowProperties});
        }
        {
            SCOPED_TRACE("Пароль:");
            // Drops what was traced so far, so that the count below covers these five rounds only.
            take();
            clicksGoAfterTheRequestInFlight(*page, TallyxMethod::GetDeviceMetrics, serveNothing,
                                            OtherClick{[&] { QTest::keyClicks(main.edtPassword, "1"); }, {}});
            // Each round types one character, and each character sets the password once: 5 rounds,
            // 5 entries.
            EXPECT_EQ(Only(take(), {"Password="}).size(), 5u);
        }
        {
            SCOPED_TRACE("Связь shown");
            TfmConnection connection;
            connection.Initialize();
            set(TallyxProp::ComNumber, 7);
            clicksGoAfterTheRequestInFlight(*page, TallyxMethod::GetDeviceMetrics, serveNothing,
                                            OtherClick{[&] {
                                                           // show() does nothing on a widget that is already
                                                           // visible, so it is hidden first to make every round
                                                           // a real show.
                                                           connection.hide();
                                                           // Changes the choice on purpose, so that "COM7"
                                                           // afterwards can only come from reading ComNumber
                                                           // again.
                                                           connection.cbCOMNumber->setCurrentIndex(0);
                                                           connection.show(); // reads the driver at every show
                                                           EXPECT_EQ(connection.cbCOMNumber->currentText(), "COM7");
                                                       },
                                                       {}});
        }
        // Asked here because the fake goes away with the window; the check in TearDown sees only
        // the new one.
        EXPECT_FALSE(fake->concurrentUseSeen());
    }
    Driver(); // the window freed the driver and its fake: a new one for the fixture's end
}

TEST_F(WorkerPages, ConnectionTestChoosesItsRequestEachRoundAndShowsItsOwnFigures)
{
    TfmConnectionTest page;
    struct Case
    {
        bool fm, shortStatus;
        TallyxMethod request;
        Trace start;
        // Also gives the expected counters: {0, 0, 0, 4} means four requests, the last with error
        // 4, so RepCount is 4 and ErrCount is 1.
        std::vector<int> results; // the last request fails and stops the run
    } cases[] = {
        {false, false, TallyxMethod::GetDeviceMetrics, {"CheckFMConnection=False", "StatusCommand=2"}, {0, 0, 0, 4}},
        {false, true, TallyxMethod::GetShortECRStatus, {"CheckFMConnection=False", "StatusCommand=1"}, {0, 5}},
        {true, true, TallyxMethod::FNGetStatus, {"CheckFMConnection=True", "StatusCommand=1"}, {0, 0, 0, 0, 0, 6}},
    };
    // All cases share one page, so counters left from the run before would show. The last case
    // ticks both boxes: the FM check then decides the request, while StatusCommand still follows
    // the short status box.
    for (const Case& c : cases) {
        page.chkCheckFM->setChecked(c.fm);
        page.chkUseShortStatus->setChecked(c.shortStatus);
        page.chbStopOnError->setChecked(true);
        fake->setResults(c.request, c.results);
        take();
        button(page, "btnStart")->click();
        ASSERT_TRUE(waitIdle(page));
        Trace trace = take();
        // The two settings are written before the first request of the run.
        EXPECT_EQ(Trace(trace.begin(), trace.begin() + 2), c.start);
        EXPECT_EQ(Only(trace, {TallyxMethodName(c.request)}).size(), c.results.size());
        EXPECT_EQ(trace.back(), "Disconnect()");
        EXPECT_EQ(page.RepCount(), static_cast<int64_t>(c.results.size()));
        EXPECT_EQ(page.ErrCount(), 1);
        // A run shorter than a timer tick shows its own counters, not those of the run before.
        EXPECT_EQ(page.lblRepCount->text(), QString::number(c.results.size()));
        EXPECT_EQ(page.lblErrCount->text(), "1");
        // Lets the method succeed again, so that the scripted failure does not outlive its case.
        fake->setResults(c.request, {0});
    }
}

TEST_F(WorkerPages, StopOnErrorHoldsAlsoInTheFirstTickOfTime)
{
    // The recording clock never moves: elapsed time stays 0 for the whole run.
    TfmConnectionTest page;
    page.chbStopOnError->setChecked(true);
    // The very first request fails, so exactly one may be made. Stopping on an error must not
    // depend on elapsed time being above zero.
    fake->setResults(TallyxMethod::GetDeviceMetrics, {2});
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.RepCount(), 1);
}

TEST_F(WorkerPages, WhileRunningEveryActionStaysOffAndAStartAfterAStopNeverHangs)
{
    TfmConnectionTest page;
    // Counted on the worker and read by the waiting test thread.
    std::atomic<int> requests{0};
    fake->onCall(TallyxMethod::GetDeviceMetrics, [&](TFakeTallyx&) {
        ++requests;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    button(page, "btnStart")->click();
    EXPECT_TRUE(page.Running());
    // Several requests have gone through, so the worker is well inside its loop when the buttons
    // are checked.
    ASSERT_TRUE(waitFor([&] { return requests > 3; }));
    page.RunOperation([] {}); // any bracket on the page: its end enables every button
    EXPECT_FALSE(button(page, "btnStart")->isEnabled());
    EXPECT_FALSE(button(page, "btnConnectionTest")->isEnabled());
    EXPECT_FALSE(page.chkCheckFM->isEnabled());
    EXPECT_TRUE(button(page, "btnStop")->isEnabled());
    button(page, "btnStop")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_TRUE(button(page, "btnStart")->isEnabled());
    EXPECT_FALSE(button(page, "btnStop")->isEnabled());
    EXPECT_TRUE(page.chkCheckFM->isEnabled());
    // The stop follows the start at once and may come before the worker's first request. It must
    // not get lost, or the run would never end.
    button(page, "btnStart")->click();
    page.RequestStop();
    ASSERT_TRUE(waitIdle(page));
}

TEST_F(WorkerPages, DestroyingARunningPageStopsAndJoinsItsWorker)
{
    // Held by pointer so that the test can destroy the page in the middle of a run.
    auto page = std::make_unique<TfmConnectionTest>();
    std::atomic<int> requests{0};
    fake->onCall(TallyxMethod::GetDeviceMetrics, [&](TFakeTallyx&) {
        ++requests;
        return 0;
    });
    button(*page, "btnStart")->click();
    ASSERT_TRUE(waitFor([&] { return requests > 0; }));
    // The destructor has to wait for the worker: the handler above uses requests, and a thread
    // that outlived the page would go on calling it.
    page.reset();
    // Read after the page is gone; the same number after the event pump shows that no request came
    // later.
    const int after = requests;
    QCoreApplication::processEvents(); // a queued finish of the gone page is dropped
    EXPECT_EQ(requests, after);
}

TEST_F(WorkerPages, PrintTimingTestStopsAtTheFirstFailedLine)
{
    TfmConnectionTest page;
    // Two lines succeed and the third fails, so exactly three calls are expected.
    fake->setResults(TallyxMethod::PrintString, {0, 0, 3});
    take();
    // This test runs within the click itself, so its trace is complete on return and no waitIdle
    // is needed.
    button(page, "btnConnectionTest")->click();
    const Trace trace = take();
    EXPECT_EQ(Only(trace, {"PrintString()"}).size(), 3u);
    // The cut still follows after a failed line.
    EXPECT_EQ(Trace(trace.end() - 2, trace.end()), (Trace{"CutType=True", "CutCheck()"}));
    EXPECT_EQ(trace.front(), "StringForPrinting=Строка для печати");
    EXPECT_EQ(page.edtTime->text(), "0");
}

TEST_F(WorkerPages, ReceiptTestRunsItsRoundsInOrder)
{
    TfmTest page;
    page.edtCount->setText("2");
    take();
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    const Trace trace = take();
    // Keeps only the entries that mark the order. Of the registers just the first and the last are
    // kept, which is enough to place the reading between the cut and the receipt.
    Trace round = Only(trace, {"CutType", "CutCheck", "CheckType", "OpenCheck", "CancelCheck", "RegisterNumber=193",
                               "RegisterNumber=208", "Disconnect"});
    // Seven entries per round, twice, and a single Disconnect after the last round: 15 in all.
    EXPECT_EQ(round, (Trace{"CutType=True", "CutCheck()", "RegisterNumber=193", "RegisterNumber=208", "CheckType=0",
                            "OpenCheck()", "CancelCheck()", "CutType=True", "CutCheck()", "RegisterNumber=193",
                            "RegisterNumber=208", "CheckType=0", "OpenCheck()", "CancelCheck()", "Disconnect()"}));
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintString), 20);
    // 32 calls in two rounds are 16 per round, which fits registers 193 to 208 with both ends
    // included.
    EXPECT_EQ(fake->callCount(TallyxMethod::GetCashReg), 32);
    EXPECT_EQ(page.lblRepCount->text(), "2");
}

TEST_F(WorkerPages, ReceiptTestStoppedWithAReceiptOpenCancelsIt)
{
    TfmTest page;
    page.edtCount->setText("0"); // runs until stopped
    // Runs on the worker, inside the opening call. The call then returns 0, so the receipt is open
    // by the time the stop is noticed.
    fake->onCall(TallyxMethod::OpenCheck, [&](TFakeTallyx&) {
        page.RequestStop(); // "Прервать" between the opening and the cancel
        return 0;
    });
    take();
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    const Trace trace = take();
    // The stop ends the run only after the open receipt is cancelled; the disconnect comes last.
    EXPECT_EQ(Trace(trace.end() - 3, trace.end()), (Trace{"OpenCheck()", "CancelCheck()", "Disconnect()"}));
    EXPECT_EQ(fake->callCount(TallyxMethod::OpenCheck), 1);
}

TEST_F(WorkerPages, ReceiptTestStopOnErrorShowsTheError)
{
    TfmTest page;
    page.edtCount->setText("5");
    page.chkStopOnError->setChecked(true);
    // The opening itself fails, so there is no receipt to cancel and the run ends in the first of
    // its five rounds.
    fake->setResult(TallyxMethod::OpenCheck, 74);
    fake->setDescription(74, "Ошибка ОЗУ");
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(fake->callCount(TallyxMethod::CancelCheck), 0); // nothing was opened
    EXPECT_EQ(page.lblError->text(), "Ошибка: 74, Ошибка ОЗУ");
    EXPECT_EQ(page.lblErrorCount->text(), "1");
}

TEST_F(WorkerPages, ReceiptTestWithABadCountStartsNothing)
{
    TfmTest page;
    page.edtCount->setText("abc");
    take();
    button(page, "btnStart")->click();
    EXPECT_FALSE(page.Running());
    // The count is checked before the driver is touched, so not even a property is set.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors().size(), 1);
}

class DumpPage : public WorkerPages
{
protected:
    // DampRequest announces count blocks; block i is the bytes "<i>" + 0x00 + 0xFF.
    void serveBlocks(int count)
    {
        set(TallyxProp::DataBlockNumber, count);
        // Starts the numbering again at '0' for a test that serves more than one run.
        served = 0;
        fake->onCall(TallyxMethod::GetData, [this](TFakeTallyx& f) {
            const int i = served++;
            // The length 2 is needed because the zero byte would otherwise end the string. The
            // number is a single character, so this suits up to ten blocks.
            f.preset(TallyxProp::DataBlock, std::string(1, static_cast<char>('0' + i)) + std::string("\x00\xFF", 2));
            return 0;
        });
    }
    std::atomic<int> served{0};
};

TEST_F(DumpPage, ReadsAllBlocksAsRawBytesAndInterruptsTheStream)
{
    TfmReadDump page;
    page.Initialize();
    // Entry 11 of the list stands for code 86h, which is 134 in the trace below.
    page.cbDeviceCode->setCurrentIndex(11); // 86h
    serveBlocks(3);
    take();
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(take(), (Trace{"DeviceCode=134", "DampRequest()", "GetData()", "GetData()", "GetData()",
                             "InterruptDataStream()"}));
    // The literal is split after each \xFF because a digit right behind it would be read as part
    // of the hex escape. The length 9 is 3 blocks of 3 bytes and keeps the zero bytes in.
    EXPECT_EQ(page.Dump(), std::string("0\x00\xFF"
                                       "1\x00\xFF"
                                       "2\x00\xFF",
                                       9));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(button(page, "btnStart")->isEnabled());
    EXPECT_FALSE(button(page, "btnStop")->isEnabled());
    EXPECT_FALSE(page.ProgressBar->isVisible());

    QTemporaryDir dir;
    ui.saveFileName = dir.filePath("dump.bin");
    button(page, "btnSaveDump")->click();
    QFile file(ui.saveFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file holds the same 9 bytes, with no header and no conversion.
    EXPECT_EQ(file.readAll(), QByteArray("0\x00\xFF"
                                         "1\x00\xFF"
                                         "2\x00\xFF",
                                         9));
}

TEST_F(DumpPage, StopAfterThreeBlocksKeepsThemAndNoBoxAppears)
{
    TfmReadDump page;
    page.Initialize();
    set(TallyxProp::DataBlockNumber, 10);
    fake->onCall(TallyxMethod::GetData, [&](TFakeTallyx& f) {
        f.preset(TallyxProp::DataBlock, std::string("ab"));
        // The stop comes during the third call, whose block is still delivered and kept: three
        // times "ab".
        if (fake->callCount(TallyxMethod::GetData) == 3)
            page.RequestStop();
        return 0;
    });
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.Dump(), "ababab");
    // A stopped run interrupts the data stream just as a complete one does.
    EXPECT_EQ(fake->callCount(TallyxMethod::InterruptDataStream), 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DumpPage, AFailingBlockKeepsTheReceivedOnesAndShowsTheError)
{
    TfmReadDump page;
    page.Initialize();
    // Only the announced count of 5 and the reset of served are used from here; the next statement
    // replaces the GetData handler.
    serveBlocks(5);
    fake->onCall(TallyxMethod::GetData, [&](TFakeTallyx& f) {
        // served++ gives the value before the increment, so this is the second call: one block is
        // kept, then error 7 ends the run.
        if (served++ == 1)
            return 7;
        f.preset(TallyxProp::DataBlock, std::string("x"));
        return 0;
    });
    fake->setDescription(7, "Нет данных");
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.Dump(), "x");
    // After a failed block the stream is not interrupted, unlike after a stop or a complete run.
    EXPECT_EQ(fake->callCount(TallyxMethod::InterruptDataStream), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "warning");
    EXPECT_EQ(ui.messages[0].text, "Ошибка 7: Нет данных\n\r");
}

TEST_F(DumpPage, ZeroBlocksCompleteAtOnceAndAFailedRequestStartsNothing)
{
    TfmReadDump page;
    page.Initialize();
    // With nothing to read, the run must still end by itself and interrupt the stream once.
    serveBlocks(0);
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.Dump(), "");
    EXPECT_EQ(fake->callCount(TallyxMethod::InterruptDataStream), 1);

    fake->setResult(TallyxMethod::DampRequest, 55);
    take();
    button(page, "btnStart")->click();
    // The request is made within the click, before any worker starts, so a failure is known as
    // soon as click() returns.
    EXPECT_FALSE(page.Running());
    EXPECT_EQ(take(), (Trace{"DeviceCode=0", "DampRequest()"}));
    EXPECT_TRUE(button(page, "btnStart")->isEnabled());
}

TEST_F(DumpPage, WhileReadingOnlyStopIsUsableAndANewRunStartsFromZero)
{
    TfmReadDump page;
    page.Initialize();
    // A full first run, so that there are three old blocks which the second run must not show or
    // keep.
    serveBlocks(3);
    button(page, "btnStart")->click();
    ASSERT_TRUE(waitIdle(page));

    // inside tells the test that the worker has reached a block; release lets that block finish.
    std::atomic<bool> release{false}, inside{false};
    set(TallyxProp::DataBlockNumber, 5);
    fake->onCall(TallyxMethod::GetData, [&](TFakeTallyx& f) {
        inside = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        f.preset(TallyxProp::DataBlock, std::string("n"));
        return 0;
    });
    button(page, "btnStart")->click();
    ASSERT_TRUE(page.Running());
    EXPECT_EQ(page.lblCount->text(), "Получено блоков: 0"); // not the 3 of the last run
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));
    button(page, "btnStop")->click(); // the worker is inside its first block
    for (const char* name : {"btnStart", "btnDampRequest", "btnGetData", "btnInterruptDataStream", "btnViewData",
                             "btnSaveDump", "btnStop"})
        EXPECT_FALSE(button(page, name)->isEnabled()) << name; // until the worker has ended
    // Must come before waitIdle, since the worker cannot end while it is held in its block.
    release = true;
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.Dump(), "n"); // the block being read when stopped, and none of the last run
    EXPECT_TRUE(button(page, "btnGetData")->isEnabled());
}

TEST_F(DumpPage, ClosingThePageWhileReadingJoinsTheWorker)
{
    auto page = std::make_unique<TfmReadDump>();
    page->Initialize();
    std::atomic<int> blocks{0};
    set(TallyxProp::DataBlockNumber, 1000000);
    fake->onCall(TallyxMethod::GetData, [&](TFakeTallyx& f) {
        ++blocks;
        f.preset(TallyxProp::DataBlock, std::string("z"));
        return 0;
    });
    button(*page, "btnStart")->click();
    // Makes sure that the page is destroyed in the middle of reading, with a few blocks already
    // received.
    ASSERT_TRUE(waitFor([&] { return blocks > 2; }));
    page.reset();
    EXPECT_EQ(fake->callCount(TallyxMethod::InterruptDataStream), 1); // stopped cleanly
    // Delivers whatever the finished worker may have queued, which must not reach the destroyed
    // page.
    QCoreApplication::processEvents();
}

TEST_F(DumpPage, BlockButtonsShowTheCountAndTheBlockInHex)
{
    TfmReadDump page;
    page.Initialize();
    set(TallyxProp::DataBlockNumber, 12);
    button(page, "btnDampRequest")->click();
    EXPECT_EQ(page.edtBlockCount->text(), "12");
    // After a failed request the count box is emptied, so that it does not go on showing the 12 of
    // the call before.
    fake->setResult(TallyxMethod::DampRequest, 3);
    button(page, "btnDampRequest")->click();
    EXPECT_EQ(page.edtBlockCount->text(), "");
    std::string block;
    // 18 bytes are one full row of 16, F0 to FF, and two more that start again at F0.
    for (int i = 0; i < 18; ++i)
        block += static_cast<char>(0xF0 + i % 16);
    set(TallyxProp::DataBlock, block);
    button(page, "btnGetData")->click();
    // Every byte is followed by a space, also the last one of a row, and a new row starts after 16
    // bytes.
    EXPECT_EQ(memoText(page.Memo), "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \nF0 F1 ");
    EXPECT_EQ(page.edtBlockNumber->text(), "12");
}

TEST_F(DumpPage, ViewerGridSavesAndComparesTheSameBytes)
{
    TfmDump viewer;
    // 17 bytes give one full row of 16 and a second row with a single byte, at offset 10h.
    std::string dump(17, '\x11');
    dump[16] = '\xC8';
    viewer.SetDump(dump, {5, "Память"});
    ASSERT_EQ(viewer.Grid->rowCount(), 2);
    EXPECT_EQ(viewer.Grid->item(1, 0)->text(), "000010");
    EXPECT_EQ(viewer.Grid->item(1, 1)->text(), "C8");
    // A cell past the end of the dump exists but is blank.
    EXPECT_EQ(viewer.Grid->item(1, 2)->text(), "");
    QTemporaryDir dir;
    ui.saveFileName = dir.filePath("v.bin");
    viewer.Save();
    // First comparison: the viewer's bytes against the file it has just saved.
    ui.openFileName = ui.saveFileName;
    viewer.Compare();
    QFile longer(dir.filePath("long.bin"));
    ASSERT_TRUE(longer.open(QIODevice::WriteOnly));
    // The same bytes and one more. A comparison of the common length alone would call them equal,
    // so the size has to count too.
    longer.write(QByteArray(dump.data(), static_cast<int>(dump.size())) + "x");
    // Writes the buffered bytes out before the viewer opens the file by its name.
    longer.close();
    ui.openFileName = longer.fileName();
    viewer.Compare();
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].text, "Прошивка совпадает с эталонной.");
    EXPECT_EQ(ui.messages[1].text, "Прошивка не совпадает с эталонной.");
    TfmDump empty;
    empty.SetDump("", {});
    // An empty dump still gets one row, with its address and no data.
    EXPECT_EQ(empty.Grid->rowCount(), 1);
    EXPECT_EQ(empty.Grid->item(0, 0)->text(), "000000");
}
