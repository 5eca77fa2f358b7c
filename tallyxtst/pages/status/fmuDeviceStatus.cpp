/*
 * Queries the register and shows the answers as a text report, with a column of buttons beside a
 * memo. The report handlers share one path: clear the memo, make the driver call, let a helper
 * turn the driver's properties into lines, and pass them to Show. Those properties belong to the
 * shared driver object, so the lines must be built before another call changes them. Reset, beep
 * and the tables dialog write no report.
 */
#include "fmuDeviceStatus.h"

#include "DeviceStatusReport.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmDeviceStatus::TfmDeviceStatus(QWidget* owner) : TPage(owner)
{
    setObjectName("fmDeviceStatus");
    setWindowTitle("Запросы");
    auto* layout = new QHBoxLayout(this);
    // Its lines: captions padded to 26 or 33 and short values.
    Memo = CreateReportMemo(this, "Memo", 44);
    layout->addWidget(Memo, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);

    btnEcrStatus =
        AddDriverButton(buttons, "btnEcrStatus", "Длинный запрос", "GetECRStatus", [this] { btnEcrStatusClick(); });
    btnShortEcrStatus = AddDriverButton(buttons, "btnShortEcrStatus", "Краткий запрос", "GetShortECRStatus",
                                        [this] { btnShortEcrStatusClick(); });
    btnDeviceMetrics = AddDriverButton(buttons, "btnDeviceMetrics", "Параметры устройства", "GetDeviceMetrics",
                                       [this] { btnDeviceMetricsClick(); });
    btnGetModelParams = AddDriverButton(buttons, "btnGetModelParams", "Параметры модели", "ReadModelParam",
                                        [this] { btnGetModelParamsClick(); });
    btnErrorList = AddDriverButton(buttons, "btnErrorList", "Описания ошибок", "ReadErrorDescription",
                                   [this] { btnErrorListClick(); });
    btnDriverVersion = AddDriverButton(buttons, "btnDriverVersion", "Версия драйвера", "DriverVersion",
                                       [this] { btnDriverVersionClick(); });
    // Needs nothing from the page, so the lambda captures nothing and the memo keeps its last
    // report.
    btnResetPrinter =
        AddDriverButton(buttons, "btnResetPrinter", "Сбросить состояние", "ResetECR", [] { Driver().ResetECR(); });
    btnTables = AddDriverButton(buttons, "btnTables", "Таблицы...", "ShowTablesDlg", [this] { btnTablesClick(); });
    btnSerial =
        AddDriverButton(buttons, "btnSerial", "Заводской номер", "ReadSerialNumber", [this] { btnSerialClick(); });
    btnBeep = AddDriverButton(buttons, "btnBeep", "Гудок", "Beep", [] { Driver().Beep(); });
    column->addStretch(1);
    TranslatePage();
}

// The single way from finished lines to the memo; handlers build a complete report first, so a
// partial one is never displayed.
void TfmDeviceStatus::Show(const TReportLines& lines) { ShowReport(Memo, lines); }

void TfmDeviceStatus::btnEcrStatusClick()
{
    // Cleared before the request, so that after a failure the memo is empty and doesn't pass off
    // an older answer as the current one.
    Memo->clear();
    TDriver& driver = Driver();
    // The capabilities first, so that the result panel shows the status call.
    const TDeviceCaps caps = ReadDeviceCaps(driver);
    // Nonzero means failure: the properties may not hold a fresh status, so no report is made from
    // them.
    if (driver.GetECRStatus() != 0)
        return;
    // The two widths set the caption columns, one for ordinary lines and one for yes/no lines; the
    // reports share them so that their values line up alike.
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddLongStatus(lines, driver, caps, SystemReportFormats());
    Show(lines);
}

void TfmDeviceStatus::btnShortEcrStatusClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // Read before the short request for the same reason as in the long one: the status call must
    // be the last one made before the report.
    const TDeviceCaps caps = ReadDeviceCaps(driver);
    if (driver.GetShortECRStatus() != 0)
        return;
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddShortStatus(lines, driver, caps, SystemReportFormats());
    Show(lines);
}

void TfmDeviceStatus::btnDeviceMetricsClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // AddDeviceMetrics works from the properties this call fills, so it runs only after a zero
    // result.
    if (driver.GetDeviceMetrics() != 0)
        return;
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddDeviceMetrics(lines, driver);
    Show(lines);
}

void TfmDeviceStatus::btnGetModelParamsClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // The device metrics are requested first here too, and a register that doesn't answer ends the
    // handler before AddModelParams starts.
    if (driver.GetDeviceMetrics() != 0)
        return;
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddModelParams(lines, driver);
    Show(lines);
}

void TfmDeviceStatus::btnErrorListClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // Serves as a first contact with the device: if it fails, the error list is not begun.
    if (driver.GetDeviceMetrics() != 0)
        return;
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddErrorList(lines, driver);
    Show(lines);
}

void TfmDeviceStatus::btnDriverVersionClick()
{
    Memo->clear();
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    // No request to the register is made in this handler before the report, so there is no result
    // to test; the program's identifier is passed along for the helper.
    AddDriverVersion(lines, Driver(), GetProgID().toStdString());
    Show(lines);
}

void TfmDeviceStatus::btnTablesClick()
{
    TDriver& driver = Driver();
    // Gives the dialog its parent window and must precede the call that opens it. effectiveWinId
    // returns the handle of the nearest native ancestor, so this page isn't turned into a native
    // window itself.
    driver.setParentWnd(static_cast<int>(effectiveWinId()));
    driver.ShowTablesDlg();
}

void TfmDeviceStatus::btnSerialClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // The result isn't tested here: the serial number line is built from the driver's properties
    // in either case.
    driver.ReadSerialNumber();
    TReportLines lines(kStatusLineWidth, kStatusBoolWidth);
    AddSerialNumber(lines, driver);
    Show(lines);
}
