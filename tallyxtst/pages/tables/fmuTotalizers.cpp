/*
 * Builds three pages that read the device's registers. The first reads one register by its number
 * and shows its name and content. The other two list a whole set into a memo: a click hands a
 * callback to the page's TMemoListing, which supplies the lines and the context that the report
 * function fills and uses. The listing needs its memo first, and the buttons that start or stop it
 * are tied to that same listing, so the order is memo, listing, buttons.
 */
#include "fmuTotalizers.h"

#include "LangUtils.h"
#include "PageListing.h"
#include "PageWidgets.h"
#include "RegisterReports.h"
#include "Totalizers.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Adds a panel for a vertical column of buttons at the right of the page. Callers get only the
// panel back and later cast its layout to QVBoxLayout to add the closing stretch, so the layout
// type here and those casts must change together.
QWidget* addButtonColumn(QWidget* page, QHBoxLayout* layout)
{
    auto* buttons = new QWidget(page);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    return buttons;
}

QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// The three buttons share one number and one pair of result fields, so each click replaces the
// answer of the one before.
TfmTotalizers::TfmTotalizers(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTotalizers");
    setWindowTitle("Регистры");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields);
    seRegisterNumber = AddRow(fields, "Номер регистра:", "seRegisterNumber", CreateUnboundedSpin(fields, 0));
    seRegisterNumber->setToolTip("RegisterNumber");
    edtRegName = AddRow(fields, "Название регистра:", "edtRegName", readOnlyEdit(fields));
    edtRegContent = AddRow(fields, "Содержимое регистра:", "edtRegContent", readOnlyEdit(fields));
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    btnGetOperationReg =
        AddDriverButton(buttons, "btnGetOperationReg", "Операционный регистр", "GetOperationReg", [this] {
            TDriver& d = Driver();
            d.setRegisterNumber(seRegisterNumber->value());
            // The call stands in its own statement because C++ doesn't fix the order in which
            // arguments are evaluated: placed inside the ShowRegister call, it could run after the
            // getters and show the previous register's name or content.
            const int result = d.GetOperationReg();
            // An operation register's content is turned into an amount first, while the cash
            // registers below pass theirs to AmountToStr directly. The strings are built even
            // after a failure; ShowRegister then drops them.
            ShowRegister(result, d.NameOperationReg(),
                         d.AmountToStr(OperationRegisterAmount(d.ContentsOfOperationRegister()),
                                       SystemReportFormats().decimalSeparator));
        });
    btnGetCashReg = AddDriverButton(buttons, "btnGetCashReg", "Денежный регистр", "GetCashReg", [this] {
        TDriver& d = Driver();
        d.setRegisterNumber(seRegisterNumber->value());
        const int result = d.GetCashReg();
        ShowRegister(result, d.NameCashReg(),
                     d.AmountToStr(d.ContentsOfCashRegister(), SystemReportFormats().decimalSeparator));
    });
    btnGetCashRegEx = AddDriverButton(buttons, "btnGetCashRegEx", "Денежный регистр (K)", "GetCashRegEx", [this] {
        TDriver& d = Driver();
        d.setRegisterNumber(seRegisterNumber->value());
        const int result = d.GetCashRegEx();
        // The extended register has its own name property, but its content arrives in the same
        // ContentsOfCashRegister as the plain one.
        ShowRegister(result, d.NameCashRegEx(),
                     d.AmountToStr(d.ContentsOfCashRegister(), SystemReportFormats().decimalSeparator));
    });
    row->addStretch(1);
    layout->addStretch(1);
    TranslatePage();
}

// Clearing both fields on failure keeps the previous register's values from being taken for those
// of the number just asked. The strings are read as UTF-8.
void TfmTotalizers::ShowRegister(int resultCode, const std::string& name, const std::string& content)
{
    edtRegName->setText(resultCode == 0 ? QString::fromStdString(name) : QString());
    edtRegContent->setText(resultCode == 0 ? QString::fromStdString(content) : QString());
}

TfmCashTotalizer::TfmCashTotalizer(QWidget* owner) : TPage(owner)
{
    setObjectName("fmCashTotalizer");
    setWindowTitle("Денежные регистры");
    auto* layout = new QHBoxLayout(this);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    QWidget* buttons = addButtonColumn(this, layout);
    // Created after Memo, which it writes to, and before the buttons, which take it by reference;
    // dereferencing the pointer any earlier would be undefined.
    FListing = std::make_unique<TMemoListing>(Memo, 0, 0, 40);
    btnReadAll = AddListingButton(this, buttons, "btnReadAll", N_("Прочитать денежные регистры"), "GetCashReg",
                                  *FListing, [this] {
                                      // The callback captures nothing and gets its lines and
                                      // context from the listing. Both read buttons use the one
                                      // FListing, so the single stop button serves either list.
                                      FListing->Run([](TReportLines& lines, TDumpContext& context) {
                                          AddCashRegisterList(lines, Driver(), context);
                                      });
                                  });
    btnReadExCashReg = AddListingButton(this, buttons, "btnReadExCashReg", N_("Прочитать расширенные регистры (К)"),
                                        "GetCashRegEx", *FListing, [this] {
                                            FListing->Run([](TReportLines& lines, TDumpContext& context) {
                                                AddExtCashRegisterList(lines, Driver(), context);
                                            });
                                        });
    // A single driver call with no listing behind it, so its result goes to Check and the stop
    // button has no effect on it.
    btnReadFNCounters = AddDriverButton(buttons, "btnReadFNCounters", "Синхронизировать регистры с счетчиками ФН",
                                        "FNCountersSync", [this] { Check(Driver().FNCountersSync()); });
    btnStop = AddStopButton(buttons, "btnStop", N_("Прервать"), *FListing);
    // Nothing is running yet, so there is nothing to stop.
    btnStop->setEnabled(false);
    static_cast<QVBoxLayout*>(buttons->layout())->addStretch(1);
    TranslatePage();
}

// Defined here because the header only declares TMemoListing, and unique_ptr needs the complete
// type to delete it. As a member, the listing is destroyed before the base class deletes the child
// widgets, so Memo outlives it.
TfmCashTotalizer::~TfmCashTotalizer() = default;

// Built in the same order as the cash register page, with one list to read instead of two.
TfmWorkTotalizer::TfmWorkTotalizer(QWidget* owner) : TPage(owner)
{
    setObjectName("fmWorkTotalizer");
    setWindowTitle("Операционные регистры");
    auto* layout = new QHBoxLayout(this);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    QWidget* buttons = addButtonColumn(this, layout);
    FListing = std::make_unique<TMemoListing>(Memo, 0, 0, 40);
    btnReadAll =
        AddListingButton(this, buttons, "btnReadAll", N_("Прочитать все"), "GetOperationReg", *FListing, [this] {
            // Run gets the report function in a lambda, so the listing itself knows nothing about
            // which registers are read.
            FListing->Run(
                [](TReportLines& lines, TDumpContext& context) { AddOperationRegisterList(lines, Driver(), context); });
        });
    btnStop = AddStopButton(buttons, "btnStop", N_("Прервать"), *FListing);
    btnStop->setEnabled(false);
    static_cast<QVBoxLayout*>(buttons->layout())->addStretch(1);
    TranslatePage();
}

// Defaulted in this file for the same reason as the cash page's destructor: TMemoListing is
// complete here.
TfmWorkTotalizer::~TfmWorkTotalizer() = default;
