#pragma once

#include "untPages.h"

class QDateEdit;
class QLabel;
class QTimeEdit;
class QTimer;

// "Дата и время": sets the register's clock.
class TfmDateTime : public TPage
{
    Q_OBJECT
public:
    explicit TfmDateTime(QWidget* owner = nullptr);

    QDateEdit* dtpDate;
    QTimeEdit* dtpTime;
    QLabel* lblDateTime;
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateDateBox();
    QWidget* CreateTimeBox();
    QWidget* CreateCurrentBox();
    void btnSetCurrentDateTimeClick();
    void TimerTimer();
};
