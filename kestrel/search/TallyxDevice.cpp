/*
 * Creates driver objects for worker threads and turns their result codes into exceptions. The
 * factory is shared by the threads, so gFactoryLock guards reading and replacing it.
 */
#include "TallyxDevice.h"

#include <mutex>

namespace {

std::mutex gFactoryLock;
std::function<std::unique_ptr<ITallyxControl>()> gFactory;

} // namespace

void TVmTallyxDevice::Check(int code)
{
    if (code != 0)
        throw EDeviceError(code, std::to_string(code) + ", " + ResultCodeDescription());
}

std::unique_ptr<TVmTallyxDevice> CreateTallyxDevice()
{
    std::function<std::unique_ptr<ITallyxControl>()> factory;
    {
        std::lock_guard<std::mutex> lock(gFactoryLock);
        // Copied under the lock but called after it is released, so a slow factory does not hold
        // up other threads.
        factory = gFactory;
    }
    if (factory)
        return std::make_unique<TVmTallyxDevice>(factory());
    return std::make_unique<TVmTallyxDevice>();
}

void SetTallyxDeviceFactory(std::function<std::unique_ptr<ITallyxControl>()> factory)
{
    std::lock_guard<std::mutex> lock(gFactoryLock);
    gFactory = std::move(factory);
}
