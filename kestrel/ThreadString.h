#pragma once

#include <QString>

#include <mutex>

// A text shared between threads: each read returns a copy and each write replaces the whole
// text, both under the lock.
class TThreadString
{
public:
    QString Value() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FValue;
    }
    void setValue(const QString& value)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FValue = value;
    }

private:
    mutable std::mutex FLock;
    QString FValue;
};
