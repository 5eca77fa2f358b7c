/*
 * Builds three independent boxes, each with its own button that writes one setting to the
 * register. A click copies the box's fields into driver properties and then calls the driver
 * method that sends them, so the properties must come first. The constructor creates all the boxes
 * before TranslatePage, so that their captions exist when it runs.
 */
#include "fmuWriteSerial.h"

#include "PageConvert.h"
#include "PageWidgets.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmWriteSerial::TfmWriteSerial(QWidget* owner) : TPage(owner)
{
    setObjectName("fmWriteSerial");
    setWindowTitle("Программирование");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateSerialBox());
    layout->addWidget(CreatePointBox());
    layout->addWidget(CreatePasswordBox());
    layout->addStretch(1);
    TranslatePage();
}

QWidget* TfmWriteSerial::CreateSerialBox()
{
    auto* box = new QGroupBox("Заводской номер", this);
    box->setObjectName("gbSerialNumber");
    auto* row = new QHBoxLayout(box);
    edtSerialNumber = CreateEdit(box, "0", 16);
    edtSerialNumber->setObjectName("edtSerialNumber");
    edtSerialNumber->setToolTip("SerialNumber");
    row->addWidget(edtSerialNumber, 1);
    row->addWidget(AddDriverButton(box, "btnSetSerialNumber", "Записать", "SetSerialNumber", [this] {
        TDriver& driver = Driver();
        // The number is passed on as text, without conversion, so leading zeros in the field are
        // not lost here.
        driver.setSerialNumber(EditText(edtSerialNumber));
        driver.SetSerialNumber();
    }));
    return box;
}

QWidget* TfmWriteSerial::CreatePointBox()
{
    auto* box = new QGroupBox("Десятичная точка", this);
    box->setObjectName("gbPointPosition");
    auto* row = new QHBoxLayout(box);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    cbPointPosition = AddRow(fields, "Количество знаков:", "cbPointPosition", CreateCombo(fields, 4));
    cbPointPosition->addItems({"0", "2"});
    cbPointPosition->setCurrentIndex(0);
    row->addWidget(fields, 1);
    row->addWidget(
        AddDriverButton(box, "btnSetPointPosition", "Установить положение точки", "SetPointPosition", [this] {
            TDriver& driver = Driver();
            // The property is a yes/no choice, not a digit count: "2" gives true and "0" gives
            // false. The comparison uses the item's text, so changing the items means changing
            // this line too.
            driver.setPointPosition(cbPointPosition->currentText() == "2");
            driver.SetPointPosition();
        }));
    return box;
}

QWidget* TfmWriteSerial::CreatePasswordBox()
{
    auto* box = new QGroupBox("Пароль ЦТО", this);
    box->setObjectName("gbSCPassword");
    auto* column = new QVBoxLayout(box);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtSCPassword = AddRow(fields, "Пароль ЦТО:", "edtSCPassword", CreateEdit(fields, "0"));
    edtNewSCPassword = AddRow(fields, "Новый пароль ЦТО:", "edtNewSCPassword", CreateEdit(fields, "0"));
    for (QLineEdit* edit : {edtSCPassword, edtNewSCPassword}) {
        edit->setEchoMode(QLineEdit::Password); // masked, and never saved with the settings
        // Marks the field for code that looks at this property; masking the echo alone only
        // changes what is drawn.
        edit->setProperty("secret", true);
    }
    column->addWidget(fields);
    column->addWidget(new QLabel("Установка нового пароля ЦТО длиной до 8 символов", box));
    column->addWidget(AddDriverButton(box, "btnSetSCPassword", "Установить пароль ЦТО", "SetSCPassword", [this] {
        // Both fields are converted before the driver is touched, so a conversion that throws
        // leaves neither password set. Eight digits fit an int: the largest, 99999999, is well
        // below 2147483647. As numbers, "0012" and "12" are the same password.
        const int password = StrToInt(EditText(edtSCPassword));
        const int newPassword = StrToInt(EditText(edtNewSCPassword));
        TDriver& driver = Driver();
        driver.setSCPassword(password);
        driver.setNewSCPassword(newPassword);
        driver.SetSCPassword();
    }));
    return box;
}
