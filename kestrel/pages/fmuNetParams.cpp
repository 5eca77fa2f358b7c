/*
 * Chooses the link to the OFD and writes its settings into the register's tables. TfmSelectNetType
 * leads to one of three pages built on TfmNetParamsBase, which owns the common edits and the table
 * access for wired addresses. Each settings page loads the tables in FormShow; its Next parses all
 * input first, then writes, names the following page and shows a restart notice. Ethernet and
 * RNDIS share table 16, with one field per octet, while WiFi keeps dotted text in table 22. The
 * port is in table 21 for all three.
 */
#include "fmuNetParams.h"

#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString dotted(int a, int b, int c, int d) { return QString("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d); }

QString octetsText(int firstField)
{
    return dotted(ReadTableInt(16, 1, firstField), ReadTableInt(16, 1, firstField + 1),
                  ReadTableInt(16, 1, firstField + 2), ReadTableInt(16, 1, firstField + 3));
}

// The notice asks for a restart before OK is pressed, so the pages call it last, after the writes
// are done and the guard has gone.
void showWritten(QWidget* parent, const char* kind)
{
    Ui().showInfo(parent, "",
                  QString("Настройки %1 успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\"").arg(kind));
}

} // namespace

std::array<int, 4> ParseIPAddress(const QString& text, const QString& fieldName)
{
    const QStringList parts = text.trimmed().split('.');
    std::array<int, 4> octets{};
    bool valid = parts.size() == 4;
    for (int i = 0; valid && i < 4; ++i) {
        const QString& part = parts[i];
        // Three digits at most keeps the value at 999 or below, so the conversion cannot overflow
        // before the range test.
        valid = !part.isEmpty() && part.size() <= 3;
        for (QChar c : part)
            valid = valid && c >= '0' && c <= '9';
        octets[static_cast<size_t>(i)] = part.toInt();
        valid = valid && octets[static_cast<size_t>(i)] <= 255;
    }
    if (!valid)
        throw EInputError(QString("Некорректный адрес в поле \"%1\": %2").arg(fieldName, text).toStdString());
    return octets;
}

int ParseTCPPort(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // Empty or non-numeric text clears ok; 0 and 65536 are refused by the range.
    if (!ok || port < 1 || port > 65535)
        throw EInputError(QString("Некорректный порт: %1\r\nДопустимо от 1 до 65535").arg(text).toStdString());
    return port;
}

