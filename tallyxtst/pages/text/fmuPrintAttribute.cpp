/*
 * Builds the page that prints attributes through the driver. One button sends the number and text
 * from the form; the other walks through the whole number range with a single space as the value
 * and ignores the form. PrintAttribute takes no arguments, so number and value are set before
 * every call.
 */
#include "fmuPrintAttribute.h"
#include "LangTranslate.h"

#include "PrintPageKit.h"
#include "untDriver.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmPrintAttribute::TfmPrintAttribute(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintAttribute");
    setWindowTitle("Реквизиты");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* group = AddGroup(body, "gbAttribute", N_("Реквизит"));
    QWidget* form = AddFormPanel(group);
    seAttributeNumber = AddRow(form, "Номер реквизита, 0..255:", "seAttributeNumber", CreateSpin(form, 0, 255, 1));
    seAttributeNumber->setToolTip("AttributeNumber");
    group->layout()->addWidget(new QLabel("Значение реквизита:", group));
    memAttribute = new QPlainTextEdit("test1", group);
    memAttribute->setObjectName("memAttribute");
    memAttribute->setToolTip("AttributeValue");
    // The limit counts UTF-16 units, not bytes. The text is sent as UTF-8, so 4096 Cyrillic
    // letters become 8192 bytes.
    LimitText(memAttribute, 4096);
    group->layout()->addWidget(memAttribute);
    QWidget* buttons = AddButtonPanel(group);
    btnPrintAttribute = AddDriverButton(buttons, "btnPrintAttribute", "Печать реквизита", "PrintAttribute", [this] {
        TDriver& driver = Driver();
        driver.setAttributeNumber(seAttributeNumber->value());
        driver.setAttributeValue(memAttribute->toPlainText().toStdString());
        driver.PrintAttribute();
    });
    btnPrintAttributes = AddDriverButton(buttons, "btnPrintAttributes", "Печать реквизитов", "PrintAttribute", [] {
        TDriver& driver = Driver();
        // Both ends are included, which gives 256 calls, the same range as the spin edit. The loop
        // has no exit of its own and doesn't look at the result of a call.
        for (int number = 0; number <= 255; ++number) {
            driver.setAttributeNumber(number);
            driver.setAttributeValue(" ");
            driver.PrintAttribute();
        }
    });
    LayButtons(buttons, {btnPrintAttribute, btnPrintAttributes});
    TranslatePage();
}
