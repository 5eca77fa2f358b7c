#pragma once

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QWidget;
class TDriverSession;

// While a page runs a loop on the user-interface thread that lets the message queue run, every
// control of the window outside the page (group list, tabs, other pages, menus, the password
// edit) is disabled, so that no other operation starts inside the loop; of the page's controls
// only its buttons that are on (the loop's stop buttons) take input, and the window refuses to
// close (a close sets the stop flags of the running loops instead). The destructor enables again
// what it disabled.
class TSiteLock
{
public:
    explicit TSiteLock(QWidget* page);
    ~TSiteLock();
    TSiteLock(const TSiteLock&) = delete;
    TSiteLock& operator=(const TSiteLock&) = delete;
    // Whether a lock is held now.
    static bool Held();

private:
    std::vector<QPointer<QWidget>> FDisabled;
    QObject* FInputFilter;
};

// Runs quit (a termination signal's close of every window) now; while a loop holds the window,
// asks the loops to stop and runs it once the last lock has ended, since the locked window
// refuses the close and with it the quit.
void QuitAfterLoops(std::function<void()> quit);

// The page operation running now on the user-interface thread (the page's operation bracket
// holds one). The first time it lets the message queue run, the window is locked around its page
// until the operation ends.
class TOperationSite
{
public:
    explicit TOperationSite(QWidget* page);
    ~TOperationSite();
    TOperationSite(const TOperationSite&) = delete;
    TOperationSite& operator=(const TOperationSite&) = delete;
    // Locks the window for the running operation; false when no operation runs.
    static bool LockCurrent();

private:
    QWidget* FPage;
    TOperationSite* FOuter;
    std::unique_ptr<TSiteLock> FLock;
};

// Lets the message queue run once: every loop of a page goes through here. Inside a page
// operation the window is locked first (only the page takes input); elsewhere user input waits.
void PumpEvents();
// Waits more than ms milliseconds while processing events (the clock of Ui()).
void WaitPumping(int ms);

// Sets a stop flag when the user closes the window while a loop runs, for as long as it lives;
// the window is locked from here (the close itself is refused until the loop ends).
class TStopOnClose
{
public:
    TStopOnClose(QWidget* page, bool& stopFlag);
    ~TStopOnClose();
    TStopOnClose(const TStopOnClose&) = delete;
    TStopOnClose& operator=(const TStopOnClose&) = delete;

private:
    bool* FFlag;
    std::unique_ptr<TSiteLock> FLock; // outside an operation only
};

// One step of a worker on the driver: first lets an operation that waits for the driver run
// (so that it waits for at most the request in flight), then waits for the driver session in
// short slices. A skippable step gives up as soon as stop is set; a step that must run
// (cancelling an open receipt) waits until the driver is free.
class TWorkerStep
{
public:
    TWorkerStep(const std::atomic<bool>& stop, bool skippable = true);
    ~TWorkerStep();
    bool Acquired() const;

private:
    std::unique_ptr<TDriverSession> FSession;
};

// The end of a worker's run on the driver: disconnects the driver when there is one and no other
// operation holds it.
void DisconnectFreeDriver();

// The COM port lists of the connection pages: "COM1" to "COM256", item i is port i + 1.
void FillComPorts(QComboBox* combo);
// The baud-rate list: the item index is the driver's baud-rate code 0..9.
void FillBaudRates(QComboBox* combo);
// Selects the item for a driver value when it is in the list, else keeps the selection.
void SelectInRange(QComboBox* combo, int index);

// The number of page workers now running. A page counts its worker from its start on the
// user-interface thread to its finish routine; the driver object is not freed meanwhile.
int RunningWorkers();
class TWorkerCount
{
public:
    TWorkerCount();
    ~TWorkerCount();
    TWorkerCount(const TWorkerCount&) = delete;
    TWorkerCount& operator=(const TWorkerCount&) = delete;
};

// A page's worker thread. It runs one routine, and no exception leaves it (the routine reports
// its own errors). Join waits for its end; the destructor joins too, so a page that owns its
// worker stops and joins it before what the worker uses goes away.
class TPageWorker
{
public:
    TPageWorker() = default;
    ~TPageWorker() { Join(); }
    TPageWorker(const TPageWorker&) = delete;
    TPageWorker& operator=(const TPageWorker&) = delete;
    void Start(std::function<void()> body);
    void Join();
    bool Started() const { return FThread.joinable(); }

private:
    std::thread FThread;
};
