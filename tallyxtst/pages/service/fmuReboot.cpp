/*
 * Puts a single button on a page that passes the driver's RebootKKT call to AddDriverButton; the
 * stretches keep it top left, and TranslatePage runs last.
 */
#include "fmuReboot.h"

#include "untDriver.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfmReboot::TfmReboot(QWidget* owner) : TPage(owner)
{
    setObjectName("fmReboot");
    setWindowTitle("Перезагрузка");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(AddDriverButton(this, "btnReboot", "Перезагрузить ККТ", "RebootKKT", [] { Driver().RebootKKT(); }));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    TranslatePage();
}
