/*
 * Drives a barcode scanner on a COM port through the register's driver and shows its answers in
 * read-only fields. The handlers copy the chosen port and other inputs into driver properties,
 * make the call, then read the results back from the same driver object. A successful search moves
 * the port list to the port found, so later commands use it. Key agreement takes the key from its
 * field, so the key has to be read from the scanner first; it then prints a QR code for the
 * scanner to read.
 */
#include "fmuServiceKorvid.h"

#include "LangTranslate.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper limit of both the port list and the clamp in SelectPort; the two must agree for the index
// arithmetic to hold.
constexpr int kPortCount = 255;

QLineEdit* readOnlyEdit(QWidget* parent, const QString& text = {})
{
    QLineEdit* edit = CreateEdit(parent, text);
    edit->setReadOnly(true);
    return edit;
}

QSpinBox* digitSpin(QWidget* parent, int minimum, int maximum, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// "%.Nx" of the original: upper-case hex, zero-padded to width digits.
QString upperHex(int value, int width)
{
    // The unsigned cast makes a negative value print as its bit pattern instead of with a minus
    // sign. Width only pads and never cuts: 10 with width 2 gives "0A", while 0x123 with width 2
    // stays "123".
    return QString::number(static_cast<uint>(value), 16).toUpper().rightJustified(width, '0');
}

} // namespace

TfmServiceKorvid::TfmServiceKorvid(QWidget* owner) : TPage(owner)
{
    setObjectName("fmServiceKorvid");
    setWindowTitle("Корвид");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    cbPorts = AddRow(fields, "COM порт сканера:", "cbPorts", CreateCombo(fields, 8));
    edtScannerStatus = AddRow(fields, "Состояние сканера:", "edtScannerStatus", readOnlyEdit(fields));
    edtScannerStatus->setToolTip("MCScannerStatusHex");
    edtAuthKey = AddRow(fields, "Ключ сканера (HEX, 16 байт):", "edtAuthKey", readOnlyEdit(fields));
    edtAuthKey->setToolTip("AuthKey");
    edtBarcodeDataLength =
        AddRow(fields, "Размер блока данных QR кода:", "edtBarcodeDataLength", readOnlyEdit(fields, "0"));
    // Spin boxes hold the ranges the labels name, so no other value reaches the driver.
    edtBarcodeParameter3 =
        AddRow(fields, "Размер точки QR кода (3-8):", "edtBarcodeParameter3", digitSpin(fields, 3, 8, 8));
    edtBarcodeParameter5 =
        AddRow(fields, "Ур. коррекц. ошибок QR кода (0-3):", "edtBarcodeParameter5", digitSpin(fields, 0, 3, 1));
    edtMCScannerStatusHex =
        AddRow(fields, "Статус проверки последн. КМ:", "edtMCScannerStatusHex", readOnlyEdit(fields));
    layout->addWidget(fields);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    btnSearchScanner = AddDriverButton(buttons, "btnSearchScanner", "Найти сканер", "MCScannerSearchDevice",
                                       [this] { btnSearchScannerClick(); });
    btnMCScannerReadDeviceStatus =
        AddDriverButton(buttons, "btnMCScannerReadDeviceStatus", "Проверить связь со сканером",
                        "MCScannerReadDeviceStatus", [this] { btnMCScannerReadDeviceStatusClick(); });
    btnMCScannerReadKey =
        AddDriverButton(buttons, "btnMCScannerReadKey", "Прочитать ключ из сканера", "MCScannerReadKey", [this] {
            // Emptied before the call, so that a failed read doesn't leave an earlier key on show,
            // from where key agreement would send it.
            edtAuthKey->clear();
            TDriver& driver = Driver();
            driver.setMCScannerComNumber(SelectedPort());
            Check(driver.MCScannerReadKey());
            edtAuthKey->setText(QString::fromStdString(driver.MCScannerKeyHex()));
        });
    btnMCScannerKeyAgreement =
        AddDriverButton(buttons, "btnMCScannerKeyAgreement", "Распечатать QR для согласования ключа",
                        "MCScannerKeyAgreement", [this] { btnMCScannerKeyAgreementClick(); });
    btnMCScannerGetLastMCStatus =
        AddDriverButton(buttons, "btnMCScannerGetLastMCStatus", "Запрос статуса проверки последн. КМ",
                        "MCScannerGetLastMCStatus", [this] {
                            // The old status goes first, so a failed request leaves the field
                            // empty. This request sets no port, unlike the key and link commands.
                            edtMCScannerStatusHex->clear();
                            TDriver& driver = Driver();
                            Check(driver.MCScannerGetLastMCStatus());
                            edtMCScannerStatusHex->setText(QString::fromStdString(driver.MCScannerStatusHex()));
                        });
    Button1 = AddDriverButton(buttons, "Button1", "Отправить результат в сканер", "MCScannerSendMCStatus", [this] {
        TDriver& driver = Driver();
        driver.setMCScannerComNumber(SelectedPort());
        Check(driver.MCScannerSendMCStatus());
    });
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    const QPushButton* order[] = {btnSearchScanner,         btnMCScannerReadDeviceStatus, btnMCScannerReadKey,
                                  btnMCScannerKeyAgreement, btnMCScannerGetLastMCStatus,  Button1};
    // Fills two columns row by row: index 3 lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
        grid->addWidget(const_cast<QPushButton*>(order[i]), i / 2, i % 2);
    layout->addWidget(buttons);
    layout->addStretch(1);
    TranslatePage();
    // Filled after the translation: port names are not translated.
    for (int port = 1; port <= kPortCount; ++port)
        cbPorts->addItem(QString("COM%1").arg(port));
    cbPorts->setCurrentIndex(0);
}

