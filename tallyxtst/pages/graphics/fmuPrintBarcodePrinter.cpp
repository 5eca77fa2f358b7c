/*
 * Builds a page that prints barcodes with PrintBarcodeUsingPrinter, either one chosen on the page
 * or a whole table of samples. SetCommon supplies the values both ways share (height, bar width,
 * HRI position and font), and the caller adds the type and text, from the controls or from a
 * sample. After then makes the optional cut and prints the optional full-width line. That line
 * changes the font and line number in the shared driver, so SetCommon has to run again before each
 * new print job.
 */
#include "fmuPrintBarcodePrinter.h"
#include "LangTranslate.h"

#include "BarcodeKit.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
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
// The codes have gaps (9, 18 and 19 are absent), so a list position cannot stand for a code:
// PDF417 is at position 9 but has code 10. Initialize therefore stores the code as the data of
// each item.
const TBarcode kBarcodes[] = {{0, "UPC-A"},
                              {1, "UPC-E"},
                              {2, "EAN13 (JAN)"},
                              {3, "EAN8 (JAN)"},
                              {4, "CODE39"},
                              {5, "ITF"},
                              {6, "CODABAR"},
                              {7, "CODE93"},
                              {8, "CODE128"},
                              {10, "PDF417"},
                              {11, "GS1 Omnidirectional"},
                              {12, "GS1 Truncated"},
                              {13, "GS1 Limited"},
                              {14, "GS1 Expanded"},
                              {15, "GS1 Stacked"},
                              {16, "GS1 Stacked Omnidirectional"},
                              {17, "GS1 Expanded Stacked"},
                              {20, "CODE32"}};

// Caption, data and type code for each sample, with codes taken from the same set as kBarcodes;
// code 20 has no sample. The data must suit its symbology: the EAN13 and EAN8 samples have 12 and
// 7 digits, one fewer than the full symbol with its check digit, and the CODABAR sample carries
// its start and stop letters A and D.
const TBarcodeParams kSamples[] = {{"UPC-A: ", "123456789012", 0},
                                   {"UPC-E: ", "123456789012", 1},
                                   {"EAN13: ", "123456789012", 2},
                                   {"EAN8: ", "1234567", 3},
                                   {"CODE39: ", "123456789012", 4},
                                   {"ITF25: ", "123456789012", 5},
                                   {"CODABAR: ", "A123456789012D", 6},
                                   {"CODE93: ", "123456789012", 7},
                                   {"CODE128: ", "123456789012", 8},
                                   {"PDF417: ", "123456789012", 10},
                                   {"GS1 DataBar Omnidirectional: ", "1234567890123", 11},
                                   {"GS1 DataBar Truncated: ", "1234567890123", 12},
                                   {"GS1 DataBar Limited: ", "1234567890123", 13},
                                   {"GS1 DataBar Expanded: ", "123456789012", 14},
                                   {"GS1 DataBar Stacked: ", "1234567890123", 15},
                                   {"GS1 DataBar Stacked Omnidirectional: ", "1234567890123", 16},
                                   {"GS1 DataBar Expanded Stacked: ", "123456789012", 17}};
} // namespace

