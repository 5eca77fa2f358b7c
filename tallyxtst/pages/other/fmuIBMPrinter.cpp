/*
 * Requests the long or the short IBM status and prints the decoded reply in a shared memo. Both
 * handlers follow the same path: clear the memo, ask the driver, build the report lines from the
 * driver's properties, show them in one go.
 */
#include "fmuIBMPrinter.h"

#include "IBMStatusReport.h"
#include "PageWidgets.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmIBMPrinter::TfmIBMPrinter(QWidget* owner) : TPage(owner)
{
    setObjectName("fmIBMPrinter");
    setWindowTitle("Принтер IBM");
    setMinimumSize(397, 210);
    auto* layout = new QHBoxLayout(this);
    Memo = CreateReportMemo(this);
    // The report can be edited by hand; the next request or the clear button discards such
    // changes.
    Memo->setReadOnly(false);
    layout->addWidget(Memo, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    btnGetIBMStatus = AddDriverButton(buttons, "btnGetIBMStatus", "Длинный запрос", "GetIBMStatus",
                                      [this] { btnGetIBMStatusClick(); });
    btnGetShortIBMStatus = AddDriverButton(buttons, "btnGetShortIBMStatus", "Краткий запрос", "GetShortIBMStatus",
                                           [this] { btnGetShortIBMStatusClick(); });
    btnClear = AddLocalButton(buttons, "btnClear", "Очистить", "", [this] { Memo->clear(); });
    column->addStretch(1);
    TranslatePage();
}

// The memo is emptied before the request, so a failure leaves it blank and an old status cannot
// pass for a new one.
void TfmIBMPrinter::btnGetIBMStatusClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    if (driver.GetIBMStatus() != 0)
        return;
    TReportLines lines(0, 0);
    AddLongIBMStatus(lines, driver, SystemReportFormats());
    ShowReport(Memo, lines);
}

// Same sequence as the long request, but with its own driver method and formatter. The driver's
// values are read only after a zero result.
void TfmIBMPrinter::btnGetShortIBMStatusClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    if (driver.GetShortIBMStatus() != 0)
        return;
    TReportLines lines(0, 0);
    AddShortIBMStatus(lines, driver);
    ShowReport(Memo, lines);
}
