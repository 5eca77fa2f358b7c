/*
 * Builds a page that prints the bytes of a file as a PDF417 symbol. Opening a file fills FileData
 * and the status label; printing converts those bytes to hex, copies the controls into the
 * driver's five barcode parameters and issues a single load-and-print command. Because that
 * command carries the data itself, there is no separate block loading step. The cut is available
 * both as an option after printing and as a button of its own.
 */
#include "fmuPDF417.h"

#include "BarcodeKit.h"
#include "FileUtils.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "StringUtils.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Lists the numbers from..to and selects value, whose position is value - from: for 2..8 with
// value 3 that is index 1. The value must lie inside the range, since outside it no item has that
// index.
QComboBox* CreateRangeCombo(QWidget* parent, int from, int to, int value)
{
    QComboBox* combo = CreateCombo(parent);
    for (int i = from; i <= to; ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(value - from);
    return combo;
}
} // namespace

TfmPDF417::TfmPDF417(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPDF417");
    setWindowTitle("PDF417");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* group = AddGroup(body, "gbPDF417", N_("Печать штрих-кода PDF417 на принтере VKP80"));
    QWidget* form = AddFormPanel(group);
    cbColumnCount = AddRow(form, "Количество столбцов, 0..30:", "cbColumnCount", CreateCombo(form));
    // This item takes position 0 and the loop adds 1 to 30 behind it, so position and column count
    // are equal. Another item placed before or between them would shift the count that is printed.
    cbColumnCount->addItem("0, autoselect");
    for (int i = 1; i <= 30; ++i)
        cbColumnCount->addItem(QString::number(i));
    cbColumnCount->setCurrentIndex(0);
    cbColumnCount->setToolTip("BarcodeParameter1");
    seRowCount = AddRow(form, "Количество рядов, 0, 3..90:", "seRowCount", CreateSpin(form, 0, 90, 0));
    seRowCount->setToolTip("BarcodeParameter2");
    cbModuleWidth = AddRow(form, "Ширина модуля, 2..8:", "cbModuleWidth", CreateRangeCombo(form, 2, 8, 3));
    cbModuleWidth->setToolTip("BarcodeParameter3");
    cbSymbolHeight = AddRow(form, "Высота символа, 2..8:", "cbSymbolHeight", CreateRangeCombo(form, 2, 8, 3));
    cbSymbolHeight->setToolTip("BarcodeParameter4");
    seErrorCorrectionLevel =
        AddRow(form, "Уровень коррекции ошибок:", "seErrorCorrectionLevel", CreateSpin(form, 0, 8, 0));
    seErrorCorrectionLevel->setToolTip("BarcodeParameter5");
    cbAlignment = AddRow(form, "Выравнивание:", "cbAlignment", CreateAlignmentCombo(form));
    cbAlignment->setToolTip("BarcodeAlignment");
    chkCut = new QCheckBox("Выполнять отрезку", group);
    chkCut->setObjectName("chkCut");
    chkCut->setChecked(true);
    group->layout()->addWidget(chkCut);
    lblFileStatus = new QLabel("Файл не открыт", group);
    lblFileStatus->setObjectName("lblFileStatus");
    group->layout()->addWidget(lblFileStatus);
    QWidget* buttons = AddButtonPanel(group);
    btnOpenFile = AddLocalButton(buttons, "btnOpenFile", N_("Открыть файл"), "", [this] { btnOpenFileClick(); });
    btnPrint = AddDriverButton(buttons, "btnPrint", "Напечатать", "LoadAndPrint2DBarcode", [this] { btnPrintClick(); });
    // The cut needs nothing from the page, so the lambda captures nothing; it runs the same
    // sequence that follows a print.
    btnCut = AddDriverButton(buttons, "btnCut", "Выполнить отрезку", "CutCheck", [] { BarcodeCut(false, false); });
    LayButtons(buttons, {btnOpenFile, btnPrint, btnCut}, 3);
    body->addStretch(1);
    TranslatePage();
}

void TfmPDF417::btnOpenFileClick()
{
    const QString dir = QFileInfo(QString::fromStdString(GetModuleFileName())).absolutePath();
    const QString name = Ui().getOpenFileNameIn(this, QString(), dir, "*.* (*)");
    // Cancelling leaves the bytes and the status text of the earlier file in place.
    if (name.isEmpty())
        return;
    FileData = ReadFileData(name.toStdString());
    lblFileStatus->setText(GetResText("Файл открыт, длина %1 байт").arg(FileData.size()));
}

void TfmPDF417::btnPrintClick()
{
    TDriver& driver = Driver();
    driver.setBarcodeType(0);
    // The bytes go to the driver as hex text, so zero bytes and control characters in the file
    // travel as plain digits.
    driver.setBlockDataHex(StrToHexSpaced(FileData, true));
    // The position is sent here, not the text: "0, autoselect" does not parse as a number, and
    // toInt would return 0 for it only as a failure value.
    driver.setBarcodeParameter1(cbColumnCount->currentIndex());
    driver.setBarcodeParameter2(seRowCount->value());
    // The module width and symbol height as their values (2..8), not as list positions.
    driver.setBarcodeParameter3(cbModuleWidth->currentText().toInt());
    driver.setBarcodeParameter4(cbSymbolHeight->currentText().toInt());
    driver.setBarcodeParameter5(seErrorCorrectionLevel->value());
    // The position in the shared alignment list is the code: 0 centre, 1 left, 2 right.
    driver.setBarcodeAlignment(cbAlignment->currentIndex());
    driver.LoadAndPrint2DBarcode();
    if (chkCut->isChecked())
        BarcodeCut(false, false);
}
