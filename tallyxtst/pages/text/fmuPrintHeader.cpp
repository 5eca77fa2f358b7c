/*
 * Builds a page with two groups of controls and ties its buttons to the shared driver object.
 * Input travels one way: a click copies the fields into driver properties, then calls a driver
 * method that takes no arguments and works from those properties. The title print also brings a
 * value back, the document number read from the driver after success. No field is sent when it is
 * edited, so the driver sees what the page holds at the moment of the click.
 */
#include "fmuPrintHeader.h"
#include "LangTranslate.h"

#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

TfmPrintHeader::TfmPrintHeader(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintHeader");
    setWindowTitle("Клише");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* title = AddGroup(body, "gbTitle", N_("Заголовок документа"));
    QWidget* form = AddFormPanel(title);
    edtDocumentName = AddRow(form, "Заголовок:", "edtDocumentName", CreateEdit(form, "Заголовок документа"));
    edtDocumentName->setToolTip("DocumentName");
    // The spin box spans 0 to INT_MAX and starts at 0, so its int value can never be negative when
    // it is handed to the driver.
    seDocumentNumber = AddRow(form, "Номер документа:", "seDocumentNumber", CreateSpin(form, 0, INT_MAX, 0));
    seDocumentNumber->setToolTip("DocumentNumber");
    edtOpenDocumentNumber = AddRow(form, "Сквозной номер:", "edtOpenDocumentNumber", CreateEdit(form, ""));
    edtOpenDocumentNumber->setReadOnly(true);
    edtOpenDocumentNumber->setToolTip("OpenDocumentNumber");
    QWidget* titleButtons = AddButtonPanel(title);
    btnPrintDocumentTitle = AddDriverButton(titleButtons, "btnPrintDocumentTitle", "Печать заголовка",
                                            "PrintDocumentTitle", [this] { btnPrintDocumentTitleClick(); });
    LayButtons(titleButtons, {btnPrintDocumentTitle});

    QGroupBox* cliche = AddGroup(body, "gbCliche", N_("Клише и рекламный текст"));
    chkFinishDocumentMode = new QCheckBox("С рекламным текстом", cliche);
    chkFinishDocumentMode->setObjectName("chkFinishDocumentMode");
    chkFinishDocumentMode->setChecked(true);
    cliche->layout()->addWidget(chkFinishDocumentMode);
    QWidget* buttons = AddButtonPanel(cliche);
    btnPrintCliche =
        AddDriverButton(buttons, "btnPrintCliche", "Печать клише", "PrintCliche", [] { Driver().PrintCliche(); });
    btnPrintTrailer = AddDriverButton(buttons, "btnPrintTrailer", "Печать рекламного текста", "PrintTrailer",
                                      [] { Driver().PrintTrailer(); });
    // The mode must be set before FinishDocument, which takes no argument: a ticked box sends 1, a
    // cleared one sends 0.
    btnFinishDocument = AddDriverButton(buttons, "btnFinishDocument", "Конец документа", "FinishDocument", [this] {
        Driver().setFinishDocumentMode(chkFinishDocumentMode->isChecked() ? 1 : 0);
        Driver().FinishDocument();
    });
    LayButtons(buttons, {btnPrintCliche, btnPrintTrailer, btnFinishDocument});
    body->addStretch(1);
    TranslatePage();
}

void TfmPrintHeader::btnPrintDocumentTitleClick()
{
    TDriver& driver = Driver();
    driver.setDocumentNumber(seDocumentNumber->value());
    driver.setDocumentName(EditText(edtDocumentName));
    // Zero means success, and the open document number is read back only then. After a failure the
    // field is emptied, so a number left from an earlier print can't pass for the result of this
    // one.
    if (driver.PrintDocumentTitle() == 0)
        edtOpenDocumentNumber->setText(QString::number(driver.OpenDocumentNumber()));
    else
        edtOpenDocumentNumber->clear();
}
