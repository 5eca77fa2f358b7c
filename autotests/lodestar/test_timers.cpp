/*
 * Runs TTimer under a live Qt event loop to pin down when it ticks, when it stops, on which
 * thread, and what destroying it does. The tests install a handler that records ticks, then wait
 * with QTest::qWait or qWaitFor, which process events so that ticks can arrive. The 2000 ms limits
 * only end a wait whose ticks do not come.
 */
#include "untTimer.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(TimersTest, RunsOnlyWithIntervalEnabledAndHandler)
{
    TTimer timer;
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(Timers().ItemByID(timer.ID()), &timer);
    int ticks = 0;
    timer.SetOnTimer([&](TTimer* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    });
    timer.SetInterval(0);
    timer.SetEnabled(true);
    QTest::qWait(50);
    EXPECT_EQ(timer.TimerID(), 0);
    EXPECT_EQ(ticks, 0);

    timer.SetInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
    EXPECT_NE(timer.TimerID(), 0);
    EXPECT_EQ(Timers().ItemByTimerID(timer.TimerID()), &timer);

    timer.SetEnabled(false);
    // Lets a tick already under way finish before the count is sampled; the following 50 ms would
    // hold about five ticks of a running 10 ms timer.
    QTest::qWait(20);
    const int stopped = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, stopped);
    EXPECT_EQ(timer.TimerID(), 0);
}

TEST(TimersTest, DisableThenEnableRestartsTheCountdown)
{
    TTimer timer;
    timer.SetInterval(200);
    Clock::time_point firstTick{};
    timer.SetOnTimer([&](TTimer*) {
        if (firstTick == Clock::time_point{})
            firstTick = Clock::now();
    });
    const auto start = Clock::now();
    timer.SetEnabled(true);
    QTest::qWait(100);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTick != Clock::time_point{}; }, 2000));
    // 100 ms pass before the restart and 200 ms after it, so the tick is due near 300 ms, and 280
    // leaves some slack. A countdown that had carried on would tick near 200 ms.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(firstTick - start).count(), 280);
}

TEST(TimersTest, StartedFromAnotherThreadTicksOnTheMainThread)
{
    TTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<bool> onMainThread{true};
    timer.SetOnTimer([&](TTimer*) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            onMainThread = false;
        ++ticks;
    });
    // Joined before the wait begins, so the starting thread has ended and cannot be the one that
    // delivers the awaited ticks.
    std::thread([&] {
        timer.SetInterval(10);
        timer.SetEnabled(true);
    }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
    EXPECT_TRUE(onMainThread);
}

TEST(TimersTest, DestroyedTimerNeverTicksAgain)
{
    std::atomic<int> ticks{0};
    auto timer = std::make_unique<TTimer>();
    const int32_t id = timer->ID();
    timer->SetOnTimer([&](TTimer*) { ++ticks; });
    timer->SetInterval(5);
    timer->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 1; }, 2000));
    timer.reset();
    const int atDestruction = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, atDestruction);
    EXPECT_EQ(Timers().ItemByID(id), nullptr);

    // Destroyed before its start request was handled.
    timer = std::make_unique<TTimer>();
    timer->SetOnTimer([&](TTimer*) { ++ticks; });
    timer->SetInterval(5);
    timer->SetEnabled(true);
    timer.reset();
    QTest::qWait(50);
    EXPECT_EQ(ticks, atDestruction);
}

TEST(TimersTest, HandlerMayDestroyItsTimer)
{
    auto timer = std::make_unique<TTimer>();
    int ticks = 0;
    timer->SetOnTimer([&](TTimer*) {
        ++ticks;
        timer.reset();
    });
    timer->SetInterval(5);
    timer->SetEnabled(true);
    // Room for about twelve 5 ms intervals, so a timer that outlived the reset would push the
    // count past one.
    QTest::qWait(60);
    EXPECT_EQ(ticks, 1);
}

} // namespace
