#pragma once

#include "TVmTallyx.h"
#include "untPages.h"

class QPlainTextEdit;
class QPushButton;

// "Отчеты": opens the shift and prints the register's reports; a small memo shows the
// key-update state after opening a shift on model 254 and the calculation-state figures.
class TfmReports : public TPage
{
    Q_OBJECT
public:
    explicit TfmReports(QWidget* owner = nullptr);

    QPlainTextEdit* memResult;
    QPushButton* btnOpenSession;
    QPushButton* btnPrintReportWithCleaning;
    QPushButton* btnPrintReportWithoutCleaning;
    QPushButton* btnFNBuildCalculationStateReport;
    QPushButton* btnPrintDepartmentReport;
    QPushButton* btnPrintTaxReport;
    QPushButton* btnPrintZReportInBuffer;
    QPushButton* btnPrintZReportFromBuffer;
    QPushButton* btnPrintCashierReport;
    QPushButton* btnPrintHourlyReport;
    QPushButton* btnPrintWareReport;
    QPushButton* btnPrintOperationReg;

private:
    QPushButton* AddReportButton(QWidget* parent, const char* name, const QString& caption, const char* method,
                                 int (TVmTallyx::*call)());
    void btnOpenSessionClick();
    void btnFNBuildCalculationStateReportClick();
};
