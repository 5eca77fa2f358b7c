/*
 * Gives direct access to the device's command exchange and to a ping made through the driver. A
 * single command goes out as hex text and its answer is shown beside it. The scan walks through
 * the one-byte codes using the same TransferBytes and ExchangeBytes pair and lists those answered
 * as unsupported in memOut. Each exchange overwrites TransferBytes, so the command must be set
 * again before every call.
 */
#include "fmuCommand.h"

#include "EncodingTables.h"
#include "LangTranslate.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The scan skips this code. It is 22 in decimal, and the question put to the operator names it in
// hex as 16, so the two must be changed together.
constexpr int kNeverSent = 0x16;
// The ExchangeBytes result, in decimal, that puts a code on the unsupported list.
constexpr int kNotSupported = 55;

} // namespace

TfmCommand::TfmCommand(QWidget* owner) : TPage(owner)
{
    setObjectName("fmCommand");
    setWindowTitle("Команда");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateCommandBox(), 1);
    layout->addWidget(CreatePingBox());
    TranslatePage();
}

QWidget* TfmCommand::CreateCommandBox()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlCommand");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QWidget(panel);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    // The command 13 hex with an empty password field: the operator types the password bytes.
    edtTxData = AddRow(fields, "Команда, HEX:", "edtTxData", CreateEdit(fields, "13 00 00 00 00"));
    edtRxData = AddRow(fields, "Ответ, HEX:", "edtRxData", CreateEdit(fields, ""));
    column->addWidget(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddDriverButton(panel, "btnSend", "Передать", "TransferBytes", [this] { btnSendClick(); }));
    buttons->addWidget(AddLocalButton(panel, "btnUnsupported", "Список неподдерживаемых команд", "ExchangeBytes",
                                      [this] { btnUnsupportedClick(); }));
    buttons->addStretch(1);
    column->addLayout(buttons);
    memOut = new QPlainTextEdit(panel);
    memOut->setObjectName("memOut");
    memOut->setReadOnly(true);
    column->addWidget(memOut, 1);
    return panel;
}

QWidget* TfmCommand::CreatePingBox()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlPing");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QWidget(panel);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtURL = AddRow(fields, "URL:", "edtURL", CreateEdit(fields, ""));
    edtPingResult = AddRow(fields, "Результат пинга:", "edtPingResult", CreateEdit(fields, ""));
    edtPingTime = AddRow(fields, "Время пинга, мс:", "edtPingTime", CreateEdit(fields, ""));
    edtPingResult->setReadOnly(true);
    edtPingTime->setReadOnly(true);
    row->addWidget(fields, 1);
    auto* ping = AddDriverButton(panel, "btnPing", "Пинг", "Ping", [this] { btnPingClick(); });
    row->addWidget(ping, 0, Qt::AlignTop);
    return panel;
}

void TfmCommand::btnSendClick()
{
    TDriver& driver = Driver();
    // The conversion mode is set before the text on every send, so a value left in the driver by
    // other work cannot decide how the hex is read.
    driver.setBinaryConversion(1);
    driver.setTransferBytes(EditText(edtTxData));
    driver.ExchangeBytes();
    edtRxData->setText(QString::fromStdString(driver.TransferBytes())); // also after a failure
}

void TfmCommand::btnUnsupportedClick()
{
    // Every one-byte command goes to the register without parameters: a state-changing one runs.
    if (!Ui().confirm(this, GetResText("Внимание!"),
                      GetResText("Все команды от 00 до FF, кроме 16, будут отправлены в ККТ без "
                                 "параметров. Продолжить?")))
        return;
    // The question is asked before the operation starts, so a refusal returns without touching the
    // driver or the previous list in memOut.
    RunOperation([this] { Scan(); });
}

void TfmCommand::Scan()
{
    memOut->clear();
    memOut->appendPlainText(GetResText("Неподдерживаемые команды"));
    TDriver& driver = Driver();
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the
    // loop. With one code skipped, a full scan sends 255 commands.
    for (int code = 0; code <= 255; ++code) {
        if (code == kNeverSent)
            continue;
        driver.setBinaryConversion(1);
        driver.setTransferBytes(CommandCodeText(code));
        const int result = driver.ExchangeBytes();
        // A result of 55 adds the code to the list and the scan goes on. A negative one, such as
        // -1, is written out and ends the scan. Zero and other positive results count as supported
        // and leave no line.
        if (result == kNotSupported) {
            memOut->appendPlainText(QString::fromStdString(UnsupportedCommandLine(code)));
        } else if (result < 0) {
            memOut->appendPlainText(QString::fromStdString(ScanErrorLine(result)));
            break;
        }
        // Pending window events are handled between commands, so the list can be redrawn while the
        // scan is still running.
        PumpEvents();
    }
}

void TfmCommand::btnPingClick()
{
    TDriver& driver = Driver();
    driver.setURL(EditText(edtURL));
    // The return code goes through Check before the ping result and time are read from the driver.
    Check(driver.Ping());
    edtPingResult->setText(QString::number(driver.PingResult()));
    edtPingTime->setText(QString::number(driver.PingTime()));
}
