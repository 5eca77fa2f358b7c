/*
 * Sends a typed key to the driver and then runs one of two key commands on it. The write and
 * rewrite buttons share WriteKey and differ only in the driver method they pass. Reset takes no
 * key and calls the driver directly.
 */
#include "fmuAuthKey.h"

#include "PageWidgets.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmAuthKey::TfmAuthKey(QWidget* owner) : TPage(owner)
{
    setObjectName("fmAuthKey");
    setWindowTitle("Авторизация");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Ключ авторизации (HEX, 16 байт):", this));
    edtAuthKey = CreateEdit(this, "");
    edtAuthKey->setObjectName("edtAuthKey");
    edtAuthKey->setProperty("secret", true); // a key is never saved with the settings
    layout->addWidget(edtAuthKey);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddDriverButton(this, "btnWriteAuthKey", "Записать ключ авторизации", "WriteAuthKey",
                                       [this] { WriteKey(&TDriver::WriteAuthKey); }));
    buttons->addWidget(AddDriverButton(this, "btnRewriteAuthKey", "Перезаписать ключ авторизации", "RewriteAuthKey",
                                       [this] { WriteKey(&TDriver::RewriteAuthKey); }));
    buttons->addWidget(AddDriverButton(this, "btnResetAuthKey", "Сбросить ключ авторизации", "ResetAuthKey",
                                       [] { Driver().ResetAuthKey(); }));
    auto* row = new QHBoxLayout;
    row->addLayout(buttons);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    TranslatePage();
}

// The key is handed over as a property first, since the driver methods take no arguments and
// return only a result code.
void TfmAuthKey::WriteKey(int (TDriver::*method)())
{
    TDriver& driver = Driver();
    driver.setAuthKey(EditText(edtAuthKey));
    // Only a result of 0 empties the field, so a key that was accepted does not stay on the
    // screen.
    if ((driver.*method)() == 0)
        edtAuthKey->clear(); // after a failure the key stays for correction
}
