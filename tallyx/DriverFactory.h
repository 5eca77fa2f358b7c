#pragma once

#include "TallyxControl.h"

// Which driver back end a program creates: the environment variable TALLYX_DRIVER chooses
// "sim" (the simulated register, the default) or "none" (creation fails as it does when the
// driver is not installed).
enum class TallyxBackend
{
    Sim,
    None
};

TallyxBackend SelectedTallyxBackend();

// The message of a creation that fails because no driver is installed.
inline constexpr const char* kDriverNotInstalledText = "Class not registered";
