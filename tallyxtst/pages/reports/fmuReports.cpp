/*
 * Builds a two-column panel of twelve buttons above a text memo and ties each button to a driver
 * call. Ten buttons share AddReportButton, which clears the memo and calls one driver method
 * without using its result. Opening a shift and the calculation-state report have handlers of
 * their own, because they read figures back from the driver after the call and show them as text
 * lines. Both handlers pass each driver result to Check before they read the properties that the
 * call filled.
 */
#include "fmuReports.h"

#include "FNStatusReport.h"
#include "LangUtils.h"
#include "PageWidgets.h"
#include "SummReports.h"
#include "untDriver.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kReportsLineWidth = 24;
// Only this model goes on to the key-update lines after a shift is opened; for other models the
// memo stays empty.
constexpr int kModelWithKeyUpdate = 254;

} // namespace

TfmReports::TfmReports(QWidget* owner) : TPage(owner)
{
    setObjectName("fmReports");
    setWindowTitle("Отчеты");
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);

    btnOpenSession =
        AddDriverButton(buttons, "btnOpenSession", "Открыть смену", "OpenSession", [this] { btnOpenSessionClick(); });
    btnPrintReportWithCleaning = AddReportButton(buttons, "btnPrintReportWithCleaning", "Закрыть смену",
                                                 "PrintReportWithCleaning", &TVmTallyx::PrintReportWithCleaning);
    btnPrintReportWithoutCleaning =
        AddReportButton(buttons, "btnPrintReportWithoutCleaning", "Снять отчёт без гашения",
                        "PrintReportWithoutCleaning", &TVmTallyx::PrintReportWithoutCleaning);
    btnFNBuildCalculationStateReport =
        AddDriverButton(buttons, "btnFNBuildCalculationStateReport", "Отчет о состоянии расчетов",
                        "FNBuildCalculationStateReport", [this] { btnFNBuildCalculationStateReportClick(); });
    btnPrintDepartmentReport = AddReportButton(buttons, "btnPrintDepartmentReport", "Снять отчёт по отделам",
                                               "PrintDepartmentReport", &TVmTallyx::PrintDepartmentReport);
    btnPrintTaxReport = AddReportButton(buttons, "btnPrintTaxReport", "Снять отчет по налогам", "PrintTaxReport",
                                        &TVmTallyx::PrintTaxReport);
    btnPrintZReportInBuffer = AddReportButton(buttons, "btnPrintZReportInBuffer", "Снять отчёт с гашением в буфер",
                                              "PrintZReportInBuffer", &TVmTallyx::PrintZReportInBuffer);
    btnPrintZReportFromBuffer =
        AddReportButton(buttons, "btnPrintZReportFromBuffer", "Распечатать отчёт с гашением из буфера",
                        "PrintZReportFromBuffer", &TVmTallyx::PrintZReportFromBuffer);
    btnPrintCashierReport = AddReportButton(buttons, "btnPrintCashierReport", "Снять отчёт по кассирам",
                                            "PrintCashierReport", &TVmTallyx::PrintCashierReport);
    btnPrintHourlyReport = AddReportButton(buttons, "btnPrintHourlyReport", "Снять отчёт почасовой",
                                           "PrintHourlyReport", &TVmTallyx::PrintHourlyReport);
    btnPrintWareReport = AddReportButton(buttons, "btnPrintWareReport", "Снять отчёт по товарам", "PrintWareReport",
                                         &TVmTallyx::PrintWareReport);
    btnPrintOperationReg = AddReportButton(buttons, "btnPrintOperationReg", "Печать операционных регистров",
                                           "PrintOperationReg", &TVmTallyx::PrintOperationReg);
    // Two columns of buttons, in the order above.
    const QList<QPushButton*> all = buttons->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    // The index runs down a column of six and then moves right: button 5 lands in row 5 of column
    // 0, button 7 in row 1 of column 1. The place of a button follows from the order in which it
    // was created above, so a new button inserted in the middle shifts those after it.
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i % 6, i / 6);

    // The memo is created after the buttons whose handlers use it. This works because the lambdas
    // hold the page and read memResult only when a button is clicked.
    memResult = CreateReportMemo(this, "memResult");
    layout->addWidget(memResult, 1);
    TranslatePage();
}

// The driver method comes as a pointer to member, so one lambda serves every plain report. It is
// captured by value and called on the object that Driver() returns at the time of the click. A
// report that has to show figures afterwards needs its own handler, as the calculation-state
// report has.
QPushButton* TfmReports::AddReportButton(QWidget* parent, const char* name, const QString& caption, const char* method,
                                         int (TVmTallyx::*call)())
{
    // The report buttons do not look at the result: the result panel shows it.
    return AddDriverButton(parent, name, caption, method, [this, call] {
        // Cleared before the call, so that text from an earlier operation is not taken for the
        // outcome of this one.
        memResult->clear();
        (Driver().*call)();
    });
}

void TfmReports::btnOpenSessionClick()
{
    memResult->clear();
    TDriver& driver = Driver();
    // The model first, so that the result panel shows the shift opening (a model that does
    // not answer has no key update).
    int modelId = 0;
    try {
        modelId = driver.GetModelID();
    } catch (const std::exception&) {
        // With 0 the comparison with 254 below fails, so the shift is still opened and the handler
        // then returns without asking for key data.
        modelId = 0;
    }
    Check(driver.OpenSession());
    if (modelId != kModelWithKeyUpdate)
        return;
    // The status request comes before the key-update properties are read, and its result is
    // checked first.
    Check(driver.GetShortECRStatus());
    TReportLines lines(kReportsLineWidth, kReportsLineWidth);
    lines.AddText(GetRes("Состояние обновления ключей:"));
    lines.AddText(GetUpdateKeysResult(driver.UpdateKeysResultCode(), driver.UpdateKeysStatus()));
    ShowReport(memResult, lines);
}

void TfmReports::btnFNBuildCalculationStateReportClick()
{
    // The old text goes first; the memo is filled again only at the end, when the report call has
    // been checked and the lines are complete.
    memResult->clear();
    TDriver& driver = Driver();
    Check(driver.FNBuildCalculationStateReport());
    TReportLines lines(kReportsLineWidth, kReportsLineWidth);
    AddCalculationStateReport(lines, driver, SystemReportFormats());
    ShowReport(memResult, lines);
}
