#pragma once

#include "TVmTallyx.h"

#include <functional>
#include <memory>
#include <stdexcept>

// A failed call of a worker's own driver object: "<code>, <description>".
class EDeviceError : public std::runtime_error
{
public:
    EDeviceError(int code, const std::string& message) : std::runtime_error(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// A driver object of its own for a worker thread (device search, link check).
class TVmTallyxDevice : public TVmTallyx
{
public:
    using TVmTallyx::TVmTallyx;
    // Raises EDeviceError "%d, %s" (the code and ResultCodeDescription) for a non-zero code.
    void Check(int code);
};

// Creates a worker's driver object of the configured back end (raises ETallyxCreate when there
// is none). Tests install a factory of controls (nullptr restores the back end); it may be
// called from any thread.
std::unique_ptr<TVmTallyxDevice> CreateTallyxDevice();
void SetTallyxDeviceFactory(std::function<std::unique_ptr<ITallyxControl>()> factory);
