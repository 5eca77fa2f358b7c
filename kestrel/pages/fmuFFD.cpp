/*
 * Lets the operator choose the FFD version, starting from what ReadFFDVersion returns, and stores
 * its code in the shared RegParams. Next first compares the choice with the firmware and asks for
 * confirmation when they seem not to fit.
 */
#include "fmuFFD.h"

#include "Abort.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {
constexpr int kModelWithoutFirmwareCheck = 152;
}

TfmFFD::TfmFFD(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmFFD");
    setWindowTitle("Версия ФФД");
    cbbFFD = new QComboBox(this);
    cbbFFD->setObjectName("cbbFFD");
    // The version code travels as item data, so FormShow and Next do not depend on the row order.
    cbbFFD->addItem("ФФД 1.05", kFFD105);
    cbbFFD->addItem("ФФД 1.2", kFFD12);
    cbbFFD->setMinimumWidth(200);
    auto* form = new QFormLayout;
    form->addRow("Версия ФФД:", cbbFFD);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addLayout(form);
    layout->addStretch();
}

void TfmFFD::FormShow()
{
    const int index = cbbFFD->findData(ReadFFDVersion());
    // A version missing from the list gives -1 and falls back to the first row, 1.05.
    cbbFFD->setCurrentIndex(index < 0 ? 0 : index);
}

void TfmFFD::Next()
{
    const int code = cbbFFD->currentData().toInt();
    TVmTallyx& driver = Driver();
    CheckResult(driver.GetDeviceMetrics());
    // Either condition skips the firmware test. The question appears for old firmware combined
    // with 1.2; choosing 1.05 never asks.
    if (driver.UModel() != kModelWithoutFirmwareCheck && !ReadModelParam28()) {
        CheckResult(driver.GetECRStatus());
        if (!FirmwareSupportsFFD12(driver.ECRSoftVersion()) && code == kFFD12 &&
            !Ui().ask(this, "Внимание!",
                      "Установленная в ККТ версия прошивки\r\nскорее всего несовместима ФФД 1.2\r\n"
                      "Вы уверены, что хотите продолжить?",
                      BoxKinds::WarningOkCancel))
            throw EAbort();
    }
    TController& controller = GetController();
    controller.RegParams.FFD = code;
    controller.NextPageClass = "TfmOFDParams";
}
