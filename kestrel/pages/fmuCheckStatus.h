#pragma once

#include "ParamPage.h"

#include <QString>

class QLabel;
class QPushButton;

// The difference of two date-times (days since 1899-12-30) in whole seconds, without sign:
// "время совпадает" (Equal) for none, else "2 мин. 5 сек." or " 5 сек." under a minute.
QString TimeDiffToStr(double RegisterTime, double ComputerTime, bool& Equal);

// The state check before a registration, a re-registration or the archive close: the shift must
// be closed and every document sent to the OFD. The OFD exchange runs while the page is shown.
class TfmCheckStatus : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmCheckStatus(QWidget* parent = nullptr);
    void FormShow() override;
    void Prev() override;
    void Home() override;
    void CloseEvent() override;

    void UpdateState();
    void btnCloseSessionClick();
    void btnSyncDateTimeClick();
    void btnSkipClick();

    QLabel* lblTimePC = nullptr;
    QLabel* lblTimeKKT = nullptr;
    QLabel* lblTimeDiff = nullptr;
    QLabel* lblOFDStatus = nullptr;
    QPushButton* btnUpdataState = nullptr;
    QPushButton* btnCloseSession = nullptr;
    QPushButton* btnSyncDateTime = nullptr;
    QPushButton* btnSkip = nullptr;

protected:
    // Leaving the page: the driver's own OFD exchange is suspended again and it disconnects.
    void LeavePage();
    // What the variant's Next does after LeavePage.
    void GoTo(const char* pageClass);
};

class TFmCheckStatusBeforeRegistration : public TfmCheckStatus
{
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override { GoTo("TfmEnterSerial"); }
};

class TFmCheckStatusBeforeReRegistration : public TfmCheckStatus
{
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override { GoTo("TfmSelectClientType"); }
};

class TFmCheckStatusBeforeCloseFN : public TfmCheckStatus
{
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override { GoTo("TfmBeforeCloseFN"); }
};
