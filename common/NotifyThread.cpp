#include "NotifyThread.h"

#include <QMetaObject>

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
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}
