/*
 * Shows and edits the tax rate that each of ten table rows in the register stands for. Showing the
 * page builds the lists and queues LoadMapping(), which selects the rates and keeps the raw values
 * in FReadValues. SaveMapping() needs those raw values, because a new value is made from the old
 * one and the selected position; ReadRow() fetches one that is absent. Both write buttons end in
 * reportSave(), which names the rows that were not written.
 */
#include "fmuTaxMapping.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "SysAdminPassword.h"
#include "TableBits.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kTaxTable = 6;
constexpr int kRateField = 3;

// The order carries meaning three times: an entry's index is its position in the lists, the label
// of row index + 1, and the default rate of that row. Moving an entry changes what is selected and
// written.
const char* const kRates[kTaxRateCount] = {
    N_("НДС 20%"), N_("НДС 10%"), N_("НДС 0%"),    N_("БЕЗ НДС"),   N_("НДС 20/120"), N_("НДС 10/110"),
    N_("НДС 5%"),  N_("НДС 7%"),  N_("НДС 5/105"), N_("НДС 7/107"), N_("НДС 22%"),    N_("НДС 22/122"),
};

// Restores the driver's password on every path.
class TPasswordRestore
{
public:
    // Takes the password at construction, so the object must exist before the first setPassword()
    // of the operation.
    explicit TPasswordRestore(TDriver& driver) : FDriver(driver), FPassword(driver.Password()) {}
    ~TPasswordRestore() { FDriver.setPassword(FPassword); }
    // A copy would set the password back a second time, at the end of its own life.
    TPasswordRestore(const TPasswordRestore&) = delete;
    TPasswordRestore& operator=(const TPasswordRestore&) = delete;

private:
    TDriver& FDriver;
    int FPassword;
};

} // namespace