TfmSelectNetType::TfmSelectNetType(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmSelectNetType");
    setWindowTitle("Выберите тип подключения к ОФД");
    listBox = new QListWidget(this);
    listBox->setObjectName("listBox");
    listBox->addItems({"Ethernet", "WiFi", "RNDIS"});
    SetPageFont(listBox);
    for (int i = 0; i < listBox->count(); ++i)
        listBox->item(i)->setSizeHint(QSize(0, 30));
    listBox->setFixedSize(300, 96);
    // A double click goes through the controller rather than calling this page's Next directly.
    connect(listBox, &QListWidget::itemDoubleClicked, this, [] { GetController().Next(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(listBox);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(20);
    layout->addLayout(row);
    layout->addStretch();
}

void TfmSelectNetType::FormShow()
{
    listBox->setCurrentRow(0);
    listBox->setFocus();
}

void TfmSelectNetType::Next()
{
    TController& controller = GetController();
    const int row = listBox->currentRow();
    // No selected row gives -1; the controller then keeps its link type and next page.
    if (row < 0)
        return;
    // The row number itself is the link type, so the order of the list items matters: 0 Ethernet,
    // 1 WiFi, 2 RNDIS.
    controller.NetType = row;
    // Cleared first, so that an RNDIS choice from an earlier visit does not stick.
    controller.IsRNDIS = false;
    if (row == 0)
        controller.NextPageClass = "TfmEthernetParams";
    else if (row == 1)
        controller.NextPageClass = "TfmWiFiParams";
    else {
        controller.NextPageClass = "TfmRNDISParams";
        controller.IsRNDIS = true;
    }
}

TfmNetParamsBase::TfmNetParamsBase(QWidget* parent, const QString& note, bool withDHCP)
    : TParamPage(parent), FWithDHCP(withDHCP)
{
    chkDHCP = new QCheckBox("Использовать DHCP", this);
    chkDHCP->setObjectName("chkDHCP");
    chkDHCP->setChecked(true);
    chkDHCP->setVisible(withDHCP);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // Limits the characters, not the shape: "1..2" can be typed and is caught later by
        // ParseIPAddress.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), e));
        e->setFixedWidth(160);
        return e;
    };
    ipStatic = edit("ipStatic");
    ipMask = edit("ipMask");
    ipGateway = edit("ipGateway");
    ipDNS = edit("ipDNS");
    edtTCPPort = new QLineEdit("7779", this);
    edtTCPPort->setObjectName("edtTCPPort");
    edtTCPPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtTCPPort));
    edtTCPPort->setFixedWidth(80);
    lblStatic = new QLabel("IP адрес:", this);
    lblMask = new QLabel("Маска:", this);
    lblGateway = new QLabel("Шлюз:", this);
    lblDNS = new QLabel("DNS:", this);
    lblNote = new QLabel(note, this);
    lblNote->setObjectName("lblNote");
    lblNote->setWordWrap(true);
    // Kept as a member so that a derived page can insert rows of its own; the outer layout takes
    // ownership below.
    FForm = new QFormLayout;
    if (withDHCP)
        FForm->addRow(chkDHCP);
    FForm->addRow(lblStatic, ipStatic);
    FForm->addRow(lblMask, ipMask);
    FForm->addRow(lblGateway, ipGateway);
    FForm->addRow(lblDNS, ipDNS);
    FForm->addRow("Порт:", edtTCPPort);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addLayout(FForm);
    layout->addWidget(lblNote);
    layout->addStretch();
    // The clicked signal does not fire on setChecked, which is why each FormShow that sets the box
    // calls UpdateView itself.
    connect(chkDHCP, &QCheckBox::clicked, this, [this] { UpdateView(); });
}

void TfmNetParamsBase::UpdateView()
{
    // A page without DHCP always has fixed addresses, whatever state its hidden check box is in.
    const bool fixed = !FWithDHCP || !chkDHCP->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ipStatic, ipMask, ipGateway, ipDNS, lblStatic, lblMask, lblGateway, lblDNS})
        w->setEnabled(fixed);
}

void TfmNetParamsBase::ReadWiredAddresses()
{
    // Fields 3, 7, 11 and 15 start the address, gateway, mask and DNS. The gateway precedes the
    // mask here, unlike on the form.
    ipStatic->setText(octetsText(3));
    ipGateway->setText(octetsText(7));
    ipMask->setText(octetsText(11));
    ipDNS->setText(octetsText(15));
    edtTCPPort->setText(QString::number(ReadTableInt(21, 1, 4)));
}

// The counterpart of octetsText: firstField 7 with 192, 168, 1, 1 fills fields 7 to 10.
void TfmNetParamsBase::WriteOctets(int firstField, const std::array<int, 4>& octets)
{
    for (int i = 0; i < 4; ++i)
        WriteTableInt(16, 1, firstField + i, octets[static_cast<size_t>(i)]);
}

TfmEthernetParams::TfmEthernetParams(QWidget* parent)
    : TfmNetParamsBase(parent, "Введите настройки сети и нажмите \"Далее\"", true)
{
    setObjectName("fmEthernetParams");
    setWindowTitle("Параметры Ethernet");
}

void TfmEthernetParams::FormShow()
{
    TDisconnectGuard disconnect;
    // The stored flag is reversed: 0 means DHCP and 1, as written by Next, means fixed addresses.
    chkDHCP->setChecked(ReadTableInt(16, 1, 1) == 0);
    UpdateView();
    ReadWiredAddresses();
}

