/*
 * Finds out what systemd knows about a unit by running `systemctl show` and parsing its output.
 * The status, installed and running checks each take their answer from one such query, so each
 * call starts a process of its own and blocks the calling thread meanwhile.
 */
#include "ServiceManager.h"

#include <QProcess>

namespace {

QString& systemctlProgram()
{
    static QString program = QStringLiteral("systemctl");
    return program;
}

} // namespace

void SetSystemctlProgram(const QString& program)
{
    systemctlProgram() = program.isEmpty() ? QStringLiteral("systemctl") : program;
}

TServiceState QueryServiceState(const QString& name)
{
    const std::string service = name.toStdString();
    if (!IsValidServiceName(service))
        return {};
    QProcess process;
    // No shell: the unit name is one argument and cannot be read as an option (checked above).
    process.start(systemctlProgram(), {QStringLiteral("show"), QString::fromStdString(ServiceUnitName(service)),
                                       QStringLiteral("--property=LoadState,ActiveState,SubState")});
    if (!process.waitForStarted(kSystemctlTimeoutMs))
        return {};
    if (!process.waitForFinished(kSystemctlTimeoutMs)) {
        // The wait after the kill collects the ended process before QProcess is destroyed. A call
        // can block for three timeouts in all, 9 seconds: start, finish and this one.
        process.kill();
        process.waitForFinished(kSystemctlTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return ParseSystemdServiceState(process.readAllStandardOutput().toStdString());
}

int ServiceGetStatus(const QString& name) { return QueryServiceState(name).status; }

bool ServiceInstalled(const QString& name) { return QueryServiceState(name).installed; }

bool ServiceRunning(const QString& name) { return ServiceGetStatus(name) == ssRunning; }
