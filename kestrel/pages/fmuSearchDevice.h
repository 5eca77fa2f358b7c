#pragma once

#include "ComportUtils.h"
#include "ParamPage.h"
#include "TallyxSearchDevice.h"

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// Searches every serial port at once, one worker per port; the operator picks a register found.
class TfmSearchDevice : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmSearchDevice(QWidget* parent = nullptr);
    ~TfmSearchDevice() override;

    void FormShow() override;
    void Next() override;
    void Prev() override;
    void Home() override;
    void CloseEvent() override;

    void Start();
    // Asks every search to end; does not wait.
    void Stop();
    void UpdateView();
    // True once every search has finished.
    bool AllFinished() const;

    QLabel* lblStatus = nullptr;
    QProgressBar* gifProgress = nullptr;
    QListWidget* lvDevices = nullptr;
    QLabel* lblNext = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnStart = nullptr;
    QTimer* Timer = nullptr;

private:
    // Stops every search, then releases them (their workers end at the same time).
    void ReleaseSearches();
    void UpdateNextButton();

    TSerialPorts FPorts;
    std::vector<std::shared_ptr<TVmTallyxSearchDevice>> FSearchDevices;
};
