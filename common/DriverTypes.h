#pragma once

#include <string>

// The per-user folder "Vellumark/Tallyx" under the user's data folder ($XDG_DATA_HOME, else
// $HOME/.local/share), created when missing; no trailing separator.
std::string GetUserOrvanePath();
