/*
 * Reads the environment at each creation: an exact, lower-case "none" makes it throw, while an
 * unset variable or another text gives the simulated driver.
 */
#include "DriverFactory.h"

#include "SimTallyx.h"

#include <cstdlib>
#include <cstring>

TallyxBackend SelectedTallyxBackend()
{
    const char* value = std::getenv("TALLYX_DRIVER");
    if (value && std::strcmp(value, "none") == 0)
        return TallyxBackend::None;
    return TallyxBackend::Sim;
}

std::unique_ptr<ITallyxControl> CreateTallyxControl()
{
    if (SelectedTallyxBackend() == TallyxBackend::None)
        throw ETallyxCreate(kDriverNotInstalledText);
    return std::make_unique<TSimTallyx>();
}
