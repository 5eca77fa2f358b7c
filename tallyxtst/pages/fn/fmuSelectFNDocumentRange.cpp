/*
 * Asks for a first and last document number within 1 to a given count, using two spin boxes that
 * limit each other. QuerySelectFNDocumentRange runs the dialog modally and copies both values out
 * afterwards, so callers need not touch the widgets.
 */
#include "fmuSelectFNDocumentRange.h"

#include "LangTranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmSelectFNDocumentRange::TfmSelectFNDocumentRange(QWidget* parent, int count) : QDialog(parent)
{
    setObjectName("fmSelectFNDocumentRange");
    setWindowTitle("Выберите диапазон документов");
    auto* layout = new QVBoxLayout(this);
    lblFNInfo = new QLabel(this);
    lblFNInfo->setObjectName("lblFNInfo");
    layout->addWidget(lblFNInfo);
    layout->addWidget(new QLabel("Выберите диапазон документов:", this));
    auto* range = new QHBoxLayout;
    udFirstDocumentNumber = new QSpinBox(this);
    udFirstDocumentNumber->setObjectName("udFirstDocumentNumber");
    udLastDocumentNumber = new QSpinBox(this);
    udLastDocumentNumber->setObjectName("udLastDocumentNumber");
    // Ranges must precede values: a new QSpinBox stops at 99, so a count of 250 would be clamped.
    udFirstDocumentNumber->setRange(1, count);
    udLastDocumentNumber->setRange(1, count);
    udLastDocumentNumber->setValue(count);
    udFirstDocumentNumber->setValue(1);
    // Each bound follows the other, so a proposed value is refused before it crosses.
    connect(udFirstDocumentNumber, &QSpinBox::valueChanged, udLastDocumentNumber, &QSpinBox::setMinimum);
    // Raising the first number to 5 makes 5 the minimum of the last; lowering the last to 8 makes
    // 8 the maximum of the first. The starting values 1 and count already agree with the ranges
    // set above, so no initial signal is needed.
    connect(udLastDocumentNumber, &QSpinBox::valueChanged, udFirstDocumentNumber, &QSpinBox::setMaximum);
    range->addWidget(udFirstDocumentNumber, 1);
    range->addWidget(new QLabel("-", this));
    range->addWidget(udLastDocumentNumber, 1);
    layout->addLayout(range);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Отмена", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    TranslateComponent(this);
    // Set after TranslateComponent because this text is already translated and has the count
    // filled in.
    lblFNInfo->setText(GetResText("В ФН доступно %1 документов").arg(count));
}

bool QuerySelectFNDocumentRange(QWidget* parent, int& first, int& last)
{
    // On entry last carries the document count; it is overwritten below with the chosen end of the
    // range.
    TfmSelectFNDocumentRange dialog(parent, last);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The dialog object outlives exec(), so its spin boxes can still be read after it closes.
    first = dialog.udFirstDocumentNumber->value();
    last = dialog.udLastDocumentNumber->value();
    return ok;
}
