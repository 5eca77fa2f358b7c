// The receipt operations page, its extra-payment dialog and the agent page.
#include "PageFixture.h"
#include "fmuExpayments.h"
#include "fmuFNAgent.h"
#include "fmuFNOperation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The agent and receipt pages in one page list, as the main window holds them.
struct ReceiptPages
{
    // Once inserted, both pages belong to this list and are destroyed with it; the two pointers
    // beside it do not own them. Sharing one list is also what lets the receipt page find the
    // agent page.
    TPages pages;
    TfmFNOperation* operation = new TfmFNOperation;
    TfmFNAgent* agent = new TfmFNAgent;
    ReceiptPages()
    {
        pages.InsertItem(operation);
        pages.InsertItem(agent);
    }
};

} // namespace

class ReceiptPage : public PageFixture
{
public:
    void SetUp() override
    {
        // The base set-up comes first because the handler below is installed on its fake driver.
        PageFixture::SetUp();
        // The driver answers an STLV container with a handle of its own.
        fake->onCall(TallyxMethod::FNBeginSTLVTag, [this](TFakeTallyx& f) {
            // The increment comes before the handle is handed out: the first container of a test
            // gets 41, the second 42. Distinct handles let a trace show which container is being
            // sent.
            f.preset(TallyxProp::TagID, ++handles);
            return 0;
        });
    }
    int handles = 40;
};

