/*
 * Runs a receipt step by step against the driver: opening it, adding items, asking for the
 * subtotal, closing it with payments and taxes, and cash movements outside a sale. The left side
 * holds the item and closing fields with their buttons, the right side the commands for the whole
 * receipt and the result memo. Handlers convert the fields, store them as driver properties, call
 * one or more commands and print the answers. Summ1 is shared between uses: it carries the item
 * sum, the cash payment, the cash movement and the returned subtotal, so it has to be set or read
 * right beside its own command.
 */
#include "fmuFNOperation.h"

#include "LangTranslate.h"
#include "LangUtils.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "ReceiptCodes.h"
#include "ReportText.h"
#include "StringUtils.h"
#include "fmuExpayments.h"
#include "fmuFNAgent.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The index is the tax number used by the driver, so slot 0 is an empty filler. The tax combo, the
// closing fields and CloseCheck rely on it: "НДС 5%" is number 7 in all three, and a new rate may
// only go at the end.
const char* const kTaxNames[13] = {nullptr,          N_("НДС 20%"),    N_("НДС 10%"),   N_("НДС 0%"), N_("БЕЗ НДС"),
                                   N_("НДС 20/120"), N_("НДС 10/110"), N_("НДС 5%"),    N_("НДС 7%"), N_("НДС 5/105"),
                                   N_("НДС 7/107"),  N_("НДС 22%"),    N_("НДС 22/122")};

// The item's payment-object codes and measure units: caption, code.
const TCodeRows kPaymentItemSigns = {{N_("1. Товар"), 1},
                                     {N_("2. Подакцизный товар"), 2},
                                     {N_("3. Работа"), 3},
                                     {N_("4. Услуга"), 4},
                                     {N_("5. Ставка азартной игры"), 5},
                                     {N_("6. Выигрыш азартной игры"), 6},
                                     {N_("7. Лотерейный билет"), 7},
                                     {N_("8. Выигрыш лотереи"), 8},
                                     {N_("9. Предоставление РИД"), 9},
                                     {N_("10. Платеж"), 10},
                                     {N_("11. Агентское вознаграждение"), 11},
                                     {N_("12. Выплата"), 12},
                                     {N_("13. Иной предмет расчета"), 13},
                                     {N_("14. Имущественное право"), 14},
                                     {N_("15. Внереализационный доход"), 15},
                                     {N_("16. Страховые взносы"), 16},
                                     {N_("17. Торговый сбор"), 17},
                                     {N_("18. Туристический налог"), 18},
                                     {N_("19. Залог"), 19},
                                     {N_("20. Расход"), 20},
                                     {N_("21. Взносы на ОПС ИП"), 21},
                                     {N_("22. Взносы на ОПС"), 22},
                                     {N_("23. Взносы на ОМС ИП"), 23},
                                     {N_("24. Взносы на ОМС"), 24},
                                     {N_("25. Взносы на ОСС"), 25},
                                     {N_("26. Платеж казино"), 26},
                                     {N_("27. Выдача ДС"), 27},
                                     {N_("30. АТНМ"), 30},
                                     {N_("31. АТМ"), 31},
                                     {N_("32. ТНМ"), 32},
                                     {N_("33. ТМ"), 33}};
// The second argument tells GetSumm which property the text belongs to; callers pass the driver's
// name of the value.
int64_t summOf(const QLineEdit* edit, const char* field) { return GetSumm(EditText(edit), field); }

} // namespace

