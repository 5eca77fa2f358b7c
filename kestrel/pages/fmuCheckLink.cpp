/*
 * Checks the network link to the register on a worker task, then shows how many documents still
 * wait for the OFD. StartCheck locks the navigation, closes the wizard's connection and starts the
 * task; a timer polls the task's state for the label while it runs. The completion callback ends
 * in TaskCompleted, which stops the timer and unlocks the navigation. TfmCheckLink leads to
 * TfmOFDExchangeState, which asks the driver for the count on show and on the refresh button.
 */
#include "fmuCheckLink.h"

#include "untController.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfmCheckLink::TfmCheckLink(QWidget* parent, const QString& caption) : TParamPage(parent)
{
    setWindowTitle(caption);
    lblStatus = new QLabel("Подключение...", this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setWordWrap(true);
    SetPageFont(lblStatus);
    btnStart = new QPushButton("Повторить", this);
    btnStart->setObjectName("btnStart");
    btnStop = new QPushButton("Остановить", this);
    btnStop->setObjectName("btnStop");
    Timer = new QTimer(this);
    Timer->setInterval(200);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    layout->addStretch();

    FTask = std::make_unique<TCheckLANWorkTask>();
    // The callback captures this, so it must be cleared before the page goes, as the destructor
    // does.
    FTask->OnCompleted = [this](TWorkThread*) { TaskCompleted(); };
    connect(Timer, &QTimer::timeout, this, [this] { UpdateView(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { StartCheck(); }); });
    connect(btnStop, &QPushButton::clicked, this, [this] { FTask->Stop(); });
}

TfmCheckLink::~TfmCheckLink()
{
    // The timer goes first: its handler reads FTask, which is reset below.
    Timer->stop();
    // The task's completion must not reach a page that is going.
    FTask->OnCompleted = nullptr;
    FTask->Stop();
    FTask.reset();
}

void TfmCheckLink::EnableNavigation(bool value)
{
    TController& controller = GetController();
    controller.EnablePrev(value);
    controller.EnableNext(value);
    controller.EnableHome(value);
    controller.EnableSettings(value);
}

void TfmCheckLink::FormShow()
{
    lblStatus->setText("Проверка соединения...");
    StartCheck();
}

void TfmCheckLink::StartCheck()
{
    // Locked until TaskCompleted runs; the Stop button only asks the task to end and unlocks
    // nothing itself.
    EnableNavigation(false);
    lblStatus->setText("Подключение...");
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    Timer->start();
    // The worker opens its own connection: the wizard's one is closed first.
    TVmTallyx& driver = Driver();
    driver.Disconnect();
    FTask->Prepare(driver, GetController());
    FTask->Execute();
}

void TfmCheckLink::UpdateView()
{
    // A repeat is offered only when the task is neither running nor started, so a second check is
    // not launched over the first.
    btnStart->setEnabled(!FTask->State().IsRunning() && !FTask->Started());
    lblStatus->setText(FTask->State().Text());
}

void TfmCheckLink::TaskCompleted()
{
    btnStop->setEnabled(false);
    Timer->stop();
    // One last refresh shows the final text, since the stopped timer will not bring it.
    UpdateView();
    // Set after UpdateView, which may still find the task marked as running here and would leave
    // the button off.
    btnStart->setEnabled(true);
    EnableNavigation(true);
}

void TfmCheckLink::Next() { GetController().NextPageClass = "TfmOFDExchangeState"; }

void TfmCheckLink::CloseEvent() { FTask->Stop(); }

TfmOFDExchangeState::TfmOFDExchangeState(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmOFDExchangeState");
    setWindowTitle("Проверка отправки данных в ОФД");
    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    SetPageFont(lblInfo);
    lblWait = new QLabel("Дождитесь отправки всех документов в ОФД", this);
    lblWait->setObjectName("lblWait");
    lblWait->setVisible(false);
    btnRefresh = new QPushButton("Обновить состояние", this);
    btnRefresh->setObjectName("btnRefresh");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblInfo);
    layout->addWidget(lblWait);
    layout->addWidget(btnRefresh, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { UpdateState(); }); });
}

void TfmOFDExchangeState::FormShow() { UpdateState(); }

void TfmOFDExchangeState::UpdateState()
{
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    // If the query fails, CheckResult throws before the label is touched, so it keeps its previous
    // text.
    CheckResult(driver.FNGetInfoExchangeStatus());
    const int count = driver.MessageCount();
    if (count != 0)
        lblInfo->setText(
            QString("Кол-во неотправленных документов в ОФД: %1\r\nПроверьте настройки соединения с Интернет")
                .arg(count));
    else
        lblInfo->setText("Все документы успешно отправлены в ОФД\r\nНажмите \"Далее\"");
}

void TfmOFDExchangeState::Next() { GetController().NextPageClass = "TfmFinalMessage"; }