TEST_F(ReceiptPage, ReceiptButtons)
{
    ReceiptPages p;
    TfmFNOperation& page = *p.operation;
    // One press per row. The trace is the exact sequence of property writes and calls. A memo of
    // "прежний" means that the button leaves the old text alone, while an empty one means that it
    // clears it. The receipt type is not sent as its list index: for OpenCheck index 2 becomes
    // CheckType 1 and index 1 becomes 2. Sums have four implied decimals, so "1 012.5" is sent as
    // 10125000, and the subtotal 1234567 is shown rounded as 123,46.
    struct Case
    {
        QPushButton* button;
        // May be null when the button needs no preparation.
        std::function<void()> prepare;
        Trace trace;
        QString memo;
    } cases[] = {
        {page.btnOpenCheck, [&] { page.cbCheckType->setCurrentIndex(2); }, {"CheckType=1", "OpenCheck()"}, ""},
        {page.btnOpenCheck, [&] { page.cbCheckType->setCurrentIndex(1); }, {"CheckType=2", "OpenCheck()"}, ""},
        {page.btnFNOpenCorrectionReceipt,
         [&] { page.cbCheckType->setCurrentIndex(3); },
         {"CheckType=3", "FNOpenCheckCorrection()"},
         ""},
        {page.btnCancelCheck, nullptr, {"SysAdminCancelCheck()", "OperationBlockFirstString=0"}, ""},
        {page.btnCashIncome, [&] { page.edtSumm1->setText("0,29"); }, {"Summ1=2900", "CashIncome()"}, "прежний"},
        {page.btnCashOutcome,
         [&] { page.edtSumm1->setText("1 012.5"); },
         {"Summ1=10125000", "CashOutcome()"},
         "прежний"},
        {page.btnContinuePrint, nullptr, {"ContinuePrint()"}, "прежний"},
        {page.btnRepeatDocument, nullptr, {"RepeatDocument()"}, "прежний"},
        {page.btnSubtotal,
         [&] {
             set(TallyxProp::PointPosition, true);
             set(TallyxProp::Summ1, int64_t{1234567});
         },
         {"CheckSubTotal()"},
         "Подытог чека: 123,46"},
        {page.btnSubtotal, [&] { fake->setResult(TallyxMethod::CheckSubTotal, 1); }, {"CheckSubTotal()"}, ""},
        {page.btnFNGetClearableSumm,
         [&] {
             set(TallyxProp::Summ1, int64_t{1005000});
             set(TallyxProp::Summ2, int64_t{0});
             set(TallyxProp::Summ3, int64_t{12345});
             set(TallyxProp::Summ4, int64_t{-10000});
         },
         {"FNGetNonClearableSumm()"},
         "Сумма 1: 100,5\nСумма 2: 0\nСумма 3: 1,2345\nСумма 4: -1"},
        // A failed query shows no stale sums.
        {page.btnFNGetClearableSumm,
         [&] { fake->setResult(TallyxMethod::FNGetNonClearableSumm, 1); },
         {"FNGetNonClearableSumm()"},
         ""},
    };
    // Rows run in order on the same page and fake driver, and nothing undoes a preparation. That
    // is why a row that sets a failing result stands after the successful row of the same button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Old text in the memo makes clearing it distinguishable from not touching it.
        page.memResult->setPlainText("прежний");
        if (c.prepare)
            c.prepare();
        // Empties the trace, so that it holds nothing recorded during the preparation.
        take();
        c.button->click();
        EXPECT_EQ(take(), c.trace);
        EXPECT_EQ(memoText(page.memResult), c.memo);
        EXPECT_TRUE(c.button->isEnabled());
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ReceiptPage, ItemPropertiesInOrder)
{
    ReceiptPages p;
    TfmFNOperation& page = *p.operation;
    page.edtPrice->setText("0,29");
    page.edtQuantity->setText("1,5");
    page.chbTaxValue->setChecked(true);
    page.edtTaxValue->setText("0.05");
    page.cbCheckType->setCurrentIndex(2);
    // Tax and payment type are sent as index + 1: 11 gives Tax1=12 and 3 gives PaymentTypeSign=4.
    page.cbTax1->setCurrentIndex(11);
    page.cbPaymentTypeSign->setCurrentIndex(3);
    // The item sign follows no such offset, as index 27 is sent as 30; the measure unit is also
    // mapped, from index 23 to 255. The department goes out as its index, 16.
    page.cbPaymentItemSign->setCurrentIndex(27);
    page.cbDepartment->setCurrentIndex(16);
    page.cbMeasureUnit->setCurrentIndex(23);
    // Switches the input from the quantity to the fraction fields. The disabled quantity keeps its
    // text and is still sent, as Quantity=1.5 in the trace.
    page.chkDivisionalQuantity->setChecked(true);
    TypeInto(page.edtNumerator, "1");
    TypeInto(page.edtDenominator, "3");
    EXPECT_FALSE(page.edtQuantity->isEnabled());
    EXPECT_TRUE(page.edtNumerator->isEnabled());
    fake->setResult(TallyxMethod::FNOperation, 1);
    page.btnFNOperation->click();
    // The order is part of the check. The amounts show the scaling by 10000: a price of 0,29
    // becomes 2900 and a tax value of 0.05 becomes 500, while the quantity is sent unscaled.
    EXPECT_EQ(take(), (Trace{"TaxValueEnabled=True", "Summ1Enabled=False", "CheckType=3", "TaxValue=500", "Tax1=12",
                             "Summ1=0", "PaymentTypeSign=4", "PaymentItemSign=30", "Department=16", "Price=2900",
                             "Quantity=1.5", "StringForPrinting=Товар", "MeasureUnit=255", "DivisionalQuantity=True",
                             "Numerator=1", "Denominator=3", "FNOperation()"}));
    // The plain item button does not check the result: no message, nothing else.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ReceiptPage, BadAmountsStopBeforeAnyPropertyIsSet)
{
    // Amounts are converted before the first property is written, so a bad one leaves the driver
    // exactly as it was. The rows take different buttons because each reads its own set of fields.
    ReceiptPages p;
    TfmFNOperation& page = *p.operation;
    struct Case
    {
        QLineEdit* edit;
        const char* text;
        QPushButton* button;
        const char* field;
    } cases[] = {
        {page.edtPrice, "inf", page.btnFNOperation, "Price"},
        {page.edtTaxValue, "0x1p3", page.btnFNOperationAgent, "TaxValue"},
        {page.edtSumm2, "nan", page.btnFNCloseCheckEx, "Summ2"},
        {page.edtTaxValues[11], "1e3", page.FNCloseCheckEx4, "TaxValue11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Put back at the end of the round, otherwise the next row could stop at this field
        // instead of its own.
        const QString before = c.edit->text();
        c.edit->setText(c.text);
        ui.messages.clear();
        c.button->click();
        EXPECT_TRUE(take().empty());
        ASSERT_EQ(errors().size(), 1);
        // The message names the driver property in quotes, which tells the user which of the many
        // amount fields is wrong.
        EXPECT_TRUE(errors()[0].contains(QString("\"%1\"").arg(c.field))) << errors()[0].toStdString();
        c.edit->setText(before);
    }
    // The quantity is not money: its refusal quotes the text typed and names no property.
    page.edtQuantity->setText("1.5.1");
    ui.messages.clear();
    page.btnFNOperation->click();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors(), QStringList{"'1.5.1' is not a valid floating point value"});
}

TEST_F(ReceiptPage, ClosingVariantsSendTheAcceptedExtraSumsAndTheirTaxValues)
{
    // Accepted sums are kept in the settings, so they are removed for the dialog to start from
    // zeros.
    TRegistry().DeleteKey(TfmMain::RegistryKey());
    TfmExPayments dialog;
    // The receipt page reads the extra sums through this global pointer, which here refers to a
    // local dialog and has to be cleared before that dialog is destroyed.
    fmExPayments = &dialog;
    // The array index is the number of the sum: "1,5" in field 3 is sent as Summ3=15000 and "2" in
    // field 13 as Summ13=20000.
    dialog.edtSumm[3]->setText("1,5");
    dialog.edtSumm[13]->setText("2");
    dialog.accept();
    // Typed without OK: dropped.
    dialog.edtSumm[4]->setText("7");
    dialog.reject();
    // Cancelling puts back the accepted text. The trace below confirms it with Summ4=0.
    EXPECT_EQ(dialog.edtSumm[4]->text(), "0");

    ReceiptPages p;
    TfmFNOperation& page = *p.operation;
    page.edtSumm1->setText("100");
    page.edtSumm16->setText("0.01");
    page.edtTaxValues[1]->setText("16,67");
    // Sent as typed, unlike the other sums: 15 stays 15 and is not multiplied by 10000.
    page.edtRoundingSumm->setText("15");
    page.cbTaxSystem->setCurrentIndex(4);
    set(TallyxProp::PointPosition, true);
    set(TallyxProp::Change, int64_t{1234500});
    set(TallyxProp::DocumentNumber, 77);
    set(TallyxProp::FiscalSign, -1);
    // This variant sends six tax values. The sums come from two places, the page's own fields and
    // the accepted values of the dialog, and go out in one ascending run.
    page.btnFNCloseCheckEx->click();
    EXPECT_EQ(take(), (Trace{"Summ1=1000000",
                             "Summ2=0",
                             "Summ3=15000",
                             "Summ4=0",
                             "Summ5=0",
                             "Summ6=0",
                             "Summ7=0",
                             "Summ8=0",
                             "Summ9=0",
                             "Summ10=0",
                             "Summ11=0",
                             "Summ12=0",
                             "Summ13=20000",
                             "Summ14=0",
                             "Summ15=0",
                             "Summ16=100",
                             "TaxValue1=166700",
                             "TaxValue2=0",
                             "TaxValue3=0",
                             "TaxValue4=0",
                             "TaxValue5=0",
                             "TaxValue6=0",
                             "RoundingSumm=15",
                             "TaxType=32",
                             "StringForPrinting=Строка для печати",
                             "FNCloseCheckEx()"}));
    // The change of 1234500 is shown as 123,45. The fiscal sign arrives as a signed integer and is
    // printed unsigned, so -1 becomes 4294967295.
    EXPECT_EQ(memoText(page.memResult), "Сдача: 123,45\n№ ФД : 77\nФП   : 4294967295");

    // The closing variants differ in how many tax values they send: six above, ten here and twelve
    // for FNCloseCheckEx4.
    page.FNCloseCheckEx3->click();
    Trace trace = take();
    EXPECT_EQ(Only(trace, {"TaxValue"}).size(), 10u);
    EXPECT_EQ(trace.back(), "FNCloseCheckEx3()");
    fake->setResult(TallyxMethod::FNCloseCheckEx4, 1);
    page.FNCloseCheckEx4->click();
    trace = take();
    EXPECT_EQ(Only(trace, {"TaxValue"}).size(), 12u);
    EXPECT_EQ(trace.back(), "FNCloseCheckEx4()");
    // A failed closing leaves the memo empty, so the change and document number of an earlier
    // receipt are not taken for this one.
    EXPECT_EQ(memoText(page.memResult), "");
    fmExPayments = nullptr;
}

TEST_F(ReceiptPage, ExtraPaymentDialogStoresOnlyAcceptedSums)
{
    TRegistry registry;
    // Starts from empty settings; otherwise sums accepted in an earlier run would be read by the
    // constructor.
    registry.DeleteKey(TfmMain::RegistryKey());
    {
        TfmExPayments dialog;
        EXPECT_EQ(dialog.windowTitle(), "Доп. типы оплаты");
        EXPECT_EQ(dialog.Summ[7], 0);
        dialog.edtSumm[7]->setText("12,34");
        dialog.accept();
        // Summ holds the accepted amount in ten-thousandths: 12,34 gives 123400.
        EXPECT_EQ(dialog.Summ[7], 123400);
        // A bad amount is refused on OK, naming its field; the sums in force stay.
        dialog.edtSumm[5]->setText("abc");
        dialog.accept();
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].contains("\"Summ5\""));
        // The refused text stays out of Summ, which keeps its earlier value of 0.
        EXPECT_EQ(dialog.Summ[5], 0);
        dialog.reject();
    }
    {
        // The next start reads what was accepted; "abc" never reached the settings.
        TfmExPayments dialog;
        // A second dialog object stands for the next start of the program: it can know the sum
        // only from the settings.
        EXPECT_EQ(dialog.Summ[7], 123400);
        EXPECT_EQ(dialog.edtSumm[5]->text(), "0");
    }
    // A value edited by hand in the settings counts as 0 instead of breaking the start.
    ASSERT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), true));
    // Too large for a double, so the stored text cannot be converted. It is written before the
    // dialog is constructed because the constructor reads the settings.
    registry.WriteString("fmExPayments.edtSumm9", "1e999");
    TfmExPayments dialog;
    EXPECT_EQ(dialog.Summ[9], 0);
    EXPECT_EQ(dialog.edtSumm[9]->text(), "0");
    // One unreadable entry does not affect the others.
    EXPECT_EQ(dialog.Summ[7], 123400);
}

