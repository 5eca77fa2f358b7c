#include "untTimer.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <map>

// The hidden object on the main thread: starts and stops Qt timers by request and turns
// their events into ticks. Requests carry only the timer's identifier.
class TTimerWindow : public QObject
{
public:
    explicit TTimerWindow(TTimers& AOwner) : FOwner(AOwner) {}

    // Qt timer identifier by TTimer identifier; only touched on this object's thread.
    std::map<int32_t, int> FRunning;

protected:
    void timerEvent(QTimerEvent* Event) override { FOwner.TimerTick(Event->timerId()); }

private:
    TTimers& FOwner;
};

namespace {

std::atomic<int32_t> GTimerCounter{0};

} // namespace

TTimers& Timers()
{
    static TTimers* instance = new TTimers(); // lives to the end of the process
    return *instance;
}

TTimers::TTimers()
{
    FWindowHandle = new TTimerWindow(*this);
    if (QCoreApplication* app = QCoreApplication::instance())
        FWindowHandle->moveToThread(app->thread());
}

TTimers::~TTimers() = default;

TTimer* TTimers::ItemByID(int32_t ID) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (TTimer* t : FList)
        if (t->FID == ID)
            return t;
    return nullptr;
}

TTimer* TTimers::ItemByTimerID(int32_t TimerID) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (TTimer* t : FList)
        if (t->FTimerID == TimerID)
            return t;
    return nullptr;
}

TTimer* TTimers::GetItem(int Index) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FList.at(static_cast<size_t>(Index));
}

int TTimers::Count() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return static_cast<int>(FList.size());
}

void TTimers::Add(TTimer* Timer)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    FList.push_back(Timer);
}

void TTimers::Remove(TTimer* Timer)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    FList.erase(std::remove(FList.begin(), FList.end(), Timer), FList.end());
}

void TTimers::PostRequest(TTimer* Timer)
{
    // One request at a time per timer: its handler acts on the state it then finds, so
    // later changes need no request of their own.
    if (Timer->FRequestPending)
        return;
    Timer->FRequestPending = true;
    PostUpdate(Timer->FID);
}

void TTimers::PostUpdate(int32_t ID)
{
    // Posting to an object of a live thread does not fail, so there is nothing to repeat.
    QMetaObject::invokeMethod(
        FWindowHandle, [this, ID] { UpdateRequest(ID); }, Qt::QueuedConnection);
}

void TTimers::UpdateRequest(int32_t ID)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TTimer* timer = ItemByID(ID);
    if (timer)
        timer->FRequestPending = false;
    if (timer && timer->CanRun())
        StartTimer(ID);
    else
        StopTimer(ID);
}

void TTimers::StartTimer(int32_t ID)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TTimer* timer = ItemByID(ID);
    if (!timer || !timer->CanRun()) {
        StopTimer(ID);
        return;
    }
    // Starting a running timer restarts its countdown.
    auto it = FWindowHandle->FRunning.find(ID);
    if (it != FWindowHandle->FRunning.end())
        FWindowHandle->killTimer(it->second);
    const int timerId =
        FWindowHandle->startTimer(static_cast<int>(std::min<uint32_t>(timer->FInterval, INT32_MAX)), Qt::PreciseTimer);
    FWindowHandle->FRunning[ID] = timerId;
    timer->FTimerID = timerId;
}

void TTimers::StopTimer(int32_t ID)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // The Qt timer is stopped even when its TTimer is already gone.
    auto it = FWindowHandle->FRunning.find(ID);
    if (it != FWindowHandle->FRunning.end()) {
        FWindowHandle->killTimer(it->second);
        FWindowHandle->FRunning.erase(it);
    }
    if (TTimer* timer = ItemByID(ID))
        timer->FTimerID = 0;
}

void TTimers::TimerTick(int32_t TimerID)
{
    TTimer::TNotifyEvent onTimer;
    TTimer* timer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(FCS);
        timer = ItemByTimerID(TimerID);
        if (!timer || !timer->FOnTimer)
            return;
        onTimer = timer->FOnTimer; // the handler may destroy the timer
        FTickingID = timer->FID;
    }
    // The lock is not held here: the handler may take other locks and retime timers.
    try {
        onTimer(timer);
    } catch (...) {
        // Exceptions never cross the event loop.
    }
    std::lock_guard<std::recursive_mutex> guard(FCS);
    FTickingID = 0;
    FTickDone.notify_all();
}

TTimer::TTimer() : FID(++GTimerCounter) { Timers().Add(this); }

TTimer::~TTimer()
{
    TTimers& timers = Timers();
    std::unique_lock<std::recursive_mutex> guard(timers.FCS);
    FEnabled = false;
    timers.PostUpdate(FID); // finds the timer gone and stops its Qt timer
    timers.Remove(this);
    // Destroyed on another thread while its tick runs: wait for the tick to end.
    if (QThread::currentThread() != timers.FWindowHandle->thread())
        timers.FTickDone.wait(guard, [&] { return timers.FTickingID != FID; });
}

int32_t TTimer::TimerID() const
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    return FTimerID;
}

bool TTimer::Enabled() const
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    return FEnabled;
}

uint32_t TTimer::Interval() const
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    return FInterval;
}

void TTimer::SetEnabled(bool Value)
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value)
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    std::lock_guard<std::recursive_mutex> guard(Timers().FCS);
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (CanRun() || FTimerID != 0)
        Timers().PostRequest(this);
}
