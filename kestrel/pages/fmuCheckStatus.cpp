/*
 * Shows whether the register is ready for the next job: its clock against the computer's, the
 * shift state and the number of documents not yet sent to the OFD. UpdateState does the reading
 * and decides which buttons work; the close-shift and clock buttons change the register and then
 * call it again. It also lets the driver exchange with the OFD, and LeavePage takes that back when
 * the page is left, through GoTo for Next and directly for Prev, Home and CloseEvent. btnSkip
 * opens the way when only unsent documents stand against it.
 */
#include "fmuCheckStatus.h"

#include "Abort.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untUtils.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ECRMode values this page tells apart. A mode other than 4 counts as a shift not closed,
// including 8, where a receipt is open.
constexpr int kShiftClosed = 4;
constexpr int kDocumentOpen = 8;

} // namespace

QString TimeDiffToStr(double RegisterTime, double ComputerTime, bool& Equal)
{
    // Days are turned into milliseconds and rounded before the cut to seconds: one second is a
    // binary fraction of a day that may come out as 999.9999 ms, which a plain cut would make 0.
    // So 1.4 s gives 1400 ms and then 1 second, while 999 ms gives 0 and counts as equal.
    const long long ms = std::llround(std::fabs(RegisterTime - ComputerTime) * 86400000.0);
    const long long seconds = ms / 1000;
    Equal = seconds == 0;
    if (Equal)
        return "время совпадает";
    QString text;
    // Minutes are not split into hours: 7325 s reads as 122 мин. 5 сек.
    if (seconds / 60 > 0)
        text = QString::number(seconds / 60) + " мин.";
    return text + " " + QString::number(seconds % 60) + " сек.";
}

TfmCheckStatus::TfmCheckStatus(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmCheckStatus");
    setWindowTitle("Проверка состояния");
    lblTimePC = new QLabel(this);
    lblTimePC->setObjectName("lblTimePC");
    lblTimeKKT = new QLabel(this);
    lblTimeKKT->setObjectName("lblTimeKKT");
    lblTimeDiff = new QLabel(this);
    lblTimeDiff->setObjectName("lblTimeDiff");
    lblOFDStatus = new QLabel(this);
    lblOFDStatus->setObjectName("lblOFDStatus");
    lblOFDStatus->setWordWrap(true);
    btnUpdataState = new QPushButton("Обновить состояние", this);
    btnUpdataState->setObjectName("btnUpdataState");
    btnCloseSession = new QPushButton("Закрыть смену", this);
    btnCloseSession->setObjectName("btnCloseSession");
    btnSyncDateTime = new QPushButton("Синхронизировать дату и время", this);
    btnSyncDateTime->setObjectName("btnSyncDateTime");
    btnSkip = new QPushButton("Пропустить проверку...", this);
    btnSkip->setObjectName("btnSkip");
    btnSkip->setVisible(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Дата и время в ПК:", this), 0, 0);
    grid->addWidget(lblTimePC, 0, 1);
    grid->addWidget(new QLabel("Дата и время в ККТ:", this), 1, 0);
    grid->addWidget(lblTimeKKT, 1, 1);
    grid->addWidget(new QLabel("Разница во времени:", this), 2, 0);
    grid->addWidget(lblTimeDiff, 2, 1);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnUpdataState, btnCloseSession, btnSyncDateTime})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblOFDStatus);
    layout->addLayout(buttons);
    layout->addWidget(btnSkip, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(btnUpdataState, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { UpdateState(); }); });
    connect(btnCloseSession, &QPushButton::clicked, this, [this] { btnCloseSessionClick(); });
    connect(btnSyncDateTime, &QPushButton::clicked, this, [this] { btnSyncDateTimeClick(); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { btnSkipClick(); });
}

void TfmCheckStatus::FormShow() { UpdateState(); }