TEST_F(ReceiptPage, ItemWithAgentSendsTheItemBoundTagsAfterASuccessfulItem)
{
    ReceiptPages p;
    p.agent->rbTagsDocument->setChecked(true); // item-bound whatever the agent page's choice
    // Agent box n stands for bit n, so box 2 alone gives the sign value 4.
    p.agent->chkAgent[2]->setChecked(true);
    // Leaves one value in each container, which keeps the expected trace short: 1073 inside 1223
    // and 1171 inside 1224. The supplier INN, 1226, is sent on its own between them.
    for (QCheckBox* use : {p.agent->chkUse1075, p.agent->chkUse1044, p.agent->chkUse1074, p.agent->chkUse1026,
                           p.agent->chkUse1005, p.agent->chkUse1016, p.agent->chkUse1225})
        use->setChecked(false);
    p.agent->edt1073->setText("+79001112233");
    p.agent->edt1171->setText("+79004445566");
    p.agent->edtSupplierINN->setText("7707083893");
    p.operation->btnFNOperationAgent->click();
    const Trace trace = take();
    // The properties written before the item are checked in another test, so the comparison starts
    // at the call itself. Were the call absent, the range would be empty and the comparison would
    // fail.
    const auto item = std::find(trace.begin(), trace.end(), "FNOperation()");
    // Each container follows the same steps: TagID is set to 0, the container is begun, its
    // children are added, and the handle the driver gave is written back to TagID before sending.
    // The handles 41 and 42 show that the second container is not sent with the handle of the
    // first.
    EXPECT_EQ(Trace(item, trace.end()), (Trace{"FNOperation()",
                                               "TagNumber=1222",
                                               "TagType=0",
                                               "TagValueInt=4",
                                               "FNSendTagOperation()",
                                               "TagID=0",
                                               "TagNumber=1223",
                                               "FNBeginSTLVTag()",
                                               "TagNumber=1073",
                                               "TagType=7",
                                               "TagValueStr=+79001112233",
                                               "FNAddTag()",
                                               "TagID=41",
                                               "TagNumber=1223",
                                               "FNSendSTLVTagOperation()",
                                               "TagNumber=1226",
                                               "TagType=7",
                                               "TagValueStr=7707083893",
                                               "FNSendTagOperation()",
                                               "TagID=0",
                                               "TagNumber=1224",
                                               "FNBeginSTLVTag()",
                                               "TagNumber=1171",
                                               "TagType=7",
                                               "TagValueStr=+79004445566",
                                               "FNAddTag()",
                                               "TagID=42",
                                               "TagNumber=1224",
                                               "FNSendSTLVTagOperation()"}));

    // A failed item sends no agent tag.
    fake->setResult(TallyxMethod::FNOperation, 1);
    p.operation->btnFNOperationAgent->click();
    // The item call is the last entry, so nothing follows a refused item.
    EXPECT_EQ(take().back(), "FNOperation()");
}

