/*
 * Lets the operator choose a serial or a network link and enter the administrator password the
 * driver will use. FormShow refreshes the password from the driver; Next writes it back, then sets
 * the connection flag and the next page from the selected row. Double clicks on a list item or on
 * the page itself both go to the controller's Next.
 */
#include "fmuSelectPortType.h"

#include "untController.h"
#include "untDriver.h"
#include "untUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfmSelectPortType::TfmSelectPortType(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmSelectPortType");
    setWindowTitle("Выберите тип подключения к ККТ");
    listBox = new QListWidget(this);
    listBox->setObjectName("listBox");
    listBox->addItems({"COM-порт", "TCP (Ethernet, WiFi, RNDIS)"});
    QFont bold = listBox->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    listBox->setFont(bold);
    listBox->setFrameShape(QFrame::NoFrame);
    for (int i = 0; i < listBox->count(); ++i)
        listBox->item(i)->setSizeHint(QSize(0, 30));
    // Two rows of 30 pixels take 60 of the 64, so a third item would need a taller list.
    listBox->setFixedSize(360, 64);
    connect(listBox, &QListWidget::itemDoubleClicked, this, [] { GetController().Next(); });

    lbl1 = new QLabel("Пароль системного администратора:", this);
    lbl1->setObjectName("lbl1");
    // This first text lasts only until FormShow, which replaces it with the driver's password.
    edtSysAdminPassword = new QLineEdit(WizardSetting("SysAdminPassword", "74"), this);
    edtSysAdminPassword->setObjectName("edtSysAdminPassword");
    edtSysAdminPassword->setEchoMode(QLineEdit::Password);
    edtSysAdminPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtSysAdminPassword));
    edtSysAdminPassword->setFixedWidth(120);

    auto* listRow = new QHBoxLayout;
    listRow->addStretch();
    listRow->addWidget(listBox);
    listRow->addStretch();
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addStretch();
    passwordRow->addWidget(lbl1);
    passwordRow->addSpacing(10);
    passwordRow->addWidget(edtSysAdminPassword);
    passwordRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(20);
    layout->addLayout(listRow);
    layout->addSpacing(20);
    layout->addLayout(passwordRow);
    layout->addStretch();
}

void TfmSelectPortType::FormShow()
{
    listBox->setCurrentRow(0);
    listBox->setFocus();
    // The driver keeps the password as a number, so leading zeros are not shown again.
    edtSysAdminPassword->setText(QString::number(Driver().SysAdminPassword()));
}

void TfmSelectPortType::Next()
{
    TVmTallyx& driver = Driver();
    driver.setSysAdminPassword(StrToInt(edtSysAdminPassword->text()));
    // Reads back the value just stored, so this line must follow the setter above for both
    // passwords to agree.
    driver.setPassword(driver.SysAdminPassword());
    TController& controller = GetController();
    // Any row other than 0 takes the network branch, and so does an empty selection (-1).
    if (listBox->currentRow() == 0) {
        controller.IsComConnection = true;
        controller.NextPageClass = "TfmSearchDevice";
    } else {
        controller.IsComConnection = false;
        controller.NextPageClass = "TfmTCPParams";
    }
}

void TfmSelectPortType::mouseDoubleClickEvent(QMouseEvent* event)
{
    TParamPage::mouseDoubleClickEvent(event);
    GetController().Next();
}
