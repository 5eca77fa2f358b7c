// The three programs started for real, offscreen: SIGTERM, SIGINT and SIGHUP end them as a
// close of their main window does (a normal exit, the settings written, the socket file
// removed), and the server's registration switches write and remove its record.
#include "../common/ProcSignals.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True once the process catches the signal (its handler is installed).
bool catches(qint64 pid, int signal) { return ProcSignalBit(pid, "SigCgt:", signal); }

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
        return waitUntil([this, signal] { return catches(FProcess.processId(), signal); });
    }
    // True once the condition holds while the program runs.
    bool waitUntil(const std::function<bool()>& condition)
    {
        if (!FProcess.waitForStarted(10000))
            return false;
        for (int i = 0; i < 600; ++i) {
            if (condition())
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
        send(signal);
        return endsCleanly();
    }
    void send(int signal) { ::kill(static_cast<pid_t>(FProcess.processId()), signal); }

private:
    QProcess FProcess;
};

// A FIFO in place of the user's font configuration, which a program reads while it builds its
// first window: the program waits there, in its start-up, until the test lets it go on.
class StartupGate
{
public:
    explicit StartupGate(const QTemporaryDir& home) : FPath(home.filePath("config/fontconfig/fonts.conf"))
    {
        QDir().mkpath(home.filePath("config/fontconfig"));
        FMade = ::mkfifo(FPath.toLocal8Bit().constData(), 0600) == 0;
    }
    ~StartupGate() { open(); }
    // True once the program is waiting at the gate.
    bool waitUntilReached(Program& program)
    {
        return FMade && program.waitUntil([this] {
            FWriter = ::open(FPath.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK); // needs a reader
            return FWriter >= 0;
        });
    }
    // Hands the program an empty configuration, so that it goes on.
    void open()
    {
        if (FWriter < 0)
            return;
        const char config[] = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        [[maybe_unused]] const ssize_t written = ::write(FWriter, config, sizeof config - 1);
        ::close(FWriter);
        FWriter = -1;
    }

private:
    QString FPath;
    bool FMade = false;
    int FWriter = -1;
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
        // The handler is in place before the server binds its socket.
        ASSERT_TRUE(program.waitUntil([&socket] { return QFile::exists(socket); })) << signal;
        EXPECT_TRUE(program.endsCleanlyOn(signal)) << signal;
        EXPECT_FALSE(QFile::exists(socket)) << signal;
    }
}

// A signal while a program is still building its window, before its event loop runs, waits for
// the loop and then ends the program as a close does.
TEST(TerminationSignals, ASignalDuringStartUpEndsEachProgramCleanly)
{
    for (const char* binary : {TALLYXTST_BIN, KESTREL_BIN, LODESTAR_BIN}) {
        SCOPED_TRACE(binary);
        QTemporaryDir home;
        StartupGate gate(home);
        Program program(binary, home);
        ASSERT_TRUE(gate.waitUntilReached(program));
        program.send(SIGTERM);
        gate.open();
        EXPECT_TRUE(program.endsCleanly());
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

// The developer tool draws every dialog it lists (the README names TfmReasonCodes and
// TDriverSettingsDialog) on the simulated register.
TEST(DeveloperTools, TheWizardRendererDrawsEveryDialogItLists)
{
    QTemporaryDir home;
    QProcess list;
    list.start(KESTREL_RENDER_BIN, {"--list"});
    ASSERT_TRUE(list.waitForFinished(30000));
    QStringList dialogs;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
        if (line.endsWith("\t(dialog)"))
            dialogs << line.section('\t', 0, 0);
    EXPECT_TRUE(dialogs.contains("TfmReasonCodes")) << dialogs.join(' ').toStdString();
    EXPECT_TRUE(dialogs.contains("TDriverSettingsDialog")) << dialogs.join(' ').toStdString();
    for (const QString& dialog : dialogs) {
        SCOPED_TRACE(dialog.toStdString());
        const QString png = home.filePath(dialog + ".png");
        QProcess render;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALLYX_DRIVER", "sim");
        render.setProcessEnvironment(env);
        render.start(KESTREL_RENDER_BIN, {"--class", dialog, "--out", png});
        ASSERT_TRUE(render.waitForFinished(30000));
        EXPECT_EQ(render.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(render.exitCode(), 0);
        EXPECT_FALSE(QImage(png).isNull());
    }
}