TfmFNOperation::TfmFNOperation(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNOperation");
    setWindowTitle("Операции ФН");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    QWidget* panel = nullptr;
    QScrollArea* scroll = CreateParamsScroll(this, panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The builders create the controls as well as placing them, so they must run before the
    // connection below, which needs chkDivisionalQuantity.
    column->addWidget(CreateItemFields(panel));
    column->addWidget(CreateItemButtons(panel));
    auto* line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    column->addWidget(CreateCloseFields(panel));
    column->addWidget(CreateCloseButtons(panel));
    column->addStretch(1);
    layout->addWidget(scroll, 3);
    layout->addWidget(CreateReceiptButtons(), 2);

    connect(chkDivisionalQuantity, &QCheckBox::toggled, this, [this] { UpdateDivisionalQuantity(); });
    TranslatePage();
    // Creating an unticked box emits no toggled signal, so the starting state of the quantity
    // fields has to be set by this call.
    UpdateDivisionalQuantity();
}

// The item.
QWidget* TfmFNOperation::CreateItemFields(QWidget* panel)
{
    auto* item = new QWidget(panel);
    item->setObjectName("pnlItem");
    auto* itemForm = new QFormLayout(item);
    itemForm->setContentsMargins(0, 0, 0, 0);
    itemForm->setVerticalSpacing(2);
    edtName = AddRow(item, "Наименов.:", "edtName", CreateEdit(item, RU_("Товар"), 4096));
    edtPrice = AddRow(item, "Цена:", "edtPrice", CreateEdit(item, "100", 16));
    edtQuantity = AddRow(item, "Кол-во:", "edtQuantity", CreateEdit(item, "1", 25));
    // The check box serves as the row's label. Its tick is sent as Summ1Enabled next to the
    // amount; the tax row below works the same way with TaxValueEnabled.
    chkSumm1EnabledPosition = new QCheckBox("Сумма:", item);
    chkSumm1EnabledPosition->setObjectName("chkSumm1EnabledPosition");
    edtSumm1Position = CreateEdit(item, "0", 16);
    edtSumm1Position->setObjectName("edtSumm1Position");
    itemForm->addRow(chkSumm1EnabledPosition, edtSumm1Position);
    chbTaxValue = new QCheckBox("Налог:", item);
    chbTaxValue->setObjectName("chbTaxValue");
    edtTaxValue = CreateEdit(item, "0", 16);
    edtTaxValue->setObjectName("edtTaxValue");
    itemForm->addRow(chbTaxValue, edtTaxValue);
    cbPaymentTypeSign = AddRow(item, "Призн. способа расч.:", "cbPaymentTypeSign", CreateCombo(item));
    // These rows are numbered without gaps, so SetItemProperties sends row + 1. A caption inserted
    // in the middle would shift the codes after it.
    cbPaymentTypeSign->addItems({N_("1. Предоплата 100%"), N_("2. Частичная предоплата"), N_("3. Аванс"),
                                 N_("4. Полный расчет"), N_("5. Частичный расчет и кредит"), N_("6. Передача в кредит"),
                                 N_("7. Оплата кредита")});
    cbPaymentItemSign = AddRow(item, "Призн. предм. расч.:", "cbPaymentItemSign", CreateCombo(item));
    // The codes jump from 27 to 30, so a row number can't stand for the code: the last row is 30
    // but its code is 33. SetItemProperties reads the choice with SelectedCode.
    FillCodeCombo(cbPaymentItemSign, kPaymentItemSigns);
    chkDivisionalQuantity = AddRow(item, "Дробное кол-во (ФФД 1.2):", "chkDivisionalQuantity", new QCheckBox(item));
    edtNumerator = AddRow(item, "Числитель:", "edtNumerator", CreateEdit(item, "1", 25));
    // The filter keeps other characters out while typing, which matters because numerator and
    // denominator go to the driver as text, without a numeric conversion here.
    SetKeyFilter(edtNumerator, kDigits);
    edtDenominator = AddRow(item, "Знаменатель:", "edtDenominator", CreateEdit(item, "1", 25));
    SetKeyFilter(edtDenominator, kDigits);
    cbMeasureUnit = AddRow(item, "Мера кол-ва (ФФД 1.2):", "cbMeasureUnit", CreateCombo(item));
    FillCodeCombo(cbMeasureUnit, kMeasureUnits);
    cbTax1 = AddRow(item, "Налог:", "cbTax1", CreateCombo(item));
    // Starts at 1 to skip the empty slot, so row 0 is tax number 1 and SetItemProperties adds 1 to
    // the row.
    for (int i = 1; i <= 12; ++i)
        cbTax1->addItem(QString::fromUtf8(kTaxNames[i]));
    cbCheckType = AddRow(item, "Тип:", "cbCheckType", CreateCombo(item));
    // This order is read in two ways: GetCheckType maps the rows through a table for opening, and
    // SetItemProperties sends row + 1 with an item. Reordering the captions would affect both.
    cbCheckType->addItems({N_("Приход"), N_("Возврат прихода"), N_("Расход"), N_("Возврат расхода")});
    cbDepartment = AddRow(item, "Отдел:", "cbDepartment", CreateCombo(item));
    // Starts at 0, so the row is the department number and is sent without an offset.
    for (int i = 0; i <= 16; ++i)
        cbDepartment->addItem(GetResText("%1 отдел").arg(i));
    return item;
}

QWidget* TfmFNOperation::CreateItemButtons(QWidget* panel)
{
    auto* itemButtons = new QWidget(panel);
    itemButtons->setObjectName("pnlItemButtons");
    // The layout is attached to the widget before its button is created, and no addWidget follows:
    // the placing is left to AddDriverButton.
    new QVBoxLayout(itemButtons);
    itemButtons->layout()->setContentsMargins(0, 0, 0, 0);
    btnFNOperation = AddDriverButton(itemButtons, "btnFNOperation", "Добавить позицию v2", "FNOperation", [this] {
        memResult->clear();
        SetItemProperties();
        Driver().FNOperation();
    });
    btnFNOperationAgent = AddDriverButton(itemButtons, "btnFNOperationAgent", "Добавить позицию v2 + Агент*",
                                          "FNOperation", [this] { AddItemWithAgent(); });

    return itemButtons;
}

// The closing.
QWidget* TfmFNOperation::CreateCloseFields(QWidget* panel)
{
    auto* close = new QWidget(panel);
    close->setObjectName("pnlClose");
    auto* closeForm = new QFormLayout(close);
    closeForm->setContentsMargins(0, 0, 0, 0);
    closeForm->setVerticalSpacing(2);
    edtStringForPrint = AddRow(close, "Текст:", "edtStringForPrint", CreateEdit(close, N_("Строка для печати"), 4096));
    edtSumm1 = AddRow(close, "Наличн.:", "edtSumm1", CreateEdit(close, "0", 16));
    edtSumm2 = AddRow(close, "Безнал.:", "edtSumm2", CreateEdit(close, "0", 16));
    edtSumm14 = AddRow(close, "Аванс:", "edtSumm14", CreateEdit(close, "0", 16));
    edtSumm15 = AddRow(close, "Кредит:", "edtSumm15", CreateEdit(close, "0", 16));
    edtSumm16 = AddRow(close, "ВП:", "edtSumm16", CreateEdit(close, "0", 16));
    // Keeps the array indexed by tax number. Slot 0 has no field, so loops over it must begin at
    // 1.
    edtTaxValues[0] = nullptr;
    for (int i = 1; i <= 12; ++i) {
        // The ninth field's object name starts with a capital E. Anything that finds controls by
        // name has to use that exact spelling.
        const QString name = i == 9 ? QString("EdtTaxValue9") : QString("edtTaxValue%1").arg(i);
        edtTaxValues[i] =
            AddRow(close, GetResText("%1, сумма:").arg(GetResText(kTaxNames[i])), name, CreateEdit(close, "0", 16));
    }
    edtRoundingSumm = AddRow(close, "Округление до рубля, коп.:", "edtRoundingSumm", CreateEdit(close, "0", 100));
    cbTaxSystem = AddRow(close, "СНО:", "cbTaxSystem", CreateCombo(close));
    // The codes 1, 2, 4, 16 and 32 don't follow the rows: row 3, "ЕСХН", has code 16. CloseCheck
    // therefore uses SelectedCode.
    FillCodeCombo(cbTaxSystem, {{N_("ОСН"), 1}, {N_("УСНД"), 2}, {N_("УСНДМР"), 4}, {N_("ЕСХН"), 16}, {N_("ПСН"), 32}});
    return close;
}

QWidget* TfmFNOperation::CreateCloseButtons(QWidget* panel)
{
    auto* closeButtons = new QWidget(panel);
    closeButtons->setObjectName("pnlCloseButtons");
    new QVBoxLayout(closeButtons);
    closeButtons->layout()->setContentsMargins(0, 0, 0, 0);
    // The number is how many tax amounts this closing command gets: 6 for v2, 10 for v3 and 12 for
    // v4. Fields above that limit are neither converted nor sent, so with v2 an amount under tax 7
    // has no effect.
    btnFNCloseCheckEx = AddDriverButton(closeButtons, "btnFNCloseCheckEx", "Закрытие чека расширенное v2",
                                        "FNCloseCheckEx", [this] { CloseCheck(6, &TVmTallyx::FNCloseCheckEx); });
    FNCloseCheckEx3 = AddDriverButton(closeButtons, "FNCloseCheckEx3", "Закрытие чека расширенное v3",
                                      "FNCloseCheckEx3", [this] { CloseCheck(10, &TVmTallyx::FNCloseCheckEx3); });
    FNCloseCheckEx4 = AddDriverButton(closeButtons, "FNCloseCheckEx4", "Закрытие чека расширенное v4",
                                      "FNCloseCheckEx4", [this] { CloseCheck(12, &TVmTallyx::FNCloseCheckEx4); });
    return closeButtons;
}

// The receipt as a whole, and the results.
QWidget* TfmFNOperation::CreateReceiptButtons()
{
    auto* right = new QWidget(this);
    right->setObjectName("pnlReceipt");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(3);
    // Opening uses the check type from GetCheckType, not the row + 1 form sent with items.
    btnOpenCheck = AddDriverButton(right, "btnOpenCheck", "Открыть чек", "OpenCheck", [this] {
        memResult->clear();
        TDriver& driver = Driver();
        driver.setCheckType(GetCheckType());
        driver.OpenCheck();
    });
    btnFNOpenCorrectionReceipt =
        AddDriverButton(right, "btnFNOpenCorrectionReceipt", "Открыть чек коррекции", "FNOpenCheckCorrection", [this] {
            memResult->clear();
            TDriver& driver = Driver();
            driver.setCheckType(GetCheckType());
            driver.FNOpenCheckCorrection();
        });
    btnSubtotal =
        AddDriverButton(right, "btnSubtotal", "Подытог чека", "CheckSubTotal", [this] { btnSubtotalClick(); });
    btnCancelCheck = AddDriverButton(right, "btnCancelCheck", "Адм. отмена чека", "SysAdminCancelCheck", [this] {
        memResult->clear();
        TDriver& driver = Driver();
        driver.SysAdminCancelCheck();
        // The first-string value goes back to 0 after the cancel command, whatever that command
        // returned.
        driver.setOperationBlockFirstString(0);
    });
    // Both cash buttons take their amount from edtSumm1, the cash field of the closing block,
    // since there is no separate field for it.
    btnCashIncome = AddDriverButton(right, "btnCashIncome", "Внесение", "CashIncome",
                                    [this] { CashOperation(&TVmTallyx::CashIncome); });
    btnCashOutcome = AddDriverButton(right, "btnCashOutcome", "Выплата", "CashOutcome",
                                     [this] { CashOperation(&TVmTallyx::CashOutcome); });
    btnContinuePrint = AddDriverButton(right, "btnContinuePrint", "Продолжить печать", "ContinuePrint",
                                       [] { Driver().ContinuePrint(); });
    btnRepeatDocument = AddDriverButton(right, "btnRepeatDocument", "Печать копии последнего документа",
                                        "RepeatDocument", [] { Driver().RepeatDocument(); });
    btnFNGetClearableSumm = AddDriverButton(right, "btnFNGetClearableSumm", "Запрос необнуляемых сумм",
                                            "FNGetNonClearableSumm", [this] { btnFNGetClearableSummClick(); });
    // Opens a modal dialog for the further payment types, if it exists. Its amounts aren't sent
    // from here; CloseCheck fetches them through UpdateExPayments.
    btnSummEx = AddLocalButton(right, "btnSummEx", "Расширен. типы оплат...", "", [] {
        if (fmExPayments)
            fmExPayments->exec();
    });
    // Its lines are short: "Подытог чека: " and an amount.
    memResult = CreateReportMemo(right, "memResult", 28);
    memResult->setMinimumHeight(60);
    rightLayout->addWidget(memResult, 1);
    return right;
}

void TfmFNOperation::UpdatePage() { UpdateDivisionalQuantity(); }

// Quantity and fraction exclude each other on screen. Disabling only blocks input:
// SetItemProperties still reads and sends all three fields along with the DivisionalQuantity flag.
void TfmFNOperation::UpdateDivisionalQuantity()
{
    const bool divisional = chkDivisionalQuantity->isChecked();
    edtQuantity->setEnabled(!divisional);
    edtNumerator->setEnabled(divisional);
    edtDenominator->setEnabled(divisional);
}

int TfmFNOperation::GetCheckType() const
{
    // Maps rows to the codes for opening, where the second and third captions change places: row
    // 1, "Возврат прихода", gives 2 and row 2, "Расход", gives 1. With no row selected the result
    // is 0, the same as for "Приход".
    static const int kCodes[4] = {0, 2, 1, 3};
    const int row = cbCheckType->currentIndex();
    return row >= 0 && row < 4 ? kCodes[row] : 0;
}

void TfmFNOperation::AddResultLine(const std::string& text)
{
    memResult->appendPlainText(QString::fromStdString(text));
}

// Copies the item fields into the driver without sending anything; the caller runs FNOperation
// afterwards. Both item buttons use it, so an item is described in the same way with or without
// agent tags.
void TfmFNOperation::SetItemProperties()
{
    const std::string quantityText = EditText(edtQuantity);
    // Texts that may be rejected are converted ahead of the first setter. If one of these calls
    // throws, the driver's properties are still as they were. The quantity is checked even when
    // the fraction box has disabled its field.
    CheckIntStr(quantityText, GetRes("Количество"));
    const int64_t taxValue = summOf(edtTaxValue, "TaxValue");
    const int64_t summ1 = summOf(edtSumm1Position, "Summ1");
    const int64_t price = summOf(edtPrice, "Price");
    const double quantity = StrToFloat(quantityText);

    TDriver& driver = Driver();
    // The two flags go along with their amounts. TaxValue and Summ1 are set in either case, so an
    // unticked row still has to hold text that can be converted.
    driver.setTaxValueEnabled(chbTaxValue->isChecked());
    driver.setSumm1Enabled(chkSumm1EnabledPosition->isChecked());
    // Items number the types from 1 in row order: "Расход" in row 2 is sent as 3 here, while
    // GetCheckType gives 1 for the same row.
    driver.setCheckType(cbCheckType->currentIndex() + 1);
    driver.setTaxValue(taxValue);
    driver.setTax1(cbTax1->currentIndex() + 1);
    driver.setSumm1(summ1);
    driver.setPaymentTypeSign(cbPaymentTypeSign->currentIndex() + 1);
    driver.setPaymentItemSign(SelectedCode(cbPaymentItemSign));
    driver.setDepartment(cbDepartment->currentIndex());
    driver.setPrice(price);
    driver.setQuantity(quantity);
    driver.setStringForPrinting(EditText(edtName));
    driver.setMeasureUnit(SelectedCode(cbMeasureUnit));
    driver.setDivisionalQuantity(chkDivisionalQuantity->isChecked());
    driver.setNumerator(EditText(edtNumerator));
    driver.setDenominator(EditText(edtDenominator));
}

// Adds one item and then its agent and supplier tags, which are taken from the fields of the agent
// page. The tags follow FNOperation because they belong to the item just added.
void TfmFNOperation::AddItemWithAgent()
{
    memResult->clear();
    // Looked for first, so that no item goes into the receipt without its agent tags.
    TfmFNAgent* agent = Owner() ? Owner()->PageByClass<TfmFNAgent>() : nullptr;
    if (!agent)
        throw std::runtime_error("Cannot find Agent page");
    SetItemProperties();
    // The item's result goes through Check before the first tag is sent, since the tags below need
    // an item to belong to.
    Check(Driver().FNOperation());
    // Item-bound tags, whatever the agent page's choice between item and document.
    agent->SendAgentSignPosition();
    agent->SendAgentDataPosition();
    agent->SendSupplierINN();
    agent->SendSupplierDataPosition();
}

void TfmFNOperation::UpdateExPayments()
{
    // Without the dialog FSumm keeps what it held before, and CloseCheck sends those values.
    if (!fmExPayments)
        return;
    // Both arrays use the payment number as index, from kFirst to kLast, so the copy needs no
    // offset.
    for (int i = TfmExPayments::kFirst; i <= TfmExPayments::kLast; ++i)
        FSumm[i] = fmExPayments->Summ[i];
}

// Common path of the three closing commands, which differ only in the number of taxes and the
// driver method passed in. It converts the fields, sets the properties, runs the command and
// prints change, document number and fiscal sign.
void TfmFNOperation::CloseCheck(int taxCount, int (TVmTallyx::*method)())
{
    memResult->clear();
    UpdateExPayments();
    // As with the item, conversion comes first and setting second: a bad amount in a later field
    // can't leave a half-filled set of payments in the driver.
    const int64_t summ1 = summOf(edtSumm1, "Summ1");
    const int64_t summ2 = summOf(edtSumm2, "Summ2");
    const int64_t summ14 = summOf(edtSumm14, "Summ14");
    const int64_t summ15 = summOf(edtSumm15, "Summ15");
    const int64_t summ16 = summOf(edtSumm16, "Summ16");
    // Thirteen slots so that tax numbers 1 to 12 index it directly. The loop fills the first
    // taxCount of them and names each value for GetSumm, for example "TaxValue7".
    int64_t taxValues[13] = {};
    for (int i = 1; i <= taxCount; ++i)
        taxValues[i] = GetSumm(EditText(edtTaxValues[i]), "TaxValue" + std::to_string(i));
    // Read as a whole number of kopecks, as the field's caption says, and not through GetSumm like
    // the payment amounts.
    const int rounding = StrToInt(EditText(edtRoundingSumm));

    TDriver& driver = Driver();
    driver.setSumm1(summ1);
    driver.setSumm2(summ2);
    // The payments from the dialog lie between the fixed fields: 1 and 2 come from the page,
    // kFirst to kLast from FSumm, and 14 to 16 from the page again.
    for (int i = TfmExPayments::kFirst; i <= TfmExPayments::kLast; ++i)
        driver.SetSumm(i, FSumm[i]);
    driver.setSumm14(summ14);
    driver.setSumm15(summ15);
    driver.setSumm16(summ16);
    for (int i = 1; i <= taxCount; ++i)
        driver.SetTaxValue(i, taxValues[i]);
    driver.setRoundingSumm(rounding);
    driver.setTaxType(SelectedCode(cbTaxSystem));
    driver.setStringForPrinting(EditText(edtStringForPrint));
    // After a failed close the memo stays empty. Change, document number and fiscal sign are read
    // only after success, when they describe this receipt.
    if ((driver.*method)() != 0)
        return;
    const char sep = SystemReportFormats().decimalSeparator;
    AddResultLine(GetRes("Сдача: ") + driver.AmountToStr(driver.Change(), sep));
    AddResultLine(GetRes("№ ФД : ") + UIntStr(driver.DocumentNumber()));
    AddResultLine(GetRes("ФП   : ") + UIntStr(driver.FiscalSign()));
}

// Serves both paying in and paying out; the method pointer decides which. The amount is checked
// and converted before Summ1 is set, so a rejected text never reaches the driver.
void TfmFNOperation::CashOperation(int (TVmTallyx::*method)())
{
    const std::string text = EditText(edtSumm1);
    CheckIntStr(text, GetRes("Сумма 1"));
    const int64_t summ1 = GetSumm(text, "Summ1");
    TDriver& driver = Driver();
    driver.setSumm1(summ1);
    (driver.*method)();
}

void TfmFNOperation::btnFNGetClearableSummClick()
{
    memResult->clear();
    TDriver& driver = Driver();
    // Only a successful answer: the sums may still hold those of another call.
    if (driver.FNGetNonClearableSumm() != 0)
        return;
    // The separator comes from the system's report formats, so amounts look the same here as in
    // the other results of this page.
    const char sep = SystemReportFormats().decimalSeparator;
    // The answer comes back in Summ1 to Summ4, the same properties that carry payments on closing.
    // They have to be printed before another command sets them again.
    AddResultLine(GetRes("Сумма 1: ") + CurrToStr(driver.Summ1(), sep));
    AddResultLine(GetRes("Сумма 2: ") + CurrToStr(driver.Summ2(), sep));
    AddResultLine(GetRes("Сумма 3: ") + CurrToStr(driver.Summ3(), sep));
    AddResultLine(GetRes("Сумма 4: ") + CurrToStr(driver.Summ4(), sep));
}

void TfmFNOperation::btnSubtotalClick()
{
    memResult->clear();
    TDriver& driver = Driver();
    // The subtotal is returned in Summ1, where an item sum or a payment may have stood before, so
    // the result is passed to Check before the value is read.
    Check(driver.CheckSubTotal());
    AddResultLine(GetRes("Подытог чека: ") +
                  driver.AmountToStr(driver.Summ1(), SystemReportFormats().decimalSeparator));
}
