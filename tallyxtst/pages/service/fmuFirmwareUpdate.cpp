/*
 * Leads the user through a chain of checks, starts the update in the driver and then follows its
 * progress with a timer. Each check asks the driver something and may raise a warning through
 * Warn, where Cancel throws EAbort and leaves the handler before anything is started. StepRuns
 * decides from a result code whether a check has an answer to work with. Once UpdateFirmware has
 * been called, TimerTimer polls the status every 300 ms until it is no longer in progress.
 */
#include "fmuFirmwareUpdate.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ServiceAnswers.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

constexpr int kInProgress = 1;
constexpr int kShiftClosed = 4;

// A warning the user may stop at (OK goes on, Cancel, the default, ends the update).
void Warn(QWidget* parent, std::initializer_list<const char*> lines)
{
    QStringList texts;
    for (const char* line : lines)
        texts << GetResText(line);
    // The exception unwinds through the click handler, so neither the remaining questions nor
    // UpdateFirmware itself are reached.
    if (!Ui().ask(parent, GetResText("Внимание!"), texts.join("\r\n"), BoxKinds::WarningOkCancel))
        throw EAbort();
}

// A negative result ends the update silently; a positive one skips the step's question.
bool StepRuns(TPage& page, int result)
{
    // Zero returns true and the step's question is considered. A result of 5, say, returns false
    // without a call to Check, so the update goes on to the next step. A result of -1 goes to
    // Check.
    if (result < 0)
        page.Check(result);
    return result == 0;
}

} // namespace

TfmFirmwareUpdate::TfmFirmwareUpdate(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFirmwareUpdate");
    setWindowTitle("Прошивка");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    AddRow(fields, "Файл прошивки:", "pnlFileName",
           CreateBrowseRow(fields, edtFileName, "edtFileName", 100, "btnOpenFile", [this] { btnOpenFileClick(); }));
    cbUpdateMethod = AddRow(fields, "Метод обновления прошивки:", "cbUpdateMethod", CreateCombo(fields, 16));
    cbUpdateMethod->addItems({N_("DFU (подключение по USB)"), N_("XMODEM (подключение по RS-232)")});
    cbUpdateMethod->setCurrentIndex(0);
    edtFWUpdateStatus = AddRow(fields, "Состояние обновления:", "edtFWUpdateStatus", CreateEdit(fields, ""));
    edtFWUpdateStatus->setReadOnly(true);
    layout->addWidget(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddDriverButton(this, "btnUpdateFirmware", "Начать обновление прошивки", "UpdateFirmware",
                                       [this] { btnUpdateFirmwareClick(); }));
    buttons->addWidget(AddDriverButton(this, "btnCancelFirmwareUpdate", "Прервать обновление прошивки",
                                       "CancelFirmwareUpdate", [] { Driver().CancelFirmwareUpdate(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // Only the interval is set here; the timer starts once an update has been requested.
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    TranslatePage();
}

void TfmFirmwareUpdate::btnOpenFileClick()
{
    // The dialog starts from the file already chosen, or from a default name when the field is
    // empty. Cancelling leaves the field as it was.
    const QString start = edtFileName->text().isEmpty() ? QStringLiteral("upd_app.bin") : edtFileName->text();
    QString name = Ui().getOpenFileNameIn(this, QString(), start, GetResText("*.bin (*.bin);;*.* (*)"));
    if (name.isEmpty())
        return;
    edtFileName->setText(name);
}

// Asks its question only for port numbers 0 and 3; with any other port it returns at once. It
// relies on the status request that the caller made just before.
void TfmFirmwareUpdate::CheckConnectionType()
{
    TDriver& driver = Driver();
    switch (driver.PortNumber()) {
    case 0:
        Warn(this, {N_("Данный тип подключения не поддерживает прошивку по dfu."),
                    N_("Выберите xmodem или подключите аппарат по USB."), N_("Все равно продолжить?")});
        break;
    case 3: {
        // Port 3 has two texts, and one field of a device table chooses between them, so the user
        // is warned either way. The table, row and field numbers must be set before ReadTable,
        // which takes no arguments.
        driver.setTableNumber(14);
        driver.setRowNumber(1);
        driver.setFieldNumber(1);
        const int result = driver.ReadTable();
        if (result < 0)
            Check(result);
        // A positive result means there is no value to go by, so the first text is used, as for a
        // nonzero value. The second needs both a result of 0 and a field value of 0.
        if (result > 0 || driver.ValueOfFieldInteger() != 0)
            Warn(this, {N_("Данный тип подключения не поддерживает прошивку по dfu."),
                        N_("Следует подключиться к УМ напрямую по MicroUSB"), N_("или установите карту памяти"),
                        N_("и прошейте через меню \"10. Сервис - SD-Карта\"."), N_("Все равно продолжить?")});
        else
            Warn(this, {N_("Данный тип подключения не поддерживает прошивку по dfu."),
                        N_("Прошейте через меню \"10. Сервис - SD-Карта"),
                        N_("или подключите напрямую к УМ кабель MicroUSB"), N_("Все равно продолжить?")});
        break;
    }
    default: break;
    }
}

void TfmFirmwareUpdate::btnUpdateFirmwareClick()
{
    TDriver& driver = Driver();
    if (StepRuns(*this, driver.GetECRStatus()))
        CheckConnectionType();
    // The version is looked at only after FNGetVersion returned 0, since && stops at the first
    // false operand. Otherwise the test would judge a value that this call did not deliver.
    if (StepRuns(*this, driver.FNGetVersion()) && !IsFNCompatibleToFFD12(driver.FNSoftVersion()))
        Warn(this, {N_("Установленная в ККТ версия ФН скорее всего"), N_("несовместима c прошивкой для ФФД 1.2."),
                    N_("Если вы пытаетесь установить прошивку "), N_("для ФФД 1.2, то это может привести к "),
                    N_("блокировке ККТ."), N_("Вы уверены, что хотите продолжить?")});
    // The status is requested again, because other driver calls and open questions may lie between
    // the first request and this one.
    if (StepRuns(*this, driver.GetECRStatus()) && driver.ECRMode() != kShiftClosed)
        Warn(this, {N_("Смена не закрыта. Продолжить?")});
    // The position in the list is the value the driver gets: 0 for DFU and 1 for XMODEM. The order
    // of the items must therefore not change.
    driver.setUpdateFirmwareMethod(cbUpdateMethod->currentIndex());
    driver.setFileName(EditText(edtFileName));
    driver.UpdateFirmware(); // the first poll shows how it went
    Timer->start();
}

void TfmFirmwareUpdate::TimerTimer()
{
    TDriverSession session(0); // skip a tick while another operation holds the driver
    // Returning here leaves the timer running, so the next tick simply tries again and the status
    // line keeps its last text meanwhile.
    if (!session.Acquired() || !DriverExists())
        return;
    TDriver& driver = Driver();
    const int status = driver.UpdateFirmwareStatus();
    edtFWUpdateStatus->setText(QString::number(status) + ", " +
                               QString::fromStdString(driver.UpdateFirmwareStatusMessage()));
    // Any status other than 1 ends the polling, after its text has been shown. A new start of the
    // update switches the timer on again.
    if (status != kInProgress)
        Timer->stop();
}
