// The correction receipts, any-tag and receipt attributes pages.
#include "PageFixture.h"
#include "SysAdminPassword.h"
#include "fmuFNCheckAttributes.h"
#include "fmuFNOperation2.h"
#include "fmuFNTag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

// Drives the receipt tag pages the way an operator would, by filling fields and clicking buttons,
// and compares what each page then asked of the scripted driver with an exact trace. A trace holds
// property writes as "Name=value" and method calls as "Name()", in the order they happened, and
// take() hands over the entries gathered since the previous take(). Values planted with set() or
// preset() stay out of the trace, so a test can tell what a page wrote from what the driver
// answered. The fixture itself hands out a new handle whenever a page opens a tag container, which
// lets the traces show which container a child tag goes into.
class TagPages : public PageFixture
{
public:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Acts as the driver's answer to opening a container: the new handle lands in TagID and
        // the call succeeds. Because it is preset, a "TagID=..." entry in a trace is one the page
        // wrote itself.
        fake->onCall(TallyxMethod::FNBeginSTLVTag, [this](TFakeTallyx& f) {
            f.preset(TallyxProp::TagID, ++handles);
            return 0;
        });
    }
    // The first container of a test gets 101, the next 102. Starting well above zero keeps handles
    // distinct from the 0 that pages write for a container without a parent.
    int handles = 100;
};

// The three builds share one set of fields but differ in how many sums they send and how they pass
// the calculation sign.
TEST_F(TagPages, CorrectionReceiptsOfTheThreeGenerations)
{
    TfmFNOperation2 page;
    // The index in edtSumm is the number of the sum property. Sums travel in ten-thousandths, so
    // "10,5" becomes Summ1=105000, and the 1 and 2 below become 10000 and 20000.
    page.edtSumm[1]->setText("10,5");
    page.edtSumm[12]->setText("1");
    page.edtSumm[16]->setText("2");
    // Row 1 stands for value 3, seen below as CheckType in the first generation and as
    // CalculationSign in the later two.
    page.cbCalculationSign->setCurrentIndex(1);
    page.cbCorrectionType->setCurrentIndex(1);
    // The tax system is sent as a bit, 1 shifted left by the row: row 3 gives 8 here, and row 5
    // gives 32 further down.
    page.cbTaxSystem->setCurrentIndex(3);
    set(TallyxProp::ReceiptNumber, 5);
    set(TallyxProp::DocumentNumber, 9);
    set(TallyxProp::FiscalSign, static_cast<int>(2147483648u));

    // v1: one sum and the calculation sign as the receipt type.
    page.btnFNBuildCorrectionReceipt->click();
    EXPECT_EQ(take(), (Trace{"Summ1=105000", "CheckType=3", "FNBuildCorrectionReceipt()"}));
    // The fiscal sign was planted as a signed int, where 2147483648 is negative. The memo has to
    // show it as an unsigned number again.
    EXPECT_EQ(memoText(page.Memo), " Номер чека              : 5\n"
                                   " Номер ФД                : 9\n"
                                   " Фискальный признак      : 2147483648");

    page.btnFNBuildCorrectionReceipt2->click();
    Trace trace = take();
    // The second generation writes twelve sums even though most of the fields were left alone. The
    // last five entries prove that the sums come before the correction parameters and that the
    // build is the final call.
    EXPECT_EQ(Only(trace, {"Summ"}).size(), 12u);
    EXPECT_EQ(Trace(trace.end() - 5, trace.end()), (Trace{"Summ12=10000", "CorrectionType=1", "CalculationSign=3",
                                                          "TaxType=8", "FNBuildCorrectionReceipt2()"}));
    page.cbTaxSystem->setCurrentIndex(5);
    page.btnFNBuildCorrectionReceipt3->click();
    trace = take();
    // Same layout with sixteen sums, so the entry just before the correction type is now Summ16.
    EXPECT_EQ(Only(trace, {"Summ"}).size(), 16u);
    EXPECT_EQ(Trace(trace.end() - 5, trace.end()), (Trace{"Summ16=20000", "CorrectionType=1", "CalculationSign=3",
                                                          "TaxType=32", "FNBuildCorrectionReceipt3()"}));

    // A failed build writes nothing.
    fake->setResult(TallyxMethod::FNBuildCorrectionReceipt3, 1);
    // The memo still held text from the earlier builds, so an empty memo means old receipt data is
    // removed too and cannot pass for the result of the failed call.
    page.btnFNBuildCorrectionReceipt3->click();
    EXPECT_EQ(memoText(page.Memo), "");
    page.btnFNBeginCorrectionReceipt->click();
    // The trace also holds the failed build from the click before, which is why just the last
    // entry is compared.
    EXPECT_EQ(take().back(), "FNBeginCorrectionReceipt()");
}

