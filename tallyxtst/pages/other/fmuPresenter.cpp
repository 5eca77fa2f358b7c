/*
 * Controls the receipt presenter: it issues or holds a receipt, moves the shutter, and reports
 * where paper is detected. The action buttons call the driver directly and leave the memo alone;
 * only the status request writes there.
 */
#include "fmuPresenter.h"

#include "LangUtils.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPresenter::TfmPresenter(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPresenter");
    setWindowTitle("Презентер");
    auto* layout = new QHBoxLayout(this);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    auto* buttons = new QWidget(this);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    // Three buttons share this helper and differ only in the type: 0 issues the receipt, 1 holds
    // it, 2 does both. The type must be set before OutputReceipt. Each handler stores its own
    // copy, because the helper itself ends with the constructor.
    auto output = [](int type) {
        Driver().setReceiptOutputType(type);
        Driver().OutputReceipt();
    };
    btnOutputReceipt =
        AddDriverButton(buttons, "btnOutputReceipt", "Выдать чек", "OutputReceipt", [output] { output(0); });
    btnHoldReceipt =
        AddDriverButton(buttons, "btnHoldReceipt", "Фиксировать чек", "OutputReceipt", [output] { output(1); });
    btnOutputAndHold = AddDriverButton(buttons, "btnOutputAndHold", "Выдать чек с фиксацией", "OutputReceipt",
                                       [output] { output(2); });
    btnOpenScreen =
        AddDriverButton(buttons, "btnOpenScreen", "Открыть заслонку", "OpenScreen", [] { Driver().OpenScreen(); });
    btnCloseScreen =
        AddDriverButton(buttons, "btnCloseScreen", "Закрыть заслонку", "CloseScreen", [] { Driver().CloseScreen(); });
    btnGetStatus =
        AddDriverButton(buttons, "btnGetStatus", "Получить состояние", "GetECRStatus", [this] { btnGetStatusClick(); });
    column->addStretch(1);
    layout->addWidget(buttons);
    TranslatePage();
}

// Both presenter flags come from the full status request, so they are read only after it succeeds.
// On a failure the memo stays empty.
void TfmPresenter::btnGetStatusClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    if (driver.GetECRStatus() != 0)
        return;
    // Each line is a translated label, a space and a yes or no from BoolToYesNo, first for the
    // entrance and then for the exit.
    Memo->appendPlainText(
        QString::fromStdString(GetRes("Бумага на входе в накопитель") + " " + BoolToYesNo(driver.PresenterIn())));
    Memo->appendPlainText(
        QString::fromStdString(GetRes("Бумага на выходе из накопителя") + " " + BoolToYesNo(driver.PresenterOut())));
}
