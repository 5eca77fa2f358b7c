/*
 * Turns two static tables into buttons that change service settings or send raw commands to the
 * register. A table button goes through SetServiceTableValue, which writes one field under a
 * different password; a command button goes through SendServiceCommand, after a question where the
 * row has one. The two query buttons use the same sender but decode the answer into a read-only
 * field. Each driver result passes through Check, so later steps run only after success.
 */
#include "fmuExtendedService.h"

#include "BinUtils.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ServiceAnswers.h"
#include "SysAdminPassword.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// One button that writes a constant: field is the field number in the service table and value is
// what goes into it. For example, btnFNTimeout30 writes 30 to field 10.
struct TTableButton
{
    const char* name;
    const char* caption;
    const char* hint;
    int field;
    int value;
};

// Settings with two states take two rows with the same field number, such as field 7 with 1 for
// narrow paper and 0 for wide. A new switch needs only a new row here.
const TTableButton kTableButtons[] = {
    {"btnNarrowPaper", N_("Включить узкую ленту"), "", 7, 1},
    {"btnWidePaper", N_("Включить широкую ленту"), "", 7, 0},
    {"btnFNTimeout2", N_("Установить таймаут ФН 2 сек"), N_("Для быстрой работы аппарата без ФН"), 10, 2},
    {"btnFNTimeout30", N_("Установить таймаут ФН 30 сек"), "", 10, 30},
    {"btnLowSensor", N_("Понизить чувств. датчика чековой ленты"), "", 11, 50},
    {"btnNormalSensor", N_("Вернуть значение чувств. датчика чеков. ленты"), "", 11, 130},
    {"btnFNBugOn", N_("Включить обход бага ФН 996044050x"), "", 14, 1},
    {"btnFNBugOff", N_("Выключить обход бага ФН"), "", 14, 0},
};

// One button that sends a fixed command. The bytes go out exactly as listed, and a null question
// means that the command is sent without asking.
struct TCommandButton
{
    const char* name;
    const char* caption;
    const char* hint;
    std::vector<uint8_t> bytes;
    // Destructive or irreversible: asked before it is sent (the question's text).
    const char* question;
};

// The two 100 Mbit rows differ only in the fourth byte, 1 for on and 0 for off. Give a row a
// question if its effect cannot be undone from this page.
const TCommandButton kCommandButtons[] = {
    {"btnDFU", N_("Перейти в режим DFU"), "", {0xFE, 0xED, 0, 0, 0, 0}, N_("Перевести ККТ в режим DFU?")},
    {"btnFormatSD",
     N_("Отформатировать карту SD"),
     "",
     {0xFE, 0x04, 0, 0, 0, 0},
     N_("Все данные на карте SD будут удалены. Отформатировать карту?")},
    {"btnLastFDDate",
     N_("Установить дату последнего ФД"),
     N_("Требуется прошивка 23.04.21 и новее"),
     {0xFE, 0xE2, 0x01, 0x02, 0x03, 0x04},
     N_("Записать в ККТ дату последнего ФД?")},
    {"btn100MbitOn",
     N_("Включить 100 Мбит"),
     N_("Требуется прошивка 04.10.22 и новее"),
     {0xFE, 0x0E, 0x01, 0x01, 0, 0},
     nullptr},
    {"btn100MbitOff", N_("Выключить 100 Мбит"), "", {0xFE, 0x0E, 0x01, 0x00, 0, 0}, nullptr},
};
constexpr int kServiceTable = 10;

} // namespace

TfmExtendedService::TfmExtendedService(QWidget* owner) : TPage(owner)
{
    setObjectName("fmExtendedService");
    setWindowTitle("Расширенное");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CreateTableBox(), 1);
    layout->addWidget(CreateCommandBox(), 1);
    TranslatePage();
}

