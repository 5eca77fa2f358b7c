// The three programs started for real, offscreen: SIGTERM, SIGINT and SIGHUP end them as a
// close of their main window does (a normal exit, the settings written, the socket file
// removed), and the server's registration switches write and remove its record.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// True once the process catches the signal (its handler is installed).
bool catches(qint64 pid, int signal)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

class Program
{
public:
    Program(const QString& binary, const QTemporaryDir& home, const QStringList& args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_DIRS", home.filePath("etc"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("TALLYX_DRIVER", "sim");
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // the exit path is tested here, not Qt's leaks
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(binary, args);
    }
    ~Program()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    bool waitUntilItCatches(int signal)
    {
        if (!FProcess.waitForStarted(10000))
            return false;
        for (int i = 0; i < 600; ++i) {
            if (catches(FProcess.processId(), signal))
                return true;
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }
    // True when the program ended by itself within the time with exit code 0.
    bool endsCleanly(int ms = 30000)
    {
        return FProcess.waitForFinished(ms) && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == 0;
    }
    // Sends the signal; true when the program then ended by itself with exit code 0.
    bool endsCleanlyOn(int signal)
    {
        ::kill(static_cast<pid_t>(FProcess.processId()), signal);
        return endsCleanly();
    }

private:
    QProcess FProcess;
};

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(TerminationSignals, TestProgramSavesItsSettingsOnEachSignal)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir home;
        Program program(TALLYXTST_BIN, home);
        ASSERT_TRUE(program.waitUntilItCatches(signal)) << signal;
        EXPECT_TRUE(program.endsCleanlyOn(signal)) << signal;
        // The window's geometry is written only by the save that a close runs.
        EXPECT_TRUE(readAll(home.filePath("config/Vellumark/Registry.ini")).contains("MPWidth")) << signal;
    }
}

TEST(TerminationSignals, WizardEndsCleanly)
{
    QTemporaryDir home;
    Program program(KESTREL_BIN, home);
    ASSERT_TRUE(program.waitUntilItCatches(SIGTERM));
    EXPECT_TRUE(program.endsCleanlyOn(SIGTERM));
}

TEST(TerminationSignals, ServerRemovesItsSocketWithoutAsking)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        QTemporaryDir home;
        const QString socket = home.filePath("run/Lodestar.sock");
        Program program(LODESTAR_BIN, home);
        ASSERT_TRUE(program.waitUntilItCatches(signal)) << signal;
        EXPECT_TRUE(QFile::exists(socket)) << signal;
        EXPECT_TRUE(program.endsCleanlyOn(signal)) << signal;
        EXPECT_FALSE(QFile::exists(socket)) << signal;
    }
}

// Every settings file below a folder, read as one text.
QString allSettings(const QString& root)
{
    QString text;
    QDirIterator it(root, {"*.ini", "*.conf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += readAll(it.next());
    return text;
}

TEST(ServerCommandLine, RegisterAndUnregisterWithoutStarting)
{
    QTemporaryDir home;
    {
        Program program(LODESTAR_BIN, home, {"/regserver"});
        EXPECT_TRUE(program.endsCleanly());
    }
    QString settings = allSettings(home.path());
    EXPECT_TRUE(settings.contains("LocalServer32")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("LaunchPermission")) << settings.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("run/Lodestar.sock"))); // no server was started
    {
        Program program(LODESTAR_BIN, home, {"-UnregServer"});
        EXPECT_TRUE(program.endsCleanly());
    }
    settings = allSettings(home.path());
    EXPECT_FALSE(settings.contains("LocalServer32")) << settings.toStdString();
    EXPECT_FALSE(settings.contains("LaunchPermission")) << settings.toStdString();
}
