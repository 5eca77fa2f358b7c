#include "LodestarTestClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening Unix socket at path, as the service manager makes it.
int listenAt(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
        return -1;
    return fd;
}

} // namespace

// Started on demand: the server takes the listening socket it inherits (descriptor 3 with
// LISTEN_PID and LISTEN_FDS), serves the client that was already waiting on it, and leaves the
// socket's file to the service manager when it ends.
TEST(SocketActivation, ServesTheClientWaitingOnTheInheritedSocket)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Lodestar.sock").toStdString();
    const int listener = listenAt(path);
    ASSERT_GE(listener, 0);

    TBlockConnection client;
    ASSERT_TRUE(client.ConnectUnix(path)); // waits in the backlog: nobody accepts yet

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("XDG_DATA_HOME", dir.filePath("home/.local/share"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    server.setProcessEnvironment(env);
    server.setChildProcessModifier([listener] {
        if (listener == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(listener, 3);
    });
    server.start("/bin/sh", {"-c", "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\"", LODESTAR_EXE});
    ASSERT_TRUE(server.waitForStarted(10000));

    // The first answer waits for the server's start (a sanitizer build on a loaded machine is slow).
    const int32_t object = client.CreateObject(kLodestarClassID, 60000);
    TRemoteLodestar lodestar(client, object);
    EXPECT_FALSE(lodestar.FileVersion().empty());
    TBlockConnection second;
    ASSERT_TRUE(second.ConnectUnix(path));
    EXPECT_GT(second.CreateObject(), 0);
    // It did not bind a socket of its own.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("run/Lodestar.sock")));

    client.Close();
    second.Close();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(60000));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    ::close(listener);
}