TfmPrintBarcodePrinter::TfmPrintBarcodePrinter(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintBarcodePrinter");
    setWindowTitle("Штрихкод 2");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* group = AddGroup(body, "gbBarcode", N_("Штрихкод средствами принтера"));
    QWidget* form = AddFormPanel(group);
    edtBarcode = AddRow(form, "Штрихкод:", "edtBarcode", CreateEdit(form, "12345678901234567890"));
    edtBarcode->setToolTip("BarCode");
    // Left empty here; Initialize fills it at the end of the constructor.
    cbBarcodeType = AddRow(form, "Тип штрихкода:", "cbBarcodeType", CreateCombo(form));
    cbBarcodeType->setToolTip("BarcodeType");
    seLineNumber = AddRow(form, "Высота штрихкода:", "seLineNumber", CreateSpin(form, 0, 1199, 100));
    seLineNumber->setToolTip("LineNumber");
    seBarWidth = AddRow(form, "Ширина полосы:", "seBarWidth", CreateSpin(form, 0, INT_MAX, 2));
    seBarWidth->setToolTip("BarWidth");
    seHRIPosition = AddRow(form, "Позиция HRI:", "seHRIPosition", CreateSpin(form, 0, INT_MAX, 0));
    seHRIPosition->setToolTip("HRIPosition");
    seFontType = AddRow(form, "Шрифт HRI", "seFontType", CreateSpin(form, 0, INT_MAX, 0));
    seFontType->setToolTip("FontType");
    chkCut = new QCheckBox("Выполнять отрезку", group);
    chkCut->setObjectName("chkCut");
    chkCut->setChecked(true);
    group->layout()->addWidget(chkCut);
    chkPrintMaxWidth = new QCheckBox("Печатать максимальную ширину", group);
    chkPrintMaxWidth->setObjectName("chkPrintMaxWidth");
    chkPrintMaxWidth->setChecked(true);
    group->layout()->addWidget(chkPrintMaxWidth);
    QWidget* buttons = AddButtonPanel(group);
    btnPrintBarcode = AddDriverButton(buttons, "btnPrintBarcode", "Печать штрихкода средствами принтера",
                                      "PrintBarcodeUsingPrinter", [this] {
                                          // Type and text are set here and not in SetCommon,
                                          // because btnPrintAllClick takes them from its samples.
                                          SetCommon();
                                          TDriver& driver = Driver();
                                          driver.setBarcodeType(SelectedCode(cbBarcodeType));
                                          driver.setBarCode(EditText(edtBarcode));
                                          Check(driver.PrintBarcodeUsingPrinter());
                                          After();
                                      });
    btnPrintAll = AddDriverButton(buttons, "btnPrintAll", "Печатать все штрих-коды", "PrintBarcodeUsingPrinter",
                                  [this] { btnPrintAllClick(); });
    LayButtons(buttons, {btnPrintBarcode, btnPrintAll}, 1);
    body->addStretch(1);
    // Runs before TranslatePage so that the type list is already filled when the page is
    // translated.
    Initialize();
    TranslatePage();
}

// Can be called repeatedly: once the list has items it returns at once, which prevents duplicate
// entries and keeps the user's selection.
void TfmPrintBarcodePrinter::Initialize()
{
    if (cbBarcodeType->count() > 0)
        return;
    for (const TBarcode& barcode : kBarcodes)
        cbBarcodeType->addItem(QString::fromUtf8(barcode.Description), barcode.BarcodeType);
    cbBarcodeType->setCurrentIndex(0);
}

// LineNumber is the barcode height and FontType the HRI font here, yet FullWidthLine sets them to
// 10 and 1 for its own use, so values from an earlier print cannot be relied on.
void TfmPrintBarcodePrinter::SetCommon()
{
    TDriver& driver = Driver();
    driver.setLineNumber(seLineNumber->value());
    driver.setBarWidth(seBarWidth->value());
    driver.setHRIPosition(seHRIPosition->value());
    driver.setFontType(seFontType->value());
}

// The cut comes first, so with both boxes checked the full-width line is printed after it,
// following a pause of 100 ms.
void TfmPrintBarcodePrinter::After()
{
    if (chkCut->isChecked())
        BarcodeCut(false, true);
    if (chkPrintMaxWidth->isChecked())
        FullWidthLine(false);
}

// Prints a separator of 35 dashes, a caption and the barcode for each sample. The common values
// are set once before the loop, and After runs once behind it, so the whole set shares a single
// cut.
void TfmPrintBarcodePrinter::btnPrintAllClick()
{
    SetCommon();
    TDriver& driver = Driver();
    for (const TBarcodeParams& sample : kSamples) {
        driver.setStringForPrinting(std::string(35, '-'));
        driver.PrintString();
        driver.setStringForPrinting(sample.Text);
        driver.PrintString();
        driver.setBarcodeType(sample.BarcodeType);
        driver.setBarCode(sample.Barcode);
        // The result is checked per sample, while the driver still holds that sample's type and
        // text.
        Check(driver.PrintBarcodeUsingPrinter());
    }
    After();
}
