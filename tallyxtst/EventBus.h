#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The process-wide event bus: text messages posted on named channels. Post may be called from
// any thread; every subscriber receives the message queued on its own thread, and a subscriber
// that is destroyed receives nothing more (also nothing already queued).
class TEventBus : public QObject
{
    Q_OBJECT
public:
    static TEventBus& Instance();

    void Post(const QString& channel, const QString& message) { emit Posted(channel, message); }
    // Calls handler with each message of channel, in receiver's thread, while receiver lives.
    QMetaObject::Connection Subscribe(QObject* receiver, const QString& channel,
                                      std::function<void(const QString&)> handler);

signals:
    void Posted(const QString& channel, const QString& message);
};
