#pragma once

#include "SearchDeviceIntf.h"
#include "TallyxDevice.h"

#include <atomic>
#include <memory>
#include <mutex>

class TNotifyThread;

// Time-out of the search parameters until they are set.
inline constexpr int kDefaultSearchTimeoutMs = 600;

// The factory number shown when the register does not tell it.
inline constexpr const char* kUnknownSerial = "неизвестен";

// Searches one serial port for a register, trying every rate in turn on a worker thread with a
// driver object of its own. Releasing the object waits for its worker.
class TVmTallyxSearchDevice : public ISearchDevice
{
public:
    TVmTallyxSearchDevice();
    ~TVmTallyxSearchDevice() override;

    void Search() override;
    void Stop() override;
    void Added() override;
    QString GetName() const override;
    QString GetSerial() const override;
    TSearchState GetState() const override;
    TSearchParamsRec GetParams() const override;
    void SetParams(const TSearchParamsRec& value) override;
    std::vector<int> GetBaudrates() const override { return FBaudrates; }

    // Waits until the worker has returned.
    void WaitFor();

private:
    void SearchRoutine();
    // One try at one rate: true with the register's data stored when it answered; raises
    // when nothing answered.
    bool ProbeRate(int rate);
    void setText(const QString& text);

    std::vector<int> FBaudrates;
    std::unique_ptr<TVmTallyxDevice> FDevice;
    TSearchParamsRec FParams;
    TSearchState FState;
    std::unique_ptr<TNotifyThread> FThread;
    std::atomic<bool> FCancel{false};
    QString FName;
    QString FSerial;
    mutable std::mutex FLock; // FParams, FState, FName, FSerial
};
