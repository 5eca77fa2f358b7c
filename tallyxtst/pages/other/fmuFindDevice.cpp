/*
 * Runs the driver's own search for a register and writes the outcome, with the port and speed
 * found, to a memo.
 */
#include "fmuFindDevice.h"

#include "BaudRates.h"
#include "LangTranslate.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfmFindDevice::TfmFindDevice(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFindDevice");
    setWindowTitle("Поиск устройства");
    auto* layout = new QHBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    AddDriverButton(buttons, "btnFindDevice", "Поиск", "FindDevice", [this] { btnFindDeviceClick(); });
    column->addStretch(1);
    layout->addWidget(buttons);
    TranslatePage();
}

void TfmFindDevice::btnFindDeviceClick()
{
    // Repainting is held back until the result is in, so the old text stays on screen during the
    // search. The guard turns it on again on the early return too.
    Memo->setUpdatesEnabled(false);
    auto resume = qScopeGuard([this] { Memo->setUpdatesEnabled(true); });
    Memo->clear();
    TDriver& driver = Driver();
    if (driver.FindDevice() != 0) {
        Memo->appendPlainText(GetResText("Устройство не найдено."));
        return;
    }
    Memo->appendPlainText(GetResText("Устройство найдено."));
    // Port and speed are read back from the driver after a successful search. Each arg call fills
    // the lowest placeholder left, so the port must come first: port 3 gives "COM3".
    Memo->appendPlainText(
        GetResText("Порт: COM%1, Скорость: %2").arg(driver.ComNumber()).arg(IntToBaudRate(driver.BaudRate())));
}
