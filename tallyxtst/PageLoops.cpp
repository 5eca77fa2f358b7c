#include "PageLoops.h"

#include "ConnectionValues.h"
#include "untDriver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStringListModel>
#include <QWidget>

TSiteLock::TSiteLock(QWidget* page)
{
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
}

TWorkerStep::TWorkerStep(const std::atomic<bool>& stop, bool skippable)
{
    constexpr int kSliceMs = 50;
    while (true) {
        FSession = std::make_unique<TDriverSession>(kSliceMs);
        if (FSession->Acquired() || (skippable && stop.load()))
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