// Shows the port the driver currently holds; the constructor has already filled the list.
void TfmServiceKorvid::Initialize() { SelectPort(Driver().MCScannerComNumber()); }

// Port numbers start at 1 and list indexes at 0. Out-of-range numbers are pulled to the nearest
// entry: 0 selects COM1 at index 0, and 300 selects COM255 at index 254.
void TfmServiceKorvid::SelectPort(int comNumber) { cbPorts->setCurrentIndex(std::clamp(comNumber, 1, kPortCount) - 1); }

// Inverse of SelectPort: index 4 is COM5. It relies on the list holding consecutive ports from
// COM1 with no gaps.
int TfmServiceKorvid::SelectedPort() const { return cbPorts->currentIndex() + 1; }

// Fills a translated pattern with name, type, firmware and hardware version, in that order, so a
// translation must keep %1 to %4. It reads what the driver holds now, so call it only after a
// successful search or status request.
QString TfmServiceKorvid::ScannerIdentity(const char* format) const
{
    TDriver& driver = Driver();
    return GetResText(format)
        .arg(QString::fromStdString(driver.MCScannerDeviceName()))
        .arg(upperHex(driver.MCScannerDeviceType(), 2))
        .arg(upperHex(driver.MCScannerFirmwareVersion(), 4))
        .arg(upperHex(driver.MCScannerHardwareVersion(), 4));
}

void TfmServiceKorvid::btnSearchScannerClick()
{
    edtScannerStatus->setText(GetResText("Поиск..."));
    // The driver call below holds up this thread, so the "searching" text has to be painted first.
    PumpEvents();
    TDriver& driver = Driver();
    // A search without a result is an ordinary outcome here: it is shown in the field and not
    // passed to Check, and the selected port stays.
    if (driver.MCScannerSearchDevice() != 0) {
        edtScannerStatus->setText(GetResText("Сканер не найден"));
        return;
    }
    SelectPort(driver.MCScannerComNumber());
    edtScannerStatus->setText(ScannerIdentity(N_("Найден: %1 (0x%2); Fw ver: 0x%3; Hw ver: 0x%4")));
}

void TfmServiceKorvid::btnMCScannerReadDeviceStatusClick()
{
    edtScannerStatus->setText(GetResText("Проверка связи..."));
    PumpEvents();
    TDriver& driver = Driver();
    driver.setMCScannerComNumber(SelectedPort());
    // The result is kept so that the field can be updated before Check reports the failure;
    // calling Check directly would leave the "checking" text standing.
    const int result = driver.MCScannerReadDeviceStatus();
    if (result != 0) {
        edtScannerStatus->setText(GetResText("Нет связи со сканером"));
        Check(result);
    }
    edtScannerStatus->setText(ScannerIdentity(N_("Связь есть: %1 (0x%2); Fw ver: 0x%3; Hw ver: 0x%4")));
}

void TfmServiceKorvid::btnMCScannerKeyAgreementClick()
{
    // Stays at 0 if the agreement fails, so an old length isn't taken for a new one.
    edtBarcodeDataLength->setText("0");
    TDriver& driver = Driver();
    // The port of the list, as the other scanner buttons send it.
    driver.setMCScannerComNumber(SelectedPort());
    // Comes from the read-only field that the key button fills; if no key has been read, the text
    // sent is empty.
    driver.setMCScannerKeyHex(EditText(edtAuthKey));
    Check(driver.MCScannerKeyAgreement());
    edtBarcodeDataLength->setText(QString::number(driver.BarcodeDataLength()));
    // The barcode properties are set after the agreement and before the print call that uses them.
    // Only parameters 3 and 5 come from the user; the others are fixed.
    driver.setBarcodeType(3);
    driver.setBarcodeStartBlockNumber(0);
    driver.setBarcodeParameter1(0);
    driver.setBarcodeParameter2(0);
    driver.setBarcodeParameter3(edtBarcodeParameter3->value());
    driver.setBarcodeParameter4(0);
    driver.setBarcodeParameter5(edtBarcodeParameter5->value());
    driver.setBarcodeAlignment(1);
    Check(driver.Print2DBarcode());
    // Must be set before FeedDocument, which takes its line count from the driver.
    driver.setStringQuantity(14);
    Check(driver.FeedDocument());
    // Reached only when agreement, printing and feeding have all succeeded, so the user isn't sent
    // to scan a missing code.
    ShowMessage(this, GetResText("QR код распечатан на ККТ.") + "\n" + GetResText("Отсканируйте его сканером") + "\n" +
                          GetResText("для согласования сканера и ККТ"));
}
