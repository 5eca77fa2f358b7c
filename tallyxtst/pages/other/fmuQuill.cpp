/*
 * Shows a token that the driver generates on request and keeps it out of the saved page settings.
 */
#include "fmuQuill.h"

#include "BaseForm.h"
#include "PageWidgets.h"
#include "untDriver.h"
#include "untUtil.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmQuill::TfmQuill(QWidget* owner) : TPage(owner)
{
    setObjectName("fmQuill");
    setWindowTitle("Токен ЛК");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtToken = AddRow(fields, "Токен:", "edtToken", CreateEdit(fields, ""));
    SetControlTag(edtToken, kNoSaveTag); // a token is never saved
    layout->addWidget(fields);
    AddDriverButton(this, "btnGenerateToken", "Сгенерировать токен Личного Кабинета", "GenerateQuillToken", [this] {
        // Emptied before the driver is called: if the call throws, the field stays blank and an
        // earlier token cannot be taken for the new one.
        edtToken->clear();
        TDriver& driver = Driver();
        driver.GenerateQuillToken();
        edtToken->setText(QString::fromStdString(driver.Token()));
    });
    layout->addStretch(1);
    TranslatePage();
}
