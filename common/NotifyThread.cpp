#include "NotifyThread.h"

#include <QMetaObject>

TNotifyThread::TNotifyThread(TOnExecute onExecute) : FOnExecute(std::move(onExecute)) {}

TNotifyThread::~TNotifyThread()
{
    Terminate();
    wait();
}

void TNotifyThread::run()
{
    if (FOnExecute)
        FOnExecute(this);
}

void TNotifyThread::Post(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}
