/*
 * Tests TTaskState, the progress and result of a background job, and TWorkThread, which runs such
 * a job on its own thread and reports its end on the user interface thread. TWaitingTask is the
 * job: it loops until the test releases it or the stop flag makes CheckStopFlag throw. Completions
 * are queued to the main thread, so a test has to process events, mostly through pumpUntil, before
 * it can see one. Stop is the exception and completes at once.
 */
#include "TaskState.h"
#include "WorkThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs until its stop flag is seen (or it is released), like the DHCP wait.
class TWaitingTask : public TWorkThread
{
public:
    // The worker must be joined here, while release, passes and the DoExecute override still
    // exist; in the base destructor they would already be gone.
    ~TWaitingTask() override { Shutdown(); }
    std::atomic<bool> release{false};
    std::atomic<int> passes{0};
    // Not atomic, so it has to be set before Execute starts the worker.
    bool throwForeign = false;

protected:
    void DoExecute() override
    {
        ++passes;
        State().Start(2);
        if (throwForeign)
            throw 42;
        while (!release) {
            // Throws ETaskCancelled once a stop is requested, which is the only way out of the
            // loop without release.
            State().CheckStopFlag();
            std::this_thread::yield();
        }
        State().StepProgress(2);
        State().setSuccessText("Готово");
        State().Success();
    }
};

// Lets queued completions arrive, for at most a few seconds.
template <typename Pred> bool pumpUntil(Pred pred)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more, so a completion that came with the last event batch still counts after the
    // time limit.
    return pred();
}

} // namespace

TEST(TaskState, ProgressAndStopTexts)
{
    TTaskState state;
    EXPECT_EQ(state.Percents(), 0);
    state.Start(2);
    EXPECT_TRUE(state.IsRunning());
    state.StepProgress(1);
    EXPECT_EQ(state.Percents(), 50);
    state.StepProgress(1);
    EXPECT_EQ(state.Percents(), 100);
    // A total of zero must not lead to a division by zero; progress and remaining time stay at 0.
    state.Start(0);
    state.StepProgress(5);
    EXPECT_EQ(state.Percents(), 0);
    EXPECT_EQ(state.TimeRemain(), 0u);

    state.Fail("нет связи");
    EXPECT_EQ(state.Text(), "Ошибка");
    EXPECT_EQ(state.FailedInfo(), "нет связи");
    EXPECT_FALSE(state.IsRunning());
    EXPECT_TRUE(state.Completed());
    // A failed state also stops the job at its next check, until Reset clears it.
    EXPECT_THROW(state.CheckStopFlag(), ETaskCancelled);

    state.UserCancel();
    EXPECT_EQ(state.Text(), "Операция отменена");
    EXPECT_EQ(state.FailedInfo(), "Операция отменена пользователем");
    EXPECT_TRUE(state.UserCancelled());

    state.Reset();
    EXPECT_NO_THROW(state.CheckStopFlag());
    state.setSuccessText("ok");
    state.Success();
    EXPECT_TRUE(state.Succeeded());
    EXPECT_EQ(state.Text(), "ok");
}

TEST(WorkThread, CompletionArrivesOnTheUserInterfaceThreadOnce)
{
    TWaitingTask task;
    int completions = 0;
    task.OnCompleted = [&](TWorkThread* sender) {
        EXPECT_EQ(sender, &task);
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++completions;
    };
    // Set before the start, so the pass runs straight through its loop.
    task.release = true;
    task.Execute();
    EXPECT_TRUE(task.Started());
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    EXPECT_FALSE(task.Started());
    EXPECT_TRUE(task.State().Succeeded());
    EXPECT_EQ(task.State().Text(), "Готово");
    // One more round of events would deliver a duplicate completion, if there were one.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);

    // A second pass runs on a new thread and completes again.
    task.Execute();
    ASSERT_TRUE(pumpUntil([&] { return completions > 1; }));
    EXPECT_EQ(task.passes, 2);
}

TEST(WorkThread, StopRightAfterExecuteStopsThePassAndCompletesAtOnce)
{
    TWaitingTask task;
    int completions = 0;
    task.OnCompleted = [&](TWorkThread*) { ++completions; };
    task.Execute();
    task.Stop(); // the worker may not even have started yet
    // No events were processed since Execute, so this completion came directly from Stop.
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(task.Started());
    EXPECT_FALSE(task.State().Succeeded());
    // The worker's start does not clear the stop asked for before it: it ends at its first check.
    EXPECT_EQ(task.State().Text(), "Операция отменена");
    // The queued completion of that pass is dropped.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
}

TEST(WorkThread, StopOfATaskThatSawItsFlagEndsWithTheCancelText)
{
    TWaitingTask task;
    task.Execute();
    // Makes sure the worker is inside its loop, unlike the test above, where it may not have
    // started. release stays false, so only the stop can end it.
    ASSERT_TRUE(pumpUntil([&] { return task.passes > 0 && task.State().IsRunning(); }));
    task.Stop();
    EXPECT_EQ(task.State().Text(), "Операция отменена");
    EXPECT_EQ(task.State().FailedInfo(), "Операция отменена");
}

TEST(WorkThread, AForeignExceptionFailsThePassInsteadOfEndingTheProcess)
{
    TWaitingTask task;
    // The task throws an int, which a handler for std::exception would not catch.
    task.throwForeign = true;
    bool done = false;
    task.OnCompleted = [&](TWorkThread*) { done = true; };
    task.Execute();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(task.State().Succeeded());
    EXPECT_EQ(task.State().Text(), "Ошибка");
}

TEST(WorkThread, DestroyingARunningTaskJoinsWithoutCallingTheDyingOwner)
{
    bool called = false;
    {
        TWaitingTask task;
        task.OnCompleted = [&](TWorkThread*) { called = true; };
        task.Execute();
        // The task must be running when the block ends. It is never released, so its destructor
        // has to request the stop and then wait for the thread.
        ASSERT_TRUE(pumpUntil([&] { return task.State().IsRunning(); }));
    }
    // A completion still queued for the destroyed task would be delivered here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
