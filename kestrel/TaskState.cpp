/*
 * Records the progress and outcome of a task so that another thread can show them. A pass opens
 * with Start, advances the counters and closes through Stop, on which Fail and UserCancel build.
 * Percentages, speed and remaining time are worked out from the counters and the tick count taken
 * at the start.
 */
#include "TaskState.h"

#include "UiServices.h"

void TTaskState::Start(int AItemCount)
{
    FDataSize = 0;
    FDataSpeed = 0;
    FStartTime = QDateTime::currentMSecsSinceEpoch();
    FCompleted = false;
    FSucceeded = false;
    FTickCount = Ui().tickCount();
    FItemNumber = 0;
    FErrorCount = 0;
    FItemCount = AItemCount;
    FUserCancelled = false;
    setFailedInfo(QString());
    // Set last, so a reader that sees the task running also sees the counters already cleared.
    FIsRunning = true;
}

void TTaskState::Stop(const QString& AText, bool ASucceeded)
{
    setText(AText);
    // Raised on success as well, so CheckStopFlag throws after any finished pass until Reset.
    FStopFlag = true;
    FCompleted = true;
    FSucceeded = ASucceeded;
    FIsRunning = false;
    if (!ASucceeded)
        setFailedInfo(AText);
}

void TTaskState::Fail(const QString& AErrorText)
{
    Stop("Ошибка", false);
    // Must follow Stop, which has just stored the short "Ошибка" as the failure info; the detailed
    // text replaces it.
    setFailedInfo(AErrorText);
}

void TTaskState::UserCancel()
{
    Stop("Операция отменена", false);
    FUserCancelled = true;
    setFailedInfo("Операция отменена пользователем");
}

void TTaskState::CheckStopFlag() const
{
    if (FStopFlag)
        throw ETaskCancelled();
}

void TTaskState::UpdateDataSize(int ADataSize)
{
    FDataSize += ADataSize;
    // Whole seconds only: 5000 units in 2500 ms give 5000 / 2 = 2500. Below one second the speed
    // stays as it was, which also avoids dividing by zero.
    const quint32 seconds = TimeElapsed() / 1000;
    if (seconds >= 1)
        FDataSpeed = static_cast<int>(FDataSize / static_cast<int>(seconds));
}

int TTaskState::Percents() const
{
    // Read once, so a Start on another thread cannot make it zero between the check and the
    // division.
    const int count = FItemCount;
    if (count <= 0)
        return 0;
    return static_cast<int>(static_cast<qint64>(FItemNumber) * 100 / count);
}

QDateTime TTaskState::StartTime() const { return QDateTime::fromMSecsSinceEpoch(FStartTime); }

// Unsigned subtraction survives one wrap of the counter: from 4294967290 to 10 gives 16.
quint32 TTaskState::TimeElapsed() const { return Ui().tickCount() - FTickCount; }

quint32 TTaskState::TimeRemain() const
{
    const int count = FItemCount;
    if (!FIsRunning || count <= 0)
        return 0;
    const double percents = FItemNumber * 100.0 / count;
    if (!(percents > 0))
        return 0;
    const double elapsed = TimeElapsed();
    // One item of four after 3000 ms is 25 percent: 3000 * 100 / 25 - 3000 = 9000 ms left.
    const double remain = elapsed * 100.0 / percents - elapsed;
    return remain > 0 ? static_cast<quint32>(remain) : 0;
}

QString TTaskState::FailedInfo() const
{
    std::lock_guard<std::mutex> lock(FInfoLock);
    return FFailedInfo;
}

QString TTaskState::SuccessText() const
{
    std::lock_guard<std::mutex> lock(FInfoLock);
    return FSuccessText;
}

void TTaskState::setSuccessText(const QString& AText)
{
    std::lock_guard<std::mutex> lock(FInfoLock);
    FSuccessText = AText;
}

void TTaskState::setFailedInfo(const QString& AText)
{
    std::lock_guard<std::mutex> lock(FInfoLock);
    FFailedInfo = AText;
}
