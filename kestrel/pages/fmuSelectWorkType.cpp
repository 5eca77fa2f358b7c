/*
 * Builds the list of jobs and maps the chosen row to registration flags and a next page. FormShow
 * starts a fresh job: it clears the registration parameters, resets the archive closing page and
 * asks the device whether to offer the OFD link item. Next switches on row numbers alone, so it
 * depends on the exact item order made in FormShow.
 */
#include "fmuSelectWorkType.h"

#include "fmuCloseFN.h"
#include "untController.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfmSelectWorkType::TfmSelectWorkType(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmSelectWorkType");
    setWindowTitle("Выберите тип работы");
    lblDevice = new QLabel(this);
    lblDevice->setObjectName("lblDevice");
    listBox = new QListWidget(this);
    listBox->setObjectName("listBox");
    SetPageFont(listBox);
    listBox->setFixedSize(400, 200);
    connect(listBox, &QListWidget::itemDoubleClicked, this, [] { GetController().Next(); });

    auto* column = new QVBoxLayout;
    column->addWidget(lblDevice);
    column->addWidget(listBox);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(column);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(12);
    layout->addLayout(row);
    layout->addStretch();
}

void TfmSelectWorkType::FormShow()
{
    TController& controller = GetController();
    // Set at each showing, whichever page led here.
    PrevPage = controller.FindPageByClass("TfmConnectDevice");
    // Runs before OFDEnabled is worked out below, so the clearing cannot wipe that result.
    controller.ClearRegParams();
    // qobject_cast gives null for a null pointer or another class, and the reset is then skipped.
    if (auto* closePage = qobject_cast<TfmCloseFN*>(controller.FindPageByClass("TfmCloseFN")))
        closePage->ResetJob();
    // FormShow can run many times; without this the items would pile up.
    listBox->clear();
    listBox->addItems({"Регистрация новой ККТ", "Перерегистрация ККТ без замены ФН", "Перерегистрация ККТ с заменой ФН",
                       "Отчет о текущем состоянии расчетов", "Закрытие архива ФН"});
    {
        // The inner braces end the guard's life as soon as the model parameter has been read.
        TDisconnectGuard disconnect;
        controller.RegParams.OFDEnabled = false;
        if (ReadModelParamInt(73) > 0) {
            // Appended last, so rows 0 to 4 keep their meaning for Next and row 5 exists only when
            // the parameter is above zero.
            listBox->addItem("Настройка связи с ОФД");
            controller.RegParams.OFDEnabled = true;
        }
    }
    listBox->setCurrentRow(0);
    listBox->setFocus();
    const std::string serial = controller.KKTSN.empty() ? std::string("неизвестен") : controller.KKTSN;
    lblDevice->setText(QString::fromStdString(controller.KKTName + ", зав. номер " + serial));
}

void TfmSelectWorkType::Next()
{
    TController& controller = GetController();
    TRegParams& params = controller.RegParams;
    // Cleared first, so a mode left from an earlier choice of row 5 does not stick to another job.
    controller.IsOFDSettingMode = false;
    switch (listBox->currentRow()) {
    case 0:
        params.FirstTime = true;
        controller.NextPageClass = "TFmCheckStatusBeforeRegistration";
        break;
    case 1:
    case 2:
        params.FirstTime = false;
        // Row 1 gives false (same FN), row 2 gives true (FN replaced).
        params.NewFN = listBox->currentRow() == 2;
        controller.NextPageClass = controller.BrisaMode ? "TfmKKTParamsBrisa" : "TFmCheckStatusBeforeReRegistration";
        break;
    case 3: controller.NextPageClass = "TfmCalculationStateReport"; break;
    case 4: controller.NextPageClass = "TFmCheckStatusBeforeCloseFN"; break;
    case 5:
        controller.IsOFDSettingMode = true;
        controller.NextPageClass = "TfmOFDParams";
        break;
    // With no current row (-1) NextPageClass stays as it was.
    default: break;
    }
}
