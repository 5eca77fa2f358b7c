#pragma once

#include "TaskState.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TNotifyThread;

// A long task run on a fresh worker thread per Execute. Its end is reported on the
// user-interface thread through OnCompleted, exactly once per pass: by the queued completion,
// or at once by Stop/Cancel after they joined the worker (the queued copy is then dropped).
// A derived task calls Shutdown() in its destructor, so its DoExecute never outlives it.
class TWorkThread : public QObject
{
public:
    using TCompletedEvent = std::function<void(TWorkThread* sender)>;

    TWorkThread();
    ~TWorkThread() override;

    // Starts a pass (user-interface thread). Started is true from here until the completion.
    virtual void Execute();
    // Ends the pass: the state's text shows the wait, then the worker is joined.
    virtual void Cancel();
    // Asks a running pass to stop and waits for it.
    void Stop();

    bool Started() const { return FStarted; }
    TTaskState& State() { return FState; }
    const QString& Name() const { return FName; }
    void setName(const QString& value) { FName = value; }
    TCompletedEvent OnCompleted;

protected:
    // The task's work, on the worker thread.
    virtual void DoExecute() {}
    // Detaches OnCompleted, stops the pass and joins the worker.
    void Shutdown();
    // Joins the worker, then runs the completion unless it ran already.
    void WaitForWorker();

private:
    void Completed(quint64 generation);

    std::unique_ptr<TNotifyThread> FThread;
    TTaskState FState;
    QString FName;
    std::atomic<bool> FStarted{false};
    quint64 FGeneration = 0;
    // The text the worker's pass ended with when it failed; read after the worker is joined.
    QString FEndText;
    bool FCompletionDone = true;
};
