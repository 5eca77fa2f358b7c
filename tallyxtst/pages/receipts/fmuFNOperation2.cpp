/*
 * Collects the amounts and attributes of a correction receipt from the page, hands them to the
 * driver and shows the numbers of the resulting document. The twelve-sum and sixteen-sum buttons
 * share one path: ReadSumms converts the fields, then BuildCorrection sets the driver properties,
 * runs the method it was given and lets AddResultLines print the outcome. The single-sum button
 * takes a shorter route of its own. The button with a basis opens the receipt and sends two tags
 * before it joins the common path. Amounts are converted before the driver receives them, so a
 * text that cannot be converted stops the work early.
 */
#include "fmuFNOperation2.h"

#include "BinUtils.h"
#include "FNStatusReport.h"
#include "LangUtils.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "StringUtils.h"
#include "untDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Indexed by sum number, which leaves entry 0 empty. The order must match the driver's sums: entry
// 7 captions edtSumm[7], and that field is sent as Summ7.
const char* const kSummLabels[17] = {nullptr,
                                     N_("Сумма расчета:"),
                                     N_("Сумма по чеку нал:"),
                                     N_("Сумма по чеку безналичн.:"),
                                     N_("Сумма по чеку предопл:"),
                                     N_("Сумма по чеку постопл.:"),
                                     N_("Сумма по чеку встречн. предост.:"),
                                     N_("Сумма НДС 20%:"),
                                     N_("Сумма НДС 10%:"),
                                     N_("Сумма расч. по ставке 0%:"),
                                     N_("Сумма расч. по чеку без НДС:"),
                                     N_("Сумма расч. по расч. ст.20/120:"),
                                     N_("Сумма расч. по расч. ст.10/110:"),
                                     N_("Сумма НДС 5%:"),
                                     N_("Сумма НДС 7%:"),
                                     N_("Сумма расч. по расч. ст.5/105:"),
                                     N_("Сумма расч. по расч. ст.7/107:")};

// A date as the driver takes it: days since 1899-12-30 at 00:00 of that day.
double dateOnly(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

} // namespace

