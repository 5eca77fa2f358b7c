#pragma once

// What /proc tells of another process's signals.
#include <QFile>
#include <QString>

#include <csignal>

// The bit of signal in a signal mask line of /proc/<pid>/status ("SigCgt:" caught, "ShdPnd:"
// pending for the process); false when the process or the line is gone.
inline bool ProcSignalBit(qint64 pid, const char* maskField, int signal)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray field(maskField);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return (line.mid(field.size()).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}