// An opened correction receipt is a state of the device, so the page has to parse its sums before
// the first driver call.
TEST_F(TagPages, CorrectionWithBasisChecksTheSumsBeforeOpening)
{
    TfmFNOperation2 page;
    // Two decimal separators make the text unreadable as an amount. The error has to name the sum
    // property, so the operator can find the field among many.
    page.edtSumm[5]->setText("12,3,4");
    page.btnCorrectionReceiptWithTags->click();
    // No correction receipt was opened for a bad amount.
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("\"Summ5\""));

    page.edtSumm[5]->setText("0");
    page.edtDocNumber->setText("ПР-17");
    // Dates go to the driver as days counted from 30 December 1899, which makes 5 March 2024 the
    // number 45356.
    page.dtpDate->setDate(QDate(2024, 3, 5));
    page.btnCorrectionReceiptWithTags->click();
    Trace trace = take();
    // Nine entries are one opening call plus two basis tags of four entries each: number, type,
    // value, send. The document number (1179) goes ahead of the date (1178).
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 9),
              (Trace{"FNBeginCorrectionReceipt()", "TagNumber=1179", "TagType=7", "TagValueStr=ПР-17", "FNSendTag()",
                     "TagNumber=1178", "TagType=6", "TagValueDateTime=45356", "FNSendTag()"}));
    EXPECT_EQ(trace.back(), "FNBuildCorrectionReceipt2()");

    // A refused basis tag ends the sequence there.
    fake->setResults(TallyxMethod::FNSendTag, {9});
    page.btnCorrectionReceiptWithTags->click();
    EXPECT_EQ(Only(take(), {"FN"}), (Trace{"FNBeginCorrectionReceipt()", "FNSendTag()"}));
}

// Each field is filled with a usable value up front, so a value that does not belong to the
// selected type would show up in the trace.
TEST_F(TagPages, AnyTagSendsOnlyTheValuesItsTypeUses)
{
    TfmFNTag page;
    page.edtTagNumber->setText("1008");
    // The largest unsigned 32-bit number has the same bits as -1, and the signed property shows it
    // that way.
    page.edtTagValueInt->setText("4294967295");
    page.edtTagValueStr->setText("текст");
    page.edtTagVAlueFVLN->setText("1,5");
    // 258 is 0x0102. With a length of 2 it is sent lowest byte first, as 02 01.
    page.edtTagValueBin->setText("258");
    page.edtTagValueLength->setText("2");
    page.dtPickerDate->setDate(QDate(2024, 3, 5));
    // Noon is half a day, giving 45356.5. The 999 milliseconds must be dropped, or the fraction
    // would be slightly above one half.
    page.dtPickerTime->setTime(QTime(12, 0, 0, 999));
    // One row of the type list with the value properties it should write. The binary strings are
    // built with an explicit length of 14: 12 characters of "TagValueBin=" and two raw bytes.
    struct Case
    {
        int row;
        Trace values;
    } cases[] = {
        {0, {"TagValueInt=-1"}},
        {2, {"TagValueInt=-1"}},
        {3, {std::string("TagValueBin=\x02\x01", 14), "TagValueLength=2"}},
        {4, {"TagValueFVLND=1.5", "TagValueLength=2"}},
        {5, {std::string("TagValueBin=\x02\x01", 14), "TagValueLength=2"}},
        {6, {"TagValueDateTime=45356.5"}},
        {7, {"TagValueStr=текст"}},
        {8, {}},
        {9, {}},
    };
    // Maps a row of the type list to the TagType sent. Row and code agree except in row 4, which
    // sends 11, so the row index must not be used as the type directly.
    const int codes[] = {0, 1, 2, 3, 11, 5, 6, 7, 8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        page.cbTagType->setCurrentIndex(c.row);
        page.btnFNSendTag->click();
        // Number and type lead, then the values of the row, then the send. For row 4 this gives
        // TagType=11, TagValueFVLND=1.5, TagValueLength=2. Rows 8 and 9 go straight from the type
        // to the send.
        Trace expected{"TagNumber=1008", "TagType=" + std::to_string(codes[c.row])};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        expected.push_back("FNSendTag()");
        EXPECT_EQ(take(), expected);
    }
    page.btnSendTagOperation->click();
    EXPECT_EQ(take().back(), "FNSendTagOperation()");

    // Moving the picker away from today first makes the effect of the button visible. Setting the
    // current date is local to the page and must not reach the driver.
    page.dtPickerDate->setDate(QDate(2000, 1, 1));
    page.btnSetCurrent->click();
    EXPECT_EQ(page.dtPickerDate->date(), QDate::currentDate());
    EXPECT_TRUE(take().empty());

    // A BIN length outside 1..8 would send an empty value with the typed length.
    page.cbTagType->setCurrentIndex(3);
    // 9 is the first length past the upper limit. The check comes before the first property write,
    // so even the tag number is absent from the trace.
    page.edtTagValueLength->setText("9");
    page.btnFNSendTag->click();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors(), QStringList{"Длина значения тега BIN должна быть от 1 до 8 байт"});
}

