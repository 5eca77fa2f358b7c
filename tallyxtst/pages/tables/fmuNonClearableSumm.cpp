/*
 * Holds two pages: one reports non-clearable totals, the other reads, updates and deletes wares in
 * the device's database. Both put their inputs into the driver's properties, run a command and
 * take the results from the same object, either into fields or through a report builder into a
 * memo. On the wares page a read also remembers tax groups that the lists cannot show, and an
 * update sends them back. Prices pass from the edit to the driver as whole ten-thousandths.
 */
#include "fmuNonClearableSumm.h"

#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "StringUtils.h"
#include "SummReports.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Redraw suspended for a scope and resumed on every path.
class TUpdatesSuspended
{
public:
    explicit TUpdatesSuspended(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    // Turns updates on without restoring an earlier state, so two of these must not be nested on
    // one widget: the inner one would end the suspension early.
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(true); }
    // A copy would resume redraw when it was destroyed, while the first object's scope was still
    // running.
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* FWidget;
};

char decimalSeparator() { return SystemReportFormats().decimalSeparator; }

// Appends the block of one check type to lines. The type must be set before the request, and when
// Check throws nothing is added for it, so earlier blocks stay whole.
void readSummEx(TPage& page, TReportLines& lines, int checkType)
{
    TDriver& driver = Driver();
    driver.setCheckType(checkType);
    page.Check(driver.FNGetNonClearableSummEx());
    AddNonClearableSummEx(lines, driver, checkType, decimalSeparator());
}

// The row index is the tax number sent to the driver, 0 for none and 1 to 4 for the groups, so the
// order must not change.
const char* const kTaxRows[] = {N_("нет"), N_("1 группа"), N_("2 группа"), N_("3 группа"), N_("4 группа")};

// A price typed with either decimal separator, to ten-thousandths; raises the conversion
// error for a text that is no number or out of the currency range.
int64_t parsePrice(const QString& text)
{
    const std::string typed = text.toStdString();
    const double value = StrToFloat(typed);
    // Written as a negated range test so that NaN is refused too, since every comparison with it
    // is false. The bounds keep the product below within int64_t: 922337203685477 * 10000 is just
    // under its maximum.
    if (!(value > -922337203685477.0 && value < 922337203685477.0))
        throw EConvertError("'" + typed + "' is not a valid floating point value");
    // 12.345 becomes 123450. Rounding matters because a binary product can fall just below the
    // whole number, and truncating would then lose one unit.
    return RoundHalfAway(value * 10000);
}

} // namespace

TfmNonClearableSumm::TfmNonClearableSumm(QWidget* owner) : TPage(owner)
{
    setObjectName("fmNonClearableSumm");
    setWindowTitle("Необнуляемые суммы");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName("pnlFields");
    auto* form = new QFormLayout(top);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    // Plain lists: their rows are short, and a narrowing list builds its popup at once.
    cbCheckType = AddRow(top, "Тип:", "cbCheckType", new QComboBox(top));
    // The row order is fixed: row index plus one is the check type sent to the driver, from 1 for
    // the first row to 5 for the last.
    cbCheckType->addItem("Приход");
    cbCheckType->addItem("Возврат прихода");
    cbCheckType->addItem("Расход");
    cbCheckType->addItem("Возврат расхода");
    cbCheckType->addItem("Коррекция");
    cbCheckType->setCurrentIndex(0);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    btnFNGetNonClearableSumm = AddDriverButton(buttons, "btnFNGetNonClearableSumm", "Запрос необнуляемых сумм",
                                               "FNGetNonClearableSumm", [this] { btnFNGetNonClearableSummClick(); });
    btnFNGetNonClearableSummEx =
        AddDriverButton(buttons, "btnFNGetNonClearableSummEx", "Запрос необнуляемых сумм (расш.)",
                        "FNGetNonClearableSummEx", [this] { btnFNGetNonClearableSummExClick(); });
    btnReadAllNonClearableSumm =
        AddDriverButton(buttons, "btnReadAllNonClearableSumm", "Запрос всех необн. сумм (расш.)",
                        "FNGetNonClearableSummEx", [this] { btnReadAllNonClearableSummClick(); });
    grid->addWidget(btnFNGetNonClearableSumm, 0, 0);
    grid->addWidget(btnFNGetNonClearableSummEx, 0, 1);
    grid->addWidget(btnReadAllNonClearableSumm, 1, 1);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    TranslatePage();
}