TEST_F(ReceiptPage, ItemWithAgentNeedsTheAgentPage)
{
    // A list with the receipt page alone, so the search for the agent page finds nothing.
    TPages pages;
    auto* page = new TfmFNOperation;
    pages.InsertItem(page);
    page->btnFNOperationAgent->click();
    EXPECT_EQ(errors(), QStringList{"Cannot find Agent page"});
    // The agent page is looked up before the item is registered; an item without its agent tags
    // could otherwise end up in the receipt.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNOperation), 0);
}

// Takes over the container handles of the receipt fixture and gives the agent page's tests a group
// name of their own.
class AgentPage : public ReceiptPage
{};

TEST_F(AgentPage, SignAndDataByChoice)
{
    TfmFNAgent page;
    page.chkAgent[0]->setChecked(true);
    // Boxes 0 and 6 combine to 1 + 64 = 65.
    page.chkAgent[6]->setChecked(true);
    page.btnFNSendAgentSign->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1222", "TagType=0", "TagValueInt=65", "FNSendTagOperation()"}));
    // The choice changes both the tag and the call: item-bound data uses 1222 with
    // FNSendTagOperation, document data 1057 with FNSendTag. Item-bound is the choice a new page
    // starts with, as the first press shows.
    page.rbTagsDocument->setChecked(true);
    page.btnFNSendAgentSign->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1057", "TagType=0", "TagValueInt=65", "FNSendTag()"}));

    // Document tags one by one, lists piece by piece (empty pieces left out).
    page.edt1075->setText(" +7 900 111-22-33 ,, +79002223344,");
    page.edt1044->setText("Оплата");
    for (QCheckBox* use : {page.chkUse1073, page.chkUse1074, page.chkUse1026, page.chkUse1005})
        use->setChecked(false);
    // An empty value is still sent as long as its box is checked, as the last tag of the trace
    // shows. Leaving a tag out is done with the box, not by clearing the text.
    page.edt1016->setText("");
    page.btnSendAgentData->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1075", "TagType=7", "TagValueStr=+7 900 111-22-33", "FNSendTag()",
                             "TagNumber=1075", "TagType=7", "TagValueStr=+79002223344", "FNSendTag()", "TagNumber=1044",
                             "TagType=7", "TagValueStr=Оплата", "FNSendTag()", "TagNumber=1016", "TagType=7",
                             "TagValueStr=", "FNSendTag()"}));
    // A failure stops the later tags; those before stay sent.
    fake->setResults(TallyxMethod::FNSendTag, {0, 3});
    page.btnSendAgentData->click();
    // The first phone number succeeds and the second returns 3, so 1044 and 1016 are not
    // attempted.
    EXPECT_EQ(Only(take(), {"FNSendTag"}).size(), 2u);

    // With every value box clear nothing is sent, neither container nor document tags.
    for (QCheckBox* use : {page.chkUse1075, page.chkUse1044, page.chkUse1016})
        use->setChecked(false);
    page.btnSendAgentData->click();
    page.rbTagsPosition->setChecked(true);
    page.btnSendAgentData->click();
    // One check covers both presses, the document one and the item-bound one; the latter does not
    // begin a container that would stay empty.
    EXPECT_TRUE(take().empty());
}