void TfmEthernetParams::Next()
{
    TController& controller = GetController();
    const bool dhcp = chkDHCP->isChecked();
    // Everything is checked before the first write, so a typing error leaves the register as it was.
    const int port = ParseTCPPort(edtTCPPort->text());
    // Under DHCP these stay zero and are not written; the address edits are disabled then, so
    // their text is not checked either.
    std::array<int, 4> address{}, gateway{}, mask{}, dns{};
    if (!dhcp) {
        address = ParseIPAddress(ipStatic->text(), "IP адрес");
        gateway = ParseIPAddress(ipGateway->text(), "Шлюз");
        mask = ParseIPAddress(ipMask->text(), "Маска");
        dns = ParseIPAddress(ipDNS->text(), "DNS");
    }
    {
        TDisconnectGuard disconnect;
        WriteTableInt(21, 1, 3, 1);
        // Field 6 is 0 for Ethernet and RNDIS and 1 for WiFi; field 9 further down is 1 for RNDIS
        // alone. Each page writes both, so settings left by another link type are replaced.
        WriteTableInt(21, 1, 6, 0);
        if (dhcp) {
            // Just the flag changes; the fixed addresses already in the register remain and appear
            // again on the next visit.
            WriteTableInt(16, 1, 1, 0);
            controller.DHCP = true;
        } else {
            WriteTableInt(16, 1, 1, 1);
            WriteOctets(3, address);
            WriteOctets(7, gateway);
            WriteOctets(11, mask);
            WriteOctets(15, dns);
            controller.DHCP = false;
            controller.IP = ipStatic->text().trimmed().toStdString();
            controller.TCPPort = port;
        }
        WriteTableInt(21, 1, 4, port);
        WriteTableInt(21, 1, 9, 0);
    }
    controller.NextPageClass = "TfmCheckEthernet";
    showWritten(this, "Ethernet");
}

TfmRNDISParams::TfmRNDISParams(QWidget* parent)
    : TfmNetParamsBase(parent, "Введите настройки сети, подключите ККТ к ПК при помощи USB кабеля и нажмите \"Далее\"",
                       false)
{
    setObjectName("fmRNDISParams");
    setWindowTitle("Настройки подключения RNDIS");
}

void TfmRNDISParams::FormShow()
{
    {
        TDisconnectGuard disconnect;
        // There is no DHCP flag to load, and the edits are enabled from the start, so UpdateView
        // is not needed.
        ReadWiredAddresses();
    }
    ipStatic->setFocus();
}

void TfmRNDISParams::Next()
{
    TController& controller = GetController();
    // All five values are parsed ahead of the guard, so a typing error stops Next before any
    // write.
    const auto address = ParseIPAddress(ipStatic->text(), "IP адрес");
    const auto gateway = ParseIPAddress(ipGateway->text(), "Шлюз");
    const auto mask = ParseIPAddress(ipMask->text(), "Маска");
    const auto dns = ParseIPAddress(ipDNS->text(), "DNS");
    const int port = ParseTCPPort(edtTCPPort->text());
    {
        TDisconnectGuard disconnect;
        WriteTableInt(21, 1, 3, 1);
        WriteTableInt(21, 1, 6, 0);
        // Always fixed addressing. The addresses go into the same fields as on the Ethernet page,
        // so each page overwrites the other's.
        WriteTableInt(16, 1, 1, 1);
        WriteOctets(3, address);
        WriteOctets(7, gateway);
        WriteOctets(11, mask);
        WriteOctets(15, dns);
        WriteTableInt(21, 1, 4, port);
        WriteTableInt(21, 1, 9, 1);
    }
    // The controller learns the address and port after the writes, so a failed write leaves its
    // old values.
    controller.IP = ipStatic->text().trimmed().toStdString();
    controller.TCPPort = port;
    controller.NextPageClass = "TfmCheckRNDIS";
    showWritten(this, "RNDIS");
}