TfmFNOperation2::TfmFNOperation2(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNOperation2");
    setWindowTitle("Чек коррекции (ФФД 1.05)");
    // The parameters above in two columns (labels over their fields), the buttons and the
    // results below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    QWidget* panel = nullptr;
    QScrollArea* scroll = CreateParamsScroll(this, panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // A logical row takes two grid rows, caption above control: row 3 puts the label in grid row 6
    // and the field in grid row 7.
    auto place = [&](int row, int column, const char* label, QWidget* control, const QString& name) {
        control->setObjectName(name);
        auto* caption = new QLabel(QString::fromUtf8(label), panel);
        caption->setBuddy(control);
        grid->addWidget(caption, row * 2, column);
        grid->addWidget(control, row * 2 + 1, column);
    };
    cbCorrectionType = CreateCombo(panel);
    // The row index is sent unchanged as the correction type, so these entries must keep their
    // order.
    cbCorrectionType->addItems({N_("0. Cамостоятельно "), N_("1. По предписанию")});
    place(0, 0, N_("Тип коррекции:"), cbCorrectionType, "cbCorrectionType");
    cbCalculationSign = CreateCombo(panel);
    // The row index is not the value sent; CalculationSign maps it, so a new entry here needs a
    // new case there.
    cbCalculationSign->addItems({N_("1. Коррекция прихода"), N_("3. Коррекция расхода")});
    place(0, 1, N_("Признак расчета:"), cbCalculationSign, "cbCalculationSign");
    // The row index becomes a bit number in BuildCorrection. Inserting an entry in the middle
    // would shift the meaning of those after it.
    cbTaxSystem = CreateCombo(panel);
    cbTaxSystem->addItems({N_("Общая"), N_("УСН доход"), N_("УСН доход - расход"), N_("ЕНВД"), N_("ЕСН"), N_("ПСН")});
    place(1, 0, N_("Сист. налогообл.:"), cbTaxSystem, "cbTaxSystem");
    edtDocNumber = CreateEdit(panel, "0", 32);
    place(1, 1, N_("Номер док-та основания:"), edtDocNumber, "edtDocNumber");
    dtpDate = new QDateEdit(QDate::currentDate(), panel);
    dtpDate->setCalendarPopup(true);
    place(2, 1, N_("Дата док-та основания корр.:"), dtpDate, "dtpDate");
    edtSumm[0] = nullptr;
    // Sums fill the left column first, eight to a column: sum 8 lands in row 10 of column 0, sum 9
    // in row 3 of column 1.
    for (int i = 1; i <= 16; ++i)
        place(3 + (i - 1) % 8, (i - 1) / 8, kSummLabels[i], edtSumm[i] = CreateEdit(panel, "0", 16),
              QString("edtSumm%1").arg(i));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(scroll, 3);

    // The buttons below the fields, the report below them at the page's whole width.
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* buttonsLayout = new QVBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(3);
    btnFNBuildCorrectionReceipt =
        AddDriverButton(buttons, "btnFNBuildCorrectionReceipt", "Сформировать чек коррекции v1 (устаревш.)",
                        "FNBuildCorrectionReceipt", [this] { btnFNBuildCorrectionReceiptClick(); });
    btnFNBeginCorrectionReceipt =
        AddDriverButton(buttons, "btnFNBeginCorrectionReceipt", "Начать форм. чека коррекции (ФФД 1.05)",
                        "FNBeginCorrectionReceipt", [this] {
                            // This button only opens the receipt: no sums or tags are sent, and no
                            // result lines are printed.
                            Memo->clear();
                            Check(Driver().FNBeginCorrectionReceipt());
                        });
    btnFNBuildCorrectionReceipt2 =
        AddDriverButton(buttons, "btnFNBuildCorrectionReceipt2", "Сформировать чек коррекции v2 (ФФД 1.05)",
                        "FNBuildCorrectionReceipt2", [this] {
                            // Clearing before the conversion keeps the results of an earlier
                            // receipt from standing there when this attempt fails.
                            Memo->clear();
                            BuildCorrection(ReadSumms(12), &TVmTallyx::FNBuildCorrectionReceipt2);
                        });
    btnFNBuildCorrectionReceipt3 = AddDriverButton(
        buttons, "btnFNBuildCorrectionReceipt3", "Сформировать чек коррекции v3", "FNBuildCorrectionReceipt3", [this] {
            Memo->clear();
            BuildCorrection(ReadSumms(16), &TVmTallyx::FNBuildCorrectionReceipt3);
        });
    btnCorrectionReceiptWithTags =
        AddDriverButton(buttons, "btnCorrectionReceiptWithTags", "Сформировать чек коррекции с основанием (ФФД 1.05)",
                        "FNBeginCorrectionReceipt, FNSendTag, FNBuildCorrectionReceipt2",
                        [this] { btnCorrectionReceiptWithTagsClick(); });
    layout->addWidget(buttons);
    // "%-24s: %s" lines with numbers of up to ten digits.
    Memo = CreateReportMemo(this, "Memo", 37);
    Memo->setMinimumHeight(Memo->fontMetrics().lineSpacing() * 4);
    Memo->setMaximumHeight(Memo->fontMetrics().lineSpacing() * 7);
    layout->addWidget(Memo, 1);
    TranslatePage();
}

// Row 1 gives 3 and anything else gives 1, including the index -1 of a combo without a selection.
int TfmFNOperation2::CalculationSign() const { return cbCalculationSign->currentIndex() == 1 ? 3 : 1; }

// The result has count + 1 elements so that indexes equal sum numbers; element 0 stays 0 and is
// not sent. Count must not exceed 16, the last index of edtSumm. The name passed to GetSumm, such
// as "Summ3", identifies the field being converted.
std::vector<int64_t> TfmFNOperation2::ReadSumms(int count) const
{
    std::vector<int64_t> summs(static_cast<size_t>(count) + 1, 0);
    for (int i = 1; i <= count; ++i)
        summs[static_cast<size_t>(i)] = GetSumm(EditText(edtSumm[i]), "Summ" + std::to_string(i));
    return summs;
}

// Reads the properties the driver holds after a build, so it belongs directly after the checked
// call, before another operation replaces them.
void TfmFNOperation2::AddResultLines()
{
    TDriver& driver = Driver();
    TReportLines lines(kFNLineWidth, kFNBoolWidth);
    lines.AddLine("Номер чека", std::to_string(driver.ReceiptNumber()));
    lines.AddLine("Номер ФД", UIntStr(driver.DocumentNumber()));
    lines.AddLine("Фискальный признак", UIntStr(driver.FiscalSign()));
    ShowReport(Memo, lines);
}

// The size of summs decides how many sums are set: 13 elements set Summ1 to Summ12, 17 set Summ1
// to Summ16. It must therefore suit the method passed along. All properties have to be in place
// before the method runs, since it takes no arguments.
void TfmFNOperation2::BuildCorrection(const std::vector<int64_t>& summs, int (TVmTallyx::*method)())
{
    TDriver& driver = Driver();
    for (size_t i = 1; i < summs.size(); ++i)
        driver.SetSumm(static_cast<int>(i), summs[i]);
    driver.setCorrectionType(cbCorrectionType->currentIndex());
    driver.setCalculationSign(CalculationSign());
    // The tax system travels as a bit mask with one bit set: row 0 gives 1, row 2 gives 4, row 5
    // gives 32.
    uint8_t taxType = 0;
    SetBit(taxType, cbTaxSystem->currentIndex());
    driver.setTaxType(taxType);
    Check((driver.*method)());
    AddResultLines();
}

// Uses only the first sum and the calculation sign. The other sums, the correction type and the
// tax system on the page have no effect here.
void TfmFNOperation2::btnFNBuildCorrectionReceiptClick()
{
    Memo->clear();
    const int64_t summ1 = GetSumm(EditText(edtSumm[1]), "Summ1");
    TDriver& driver = Driver();
    driver.setSumm1(summ1);
    driver.setCheckType(CalculationSign());
    Check(driver.FNBuildCorrectionReceipt());
    AddResultLines();
}

// Needs a correction receipt already opened. Tag 1179 carries the number of the basis document as
// text, tag 1178 its date as whole days without a time of day: 1900-01-01 is passed as 2.
void TfmFNOperation2::SendTags()
{
    TDriver& driver = Driver();
    driver.SendTagStr(1179, EditText(edtDocNumber));
    driver.SendTagUnixTime(1178, dateOnly(dtpDate->date()));
}

void TfmFNOperation2::btnCorrectionReceiptWithTagsClick()
{
    Memo->clear();
    // The sums first: a bad amount must not leave an open correction receipt behind.
    const std::vector<int64_t> summs = ReadSumms(12);
    Check(Driver().FNBeginCorrectionReceipt());
    SendTags();
    // The receipt is completed with the sums read at the start, not with a second reading of the
    // fields.
    BuildCorrection(summs, &TVmTallyx::FNBuildCorrectionReceipt2);
}
