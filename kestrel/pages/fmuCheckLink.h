#pragma once

#include "CheckLanWorkTask.h"
#include "ParamPage.h"

#include <memory>

class QLabel;
class QPushButton;
class QTimer;

// Checks on a worker that the register answers over the network; the navigation and the
// driver's settings are off while the check runs.
class TfmCheckLink : public TParamPage
{
    Q_OBJECT
public:
    TfmCheckLink(QWidget* parent, const QString& caption);
    ~TfmCheckLink() override;

    void FormShow() override;
    void Next() override;
    void CloseEvent() override;

    void StartCheck();
    void UpdateView();
    void TaskCompleted();

    TCheckLANWorkTask& Task() { return *FTask; }

    QLabel* lblStatus = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QTimer* Timer = nullptr;

private:
    void EnableNavigation(bool value);

    std::unique_ptr<TCheckLANWorkTask> FTask;
};

class TfmCheckEthernet : public TfmCheckLink
{
    Q_OBJECT
public:
    explicit TfmCheckEthernet(QWidget* parent = nullptr) : TfmCheckLink(parent, "Проверка связи по Ethernet")
    {
        setObjectName("fmCheckEthernet");
    }
};

class TfmCheckRNDIS : public TfmCheckLink
{
    Q_OBJECT
public:
    explicit TfmCheckRNDIS(QWidget* parent = nullptr) : TfmCheckLink(parent, "Проверка связи по RNDIS")
    {
        setObjectName("fmCheckRNDIS");
    }
};

// How many documents wait for the OFD.
class TfmOFDExchangeState : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmOFDExchangeState(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;
    void UpdateState();

    QLabel* lblInfo = nullptr;
    QLabel* lblWait = nullptr;
    QPushButton* btnRefresh = nullptr;
};
