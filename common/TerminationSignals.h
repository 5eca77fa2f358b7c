#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP end the program the way closing its main window does: the signal
// handler only writes to a pipe, and the event loop then calls onSignal once per signal.
// Call CatchTerminationSignals first in main(), before the application object and the windows
// exist, so that a signal during start-up is kept until the event loop runs.
void CatchTerminationSignals();
// Call once, after the application object exists (catches the signals first when not yet).
void HandleTerminationSignals(std::function<void()> onSignal);
// True once one of those signals has come: set by the signal handler itself, so it holds
// before the event loop has run onSignal.
bool TerminationSignalled();
// What the desktop programs do on such a signal: close every window (an open dialog answers
// as by Escape), then leave the event loop.
void CloseAllWindowsAndQuit();
