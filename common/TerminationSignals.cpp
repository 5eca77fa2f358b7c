/*
 * Passes termination signals from the handler to the Qt event loop through a pipe. The handler and
 * the notifier share the pipe and an atomic flag, and the pipe stays open for the life of the
 * process. A signal that arrives before a notifier exists waits in the pipe as a byte.
 */
#include "TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

int gSignalPipe[2] = {-1, -1};
std::atomic<bool> gSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void onTerminationSignal(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    gSignalled = true;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void CatchTerminationSignals()
{
    // The pipe must exist before the handlers are installed. Non-blocking ends keep a full pipe
    // from stalling the handler.
    if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void HandleTerminationSignals(std::function<void()> onSignal)
{
    CatchTerminationSignals();
    static bool handled = false;
    // Later calls are ignored, so the first callback stays in force.
    if (gSignalPipe[0] < 0 || std::exchange(handled, true))
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char bytes[16];
        const ssize_t count = ::read(gSignalPipe[0], bytes, sizeof bytes);
        // One read may collect several signals, and each byte stands for one.
        for (ssize_t i = 0; i < count; ++i)
            onSignal();
    });
}

bool TerminationSignalled() { return gSignalled; }

void CloseAllWindowsAndQuit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