void TfmCheckStatus::UpdateState()
{
    TController& controller = GetController();
    TVmTallyx& driver = Driver();
    // Hidden first, so a failed reading cannot leave it on from an earlier one.
    btnSkip->setVisible(false);
    int count = 0;
    try {
        CheckResult(driver.GetECRStatus());
        // The whole part of Date carries the day and the fraction of Time the time of day; a day
        // part in Time is dropped. Date 45000 and Time 0.75 give 45000.75, which is 18:00 on that
        // day.
        const double registerTime = std::floor(driver.Date()) + (driver.Time() - std::floor(driver.Time()));
        const double computerTime = NowDateTime();
        lblTimePC->setText(DateTimeToWallClock(computerTime).toString("dd.MM.yyyy hh:mm:ss"));
        lblTimeKKT->setText(DateTimeToWallClock(registerTime).toString("dd.MM.yyyy hh:mm:ss"));
        bool equal = false;
        lblTimeDiff->setText(TimeDiffToStr(registerTime, computerTime, equal));
        lblTimeDiff->setStyleSheet(equal ? "color: rgb(0, 128, 0);" : "color: rgb(255, 0, 0);");
        const bool closed = driver.ECRMode() == kShiftClosed;
        btnCloseSession->setEnabled(!closed);

        // The driver may send the queue while the operator waits here.
        driver.setOFDExchangeSuspended(false);
        CheckResult(driver.FNGetInfoExchangeStatus());
        count = driver.MessageCount();
        btnUpdataState->setEnabled(count != 0);
        // Next needs both a closed shift and an empty queue; btnSkipClick lifts the second
        // condition.
        controller.EnableNext(closed && count == 0);
        if (closed && count <= 0) {
            lblOFDStatus->setStyleSheet("color: black;");
            lblOFDStatus->setText(
                "Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите \"Далее\" для продолжения");
            btnSkip->setVisible(false);
        } else if (closed) {
            lblOFDStatus->setStyleSheet("color: red;");
            lblOFDStatus->setText(
                QString("Внимание! Есть неотправленные сообщения для ОФД (%1 шт.)\r\nПродолжение невозможно")
                    .arg(count));
            btnSkip->setVisible(true);
        } else {
            lblOFDStatus->setStyleSheet("color: red;");
            lblOFDStatus->setText("Внимание! Смена не закрыта.\r\nПродолжение невозможно");
        }
    } catch (...) {
        // On any failure the connection is dropped here, since the rethrow skips the disconnect at
        // the end.
        driver.Disconnect();
        throw;
    }
    // With documents waiting the connection stays open, so the driver goes on sending them.
    if (count == 0)
        driver.Disconnect();
}

void TfmCheckStatus::btnCloseSessionClick()
{
    RunGuarded(this, [this] {
        {
            TDisconnectGuard disconnect;
            TVmTallyx& driver = Driver();
            CheckResult(driver.GetECRStatus());
            if (driver.ECRMode() == kDocumentOpen) {
                // Cancelling loses the sale that is open: only on the operator's word.
                if (!Ui().ask(this, "Внимание!", "В ККТ открыт чек.\r\nАннулировать его и закрыть смену?",
                              BoxKinds::WarningOkCancel))
                    throw EAbort();
                CheckResult(driver.SysAdminCancelCheck());
                CheckResult(driver.WaitForPrinting());
            }
            CheckResult(driver.PrintReportWithCleaning());
            // The waits after the cancel and after the report let printing finish before the next
            // command or status reading.
            CheckResult(driver.WaitForPrinting());
        }
        // Called outside the guard's block, because UpdateState decides itself whether the
        // connection stays open.
        UpdateState();
    });
}

void TfmCheckStatus::btnSyncDateTimeClick()
{
    RunGuarded(this, [this] {
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        // The clock is read once, so date and time belong to the same moment; two readings around
        // midnight could pair the old day with a time just after 0:00.
        const double now = NowDateTime();
        driver.setDate(std::floor(now));
        driver.setTime(now - std::floor(now));
        CheckResult(driver.SetDate());
        CheckResult(driver.ConfirmDate());
        CheckResult(driver.SetTime());
        UpdateState();
    });
}

void TfmCheckStatus::btnSkipClick()
{
    TController& controller = GetController();
    // UpdateState left Next disabled because of the waiting documents, so it is enabled before the
    // step forward.
    controller.EnableNext(true);
    controller.Next();
}

void TfmCheckStatus::LeavePage()
{
    // With no driver there is nothing to suspend or disconnect.
    if (!DriverExists())
        return;
    TVmTallyx& driver = Driver();
    driver.setOFDExchangeSuspended(true);
    driver.Disconnect();
}

void TfmCheckStatus::GoTo(const char* pageClass)
{
    LeavePage();
    GetController().NextPageClass = pageClass;
}

void TfmCheckStatus::Prev() { LeavePage(); }
void TfmCheckStatus::Home() { LeavePage(); }
void TfmCheckStatus::CloseEvent() { LeavePage(); }
