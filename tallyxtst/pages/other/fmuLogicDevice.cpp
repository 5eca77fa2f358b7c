/*
 * Edits the driver's list of logical devices through one form and a column of buttons. Each button
 * does three things: it copies the fields its method needs into the driver, calls the method, and
 * usually copies the driver's values back into the form. AddLDButton holds that sequence, while
 * CreateButtons only says which fields and method belong to which button. SetLDParams and
 * GetLDParams are the two directions of the copy and must agree on how list positions map to
 * driver values.
 */
#include "fmuLogicDevice.h"

#include "CompName.h"
#include "LangTranslate.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

TfmLogicDevice::TfmLogicDevice(QWidget* owner) : TPage(owner)
{
    setObjectName("fmLogicDevice");
    setWindowTitle("ЛУ");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(CreateParams());
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    CreateButtons(buttons);
    column->addStretch(1);
    layout->addWidget(buttons);
    TranslatePage();
}

// Builds the form. The COM port list stays empty here, because Initialize fills it later.
QWidget* TfmLogicDevice::CreateParams()
{
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlParams");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtLDName = AddRow(fields, "Название:", "edtLDName", CreateEdit(fields, ""));
    cbComNumber = AddRow(fields, "СOM порт:", "cbComNumber", CreateCombo(fields));
    cbBaudRate = AddRow(fields, "Скорость:", "cbBaudRate", CreateCombo(fields));
    FillBaudRates(cbBaudRate);
    edtLDCount = AddRow(fields, "Количество:", "edtLDCount", CreateEdit(fields, ""));
    // The count is a result of the driver, filled by GetLDParams and not sent back by SetLDParams.
    edtLDCount->setReadOnly(true);
    AddRow(fields, "Компьютер:", "pnlComputerName",
           CreateBrowseRow(fields, edtComputerName, "edtComputerName", 0, "btnBrowse", [this] { btnBrowseClick(); }));
    seLDIndex = AddRow(fields, "Индекс:", "seLDIndex", CreateSpin(fields, 0, INT_MAX, 0));
    seLDNumber = AddRow(fields, "Номер:", "seLDNumber", CreateSpin(fields, 0, INT_MAX, 1));
    seTimeout = AddRow(fields, "Таймаут:", "seTimeout", CreateSpin(fields, 0, INT_MAX, 1));
    return fields;
}

// The handler owns its copy of before, since it runs long after CreateButtons has returned. An
// empty before means that the method needs no input from the form.
void TfmLogicDevice::AddLDButton(QWidget* column, const QString& name, const QString& caption, const QString& hint,
                                 std::function<void(TDriver&)> before, int (TDriver::*method)(), bool readBack)
{
    AddDriverButton(column, name, caption, hint, [this, before = std::move(before), method, readBack] {
        TDriver& driver = Driver();
        if (before)
            before(driver);
        (driver.*method)();
        // With readBack the whole form is refreshed, not just the fields the method concerns, so
        // unsaved typing in other fields is replaced.
        if (readBack) // also after a failure: whatever the driver holds
            GetLDParams(driver);
    });
}

void TfmLogicDevice::CreateButtons(QWidget* column)
{
    // Shared by the buttons that need only a device number. It captures the page pointer, so the
    // number is read when the button is pressed and not when it is built.
    auto number = [this](TDriver& driver) { driver.setLDNumber(seLDNumber->value()); };
    // Adding sends the parameters but not the number; the read-back then shows the number the
    // driver holds.
    AddLDButton(
        column, "btnAddLD", N_("Добавить ЛУ"), "AddLD", [this](TDriver& driver) { SetLDParams(driver); },
        &TDriver::AddLD);
    AddLDButton(column, "btnDeleteLD", N_("Удалить ЛУ"), "DeleteLD", number, &TDriver::DeleteLD);
    AddLDButton(column, "btnGetCountLD", N_("Количество ЛУ"), "GetCountLD", nullptr, &TDriver::GetCountLD);
    AddLDButton(
        column, "btnEnumLD", N_("Перечислить ЛУ"), "EnumLD",
        [this](TDriver& driver) { driver.setLDIndex(seLDIndex->value()); }, &TDriver::EnumLD);
    // The one button without a read-back: the form keeps what was typed after the write.
    AddLDButton(
        column, "btnSetParamLD", N_("Установить параметры ЛУ"), "SetParamLD",
        [this](TDriver& driver) {
            // The number says which device the parameters are meant for, so it is set along with
            // them before the call.
            driver.setLDNumber(seLDNumber->value());
            SetLDParams(driver);
        },
        &TDriver::SetParamLD, false);
    AddLDButton(column, "btnGetParamLD", N_("Получить параметры ЛУ"), "GetParamLD", number, &TDriver::GetParamLD);
    AddLDButton(column, "btnSetActiveLD", N_("Установить активное ЛУ"), "SetActiveLD", number, &TDriver::SetActiveLD);
    AddLDButton(column, "btnGetActiveLD", N_("Получить активное ЛУ"), "GetActiveLD", nullptr, &TDriver::GetActiveLD);
}

// The port list has to exist before a button copies values either way, as both directions work
// with list positions.
void TfmLogicDevice::Initialize() { FillComPorts(cbComNumber); }

// The port number is the list position plus one, so the first entry gives 1; this relies on a list
// that starts at COM1 and has no gaps. The baud rate is passed as the bare position, not as a
// speed. Neither the number nor the index is written here.
void TfmLogicDevice::SetLDParams(TDriver& driver)
{
    driver.setLDName(EditText(edtLDName));
    driver.setLDBaudrate(cbBaudRate->currentIndex());
    driver.setLDComNumber(cbComNumber->currentIndex() + 1);
    driver.setLDComputerName(EditText(edtComputerName));
    driver.setLDTimeout(seTimeout->value());
}

// Mirror of SetLDParams, with the number, index and count added. A port value of 3 selects
// position 2. A new parameter has to be added to both methods, or the form and the driver will
// drift apart.
void TfmLogicDevice::GetLDParams(TDriver& driver)
{
    edtLDName->setText(QString::fromStdString(driver.LDName()));
    seLDNumber->setValue(driver.LDNumber());
    SelectInRange(cbComNumber, driver.LDComNumber() - 1);
    SelectInRange(cbBaudRate, driver.LDBaudrate());
    edtLDCount->setText(QString::number(driver.LDCount()));
    seLDIndex->setValue(driver.LDIndex());
    edtComputerName->setText(QString::fromStdString(driver.LDComputerName()));
    seTimeout->setValue(driver.LDTimeout());
}

void TfmLogicDevice::btnBrowseClick()
{
    QString name = edtComputerName->text();
    // The dialog works on a copy of the name, so the field changes only when the call returns
    // true.
    if (BrowseComputer(this, name, GetResText("Укажите имя компьютера"), -1))
        edtComputerName->setText(name);
}