// Covers the three outcomes of asking the driver about a tag: a type the list has, a type it
// lacks, and a failed request.
TEST_F(TagPages, TagDescriptionSelectsTheTypeOrSaysItHasNone)
{
    TfmFNTag page;
    page.edtTagNumber->setText("1008");
    set(TallyxProp::TagType, 7);
    set(TallyxProp::TagValueLength, 64);
    set(TallyxProp::TagDescription, "Телефон или электронный адрес покупателя");
    page.btnFNGetTagDescription->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1008", "FNGetTagDescription()"}));
    EXPECT_EQ(page.cbTagType->currentIndex(), 7);
    // Selecting the row from code has to switch the value fields just as a choice by the operator
    // does: text on, integer off.
    EXPECT_TRUE(page.edtTagValueStr->isEnabled());
    EXPECT_FALSE(page.edtTagValueInt->isEnabled());
    EXPECT_EQ(page.edtTagValueLength->text(), "64");
    EXPECT_EQ(page.edtTagDescription->text(), "Телефон или электронный адрес покупателя");
    EXPECT_TRUE(errors().isEmpty());

    // A type without a row: a message, the row kept, length and description still shown.
    set(TallyxProp::TagType, 4);
    set(TallyxProp::TagValueLength, 8);
    set(TallyxProp::TagDescription, "Другой");
    // Type 4 is a good probe because row 4 exists but stands for code 11. A page that took the
    // type for a row index would select the wrong entry instead of reporting it.
    page.btnFNGetTagDescription->click();
    EXPECT_EQ(page.cbTagType->currentIndex(), 7);
    EXPECT_EQ(errors(), QStringList{"Тип тега не поддерживается страницей: 4"});
    EXPECT_EQ(page.edtTagValueLength->text(), "8");
    EXPECT_EQ(page.edtTagDescription->text(), "Другой");

    // A failed request changes nothing.
    fake->setResult(TallyxMethod::FNGetTagDescription, 1);
    set(TallyxProp::TagDescription, "Чужое");
    // The foreign description is already in the driver property, so a page that read it without
    // looking at the result would show it.
    page.btnFNGetTagDescription->click();
    EXPECT_EQ(page.edtTagDescription->text(), "Другой");
}

TEST_F(TagPages, ReceiptAttributesSimpleRequisitesAndCorrectionData)
{
    TfmFNCheckAttributes page;
    page.btnFnSendCustomerEmail->click();
    // The test types no address, so both expected values are the initial texts of the fields.
    EXPECT_EQ(take(), (Trace{"CustomerEmail=+79001234567", "FNSendCustomerEmail()"}));
    page.btnSendSenderEmail->click();
    EXPECT_EQ(take(), (Trace{"EmailAddress=sender@example.com", "FNSendSenderEmail()"}));
    page.edtUserAttributeName->setText("Имя");
    page.edtUserAttributeValue->setText("Значение");
    page.btnSendUserAttribute->click();
    EXPECT_EQ(take(), (Trace{"UserAttributeName=Имя", "UserAttributeValue=Значение", "FNSendUserAttribute()"}));

    page.dtpDate->setDate(QDate(2024, 3, 5));
    // The list starts on row 0, where the document number does not apply. The field is off and tag
    // 1179 is missing from the trace below.
    EXPECT_FALSE(page.edtDocNumber->isEnabled());
    page.btnSendCorrectionData->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1173", "TagType=0", "TagValueInt=0", "FNSendTag()", "TagNumber=1178",
                             "TagType=6", "TagValueDateTime=45356", "FNSendTag()"}));
    page.cbCorrectionType->setCurrentIndex(1);
    EXPECT_TRUE(page.edtDocNumber->isEnabled());
    page.edtDocNumber->setText("12/3");
    page.btnSendCorrectionData->click();
    // With row 1 the document number takes its place between the correction type and the date. The
    // filter leaves out types, dates and sends, as the first case has covered them.
    EXPECT_EQ(Only(take(), {"TagNumber", "TagValueStr"}),
              (Trace{"TagNumber=1173", "TagNumber=1179", "TagValueStr=12/3", "TagNumber=1178"}));
}