TfmTaxMapping::TfmTaxMapping(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTaxMapping");
    setWindowTitle("Маппинг налоговых ставок");
    auto* layout = new QHBoxLayout(this);
    FRows = new QWidget(this);
    FRows->setObjectName("pnlRows");
    auto* form = new QFormLayout(FRows);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(2);
    layout->addWidget(FRows, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    Button3 = AddDriverButton(buttons, "Button3", "Прочитать", "ReadTable", [this] { LoadMapping(); });
    Button1 = AddDriverButton(buttons, "Button1", "Записать", "WriteTable", [this] { Button1Click(); });
    Button2 = AddLocalButton(buttons, "Button2", "По умолчанию", "WriteTable", [this] { Button2Click(); });
    column->addStretch(1);
    TranslatePage();
}

// Builds the rows on demand, so loading and saving also work before the page was ever shown. The
// index is not checked and must be 0 to 11.
QComboBox* TfmTaxMapping::ComboBox(int index)
{
    if (!FBuilt)
        buildRows();
    return FComboBoxes[static_cast<size_t>(index)];
}

void TfmTaxMapping::buildRows()
{
    // Built when first needed: twelve lists are the bulk of the page.
    FBuilt = true;
    auto* form = static_cast<QFormLayout*>(FRows->layout());
    for (int i = 0; i < kTaxRateCount; ++i) {
        auto* combo = new QComboBox(FRows);
        combo->setObjectName(QString("ComboBox%1").arg(i + 1));
        for (const char* rate : kRates)
            combo->addItem(rate);
        // Adding the first item to an empty list makes it current; -1 undoes that, so an unread
        // row does not look like the first rate and is not written.
        combo->setCurrentIndex(-1);
        auto* label = new QLabel(kRates[i], FRows);
        label->setBuddy(combo);
        form->addRow(label, combo);
        // Rows 11 and 12 are neither shown nor read nor written.
        if (i >= kTaxMappingRows) {
            combo->hide();
            label->hide();
        }
        FComboBoxes[static_cast<size_t>(i)] = combo;
    }
    TranslateComponent(FRows);
}

void TfmTaxMapping::showEvent(QShowEvent* event)
{
    if (!FBuilt)
        buildRows();
    TPage::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Reading then would replace rates selected but not yet written.
    if (event->spontaneous())
        return;
    // Read at every show, once the page is on screen.
    QTimer::singleShot(0, this, [this] { RunOperation([this] { LoadMapping(); }); });
}

// Empties the whole page before reading. If reading row 4 throws, rows 1 to 3 show their rates and
// rows 4 to 10 stay unselected, with nothing left from an earlier read.
void TfmTaxMapping::LoadMapping()
{
    TDriver& driver = Driver();
    // Rows that are not read (a failure ends the reading) keep no value and are not written.
    FReadValues.clear();
    for (int row = 1; row <= kTaxMappingRows; ++row) {
        const QSignalBlocker block(ComboBox(row - 1));
        ComboBox(row - 1)->setCurrentIndex(-1);
    }
    for (int row = 1; row <= kTaxMappingRows; ++row) {
        const int value = driver.ReadTableInt(kTaxTable, row, kRateField);
        FReadValues[row] = value;
        const QSignalBlocker block(ComboBox(row - 1));
        ComboBox(row - 1)->setCurrentIndex(TaxRatePosition(value));
    }
}

// Gives the row's raw value from FReadValues or, failing that, from the device. A failed read
// gives nullopt and is not remembered, so the next save tries again.
std::optional<int> TfmTaxMapping::ReadRow(TDriver& driver, int row)
{
    if (const auto known = FReadValues.find(row); known != FReadValues.end())
        return known->second;
    driver.setTableNumber(kTaxTable);
    driver.setRowNumber(row);
    driver.setFieldNumber(kRateField);
    if (driver.ReadTable() != 0)
        return std::nullopt;
    return FReadValues[row] = driver.ValueOfFieldInteger();
}

// Skips a row without a selection or a readable old value, but ends at the first failed write.
// With row 2 unselected and the write of row 5 failing, the result is 2, 5, 6, 7, 8, 9, 10.
QList<int> TfmTaxMapping::SaveMapping()
{
    TDriver& driver = Driver();
    const TPasswordRestore restore(driver);
    QList<int> notWritten;
    for (int row = 1; row <= kTaxMappingRows; ++row) {
        const int position = ComboBox(row - 1)->currentIndex();
        const std::optional<int> read = position >= 0 ? ReadRow(driver, row) : std::nullopt;
        if (!read) {
            notWritten << row;
            continue;
        }
        const int value = TaxRateValue(*read, position);
        // Password, table, field and row are set anew for every write, since ReadRow() uses the
        // same driver properties.
        driver.setPassword(SysAdminPasswordSetting());
        driver.setTableNumber(kTaxTable);
        driver.setFieldNumber(kRateField);
        driver.setRowNumber(row);
        driver.setValueOfFieldInteger(value);
        if (driver.WriteTable() != 0) {
            for (int rest = row; rest <= kTaxMappingRows; ++rest)
                notWritten << rest;
            break;
        }
        // The next save builds on what the device holds now, without reading the row again.
        FReadValues[row] = value;
    }
    return notWritten;
}

void TfmTaxMapping::reportSave(const QList<int>& notWritten)
{
    if (notWritten.isEmpty()) {
        Ui().showInfo(this, GetResText("Маппинг налоговых ставок"), GetResText("Успешно."));
        return;
    }
    QStringList names;
    // Rows count from 1 and kRates from 0: row 5 is reported as kRates[4], "НДС 20/120".
    for (int row : notWritten)
        names << GetResText(kRates[row - 1]);
    Ui().showError(this, GetResText("Ошибка записи.") + "\r\n" + GetResText("Не записаны: %1").arg(names.join(", ")));
}

void TfmTaxMapping::Button1Click() { reportSave(SaveMapping()); }

void TfmTaxMapping::Button2Click()
{
    // Overwrites the register's mapping of all ten rows.
    if (!Ui().confirm(this, GetResText("Маппинг налоговых ставок"),
                      GetResText("Записать в ККТ ставки по умолчанию для всех десяти налогов?")))
        return;
    RunOperation([this] {
        for (int row = 1; row <= kTaxMappingRows; ++row) {
            const QSignalBlocker block(ComboBox(row - 1));
            // Row n gets position n - 1: row 1 becomes "НДС 20%" and row 10 "НДС 7/107". The
            // selections stay on the page even if the write then fails.
            ComboBox(row - 1)->setCurrentIndex(row - 1);
        }
        reportSave(SaveMapping());
    });
    Button1->setEnabled(true);
}