TEST_F(AgentPage, ContainerStopsAtAFailedChild)
{
    TfmFNAgent page;
    // Two pieces make two children, so the result 5 falls on the second one.
    page.edt1075->setText("1,2");
    fake->setResults(TallyxMethod::FNAddTag, {0, 5});
    page.btnSendAgentData->click();
    const Trace trace = take();
    // The filter would let FNSendSTLVTagOperation through, so its absence shows that a partly
    // filled container is not sent. The children after the failed one are skipped too.
    EXPECT_EQ(Only(trace, {"FNAddTag", "FNSendSTLVTagOperation", "TagValueStr"}),
              (Trace{"TagValueStr=1", "FNAddTag()", "TagValueStr=2", "FNAddTag()"}));
}

TEST_F(AgentPage, SupplierDataAndTheINNButtonByChoice)
{
    TfmFNAgent page;
    page.edt1171->setText("+79004445566");
    page.edt1225->setText("ООО \"Поставщик\"");
    page.btnSendSupplierData->click();
    // Item-bound supplier data travels as one container, 1224, holding the phone and the name.
    EXPECT_EQ(take(), (Trace{"TagID=0", "TagNumber=1224", "FNBeginSTLVTag()", "TagNumber=1171", "TagType=7",
                             "TagValueStr=+79004445566", "FNAddTag()", "TagNumber=1225", "TagType=7",
                             "TagValueStr=ООО \"Поставщик\"", "FNAddTag()", "TagID=41", "TagNumber=1224",
                             "FNSendSTLVTagOperation()"}));
    // The document choice disables the name field and the INN button, and the phone then goes out
    // as a plain tag with no container, although the box for the name is still checked.
    page.rbTagsDocument->setChecked(true);
    EXPECT_FALSE(page.btnSendSupplierINN->isEnabled());
    EXPECT_FALSE(page.edt1225->isEnabled());
    page.btnSendSupplierData->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1171", "TagType=7", "TagValueStr=+79004445566", "FNSendTag()"}));
    // Enabling the buttons after an operation keeps the document choice's view.
    EXPECT_FALSE(page.btnSendSupplierINN->isEnabled());
    page.rbTagsPosition->setChecked(true);
    // Item-bound again, so the button is enabled, but with the box for 1226 clear pressing it
    // sends nothing.
    page.chkUse1226->setChecked(false);
    page.btnSendSupplierINN->click();
    EXPECT_TRUE(take().empty());
    page.chkUse1171->setChecked(false);
    page.chkUse1225->setChecked(false);
    page.btnSendSupplierData->click();
    // With both boxes clear the container is not even begun.
    EXPECT_TRUE(take().empty());
}

TEST_F(ReceiptPage, ExtraPaymentsButtonShowsTheDialogModally)
{
    TfmExPayments dialog;
    fmExPayments = &dialog;
    ReceiptPages p;
    bool shown = false;
    // Queued before the click because the click does not return while the modal dialog is open.
    // The timer fires in the dialog's event loop, and pressing OK there is what ends that loop;
    // without it the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        dialog.edtSumm[6]->setText("5");
        dialog.btnOk->click();
    });
    p.operation->btnSummEx->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog.Summ[6], 50000);
    // Entering extra sums is local to the program: the driver gets them when the receipt is
    // closed.
    EXPECT_TRUE(take().empty());
    // The dialog is a local object, so the global pointer is cleared before it goes out of scope.
    fmExPayments = nullptr;
}
