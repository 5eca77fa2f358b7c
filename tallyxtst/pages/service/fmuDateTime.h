#pragma once

#include "untPages.h"

class QDateEdit;
class QDateTime;
class QLocale;
class QLabel;
class QTimeEdit;
class QTimer;

// "Дата и время": sets the register's clock.
class TfmDateTime : public TPage
{
    Q_OBJECT
public:
    explicit TfmDateTime(QWidget* owner = nullptr);

    // The clock line: the locale's date, two blanks, hours, minutes and seconds (no time zone).
    static QString ClockText(const QDateTime& now, const QLocale& locale);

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
