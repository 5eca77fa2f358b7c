#pragma once

// Start on demand by the service manager: a listening socket handed over at start-up (the
// LISTEN_PID / LISTEN_FDS convention, first descriptor 3).

// The inherited listening Unix stream socket, or -1 when this process was not handed one. The
// variables are removed from the environment, so child processes do not take them for theirs.
int TakeInheritedListenSocket();
