/*
 * Prints the settlement state report on Next and returns the wizard to the choice of work.
 */
#include "fmuCalculationStateReport.h"

#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"

#include <QLabel>
#include <QVBoxLayout>

TfmCalculationStateReport::TfmCalculationStateReport(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmCalculationStateReport");
    setWindowTitle("Отчет о текущем состоянии расчетов");
    lblInfo = new QLabel("Нажмите \"Далее\" чтобы распечатать отчет о состоянии расчетов", this);
    lblInfo->setObjectName("lblInfo");
    SetPageFont(lblInfo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblInfo);
    layout->addStretch();
}

void TfmCalculationStateReport::Next()
{
    GetController().NextPageClass = "TfmSelectWorkType";
    {
        // CheckResult throws on a failed print, so the success message is reached only after a
        // good one. The guard's block ends before the message waits for the operator.
        TDisconnectGuard disconnect;
        CheckResult(Driver().FNBuildCalculationStateReport());
    }
    Ui().showInfo(this, "", "Отчет успешно распечатан");
}
