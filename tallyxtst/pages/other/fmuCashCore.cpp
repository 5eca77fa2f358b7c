/*
 * Looks up the driver's text for an error code typed by the operator: btnOpenDrawer puts the code
 * into the driver, calls ReadErrorDescription and shows the resulting text in a read-only field.
 */
#include "fmuCashCore.h"

#include "PageWidgets.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmCashCore::TfmCashCore(QWidget* owner) : TPage(owner)
{
    setObjectName("fmCashCore");
    setWindowTitle("CashCore");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields);
    edtErrorCode = AddRow(fields, "Код ошибки:", "edtErrorCode", CreateUnboundedSpin(fields, 0));
    edtErrorCode->setToolTip("ErrorCode");
    edtErrorDescription = AddRow(fields, "Описание ошибки:", "edtErrorDescription", new QLineEdit(fields));
    edtErrorDescription->setReadOnly(true);
    edtErrorDescription->setToolTip("ErrorDescription");
    btnOpenDrawer = AddDriverButton(this, "btnOpenDrawer", "Получить описание ошибки", "ReadErrorDescription",
                                    [this] { btnOpenDrawerClick(); });
    layout->addWidget(btnOpenDrawer, 0, Qt::AlignLeft);
    layout->addStretch(1);
    TranslatePage();
}

void TfmCashCore::btnOpenDrawerClick()
{
    TDriver& driver = Driver();
    driver.setErrorCode(edtErrorCode->value());
    // ErrorDescription is read only when the call returns 0. After any other result the field
    // keeps the text of the previous lookup, which may belong to a different code than the one now
    // in edtErrorCode.
    if (driver.ReadErrorDescription() == 0)
        edtErrorDescription->setText(QString::fromStdString(driver.ErrorDescription()));
}
