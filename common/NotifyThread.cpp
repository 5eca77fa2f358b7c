#include "NotifyThread.h"

#include <QMetaObject>

#include <mutex>

namespace {

// Orders a posted call after everything its poster did before posting, in a way that
// ThreadSanitizer sees (Qt's own event-queue locks are invisible to it).
std::mutex gPostOrder;

} // namespace

TNotifyThread::TNotifyThread(TOnExecute onExecute) : FOnExecute(std::move(onExecute)) {}

TNotifyThread::~TNotifyThread()
{
    Terminate();
    Join();
}

void TNotifyThread::Join()
{
    wait();
    (void)FFinished.load(std::memory_order_acquire);
}

void TNotifyThread::run()
{
    if (FOnExecute)
        FOnExecute(this);
    FFinished.store(true, std::memory_order_release);
}

void TNotifyThread::Post(QObject* context, std::function<void()> fn)
{
    std::lock_guard<std::mutex> posting(gPostOrder);
    QMetaObject::invokeMethod(
        context,
        [fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> delivered(gPostOrder);
            }
            fn();
        },
        Qt::QueuedConnection);
}
