/*
 * Sends a date and a time to the driver, either from the two edit fields or from the computer's
 * clock. The constructor puts together three boxes, each built by its own method, and a one-second
 * timer that keeps a text line with the computer's time up to date. Dates and times are turned
 * into the driver's floating-point form by the two helpers at the top. A date takes two commands,
 * SetDate and then ConfirmDate, while a time takes one.
 */
#include "fmuDateTime.h"

#include "PageWidgets.h"
#include "untDriver.h"
#include "untUtil.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Midnight adds no fraction, so the result is a whole number of days. Counted from 30 December
// 1899 as day zero, 1 January 1900 gives 2.0, and in timeValue 18:00 on day zero itself gives
// 0.75.
double dateValue(const QDate& date) { return QDateTimeToDateTime(QDateTime(date, QTime(0, 0))); }
// A time of day as the driver's Time holds it: the fraction of a day.
double timeValue(const QTime& time) { return QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), time)); }

} // namespace

TfmDateTime::TfmDateTime(QWidget* owner) : TPage(owner)
{
    setObjectName("fmDateTime");
    setWindowTitle("Дата и время");
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(CreateDateBox());
    layout->addWidget(CreateTimeBox());
    layout->addWidget(CreateCurrentBox());
    layout->addStretch(1);
    // The timer is only prepared here; showEvent starts it, so a page that is never opened does no
    // work each second.
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    TranslatePage();
}

QWidget* TfmDateTime::CreateDateBox()
{
    auto* dateBox = new QGroupBox("Дата", this);
    dateBox->setObjectName("gbDate");
    auto* dateRow = new QHBoxLayout(dateBox);
    dtpDate = new QDateEdit(QDate::currentDate(), dateBox);
    dtpDate->setObjectName("dtpDate");
    dtpDate->setToolTip("Date");
    dtpDate->setCalendarPopup(true);
    dateRow->addWidget(dtpDate);
    auto* dateButtons = new QVBoxLayout;
    dateRow->addLayout(dateButtons);
    auto* current = new QPushButton("Текущая дата", dateBox);
    current->setObjectName("btnCurrentDate");
    connect(current, &QPushButton::clicked, this, [this] { dtpDate->setDate(QDate::currentDate()); });
    dateButtons->addWidget(current);
    dateButtons->addWidget(AddDriverButton(dateBox, "btnSetDate", "Установить дату", "SetDate", [this] {
        TDriver& driver = Driver();
        driver.setDate(dateValue(dtpDate->date()));
        driver.SetDate();
    }));
    // Confirmation sends the date from the field again instead of relying on what SetDate left in
    // the driver. Both clicks therefore need the same date in the field.
    dateButtons->addWidget(AddDriverButton(dateBox, "btnConfirmDate", "Подтвердить дату", "ConfirmDate", [this] {
        TDriver& driver = Driver();
        driver.setDate(dateValue(dtpDate->date()));
        driver.ConfirmDate();
    }));
    return dateBox;
}

QWidget* TfmDateTime::CreateTimeBox()
{
    auto* timeBox = new QGroupBox("Время", this);
    timeBox->setObjectName("gbTime");
    auto* timeRow = new QHBoxLayout(timeBox);
    dtpTime = new QTimeEdit(QTime::currentTime(), timeBox);
    dtpTime->setObjectName("dtpTime");
    dtpTime->setToolTip("Time");
    // Seconds are shown explicitly, since the time sent to the driver includes them.
    dtpTime->setDisplayFormat("hh:mm:ss");
    timeRow->addWidget(dtpTime);
    auto* timeButtons = new QVBoxLayout;
    timeRow->addLayout(timeButtons);
    auto* currentTime = new QPushButton("Текущее время", timeBox);
    currentTime->setObjectName("btnCurrentTime");
    connect(currentTime, &QPushButton::clicked, this, [this] { dtpTime->setTime(QTime::currentTime()); });
    timeButtons->addWidget(currentTime);
    timeButtons->addWidget(AddDriverButton(timeBox, "btnSetTime", "Установить время", "SetTime", [this] {
        TDriver& driver = Driver();
        driver.setTime(timeValue(dtpTime->time()));
        driver.SetTime();
    }));
    return timeBox;
}

QWidget* TfmDateTime::CreateCurrentBox()
{
    auto* nowBox = new QGroupBox("Текущие дата и время", this);
    nowBox->setObjectName("gbCurrent");
    auto* nowRow = new QHBoxLayout(nowBox);
    lblDateTime = new QLabel(nowBox);
    lblDateTime->setObjectName("lblDateTime");
    nowRow->addWidget(lblDateTime, 1);
    nowRow->addWidget(AddDriverButton(nowBox, "btnSetCurrentDateTime", "Установить текущие дату и время", "SetDate",
                                      [this] { btnSetCurrentDateTimeClick(); }));
    return nowBox;
}

// The line is filled once by hand before the timer starts; otherwise it would stay blank for the
// first second. The check for a running timer keeps later shows from starting the interval again.
void TfmDateTime::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    if (!Timer->isActive()) { // the clock line runs from the first show on
        TimerTimer();
        Timer->start();
    }
}

void TfmDateTime::TimerTimer() { lblDateTime->setText(ClockText(QDateTime::currentDateTime(), QLocale())); }

// Both the moment and the locale are parameters, so the text depends on nothing else in the page
// and can be produced without one.
QString TfmDateTime::ClockText(const QDateTime& now, const QLocale& locale)
{
    return locale.toString(now.date(), QLocale::ShortFormat) + "  " + now.time().toString(TimeFormatOf(locale));
}

void TfmDateTime::btnSetCurrentDateTimeClick()
{
    TDriver& driver = Driver();
    // The day is read once, so SetDate and ConfirmDate get the same date even when midnight passes
    // between the two calls.
    const QDate today = QDate::currentDate();
    driver.setDate(dateValue(today));
    Check(driver.SetDate());
    driver.setDate(dateValue(today));
    Check(driver.ConfirmDate());
    // The time is read only now, after both date commands, so that the time they took does not
    // make the clock late.
    driver.setTime(timeValue(QTime::currentTime()));
    Check(driver.SetTime());
}