void TfmNonClearableSumm::btnFNGetNonClearableSummClick()
{
    // Cleared before the request, so a failure leaves an empty memo and not the previous totals.
    Memo->clear();
    TDriver& driver = Driver();
    Check(driver.FNGetNonClearableSumm());
    TReportLines lines(0, 0);
    AddNonClearableSumm(lines, driver, decimalSeparator());
    ShowReport(Memo, lines);
}

void TfmNonClearableSumm::btnFNGetNonClearableSummExClick()
{
    Memo->clear();
    TReportLines lines(0, 0);
    // Rows count from 0 and check types from 1, so the third row, "Расход", asks for type 3.
    readSummEx(*this, lines, cbCheckType->currentIndex() + 1);
    ShowReport(Memo, lines);
}

void TfmNonClearableSumm::btnReadAllNonClearableSummClick()
{
    Memo->clear();
    // Declared outside the try block, so it outlives both ShowReport calls and the memo is redrawn
    // once, after its text is complete.
    const TUpdatesSuspended suspended(Memo);
    TReportLines lines(0, 0);
    try {
        // Covers types 1 to 4; the fifth row of the list is requested through the single query.
        for (int checkType = 1; checkType <= 4; ++checkType) {
            readSummEx(*this, lines, checkType);
            lines.AddText(std::string(25, '-'));
        }
    } catch (...) {
        ShowReport(Memo, lines); // the types read before the failure stay
        // Passed on after the partial report is shown, so the error still reaches the caller.
        throw;
    }
    ShowReport(Memo, lines);
}

TfmWares::TfmWares(QWidget* owner) : TPage(owner)
{
    setObjectName("fmWares");
    setWindowTitle("Товары");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setObjectName("pnlFields");
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    auto* fields = new QWidget(left);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fields);
    edtWareCode = AddRow(fields, "Код товара:", "edtWareCode", CreateUnboundedSpin(fields, 0));
    edtWareCode->setToolTip("WareCode");
    edtDepartment = AddRow(fields, "Отдел:", "edtDepartment", CreateUnboundedSpin(fields, 0));
    edtDepartment->setToolTip("Department");
    edtPrice = AddRow(fields, "Цена:", "edtPrice", CreateEdit(fields, "0", 100));
    edtPrice->setToolTip("Price");
    edtStringForPrinting = AddRow(fields, "Текст:", "edtStringForPrinting", CreateEdit(fields, ""));
    edtStringForPrinting->setToolTip("StringForPrinting");
    for (int i = 0; i < 4; ++i) {
        auto* combo = new QComboBox(fields);
        // Filled from kTaxRows alone, so all four lists share the same numbering, which reading
        // and updating rely on.
        for (const char* row : kTaxRows)
            combo->addItem(row);
        combo->setCurrentIndex(0);
        combo->setToolTip(QString("Tax%1").arg(i + 1));
        // The number is put into the caption after translation, so one message serves all four
        // rows.
        cbTax[static_cast<size_t>(i)] =
            AddRow(fields, GetResText("Налог %1:").arg(i + 1), QString("cbTax%1").arg(i + 1), combo);
    }
    auto* buttons = new QWidget(left);
    buttons->setObjectName("pnlButtons");
    auto* grid = new QVBoxLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buttons);
    btnReadWare = AddDriverButton(buttons, "btnReadWare", "Считать товар из базы товаров", "ReadWare",
                                  [this] { btnReadWareClick(); });
    btnUpdateWare = AddDriverButton(buttons, "btnUpdateWare", "Обновить товар в базе товаров", "UpdateWare",
                                    [this] { btnUpdateWareClick(); });
    // A local button, unlike its neighbours: the handler asks for confirmation first and starts
    // the driver operation itself once the user agrees.
    btnDeleteWare =
        AddLocalButton(buttons, "btnDeleteWare", "Удалить товар", "RemoveWare", [this] { btnDeleteWareClick(); });
    btnGetWareBaseCashRegs = AddDriverButton(buttons, "btnGetWareBaseCashRegs", "Прочитать регистры",
                                             "GetWareBaseCashRegs", [this] { btnGetWareBaseCashRegsClick(); });
    column->addStretch(1);
    memOut = CreateReportMemo(this, "memOut");
    layout->addWidget(memOut, 1);
    TranslatePage();
}

