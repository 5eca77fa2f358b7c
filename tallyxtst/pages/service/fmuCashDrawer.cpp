/*
 * Lays out one number field and one button, which passes the chosen drawer number to the driver
 * and then calls OpenDrawer.
 */
#include "fmuCashDrawer.h"

#include "PageWidgets.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmCashDrawer::TfmCashDrawer(QWidget* owner) : TPage(owner)
{
    setObjectName("fmCashDrawer");
    setWindowTitle("Денежный ящик");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields);
    seDrawer = AddRow(fields, "Номер денежного ящика:", "seDrawer", CreateUnboundedSpin(fields, 0));
    seDrawer->setToolTip("DrawerNumber");
    btnOpenDrawer = AddDriverButton(this, "btnOpenDrawer", "Открыть денежный ящик", "OpenDrawer", [this] {
        TDriver& driver = Driver();
        // The number is set on every click, before the command, because OpenDrawer takes no
        // argument and another operation may have left a different number in the driver.
        driver.setDrawerNumber(seDrawer->value());
        driver.OpenDrawer();
    });
    layout->addWidget(btnOpenDrawer, 0, Qt::AlignLeft);
    layout->addStretch(1);
    TranslatePage();
}