// Container operations share one shape: open the container, add the children, write the
// container's number again and send it. The number has to be repeated because each child overwrote
// TagNumber.
TEST_F(TagPages, ReceiptAttributesContainers)
{
    TfmFNCheckAttributes page;
    page.edtCustomer->setText("Иванов И.И.");
    // The INN is entered through TypeInto rather than setText, since QLineEdit does not apply a
    // validator to text set from code.
    TypeInto(page.edtCustomerINN, "500100732259");
    page.dtCustomerBirthday->setDate(QDate(1980, 7, 9));
    page.cbCustomerDocumentType->setCurrentIndex(5);
    // An unticked box drops its tag entirely, whereas the ticked 1246 with an empty field is still
    // sent with an empty value.
    page.chkCustomerAddress->setChecked(false);
    page.btnSendCustomerData->click();
    // TagID is written just once, as 0 for the parent. The children rely on the handle that
    // opening the container left in TagID. The birthday is sent as text in day.month.year form,
    // not as a day number, and document row 5 becomes the code 31.
    EXPECT_EQ(Only(take(), {"TagID", "TagNumber", "TagValueStr", "FN"}), (Trace{"TagID=0",
                                                                                "TagNumber=1256",
                                                                                "FNBeginSTLVTag()",
                                                                                "TagNumber=1227",
                                                                                "TagValueStr=Иванов И.И.",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1228",
                                                                                "TagValueStr=500100732259",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1243",
                                                                                "TagValueStr=09.07.1980",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1244",
                                                                                "TagValueStr=643",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1245",
                                                                                "TagValueStr=31",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1246",
                                                                                "TagValueStr=",
                                                                                "FNAddTag()",
                                                                                "TagNumber=1256",
                                                                                "FNSendSTLVTag()"}));
    // A refused child ends the operation before the container is sent.
    fake->setResults(TallyxMethod::FNAddTag, {0, 1});
    page.btnSendCustomerData->click();
    EXPECT_EQ(Only(take(), {"FN"}), (Trace{"FNBeginSTLVTag()", "FNAddTag()", "FNAddTag()"}));
    fake->setResults(TallyxMethod::FNAddTag, {0});

    // The operation identifier is a byte: 0..255, typed as digits only.
    TypeInto(page.edtOperationID, "2x5");
    EXPECT_EQ(page.edtOperationID->text(), "25");
    // The field accepts any three digits, so 256 can be typed and the range is checked on the
    // click, before the container is opened.
    TypeInto(page.edtOperationID, "256");
    page.btnSendOperationRequisite->click();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors(), QStringList{"Ид. операции должен быть в диапазоне [0..255]"});
    TypeInto(page.edtOperationID, "255");
    page.edtOperationData->setText("данные");
    page.dtOperationDate->setDate(QDate(2024, 3, 5));
    // Date and time come from two pickers but form one value: six in the morning is a quarter of a
    // day, so 45356.25.
    page.dtOperationTime->setTime(QTime(6, 0, 0));
    page.btnSendOperationRequisite->click();
    EXPECT_EQ(take(),
              (Trace{"TagID=0", "TagNumber=1270", "FNBeginSTLVTag()", "TagNumber=1271", "TagType=0", "TagValueInt=255",
                     "FNAddTag()", "TagNumber=1272", "TagType=7", "TagValueStr=данные", "FNAddTag()", "TagNumber=1273",
                     "TagType=6", "TagValueDateTime=45356.25", "FNAddTag()", "TagNumber=1270", "FNSendSTLVTag()"}));

    page.edtIndustryDocNumber->setText("N1");
    page.edtIndustryReqValue->setText("V");
    page.dtIndustryDocDate->setDate(QDate(2024, 3, 5));
    page.btnSendIndustryRequisite->click();
    // The value 001 comes from the initial selection of the list. The document date is text here,
    // unlike the day number used for the operation date above.
    EXPECT_EQ(
        Only(take(), {"TagNumber", "TagValueStr", "FN"}),
        (Trace{"TagNumber=1261", "FNBeginSTLVTag()", "TagNumber=1262", "TagValueStr=001", "FNAddTag()",
               "TagNumber=1263", "TagValueStr=05.03.2024", "FNAddTag()", "TagNumber=1264", "TagValueStr=N1",
               "FNAddTag()", "TagNumber=1265", "TagValueStr=V", "FNAddTag()", "TagNumber=1261", "FNSendSTLVTag()"}));
    // Item-bound: a container with the cash-core capability, single tags without it.
    page.chkFOIV->setChecked(false);
    // The two cleared boxes remove tags 1262 and 1263, leaving a short trace that shows the
    // difference between both ways of sending.
    page.chkIndustryDocDate->setChecked(false);
    setParams({{28, true}});
    page.btnSendIndustryRequisiteOperation->click();
    EXPECT_EQ(Only(take(), {"TagNumber", "FN"}),
              (Trace{"TagNumber=1260", "FNBeginSTLVTag()", "TagNumber=1264", "FNAddTag()", "TagNumber=1265",
                     "FNAddTag()", "TagNumber=1260", "FNSendSTLVTagOperation()"}));
    // Without the capability there is no container to bind: each remaining tag goes out on its own
    // through FNSendTagOperation, and 1260 never appears.
    setParams({{28, false}});
    page.btnSendIndustryRequisiteOperation->click();
    EXPECT_EQ(Only(take(), {"TagNumber", "FN"}),
              (Trace{"TagNumber=1264", "FNSendTagOperation()", "TagNumber=1265", "FNSendTagOperation()"}));
}

