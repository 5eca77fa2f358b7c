// The server as a process, with a fake register on a pseudo-terminal: how it ends on a signal.
#include "../common/ProcSignals.h"
#include "FakeRegister.h"
#include "LodestarTestClient.h"
#include "Registry.h"
#include "ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

using namespace DataBlock;

namespace {

// True while the signal waits to be taken by a thread of the process.
bool signalPending(qint64 pid, int signal) { return ProcSignalBit(pid, "ShdPnd:", signal); }

// Sends the signal and waits until the process has taken it (its handler runs).
void signalAndWait(qint64 pid, int signal)
{
    ::kill(static_cast<pid_t>(pid), signal);
    for (int i = 0; i < 5000 && signalPending(pid, signal); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ServerProcess
{
public:
    explicit ServerProcess(const QTemporaryDir& dir) : FSocket(dir.filePath("run/Lodestar.sock").toStdString())
    {
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // the tests' settings folder
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(LODESTAR_EXE, {});
    }
    ~ServerProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    qint64 Pid() const { return FProcess.processId(); }
    // Connects once the server listens (a sanitizer build starts slowly).
    bool Connect(TBlockConnection& c)
    {
        for (int i = 0; i < 1200 && FProcess.state() != QProcess::NotRunning; ++i) {
            if (c.ConnectUnix(FSocket))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool EndsCleanly()
    {
        return FProcess.waitForFinished(30000) && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == 0;
    }

private:
    std::string FSocket;
    QProcess FProcess;
};

} // namespace

// A peer has 20 commands in the pipeline; SIGTERM comes during the third: that call ends and is
// answered, no other starts, and the server ends normally.
TEST(ServerProgram, NoCallStartsAfterATerminationSignal)
{
    constexpr int kCom = 47;
    constexpr int kSignalAt = 3;
    TFakeRegister reg(TFakeProtocol::Std);
    {
        TRegistry settings;
        ASSERT_TRUE(settings.OpenKey(kSerialPortsKey, true));
        settings.WriteString(QString("COM%1").arg(kCom), QString::fromStdString(reg.DevicePath()));
    }
    QTemporaryDir dir;
    ServerProcess server(dir);
    auto pid = std::make_shared<std::atomic<qint64>>(0);
    auto count = std::make_shared<std::atomic<int>>(0);
    reg.SetAnswerHandler([pid, count](const std::string& command) {
        if (++*count == kSignalAt)
            signalAndWait(*pid, SIGTERM);
        return TFakeRegister::DefaultAnswer(command);
    });

    TBlockConnection client;
    ASSERT_TRUE(server.Connect(client));
    *pid = server.Pid();
    const int32_t object = client.CreateObject(kLodestarClassID, 60000);
    ASSERT_EQ(TRemoteLodestar(client, object).OpenPort(kCom, 6, 100), 0);
    std::string blocks;
    for (int i = 0; i < 20; ++i)
        blocks += SendDataBlock(object, "fc");
    ASSERT_TRUE(client.SendRaw(blocks));
    int answers = 0;
    while (client.ReadBlock(30000))
        ++answers;
    EXPECT_EQ(answers, kSignalAt);
    EXPECT_EQ(reg.Commands().size(), static_cast<size_t>(kSignalAt));
    EXPECT_TRUE(server.EndsCleanly());
    TRegistry().DeleteKey(kSerialPortsKey);
}
