/*
 * Runs DoExecute on a thread of its own and reports the end of a pass once. Completion can arrive
 * by the posted call or from WaitForWorker after the join, and whichever comes first wins.
 */
#include "WorkThread.h"

#include "NotifyThread.h"

TWorkThread::TWorkThread() = default;

TWorkThread::~TWorkThread() { Shutdown(); }

void TWorkThread::Execute()
{
    WaitForWorker();
    FThread.reset();
    FEndText.clear();
    // Marks this pass: a completion posted by pass 1 and delivered during pass 2 no longer matches
    // and is dropped.
    const quint64 generation = ++FGeneration;
    FCompletionDone = false;
    FStarted = true;
    FState.Reset();
    FThread.reset(TNotifyThread::CreateThread([this, generation](TNotifyThread*) {
        try {
            DoExecute();
        } catch (const std::exception& e) {
            FEndText = QString::fromUtf8(e.what());
            FState.Stop(FEndText, false);
        } catch (...) {
            FState.Fail("Неизвестная ошибка");
            FEndText = FState.Text();
        }
        TNotifyThread::Post(this, [this, generation] { Completed(generation); });
    }));
    FThread->start();
}

void TWorkThread::Cancel()
{
    FState.setText("Операция отменяется...");
    WaitForWorker();
    // A worker that ended its pass before the text above was set keeps its own last word.
    if (!FEndText.isEmpty())
        FState.setText(FEndText);
}

void TWorkThread::Stop()
{
    if (!FStarted)
        return;
    FState.Stop("Операция прервана", false);
    Cancel();
    if (FThread)
        FThread->Terminate();
    WaitForWorker();
}

void TWorkThread::Shutdown()
{
    // Cleared before the join, because WaitForWorker calls Completed and would otherwise call back
    // into an owner that may be going away.
    OnCompleted = nullptr;
    if (FStarted)
        FState.Stop("Операция прервана", false);
    WaitForWorker();
}

void TWorkThread::WaitForWorker()
{
    if (!FThread)
        return;
    FThread->Join();
    Completed(FGeneration);
}

void TWorkThread::Completed(quint64 generation)
{
    if (generation != FGeneration || FCompletionDone)
        return;
    FCompletionDone = true;
    FStarted = false;
    if (OnCompleted)
        OnCompleted(this);
}
