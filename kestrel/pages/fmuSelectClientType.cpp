/*
 * Offers a two-row list and turns the selected row into a flag on the shared controller. FormShow
 * selects the first row at each showing, so an earlier choice is not kept on screen; Next stores
 * the flag and names the following page. A double click on a row goes through the controller's
 * Next, not straight to this page's Next.
 */
#include "fmuSelectClientType.h"

#include "untController.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

TfmSelectClientType::TfmSelectClientType(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmSelectClientType");
    setWindowTitle("Выберите тип работы");
    lbClientType = new QListWidget(this);
    lbClientType->setObjectName("lbClientType");
    lbClientType->addItems({"Юридическое лицо", "Индивидуальный предприниматель"});
    SetPageFont(lbClientType);
    lbClientType->setFixedSize(360, 120);
    connect(lbClientType, &QListWidget::itemDoubleClicked, this, [] { GetController().Next(); });

    // The list stays centred horizontally.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(lbClientType);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(20);
    layout->addLayout(row);
    layout->addStretch();
}

void TfmSelectClientType::FormShow()
{
    lbClientType->setCurrentRow(0);
    lbClientType->setFocus();
}

void TfmSelectClientType::Next()
{
    TController& controller = GetController();
    // The item order set in the constructor decides this flag: row 0 gives true, row 1 or no
    // current row (-1) gives false.
    controller.Yur = lbClientType->currentRow() == 0;
    controller.NextPageClass = "TfmFFD";
}
