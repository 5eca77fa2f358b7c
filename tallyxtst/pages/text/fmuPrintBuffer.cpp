/*
 * Builds the page that reads the device's print buffer, one line or all of it, and appends the
 * text to Memo. Reading everything first asks for the line count, then fetches the lines one at a
 * time and pumps events after each. Those events let the stop button set FStopFlag, which the loop
 * tests before the next line.
 */
#include "fmuPrintBuffer.h"
#include "LangTranslate.h"

#include "LangUtils.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "TextFormat.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmPrintBuffer::TfmPrintBuffer(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintBuffer");
    setWindowTitle("Буфер");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QWidget(this);
    auto* form = new QFormLayout(top);
    form->setContentsMargins(0, 0, 0, 0);
    seLineNumber = AddRow(top, "Номер строки:", "seLineNumber", CreateSpin(top, 0, 65535, 0));
    seLineNumber->setToolTip("LineNumber");
    cbPrintBufferFormat = AddRow(top, "Формат строки:", "cbPrintBufferFormat", CreateCombo(top));
    // The row index is sent as PrintBufferFormat, so the order of these items matters: 0, 1, 2
    // from the top, with 2 chosen at the start.
    cbPrintBufferFormat->addItem("Без изменений");
    cbPrintBufferFormat->addItem("Только текст");
    cbPrintBufferFormat->addItem("Все символы");
    cbPrintBufferFormat->setCurrentIndex(2);
    cbPrintBufferFormat->setToolTip("PrintBufferFormat");
    layout->addWidget(top);
    auto* buttons = new QWidget(this);
    btnClearPrintBuffer = AddDriverButton(buttons, "btnClearPrintBuffer", "Очистить буфер печати", "ClearPrintBuffer",
                                          [this] { Check(Driver().ClearPrintBuffer()); });
    btnReadLineNumber = AddDriverButton(buttons, "btnReadLineNumber", "Получить количество строк",
                                        "ReadPrintBufferLineNumber", [this] { btnReadLineNumberClick(); });
    btnReadLine = AddDriverButton(buttons, "btnReadLine", "Получить строку по номеру", "ReadPrintBufferLine", [this] {
        TDriver& driver = Driver();
        driver.setLineNumber(seLineNumber->value());
        driver.setPrintBufferFormat(cbPrintBufferFormat->currentIndex());
        Check(driver.ReadPrintBufferLine());
        Memo->appendPlainText(QString::fromStdString(driver.StringForPrinting()));
    });
    btnReadAll = AddDriverButton(buttons, "btnReadAll", "Получить весь буфер", "ReadPrintBufferLine",
                                 [this] { btnReadAllClick(); });
    // Only raises the flag; the line being read is still finished and shown.
    btnStop = AddLocalButton(buttons, "btnStop", N_("Прервать"), "", [this] { FStopFlag = true; });
    btnStop->setEnabled(false);
    btnClear = AddLocalButton(buttons, "btnClear", N_("Очистить"), "", [this] { Memo->clear(); });
    LayButtons(buttons, {btnClearPrintBuffer, btnReadLineNumber, btnReadLine, btnReadAll, btnStop, btnClear}, 3);
    layout->addWidget(buttons);
    // Created after the buttons, whose lambdas use it: they look Memo up at the click, when the
    // constructor has long finished.
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    // btnReadAllClick enables the stop button but doesn't disable it; the handlers connected here
    // do that after the click's operation has ended.
    KeepStopsOff(this, {btnStop});
    TranslatePage();
}

TfmPrintBuffer::~TfmPrintBuffer() { FStopFlag = true; }

void TfmPrintBuffer::btnReadLineNumberClick()
{
    TDriver& driver = Driver();
    Check(driver.ReadPrintBufferLineNumber());
    Memo->appendPlainText(QString::fromStdString(
        Format("%s : %d", {GetRes("Количество строк в буфере печати"), driver.PrintBufferLineNumber()})));
    // LineNumber is an answer here, the count of printed lines, while the read calls use it as a
    // parameter. Those calls therefore set it again each time.
    Memo->appendPlainText(
        QString::fromStdString(Format("%s : %d", {GetRes("Количество напечатаных строк"), driver.LineNumber()})));
}

void TfmPrintBuffer::btnReadAllClick()
{
    Memo->clear();
    // A stop from an earlier run would otherwise end the loop before its first line.
    FStopFlag = false;
    btnStop->setEnabled(true);
    TDriver& driver = Driver();
    // Set once for the whole run; only the line number changes inside the loop.
    driver.setPrintBufferFormat(cbPrintBufferFormat->currentIndex());
    Check(driver.ReadPrintBufferLineNumber());
    const int count = driver.PrintBufferLineNumber();
    for (int i = 0; i < count && !FStopFlag; ++i) {
        driver.setLineNumber(i);
        Check(driver.ReadPrintBufferLine());
        Memo->appendPlainText(QString::fromStdString(Format("%.3d: %s", {i, driver.StringForPrinting()})));
        // Without this the click on the stop button wouldn't be handled until the loop was over,
        // and FStopFlag couldn't change in time.
        PumpEvents();
    }
}
