#pragma once

#include <cstdint>

// The TCP port that "connect" and "set parameters" send for a port code. The one-byte code keeps
// only the top and the bottom hex digit of a port, so a code still equal to the one shown for the
// driver's current port sends that port unchanged; any other code sends the port it stands for.
uint16_t TcpPortToSend(int code, int currentPort);

// A list index for a driver value: index when it lies in 0..count-1, else keep (the selection
// stays as it was instead of writing an impossible value back later).
int IndexInRange(int index, int count, int keep);
