#pragma once

#include "Abort.h"
#include "ThreadString.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

// The silent abort of a task that saw its stop flag; its text is the state's stop text.
class ETaskCancelled : public EAbort
{
public:
    const char* what() const noexcept override { return "Операция отменена"; }
};

// The state of one long task: written by its worker, read by the page's timer. Flags and
// counters are atomics; the texts are behind locks.
class TTaskState
{
public:
    // Starts a pass of AItemCount items. The stop flag is left as it is: the owner clears it
    // (Reset) before the worker starts, so a stop asked for meanwhile is not lost.
    void Start(int AItemCount);
    void Stop(const QString& AText, bool ASucceeded);
    void Success() { Stop(SuccessText(), true); }
    void Fail(const QString& AErrorText);
    void UserCancel();
    // Raises ETaskCancelled when a stop was asked for.
    void CheckStopFlag() const;
    // Clears the stop flag only.
    void Reset() { FStopFlag = false; }

    void StepProgress(int ACount) { FItemNumber += ACount; }
    void UpdateItemNumber(int AValue) { FItemNumber = AValue; }
    void UpdateErrorCount(int AValue) { FErrorCount = AValue; }
    void UpdateTickCount(quint32 AValue) { FTickCount = AValue; }
    void IncErrorCount(int ACount) { FErrorCount += ACount; }
    void UpdateDataSize(int ADataSize);

    int Percents() const;
    bool IsRunning() const { return FIsRunning; }
    QString Text() const { return FText.Value(); }
    void setText(const QString& AText) { FText.setValue(AText); }
    int DataSpeed() const { return FDataSpeed; }
    bool Completed() const { return FCompleted; }
    bool Succeeded() const { return FSucceeded; }
    bool StopFlag() const { return FStopFlag; }
    int ItemNumber() const { return FItemNumber; }
    int ItemCount() const { return FItemCount; }
    QDateTime StartTime() const;
    quint32 TimeRemain() const;
    int ErrorCount() const { return FErrorCount; }
    quint32 TickCount() const { return FTickCount; }
    quint32 TimeElapsed() const;
    QString FailedInfo() const;
    QString SuccessText() const;
    void setSuccessText(const QString& AText);
    bool UserCancelled() const { return FUserCancelled; }

private:
    void setFailedInfo(const QString& AText);

    TThreadString FText;
    std::atomic<int> FDataSize{0};
    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FCompleted{false};
    std::atomic<int> FItemNumber{0};
    std::atomic<int> FItemCount{0};
    std::atomic<qint64> FStartTime{0}; // milliseconds since the epoch
    std::atomic<bool> FSucceeded{false};
    std::atomic<int> FDataSpeed{0};
    std::atomic<quint32> FTickCount{0};
    std::atomic<bool> FIsRunning{false};
    std::atomic<int> FErrorCount{0};
    std::atomic<bool> FUserCancelled{false};
    mutable std::mutex FInfoLock; // FFailedInfo, FSuccessText
    QString FFailedInfo;
    QString FSuccessText;
};
