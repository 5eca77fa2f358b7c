/*
 * Offers a single button that asks the device for its loader version and puts the answer into a
 * read-only edit beside it.
 */
#include "fmuLoader.h"

#include "PageWidgets.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmLoader::TfmLoader(QWidget* owner) : TPage(owner)
{
    setObjectName("fmLoader");
    setWindowTitle("Загрузчик");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edtLoaderVersion = CreateEdit(this, "");
    edtLoaderVersion->setObjectName("edtLoaderVersion");
    edtLoaderVersion->setToolTip("LoaderVersion");
    edtLoaderVersion->setReadOnly(true);
    row->addWidget(
        AddDriverButton(this, "btnReadLoaderVersion", "Прочитать версию загрузчика", "ReadLoaderVersion", [this] {
            TDriver& driver = Driver();
            // Checked before the property is read, so a failed request does not pass an old
            // version off as a fresh answer.
            Check(driver.ReadLoaderVersion());
            edtLoaderVersion->setText(QString::fromStdString(driver.LoaderVersion()));
        }));
    row->addWidget(edtLoaderVersion, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    TranslatePage();
}
