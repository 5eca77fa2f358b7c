/*
 * Prints one raster line a given number of times, either from hex text typed by the operator or as
 * a solid black line of a chosen length. Both ways end in the driver's PrintLine with LineNumber
 * as the repeat count. They differ in the input: the first passes text through LineDataHex, while
 * the second builds raw bytes for LineData after checking the length against the paper width.
 */
#include "fmuPrintLine.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <stdexcept>

TfmPrintLine::TfmPrintLine(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintLine");
    setWindowTitle("Линия");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* any = AddGroup(body, "gbAnyLine", N_("Печать произвольной линии"));
    QWidget* form = AddFormPanel(any);
    edtLineData = AddRow(form, "Данные, Hex:", "edtLineData", CreateEdit(form, "FF FF FF FF FF FF FF FF FF FF FF FF "));
    edtLineData->setToolTip("LineDataHex");
    seLineNumber = AddRow(form, "Количество, 0..65535:", "seLineNumber", CreateSpin(form, 1, 65535, 10));
    seLineNumber->setToolTip("LineNumber");
    chkLineSwapBytes = new QCheckBox("Переворачивать байты", any);
    chkLineSwapBytes->setObjectName("chkLineSwapBytes");
    chkLineSwapBytes->setToolTip("LineSwapBytes");
    any->layout()->addWidget(chkLineSwapBytes);
    any->layout()->addWidget(Flags.Create(any, false, true));
    QWidget* anyButtons = AddButtonPanel(any);
    btnPrintLine = AddDriverButton(anyButtons, "btnPrintLine", "Печать линии", "PrintLine", [this] {
        TDriver& driver = Driver();
        Flags.Apply(driver, true);
        driver.setLineDataHex(EditText(edtLineData));
        driver.setLineNumber(seLineNumber->value());
        driver.setLineSwapBytes(chkLineSwapBytes->isChecked());
        driver.PrintLine();
    });
    LayButtons(anyButtons, {btnPrintLine});

    QGroupBox* black = AddGroup(body, "gbBlackLine", N_("Печать черной линии"));
    QWidget* blackForm = AddFormPanel(black);
    seLineCount = AddRow(blackForm, "Количество линий:", "seLineCount", CreateSpin(blackForm, 0, 65535, 20));
    seLineCount->setToolTip("LineNumber");
    seByteCount = AddRow(blackForm, "Длина линии, байт:", "seByteCount", CreateSpin(blackForm, 0, INT_MAX, 0));
    QWidget* blackButtons = AddButtonPanel(black);
    btnPrintBlackLine = AddDriverButton(blackButtons, "btnPrintBlackLine", "Печать линии", "PrintLine",
                                        [this] { btnPrintBlackLineClick(); });
    LayButtons(blackButtons, {btnPrintBlackLine});
    body->addStretch(1);
    TranslatePage();
}

// The widest allowed line comes from the driver's MaxLineWidth; when that is 0, the font metrics
// are requested and the width is worked out from them.
void TfmPrintLine::btnPrintBlackLineClick()
{
    TDriver& driver = Driver();
    driver.setFontType(1);
    int width = driver.MaxLineWidth();
    if (width == 0) {
        Check(driver.GetFontMetrics());
        // PrintWidth is divided by 8 because one byte carries eight dots: 576 gives 72 bytes, and
        // 579 gives 72 too, as the remainder is dropped.
        width = driver.PrintWidth() / 8;
    }
    // A length equal to the width passes. A longer one throws before the line data is set, so
    // nothing is printed.
    if (seByteCount->value() > width)
        throw std::runtime_error(GetResText("Неверная длина линии").toStdString());
    // Each 0xFF byte is eight black dots, so a length of 3 gives 24 dots. The spin box starts at
    // 0, so the cast never sees a negative number. LineSwapBytes is left alone here, since
    // swapping identical 0xFF bytes changes nothing.
    driver.setLineData(std::string(static_cast<size_t>(seByteCount->value()), '\xFF'));
    driver.setLineNumber(seLineCount->value());
    driver.PrintLine();
}
