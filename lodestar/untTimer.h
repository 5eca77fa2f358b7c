#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QObject;
class TTimerWindow;

// Timers that any thread may start, stop and retime; their ticks always run on the main
// thread (the Qt application's thread). A property change only posts a request, carrying
// the timer's identifier, to that thread, which then starts or stops the Qt timer.
class TTimer
{
public:
    using TNotifyEvent = std::function<void(TTimer* Sender)>;

    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int32_t ID() const { return FID; }
    // The running Qt timer's identifier; 0 while the timer does not run.
    int32_t TimerID() const;
    bool Enabled() const;
    void SetEnabled(bool Value);
    uint32_t Interval() const;
    void SetInterval(uint32_t Value);
    void SetOnTimer(TNotifyEvent Value);

private:
    friend class TTimers;
    void UpdateTimer();
    bool CanRun() const { return FInterval != 0 && FEnabled && FOnTimer; }

    const int32_t FID;
    int32_t FTimerID = 0;
    bool FEnabled = false;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    bool FRequestPending = false; // a start or stop request is on its way
};

// The process-wide list of timers and the hidden object on the main thread that runs them.
// A request carries only the timer's identifier; its handler starts the timer (which
// restarts a running one's countdown) when the timer may run then, else stops it.
class TTimers
{
public:
    TTimer* ItemByID(int32_t ID) const;
    TTimer* ItemByTimerID(int32_t TimerID) const;
    TTimer* GetItem(int Index) const;
    int Count() const;

private:
    friend class TTimer;
    friend class TTimerWindow;
    TTimers();
    ~TTimers();
    void Add(TTimer* Timer);
    void Remove(TTimer* Timer);
    void Lock() const { FCS.lock(); }
    void Unlock() const { FCS.unlock(); }
    void PostRequest(TTimer* Timer);
    void PostUpdate(int32_t ID);
    // On the main thread.
    void UpdateRequest(int32_t ID);
    void StartTimer(int32_t ID);
    void StopTimer(int32_t ID);
    void TimerTick(int32_t TimerID);

    std::vector<TTimer*> FList;
    TTimerWindow* FWindowHandle = nullptr;
    mutable std::recursive_mutex FCS;
    std::condition_variable_any FTickDone;
    int32_t FTickingID = 0; // the timer whose handler runs now

    friend TTimers& Timers();
};

// Created on first use; needs the Qt application object to exist for ticks to run.
TTimers& Timers();
