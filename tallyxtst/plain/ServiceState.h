#pragma once

#include <string>

// The states of a service as the service manager numbers them.
enum TServiceStatus
{
    ssStopped = 1,
    ssStartPending = 2,
    ssStopPending = 3,
    ssRunning = 4,
    ssContinuePending = 5,
    ssPausePending = 6,
    ssPaused = 7
};

struct TServiceState
{
    bool installed = false;
    int status = ssStopped;
};

// The state of a service from the "Key=Value" lines of `systemctl show` (LoadState,
// ActiveState, SubState). A unit systemd does not know, or output without a LoadState, is not
// installed; an unknown ActiveState counts as stopped.
TServiceState ParseSystemdServiceState(const std::string& output);

// True for a name that may be handed to systemctl as a unit name: letters, digits and
// ":_.@-", not starting with "-", at most 255 characters.
bool IsValidServiceName(const std::string& name);
// The unit name of a service: ".service" added when the name has no unit suffix.
std::string ServiceUnitName(const std::string& name);