void TfmWares::btnReadWareClick()
{
    TDriver& driver = Driver();
    driver.setWareCode(edtWareCode->value());
    // On failure the fields keep what they showed before.
    if (driver.ReadWare() != 0)
        return;
    edtDepartment->setValue(driver.Department());
    edtPrice->setText(QString::fromStdString(driver.AmountToStr(driver.Price(), decimalSeparator())));
    edtStringForPrinting->setText(QString::fromStdString(driver.StringForPrinting()));
    const int taxes[] = {driver.Tax1(), driver.Tax2(), driver.Tax3(), driver.Tax4()};
    for (size_t i = 0; i < 4; ++i) {
        const int tax = taxes[i];
        // Tax 2 selects row 2, "2 группа". Tax 7 has no row, so the list shows no selection and 7
        // is kept in FUnlistedTax; a listed value clears what an earlier read left there.
        const bool listed = tax >= 0 && tax < cbTax[i]->count();
        cbTax[i]->setCurrentIndex(listed ? tax : -1);
        FUnlistedTax[i] = listed ? std::nullopt : std::optional<int>(tax);
    }
}

void TfmWares::btnUpdateWareClick()
{
    // Parsed before the driver is touched, so a bad price throws while its properties are still
    // unchanged.
    const int64_t price = parsePrice(edtPrice->text());
    TDriver& driver = Driver();
    driver.setWareCode(edtWareCode->value());
    driver.setDepartment(edtDepartment->value());
    driver.setPrice(price);
    driver.setStringForPrinting(EditText(edtStringForPrinting));
    // Member pointers in the order of cbTax, so that one loop can serve the four separate tax
    // properties.
    void (TVmTallyx::*setters[])(const int&) = {&TVmTallyx::setTax1, &TVmTallyx::setTax2, &TVmTallyx::setTax3,
                                                &TVmTallyx::setTax4};
    for (size_t i = 0; i < 4; ++i) {
        // A chosen row wins over the remembered group: row 3 writes 3, no row with 7 remembered
        // writes 7, and no row with nothing remembered writes 0.
        const int row = cbTax[i]->currentIndex();
        // A group no list row names is written back as read, never as -1.
        const int tax = row >= 0 ? row : FUnlistedTax[i].value_or(0);
        (driver.*setters[i])(tax);
    }
    driver.UpdateWare();
}

void TfmWares::btnDeleteWareClick()
{
    // The question names the code now in the field, not that of the ware last read; refusing it
    // ends the method before the driver is used.
    if (!Ui().confirm(this, GetResText("Удалить товар"),
                      GetResText("Удалить товар с кодом %1 из базы товаров ККТ?").arg(edtWareCode->value())))
        return;
    // The ware code is all that is set here; the other fields on the page play no part in a
    // removal.
    RunOperation([this] {
        TDriver& driver = Driver();
        driver.setWareCode(edtWareCode->value());
        driver.RemoveWare();
    });
}

void TfmWares::btnGetWareBaseCashRegsClick()
{
    memOut->clear();
    TDriver& driver = Driver();
    driver.setWareCode(edtWareCode->value());
    // The memo is already cleared, so a failed request leaves it empty instead of showing another
    // ware's registers.
    if (driver.GetWareBaseCashRegs() != 0)
        return;
    TReportLines lines(0, 0);
    AddWareBaseCashRegs(lines, driver, decimalSeparator());
    ShowReport(memOut, lines);
}
