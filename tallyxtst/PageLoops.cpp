#include "PageLoops.h"

#include "ConnectionValues.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

int gSiteLocks = 0;
TOperationSite* gOperation = nullptr;
// The stop flags of the loops now running, set by a close of the window.
std::vector<bool*> gCloseStops;
// What runs once the last lock has ended (a quit asked for while a loop ran).
std::function<void()> gAfterLocks;

void stopLoops()
{
    for (bool* flag : gCloseStops)
        *flag = true;
}

// While a loop runs: the window refuses its close (the loops are asked to stop instead), and of
// the window's controls only the page's buttons that are on (the loop's stop buttons) and
// scroll bars take user input. Other windows (a box the loop shows) take it as ever.
class TLoopInputFilter : public QObject
{
public:
    explicit TLoopInputFilter(QWidget* window) : FWindow(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            if (watched != FWindow)
                return false;
            stopLoops();
            event->ignore();
            return true;
        }
        if (!isUserInput(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride;
        if (widget->window() != FWindow)
            return false;
        return !qobject_cast<QPushButton*>(widget) && !qobject_cast<QScrollBar*>(widget);
    }

private:
    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu: return true;
        default: return false;
        }
    }
    QWidget* FWindow;
};

} // namespace

TSiteLock::TSiteLock(QWidget* page) : FInputFilter(new TLoopInputFilter(page->window()))
{
    ++gSiteLocks;
    qApp->installEventFilter(FInputFilter);
    // Walk up from the page: at every level the siblings off the page's path are disabled.
    for (QWidget* inner = page; inner && inner->parentWidget(); inner = inner->parentWidget()) {
        for (QObject* child : inner->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || sibling == inner || sibling->isWindow() || !sibling->isEnabled())
                continue;
            sibling->setEnabled(false);
            FDisabled.emplace_back(sibling);
        }
    }
}

TSiteLock::~TSiteLock()
{
    for (auto it = FDisabled.rbegin(); it != FDisabled.rend(); ++it)
        if (*it)
            (*it)->setEnabled(true);
    delete FInputFilter;                  // leaves the application's filters
    if (--gSiteLocks == 0 && gAfterLocks) // queued: the operation that held the lock ends first
        QTimer::singleShot(0, qApp, std::exchange(gAfterLocks, {}));
}

bool TSiteLock::Held() { return gSiteLocks > 0; }

void QuitAfterLoops(std::function<void()> quit)
{
    if (!TSiteLock::Held()) {
        quit();
        return;
    }
    stopLoops();
    gAfterLocks = std::move(quit);
}

TOperationSite::TOperationSite(QWidget* page) : FPage(page), FOuter(gOperation) { gOperation = this; }

TOperationSite::~TOperationSite()
{
    FLock.reset();
    gOperation = FOuter;
}

bool TOperationSite::LockCurrent()
{
    if (!gOperation)
        return false;
    if (!gOperation->FLock)
        gOperation->FLock = std::make_unique<TSiteLock>(gOperation->FPage);
    return true;
}

void PumpEvents()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (TOperationSite::LockCurrent() || TSiteLock::Held())
        QApplication::processEvents();
    else
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitPumping(int ms)
{
    const quint32 start = Ui().tickCount();
    // Unsigned difference: right across a wrap of the millisecond counter.
    while (Ui().tickCount() - start <= static_cast<quint32>(ms)) {
        PumpEvents();
        Ui().sleepMs(10);
    }
}

TStopOnClose::TStopOnClose(QWidget* page, bool& stopFlag) : FFlag(&stopFlag)
{
    gCloseStops.push_back(FFlag);
    // The lock's filter sets the flag: taken now, so that any close from here on is seen.
    if (!TOperationSite::LockCurrent())
        FLock = std::make_unique<TSiteLock>(page);
}

TStopOnClose::~TStopOnClose() { gCloseStops.erase(std::find(gCloseStops.begin(), gCloseStops.end(), FFlag)); }

TWorkerStep::TWorkerStep(const std::atomic<bool>& stop, bool skippable)
{
    constexpr int kSliceMs = 50;
    const auto given = [&] { return skippable && stop.load(); };
    while (true) {
        // An operation that waits for the driver goes before this worker's next request.
        while (TDriverSession::OthersWaiting() && !given())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FSession = std::make_unique<TDriverSession>(kSliceMs);
        if (FSession->Acquired() || given())
            return;
    }
}

TWorkerStep::~TWorkerStep() = default;

bool TWorkerStep::Acquired() const { return FSession && FSession->Acquired(); }

void DisconnectFreeDriver()
{
    TDriverSession session;
    if (session.Acquired() && DriverExists())
        Driver().Disconnect();
}

void FillComPorts(QComboBox* combo)
{
    // One list of the 256 ports serves every port combo box of the program.
    static QStringListModel* ports = [] {
        QStringList names;
        for (int port = 1; port <= 256; ++port)
            names << QStringLiteral("COM%1").arg(port);
        return new QStringListModel(names, QCoreApplication::instance());
    }();
    const int index = combo->currentIndex();
    combo->setModel(ports);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

void FillBaudRates(QComboBox* combo)
{
    combo->clear();
    for (const char* rate : {"2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"})
        combo->addItem(QString::fromLatin1(rate));
    combo->setCurrentIndex(0);
}

void SelectInRange(QComboBox* combo, int index)
{
    combo->setCurrentIndex(IndexInRange(index, combo->count(), combo->currentIndex()));
}

namespace {
std::atomic<int> gRunningWorkers{0};
}

int RunningWorkers() { return gRunningWorkers.load(); }
TWorkerCount::TWorkerCount() { ++gRunningWorkers; }
TWorkerCount::~TWorkerCount() { --gRunningWorkers; }

void TPageWorker::Start(std::function<void()> body)
{
    Join();
    FThread = std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {}
    });
}

void TPageWorker::Join()
{
    if (FThread.joinable())
        FThread.join();
}
