/*
 * Sends each message through one shared signal; every subscription is a queued connection that
 * filters by channel name, so handlers run later, from the receiver's event loop.
 */
#include "EventBus.h"

TEventBus& TEventBus::Instance()
{
    static TEventBus bus;
    return bus;
}

QMetaObject::Connection TEventBus::Subscribe(QObject* receiver, const QString& channel,
                                             std::function<void(const QString&)> handler)
{
    return connect(
        this, &TEventBus::Posted, receiver,
        [channel, handler = std::move(handler)](const QString& postedChannel, const QString& message) {
            if (postedChannel == channel)
                handler(message);
        },
        Qt::QueuedConnection);
}