TfmWiFiParams::TfmWiFiParams(QWidget* parent)
    : TfmNetParamsBase(parent, "Введите настройки сети и нажмите \"Далее\"", true)
{
    setObjectName("fmWiFiParams");
    setWindowTitle("Настройки подключения WiFi");
    edtWiFiSSID = new QLineEdit(this);
    edtWiFiSSID->setObjectName("edtWiFiSSID");
    edtWiFiPass = new QLineEdit(this);
    edtWiFiPass->setObjectName("edtWiFiPass");
    edtWiFiPass->setEchoMode(QLineEdit::Password);
    edtWiFiPass->setProperty("secret", true);
    // Inserted at rows 0 and 1, above the DHCP box that the base constructor has already added.
    FForm->insertRow(0, "Точка доступа WiFI:", edtWiFiSSID);
    FForm->insertRow(1, "Пароль WiFi:", edtWiFiPass);
}

void TfmWiFiParams::FormShow()
{
    TDisconnectGuard disconnect;
    edtWiFiSSID->setText(QString::fromStdString(ReadTableStr(21, 1, 7)));
    // The stored password is loaded too; otherwise Next, which always writes this edit, would
    // blank it when the operator changes something else.
    edtWiFiPass->setText(QString::fromStdString(ReadTableStr(21, 1, 8)));
    chkDHCP->setChecked(ReadTableInt(22, 1, 1) == 0);
    UpdateView();
    // One text field per address, in the order address, mask, gateway, DNS, so the octet helpers
    // for table 16 do not apply.
    ipStatic->setText(QString::fromStdString(ReadTableStr(22, 1, 2)));
    ipMask->setText(QString::fromStdString(ReadTableStr(22, 1, 3)));
    ipGateway->setText(QString::fromStdString(ReadTableStr(22, 1, 4)));
    ipDNS->setText(QString::fromStdString(ReadTableStr(22, 1, 5)));
    edtTCPPort->setText(QString::number(ReadTableInt(21, 1, 4)));
}

void TfmWiFiParams::Next()
{
    TController& controller = GetController();
    const bool dhcp = chkDHCP->isChecked();
    const int port = ParseTCPPort(edtTCPPort->text());
    if (!dhcp) {
        // Called for the exception alone; the results are dropped because this table takes text.
        ParseIPAddress(ipStatic->text(), "IP адрес");
        ParseIPAddress(ipMask->text(), "Маска");
        ParseIPAddress(ipGateway->text(), "Шлюз");
        ParseIPAddress(ipDNS->text(), "DNS");
    }
    {
        TDisconnectGuard disconnect;
        WriteTableInt(21, 1, 3, 1);
        WriteTableInt(21, 1, 6, 1);
        WriteTableStr(21, 1, 7, edtWiFiSSID->text().toStdString());
        WriteTableStr(21, 1, 8, edtWiFiPass->text().toStdString());
        if (dhcp) {
            WriteTableInt(22, 1, 1, 0);
        } else {
            WriteTableInt(22, 1, 1, 1);
            // Trimmed again, since ParseIPAddress accepts surrounding spaces that would otherwise
            // be stored.
            WriteTableStr(22, 1, 2, ipStatic->text().trimmed().toStdString());
            WriteTableStr(22, 1, 3, ipMask->text().trimmed().toStdString());
            WriteTableStr(22, 1, 4, ipGateway->text().trimmed().toStdString());
            WriteTableStr(22, 1, 5, ipDNS->text().trimmed().toStdString());
        }
        WriteTableInt(21, 1, 9, 0);
        WriteTableInt(21, 1, 4, port);
    }
    // The link checks read the wired link's table; WiFi goes on to the OFD exchange.
    controller.NextPageClass = "TfmOFDExchangeState";
    showWritten(this, "WiFi");
}