// Builds one button per table row, then the logging choice with its own write button. Each handler
// captures its row by value and so keeps its own field and value.
QWidget* TfmExtendedService::CreateTableBox()
{
    auto* box = new QWidget(this);
    box->setObjectName("pnlTable");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const TTableButton& row : kTableButtons)
        AddDriverButton(box, row.name, row.caption, row.hint,
                        [this, row] { SetServiceTableValue(kServiceTable, row.field, row.value); });
    cbLogSettings = CreateCombo(box, 12);
    cbLogSettings->setObjectName("cbLogSettings");
    // The list position is the value written to field 15, so the items must stay in the order of
    // their numbers: choosing "3 - На SD" writes 3.
    cbLogSettings->addItems({N_("0 - Выключено "), N_("1 - COM порт "), N_("2 - По сети "), N_("3 - На SD")});
    cbLogSettings->setCurrentIndex(0);
    column->addWidget(cbLogSettings);
    AddDriverButton(box, "btnLogSettings", "Записать настройку логирования", "",
                    [this] { SetServiceTableValue(kServiceTable, 15, cbLogSettings->currentIndex()); });
    column->addStretch(1);
    return box;
}

// Builds the command buttons from the table, then the two queries, each followed by the field that
// shows its answer.
QWidget* TfmExtendedService::CreateCommandBox()
{
    auto* box = new QWidget(this);
    box->setObjectName("pnlCommands");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const TCommandButton& row : kCommandButtons) {
        if (!row.question) {
            AddDriverButton(box, row.name, row.caption, row.hint, [this, row] { SendServiceCommand(row.bytes); });
            continue;
        }
        // The question comes before RunOperation, so no operation is open while the user decides,
        // and a refusal sends nothing.
        AddLocalButton(box, row.name, row.caption, row.hint, [this, row] {
            if (Ui().confirm(this, GetResText("Внимание!"), GetResText(row.question)))
                RunOperation([this, row] { SendServiceCommand(row.bytes); });
        });
    }
    AddDriverButton(box, "btnFwVersion", "Запрос версии прошивки платы",
                    N_("Только для аппаратов с Устройством Модернизации"), [this] { btnFwVersionClick(); });
    edtFwVersion = CreateEdit(box, "");
    edtFwVersion->setObjectName("edtFwVersion");
    edtFwVersion->setReadOnly(true);
    column->addWidget(edtFwVersion);
    AddDriverButton(box, "btnOSUSupport", "Поддержка ФН-ом ОСУ:", "", [this] { btnOSUSupportClick(); });
    edtOSUSupport = CreateEdit(box, "");
    edtOSUSupport->setObjectName("edtOSUSupport");
    edtOSUSupport->setReadOnly(true);
    column->addWidget(edtOSUSupport);
    column->addStretch(1);
    return box;
}

// Selects the cell, asks for the field's structure under the page's password, and switches to the
// service password only for the write itself. A failed structure request therefore ends the
// operation before anything is written.
void TfmExtendedService::SetServiceTableValue(int table, int field, int value)
{
    TDriver& driver = Driver();
    const int password = driver.Password();
    // The guard restores the password on every way out, including a failed Check. Otherwise later
    // commands from other pages would go out with the service password.
    auto restore = qScopeGuard([&] { driver.setPassword(password); });
    driver.setTableNumber(table);
    driver.setRowNumber(1);
    driver.setFieldNumber(field);
    driver.setValueOfFieldInteger(value);
    Check(driver.GetFieldStruct());
    driver.setPassword(ServiceWritePasswordSetting());
    Check(driver.WriteTable());
}

// Returns the answer only when the command succeeded, so callers can decode it without looking at
// a result code.
std::vector<uint8_t> TfmExtendedService::SendServiceCommand(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> answer;
    Check(Driver().SendCommand(bytes, answer));
    return answer;
}

void TfmExtendedService::btnFwVersionClick()
{
    // Cleared first, so that a failed request leaves an empty field and not the version read
    // earlier.
    edtFwVersion->clear();
    const std::vector<uint8_t> answer = SendServiceCommand({0xFE, 0xEB, 0, 0, 0, 0});
    edtFwVersion->setText(QString::fromStdString(BoardFirmwareText(BytesToString(answer))));
}

void TfmExtendedService::btnOSUSupportClick()
{
    edtOSUSupport->clear();
    const std::vector<uint8_t> answer = SendServiceCommand({0xFE, 0x0F, 0x02, 0, 0, 0});
    int64_t value = 0;
    // A command can succeed and still carry no usable value. That case gets its own text, so it is
    // not mistaken for an answer of 0.
    if (OsuSupportValue(BytesToString(answer), value))
        edtOSUSupport->setText(QString::fromStdString(OsuSupportValueToString(value)));
    else
        edtOSUSupport->setText(GetResText("Нет данных в ответе"));
}
