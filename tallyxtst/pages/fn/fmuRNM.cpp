/*
 * Offers a form that computes a registration number from three typed fields and shows it in a
 * read-only one. The calculation is handed to CalcRNM and needs no driver; only the serial number
 * button talks to the register, and it merely fills an input field. The result is therefore
 * recomputed only when its own button is clicked.
 */
#include "fmuRNM.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "RNMUtil.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::string GenerateRNM(const std::string& number, const std::string& inn, const std::string& serial)
{
    return CalcRNM(number, inn, serial, PadMode::Cut);
}

TfmRNM::TfmRNM(QWidget* owner) : TPage(owner)
{
    setObjectName("fmRNM");
    setWindowTitle("РНМ");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtNumber = AddRow(fields, "Номер ККТ (макс. 10 симв.):", "edtNumber", CreateEdit(fields, ""));
    edtINN = AddRow(fields, "ИНН (макс. 12 симв.):", "edtINN", CreateEdit(fields, ""));
    edtSerial = AddRow(fields, "Зав. Номер ККТ (макс 20 симв.):", "edtSerial", CreateEdit(fields, ""));
    // The limits 10, 12 and 20 match the maximum lengths promised in the captions, so a change to
    // one needs the other.
    SetKeyFilter(edtNumber, kDigitsAndPoint, 10);
    SetKeyFilter(edtINN, kDigitsAndPoint, 12);
    SetKeyFilter(edtSerial, kDigitsAndPoint, 20);
    edtRNM = AddRow(fields, "РНМ:", "edtRNM", CreateEdit(fields, ""));
    edtRNM->setReadOnly(true);
    SetButtonFaceColour(edtRNM, true);
    layout->addWidget(fields);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // No driver call, yet the operation bracket: the result panel is cleared and refreshed.
    btnOpenDrawer = AddDriverButton(buttons, "btnOpenDrawer", "Сгенерировать РНМ", "", [this] {
        // Later edits to the inputs leave this text unchanged until the next click.
        edtRNM->setText(
            QString::fromStdString(GenerateRNM(EditText(edtNumber), EditText(edtINN), EditText(edtSerial))));
    });
    btnGetSerial = AddDriverButton(buttons, "btnGetSerial", "Запросить зав. номер", "ReadSerialNumber", [this] {
        TDriver& driver = Driver();
        // Checked before the field is written, so a failed read keeps the serial number already
        // there. A successful read does not update edtRNM.
        Check(driver.ReadSerialNumber());
        edtSerial->setText(QString::fromStdString(driver.SerialNumber()));
    });
    row->addWidget(btnOpenDrawer);
    row->addWidget(btnGetSerial);
    row->addStretch(1);
    layout->addWidget(buttons);
    layout->addStretch(1);
    TranslatePage();
}
