/*
 * Builds a page that prints one barcode through three different driver commands. Each button
 * follows the same path: set driver properties, issue the command, pass its result to Check, then
 * call After for the optional full-width pattern and cut. The line and graphic buttons take their
 * properties from SetCommon, while the first button sends only the barcode text. All of them work
 * on one shared driver object, so values set by one step remain for the next unless they are set
 * again.
 */
#include "fmuPrintBarcode.h"

#include "BarcodeKit.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {
// The position in this table is sent as BarcodeType, so the entries must stay in order and without
// gaps; the number in each text repeats the position.
const char* const kBarcodeTypes[] = {N_("0. Code128A (только линии)"),
                                     N_("1. Code128B (только линии)"),
                                     N_("2. Code128C (только линии)"),
                                     N_("3. QR Code (только графика)"),
                                     "4. Code128 auto",
                                     "5. Code39",
                                     "6. Code93",
                                     "7. ITF14",
                                     "8. UPCA",
                                     "9. UPCE",
                                     N_("10. PDF417 (только графика)"),
                                     N_("11. AZTEC (только графика)"),
                                     "12. ITF 2 of 5 Interleaved"};
} // namespace

TfmPrintBarcode::TfmPrintBarcode(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintBarcode");
    setWindowTitle("Штрихкод");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* group = AddGroup(body, "gbBarcode", N_("Штрихкод"));
    QWidget* form = AddFormPanel(group);
    edtBarcode = AddRow(form, "Штрихкод:", "edtBarcode", CreateEdit(form, "12345678901234567890"));
    edtBarcode->setToolTip("BarCode");
    cbBarcodeType = AddRow(form, "Тип штрихкода:", "cbBarcodeType", CreateCombo(form));
    for (const char* type : kBarcodeTypes)
        cbBarcodeType->addItem(QString::fromUtf8(type));
    cbBarcodeType->setCurrentIndex(0);
    cbBarcodeType->setToolTip("BarcodeType");
    seLineNumber = AddRow(form, "Высота штрихкода:", "seLineNumber", CreateSpin(form, 0, 1199, 100));
    seLineNumber->setToolTip("LineNumber");
    // Used by the graphic print alone; SetCommon skips it for the line print.
    seFirstLineNumber = AddRow(form, "Первая линия:", "seFirstLineNumber", CreateSpin(form, 0, 1199, 1));
    seFirstLineNumber->setToolTip("FirstLineNumber");
    seBarWidth = AddRow(form, "Ширина полосы:", "seBarWidth", CreateSpin(form, 0, INT_MAX, 2));
    seBarWidth->setToolTip("BarWidth");
    cbBarcodeAlignment = AddRow(form, "Выравнивание:", "cbBarcodeAlignment", CreateAlignmentCombo(form));
    cbBarcodeAlignment->setToolTip("BarcodeAlignment");
    cbPrintBarcodeText = AddRow(form, "Текст:", "cbPrintBarcodeText", CreateCombo(form));
    // The position is the PrintBarcodeText code: 0 no text, 1 below, 2 above, 3 both.
    cbPrintBarcodeText->addItems(
        {N_("не печатать"), N_("под штрихкодом"), N_("над штрихкодом"), N_("под и над штрихкодом")});
    cbPrintBarcodeText->setCurrentIndex(0);
    cbPrintBarcodeText->setToolTip("PrintBarcodeText");
    chkSwapBytes = AddGroupCheck(group, "Переворачивать байты", "chkSwapBytes", false);
    chkCut = AddGroupCheck(group, "Выполнять отрезку", "chkCut", true);
    chkPrintMaxWidth = AddGroupCheck(group, "Печатать максимальную ширину", "chkPrintMaxWidth", false);
    QWidget* buttons = AddButtonPanel(group);
    // Sends just the text, so the type, height, bar width and alignment chosen on the page play no
    // part in what this handler sets.
    btnPrintBarcode = AddDriverButton(buttons, "btnPrintBarcode", "Печать штрихкода (EAN13)", "PrintBarCode", [this] {
        Driver().setBarCode(EditText(edtBarcode));
        Check(Driver().PrintBarCode());
        After(false);
    });
    btnPrintBarcodeLine =
        AddDriverButton(buttons, "btnPrintBarcodeLine", "Печать штрихкода линией", "PrintBarcodeLine", [this] {
            SetCommon(false);
            // Byte swapping belongs to the line command, so it is set here and not in SetCommon.
            Driver().setLineSwapBytes(chkSwapBytes->isChecked());
            Check(Driver().PrintBarcodeLine());
            After(false);
        });
    btnPrintBarcodeGraph =
        AddDriverButton(buttons, "btnPrintBarcodeGraph", "Печать штрихкода графикой", "PrintBarcodeGraph", [this] {
            SetCommon(true);
            Check(Driver().PrintBarcodeGraph());
            After(true);
        });
    LayButtons(buttons, {btnPrintBarcode, btnPrintBarcodeLine, btnPrintBarcodeGraph});
    body->addStretch(1);
    TranslatePage();
}

// Replaces the item texts in place, so positions 0 to 2 keep their meaning as alignment codes, and
// puts the selection back afterwards.
void TfmPrintBarcode::Initialize()
{
    const int index = cbBarcodeAlignment->currentIndex();
    cbBarcodeAlignment->setItemText(0, GetResText("По центру"));
    cbBarcodeAlignment->setItemText(1, GetResText("Влево"));
    cbBarcodeAlignment->setItemText(2, GetResText("Вправо"));
    cbBarcodeAlignment->setCurrentIndex(index);
}

// Has to run before every line or graphic print, because the full-width pattern in After leaves
// LineNumber at 10, and that property is also the barcode height.
void TfmPrintBarcode::SetCommon(bool withFirstLine)
{
    TDriver& driver = Driver();
    driver.setUseReceiptRibbon(true);
    driver.setLineNumber(seLineNumber->value());
    if (withFirstLine)
        driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setBarCode(EditText(edtBarcode));
    driver.setBarcodeType(cbBarcodeType->currentIndex());
    driver.setBarWidth(seBarWidth->value());
    driver.setBarcodeAlignment(cbBarcodeAlignment->currentIndex());
    driver.setPrintBarcodeText(cbPrintBarcodeText->currentIndex());
}

// The pattern comes before the cut so that it lands on the same piece of paper as the barcode.
void TfmPrintBarcode::After(bool graphics)
{
    if (chkPrintMaxWidth->isChecked()) {
        if (graphics)
            FullWidthGraphics();
        else
            FullWidthLine(true);
    }
    if (chkCut->isChecked())
        BarcodeCut(true, true);
}

void TfmPrintBarcode::FullWidthGraphics()
{
    Ui().sleepMs(100);
    TDriver& driver = Driver();
    // 80 bytes are 640 set dots, a fixed width, whereas FullWidthLine asks the driver for its own.
    // The row is the same for each line, so only the line number changes in the loop.
    driver.setLineData(std::string(80, '\xFF'));
    for (int line = 1; line <= 10; ++line) {
        driver.setLineNumber(line);
        driver.LoadLineData();
    }
    // The range must match the loop above. It overwrites FirstLineNumber, which SetCommon sets
    // again from the field before the next graphic print.
    driver.setFirstLineNumber(1);
    driver.setLastLineNumber(10);
    driver.Draw();
}
