/*
 * Takes the cashier's name and post, writes them to a register table and starts the close of the
 * fiscal archive. Next works through the TfmCloseFN page: it looks the page up, runs CloseArchive
 * on it and then makes it the next page, which reports how the close went. The order is fixed:
 * text check, confirmation, table write, close.
 */
#include "fmuBeforeCloseFN.h"

#include "Abort.h"
#include "UiServices.h"
#include "fmuCloseFN.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmBeforeCloseFN::TfmBeforeCloseFN(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmBeforeCloseFN");
    setWindowTitle("Закрытие архива ФН");
    lblInfo = new QLabel("Перед закрытием архива ФН введите имя и должность кассира,\n"
                         "от имени которого будет сформирован отчет о закрытии архива",
                         this);
    lblInfo->setObjectName("lblInfo");
    edtCashier = new QLineEdit(this);
    edtCashier->setObjectName("edtCashier");
    edtCashier->setMinimumWidth(300);
    auto* form = new QFormLayout;
    form->addRow("Имя и должность кассира:", edtCashier);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblInfo);
    layout->addLayout(form);
    layout->addStretch();
}

void TfmBeforeCloseFN::Next()
{
    auto* closePage = qobject_cast<TfmCloseFN*>(GetController().FindPageByClass("TfmCloseFN"));
    // Back here after the close of this job: the archive is closed already, only go on.
    if (closePage && closePage->Closed()) {
        GetController().NextPageClass = "TfmCloseFN";
        return;
    }
    const std::string cashier = edtCashier->text().toStdString();
    if (cashier.empty())
        throw EInputError("Введите имя и должность кассира");
    // The close cannot be undone: it runs here, once, on the operator's word.
    if (!Ui().ask(this, "Внимание!", "Архив ФН будет закрыт. Отменить закрытие будет невозможно.\r\nПродолжить?",
                  BoxKinds::WarningOkCancel))
        throw EAbort();
    {
        // The cashier is written first, because the close report is formed in that name. The
        // guard's block ends before CloseArchive takes a guard of its own.
        TDisconnectGuard disconnect;
        WriteTableStr(2, 30, 2, cashier);
    }
    if (closePage)
        closePage->CloseArchive();
    // CloseArchive keeps a failed result instead of throwing it, so this page is chosen in that
    // case too.
    GetController().NextPageClass = "TfmCloseFN";
}
