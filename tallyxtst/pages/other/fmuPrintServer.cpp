/*
 * Builds a page that connects the driver to a server by computer name, locks and unlocks COM
 * ports, and creates or frees the driver object. Values travel through driver properties: a
 * handler that needs a field copies it into the driver first and then calls the method, and
 * ReadDriverValues() brings the same two values back. Freeing goes through a check for running
 * workers.
 */
#include "fmuPrintServer.h"

#include "CompName.h"
#include "LangTranslate.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPrintServer::TfmPrintServer(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintServer");
    setWindowTitle("Сервер печати");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateParams());
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    CreateButtons(buttons);
    auto* row = new QHBoxLayout;
    row->addWidget(buttons);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    TranslatePage();
}

// Sets edtComputerName and cbCOMNumber, which the button handlers, Initialize() and
// ReadDriverValues() use without a null check, so it has to run in the constructor.
QWidget* TfmPrintServer::CreateParams()
{
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlParams");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    AddRow(
        fields, "Имя компьютера:", "pnlComputerName",
        CreateBrowseRow(fields, edtComputerName, "edtComputerName", 4096, "btnBrowse", [this] { btnBrowseClick(); }));
    cbCOMNumber = AddRow(fields, "COM порт:", "cbCOMNumber", CreateCombo(fields));
    return fields;
}

void TfmPrintServer::CreateButtons(QWidget* column)
{
    AddDriverButton(column, "btnServerConnect", "Подключиться к серверу", "ServerConnect", [this] {
        TDriver& driver = Driver();
        driver.setComputerName(EditText(edtComputerName));
        driver.ServerConnect();
    });
    AddDriverButton(column, "btnServerDisconnect", "Отключиться от сервера", "ServerDisconnect",
                    [] { Driver().ServerDisconnect(); });
    AddDriverButton(column, "btnLockPort", "Занять порт", "LockPort", [this] {
        TDriver& driver = Driver();
        // The list counts from 0 and ports from 1: index 2 is sent as 3. With nothing selected the
        // index is -1 and 0 is sent.
        driver.setComNumber(cbCOMNumber->currentIndex() + 1);
        driver.LockPort();
    });
    // Unlike LockPort, this does not send the list's selection, so a choice changed after locking
    // does not reach the driver from here.
    AddDriverButton(column, "btnUnlockPort", "Освободить порт", "UnlockPort", [] { Driver().UnlockPort(); });
    AddDriverButton(column, "btnAdminUnlockPort", "Освободить порт (администратор)", "AdminUnlockPort",
                    [] { Driver().AdminUnlockPort(); });
    AddDriverButton(column, "btnAdminUnlockPorts", "Освободить порты (администратор)", "AdminUnlockPorts",
                    [] { Driver().AdminUnlockPorts(); });
    // Calling Driver() is enough to have the object created; its result is not needed.
    AddLocalButton(column, "btnCreateDriver", "Создать драйвер", "", [] { Driver(); });
    AddDriverButton(column, "btnFreeDriver", "Удалить драйвер", "", [this] { btnFreeDriverClick(); });
}

void TfmPrintServer::Initialize() { FillComPorts(cbCOMNumber); }

void TfmPrintServer::ReadDriverValues()
{
    TDriver& driver = Driver();
    SelectInRange(cbCOMNumber, driver.ComNumber() - 1);
    edtComputerName->setText(QString::fromStdString(driver.ComputerName()));
}

void TfmPrintServer::btnBrowseClick()
{
    // The dialog works on a copy, so the field keeps its text unless a computer was chosen.
    QString name = edtComputerName->text();
    if (BrowseComputer(this, name, GetResText("Укажите имя компьютера"), -1))
        edtComputerName->setText(name);
}

void TfmPrintServer::btnFreeDriverClick()
{
    // A worker of another page holds on to the object between its steps: it is not freed then.
    if (RunningWorkers() > 0) {
        Ui().showError(this, GetResText("Драйвер занят другой операцией"));
        return;
    }
    FreeDriver();
}
