/*
 * Builds one button per row of a constant table and runs the driver method that row points to. A
 * click first asks the row's question, and only a confirmed answer starts RunOperation, so
 * declining leaves the driver untouched. A new reset function needs only a new table row.
 */
#include "fmuResetSettings.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TResetButton
{
    const char* name;
    const char* caption;
    const char* hint;
    // Pointer to a TDriver member taking no arguments, so one lambda body serves all the rows.
    int (TDriver::*method)();
    const char* question;
};

// N_ only marks the texts here; GetResText looks them up when the page is built or the question
// shown.
const TResetButton kResetButtons[] = {
    {"btnResetSettings", N_("Технологическое обнуление"), "ResetSettings", &TDriver::ResetSettings,
     N_("Выполнить технологическое обнуление ККТ?")},
    {"btnResetSummary", N_("Общее гашение"), "ResetSummary", &TDriver::ResetSummary,
     N_("Выполнить общее гашение ККТ?")},
    {"btnInitEEPROM", N_("Инициализировать EEPROM"), "InitEEPROM", &TDriver::InitEEPROM,
     N_("Инициализировать EEPROM ККТ?")},
};

} // namespace

TfmResetSettings::TfmResetSettings(QWidget* owner) : TPage(owner)
{
    setObjectName("fmResetSettings");
    setWindowTitle("Обнуление");
    auto* layout = new QVBoxLayout(this);
    for (const TResetButton& row : kResetButtons) {
        auto* line = new QHBoxLayout;
        // Irreversible: each runs once per decision, and the question's default is "No".
        line->addWidget(AddLocalButton(this, row.name, GetResText(row.caption), row.hint, [this, row] {
            if (Ui().confirm(this, GetResText("Внимание!"), GetResText(row.question)))
                RunOperation([row] { (Driver().*row.method)(); });
        }));
        if (row.method == &TDriver::InitEEPROM)
            line->addWidget(new QLabel("(для Белорусского ФР)", this));
        line->addStretch(1);
        layout->addLayout(line);
    }
    layout->addStretch(1);
    TranslatePage();
}
