/*
 * Takes over a listening socket from the service manager, once the environment names this process
 * and the descriptor proves to be the expected kind.
 */
#include "SocketActivation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kFirstInheritedFd = 3;

bool parsePositive(const char* text, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    // strtol reports overflow only through errno, so it is cleared first; "3x" fails on the
    // leftover character.
    value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value > 0;
}

bool isListeningUnixStream(int fd)
{
    int type = 0, listening = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    // getsockopt overwrites size with the length it returned, so it is set again.
    size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
        return false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_UNIX;
}

} // namespace

int TakeInheritedListenSocket()
{
    long pid = 0, count = 0;
    // The PID must match, because variables inherited from a parent describe the parent's
    // descriptors.
    const bool forUs = parsePositive(std::getenv("LISTEN_PID"), pid) && pid == static_cast<long>(::getpid()) &&
                       parsePositive(std::getenv("LISTEN_FDS"), count);
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (!forUs || !isListeningUnixStream(kFirstInheritedFd))
        return -1;
    ::fcntl(kFirstInheritedFd, F_SETFD, FD_CLOEXEC);
    return kFirstInheritedFd;
}
