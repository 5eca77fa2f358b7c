/*
 * Tests the worker thread and the About box. The thread tests cover a worker that ends by itself
 * and one destroyed while running, and both depend on a posted call running only when the user
 * interface thread processes its events. The About test replaces the UI services with a recorder,
 * so a click stores the address instead of opening it.
 */
#include "NotifyThread.h"
#include "UiServices.h"
#include "fmuAbout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

TEST(NotifyThread, RunsTheMethodAndPostsTheFinishToTheUserInterfaceThread)
{
    QObject page;
    std::atomic<int> rounds{0};
    // A plain bool is enough, as the posted call and the loop below run on the same thread.
    bool finishedOnUiThread = false;
    std::unique_ptr<TNotifyThread> worker(TNotifyThread::CreateThread([&](TNotifyThread* self) {
        while (!self->Terminated() && rounds < 100)
            ++rounds;
        TNotifyThread::Post(&page, [&] { finishedOnUiThread = QThread::currentThread() == qApp->thread(); });
    }));
    EXPECT_FALSE(worker->isRunning()); // created suspended
    worker->start();
    QElapsedTimer timer;
    timer.start();
    // No event loop is running in the test, so the posted call arrives only through processEvents;
    // five seconds bound the wait.
    while (!finishedOnUiThread && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(finishedOnUiThread);
    EXPECT_EQ(rounds, 100);
}

TEST(NotifyThread, DestroyingARunningWorkerStopsAndJoinsItWithoutDeadlock)
{
    std::atomic<bool> started{false};
    auto page = std::make_unique<QObject>();
    auto* worker = TNotifyThread::CreateThread([&](TNotifyThread* self) {
        started = true;
        while (!self->Terminated())
            QThread::usleep(100);
        TNotifyThread::Post(page.get(), [] { FAIL() << "the page is gone"; });
    });
    worker->start();
    // Waits until the method has begun, so that delete meets a running worker.
    while (!started)
        QThread::usleep(100);
    delete worker; // sets the stop flag and waits; the finish is only queued
    page.reset();  // a queued finish for a destroyed page is dropped
    // If the posted call had outlived its page, it would run here and fail the test.
    QCoreApplication::processEvents();
}

TEST(AboutBox, TitleVersionLinesAndLinks)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    std::unique_ptr<TfmAbout> box(
        CreateAboutBox(nullptr, "Vellumark: Driver test KKT", {"Версия теста: 1.0.0.1 (64-bit)"}));
    EXPECT_EQ(box->NameLabel->text(), "Vellumark: Driver test KKT");
    ASSERT_EQ(box->lbVersion->count(), 1);
    EXPECT_EQ(box->lbVersion->item(0)->text(), "Версия теста: 1.0.0.1 (64-bit)");
    EXPECT_EQ(box->windowTitle(), "О программе");
    box->lblURLClick();
    box->lblSupportMailClick();
    ASSERT_EQ(ui.openedUrls.size(), 2);
    EXPECT_TRUE(ui.openedUrls[1].startsWith("mailto:"));
    // Clears the global pointer before the recorder goes out of scope.
    SetUiServices(nullptr);
}