// The page checks the ticked blocks before the first driver call, so a mistake in a later block
// cannot leave a half-built container behind.
TEST_F(TagPages, CashlessBlocksAreCheckedThenSentUnderTheRoot)
{
    TfmFNCheckAttributes page;
    auto& blocks = page.Cashless;
    EXPECT_FALSE(page.Button1->isEnabled());
    EXPECT_FALSE(blocks[0].summ->isEnabled());
    blocks[0].box->setChecked(true);
    EXPECT_TRUE(blocks[0].summ->isEnabled());
    EXPECT_TRUE(page.Button1->isEnabled());
    // Blocks are indexed from 0 but named from 1 in messages, so index 2 is reported as number 3.
    // Leaving the middle block unticked shows that numbering follows position, not the count of
    // ticked blocks.
    blocks[2].box->setChecked(true);

    // Each case spoils one field and keeps the others valid: negative sum, exponent notation,
    // method sign on either side of a byte, and an identifier of spaces.
    struct Case
    {
        const char* summ;
        const char* sign;
        const char* ids;
        const char* error;
    } cases[] = {
        {"-1", "1", "id", "Неверно указана сумма в блоке \"Оплата безналичными 3\""},
        {"1e2", "1", "id", "Неверно указана сумма в блоке \"Оплата безналичными 3\""},
        {"1", "256", "id",
         "Признак способа оплаты в блоке \"Оплата безналичными 3\" имеет недопустимое значение. [0..255]"},
        {"1", "-1", "id",
         "Признак способа оплаты в блоке \"Оплата безналичными 3\" имеет недопустимое значение. [0..255]"},
        {"1", "1", "   ", "Не указан идентификатор оплаты в блоке \"Оплата безналичными 3\""},
    };
    // The first block needs an identifier of its own, otherwise it would be reported instead of
    // the third.
    blocks[0].identifiers->setText("RRN 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        blocks[2].summ->setText(c.summ);
        blocks[2].methodSign->setText(c.sign);
        blocks[2].identifiers->setText(c.ids);
        // The error list is compared as a whole, so the message of the previous case has to go
        // first.
        ui.messages.clear();
        page.Button1->click();
        EXPECT_TRUE(take().empty());
        EXPECT_EQ(errors(), QStringList{QString("Ошибка в параметрах:\r\n") + c.error});
        EXPECT_EQ(page.CashlessError(), c.error);
    }

    // Fractions of a kopeck are cut off, not rounded: 12.999 becomes 1299. A point works here as
    // well as the comma used below.
    blocks[0].summ->setText("12.999");
    TypeInto(blocks[0].methodSign, "255");
    // Guards against binary fractions: 0.29 times 100 is slightly under 29 in double arithmetic,
    // and plain truncation would send 28.
    blocks[2].summ->setText("0,29");
    TypeInto(blocks[2].methodSign, "2");
    // Spaces are ignored when checking for an empty identifier, but the text is sent as typed.
    blocks[2].identifiers->setText(" id 3 ");
    blocks[2].information->setText("доп.");
    // An unticked block keeps its values and is not looked at.
    blocks[1].summ->setText("плохо");
    ui.messages.clear();
    page.Button1->click();
    EXPECT_TRUE(ui.messages.isEmpty());
    // The root gets handle 101 and the two ticked blocks 102 and 103. TagID is written before each
    // child here, because opening a block replaces the handle. It returns to 101 to open the
    // second block under the root and again to send the whole tree.
    EXPECT_EQ(take(),
              (Trace{"TagID=0",           "TagNumber=1234", "FNBeginSTLVTag()", "TagID=101",      "TagNumber=1235",
                     "FNBeginSTLVTag()",  "TagID=102",      "TagNumber=1082",   "TagType=3",      "TagValueVLN=1299",
                     "TagValueLength=6",  "FNAddTag()",     "TagID=102",        "TagNumber=1236", "TagType=0",
                     "TagValueInt=255",   "FNAddTag()",     "TagID=102",        "TagNumber=1237", "TagType=7",
                     "TagValueStr=RRN 1", "FNAddTag()",     "TagID=102",        "TagNumber=1238", "TagType=7",
                     "TagValueStr=",      "FNAddTag()",     "TagID=101",        "TagNumber=1235", "FNBeginSTLVTag()",
                     "TagID=103",         "TagNumber=1082", "TagType=3",        "TagValueVLN=29", "TagValueLength=6",
                     "FNAddTag()",        "TagID=103",      "TagNumber=1236",   "TagType=0",      "TagValueInt=2",
                     "FNAddTag()",        "TagID=103",      "TagNumber=1237",   "TagType=7",      "TagValueStr= id 3 ",
                     "FNAddTag()",        "TagID=103",      "TagNumber=1238",   "TagType=7",      "TagValueStr=доп.",
                     "FNAddTag()",        "TagID=101",      "TagNumber=1234",   "FNSendSTLVTag()"}));

    // A refused child: the container is not sent.
    fake->setResults(TallyxMethod::FNAddTag, {0, 16});
    page.Button1->click();
    EXPECT_EQ(Only(take(), {"FN"}), (Trace{"FNBeginSTLVTag()", "FNBeginSTLVTag()", "FNAddTag()", "FNAddTag()"}));

    // With no block ticked the button stays off after an operation of the page.
    blocks[0].box->setChecked(false);
    blocks[2].box->setChecked(false);
    EXPECT_FALSE(page.Button1->isEnabled());
    // Finishing an operation turns the page's buttons back on, which must not override the rule
    // that this one needs a ticked block.
    page.btnSendSenderEmail->click();
    EXPECT_FALSE(page.Button1->isEnabled());
    EXPECT_TRUE(page.btnSendSenderEmail->isEnabled());
}

TEST_F(TagPages, InternetSignUsesTheSystemAdministratorPasswordAndRestoresTheOperators)
{
    TfmFNCheckAttributes page;
    EXPECT_EQ(page.edtSysAdminPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(SysAdminPasswordSetting(), kDefaultSysAdminPassword);
    set(TallyxProp::Password, 30);
    page.btnTag1125->click();
    // The password is swapped right before the tag and put back right after it, so later
    // operations run under the operator's again.
    EXPECT_EQ(take(),
              (Trace{"Password=74", "TagNumber=1125", "TagType=0", "TagValueInt=1", "FNSendTag()", "Password=30"}));
    TypeInto(page.edtSysAdminPassword, "12");
    // The refused send checks the other path: the operator's password must return even when the
    // tag fails.
    fake->setResult(TallyxMethod::FNSendTag, 1);
    page.btnTag1125->click();
    EXPECT_EQ(take(),
              (Trace{"Password=12", "TagNumber=1125", "TagType=0", "TagValueInt=1", "FNSendTag()", "Password=30"}));
    // The setting is kept outside the page, so it is returned to the default that this test
    // expects on entry.
    SetSysAdminPasswordSetting(kDefaultSysAdminPassword);
}
