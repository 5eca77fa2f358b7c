#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

// A thread that runs one method of its owner. It is created suspended (start() runs it) and
// does not free itself. Destroying it sets the stop flag and waits for the thread to end; the
// worker never blocks on the user-interface thread (finish routines are queued with Post), so
// the wait cannot deadlock.
class TNotifyThread : public QThread
{
public:
    using TOnExecute = std::function<void(TNotifyThread*)>;

    static TNotifyThread* CreateThread(TOnExecute onExecute) { return new TNotifyThread(std::move(onExecute)); }
    explicit TNotifyThread(TOnExecute onExecute);
    ~TNotifyThread() override;

    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits until the thread has ended; what it did is then visible to the caller (also to a
    // race checker, which cannot see QThread's own wait).
    void Join();

    // Queues fn to run on context's thread; dropped when context is destroyed first.
    static void Post(QObject* context, std::function<void()> fn);

protected:
    void run() override;

private:
    TOnExecute FOnExecute;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};
