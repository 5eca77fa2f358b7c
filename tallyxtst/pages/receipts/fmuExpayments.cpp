/*
 * Holds the sums of the additional payment types in a dialog and keeps them in the registry
 * between runs. The constructor loads the stored texts, accept turns the edits into Summ, reject
 * puts the accepted texts back, and the destructor stores the edits. FAccepted is what keeps edits
 * and Summ in step after a cancel.
 */
#include "fmuExpayments.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "StringUtils.h"
#include "UiServices.h"
#include "untUtil.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfmExPayments* fmExPayments = nullptr;

TfmExPayments::TfmExPayments(QWidget* parent) : TBaseForm(parent)
{
    setObjectName("fmExPayments");
    setWindowTitle("Доп. типы оплаты");
    auto* form = new QFormLayout(this);
    for (int i = kFirst; i <= kLast; ++i) {
        // Arrays are indexed by payment number, so elements 0 to 2 stay unused.
        edtSumm[i] = CreateEdit(this, "0", 16);
        edtSumm[i]->setObjectName(QString("edtSumm%1").arg(i));
        form->addRow(GetResText("Сумма %1:").arg(i), edtSumm[i]);
    }
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    form->addRow(btnOk);
    connect(btnOk, &QPushButton::clicked, this, &TfmExPayments::accept);
    TranslateComponent(this);

    // Loading waits until the edits exist and have their names.
    TRegistry registry;
    if (registry.OpenKey(ProgramRegistryKey(), false))
        LoadControlParams(objectName(), this, registry);
    // A stored text that is no amount (edited by hand) counts as 0.
    for (int i = kFirst; i <= kLast; ++i) {
        try {
            Summ[i] = GetSumm(edtSumm[i]->text().toStdString(), "Summ" + std::to_string(i));
        } catch (const EConvertError&) {
            Summ[i] = 0;
            edtSumm[i]->setText("0");
        }
    }
    RememberAccepted();
}

// The global pointer is reset only if it refers to this dialog, so destroying a second instance
// leaves it intact.
TfmExPayments::~TfmExPayments()
{
    if (fmExPayments == this)
        fmExPayments = nullptr;
    TRegistry registry;
    if (registry.OpenKey(ProgramRegistryKey(), true))
        SaveControlParams(objectName(), this, registry);
}

void TfmExPayments::UpdateObject()
{
    // Amounts are collected in a local array first: if number 7 fails to convert, numbers 3 to 6
    // in Summ keep their old values too.
    int64_t sums[kLast + 1] = {};
    for (int i = kFirst; i <= kLast; ++i)
        sums[i] = GetSumm(edtSumm[i]->text().toStdString(), "Summ" + std::to_string(i));
    for (int i = kFirst; i <= kLast; ++i)
        Summ[i] = sums[i];
}

void TfmExPayments::RememberAccepted()
{
    for (int i = kFirst; i <= kLast; ++i)
        FAccepted[i] = edtSumm[i]->text();
}

void TfmExPayments::accept()
{
    try {
        UpdateObject();
    } catch (const std::exception& e) {
        // The dialog stays open with the typed texts, so the user can correct them.
        Ui().showError(this, QString::fromStdString(e.what()));
        return;
    }
    RememberAccepted();
    TBaseForm::accept();
}

void TfmExPayments::reject()
{
    // Texts typed without OK are dropped: the edits show the sums in force again.
    for (int i = kFirst; i <= kLast; ++i)
        edtSumm[i]->setText(FAccepted[i]);
    TBaseForm::reject();
}
