// The FN fiscalisation page: registration sequences, the OSU guard, results and documents.
#include "PageFixture.h"
#include "fmuFNFiscalization.h"
#include "fmuReasonCodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Clicks the buttons of the fiscalisation page against a scripted fake driver and compares what
// reached the driver, the memo and the recorded messages with what is expected. SetUp scripts the
// model parameters, the timeout and the table answer before it builds the page, then empties the
// trace with take(), so a test's first trace begins with its own clicks. A test presets driver
// properties or results, sets widgets, clicks, and takes the trace, which also empties it for the
// next step. The page is destroyed before the base fixture, because it works through what that
// fixture set up.
class FiscalizationPage : public PageFixture
{
public:
    void SetUp() override
    {
        PageFixture::SetUp();
        // The pairs are a parameter number and its answer. In the first test's trace, parameter 75
        // leads to TableNumber=24 and parameter 72 to TableNumber=18, so a changed answer here
        // changes the expected table numbers. The answer to 32 picks the model: with 16 instead of
        // 15 the second test expects no table write.
        setParams({{75, 24}, {72, 18}, {32, 15}});
        set(TallyxProp::Timeout, 3000);
        answerTable17(3);
        page = std::make_unique<TfmFNFiscalization>();
        take();
    }
    void TearDown() override
    {
        page.reset();
        PageFixture::TearDown();
    }
    void answerTable17(int field17)
    {
        // The lambda outlives this call, so it holds its own copy of field17. It answers a read of
        // whichever table and field with that value, and scripting again replaces it, as the test
        // with field value 2 relies on.
        fake->onCall(TallyxMethod::ReadTable, [field17](TFakeTallyx& f) {
            f.preset(TallyxProp::ValueOfFieldInteger, field17);
            return 0;
        });
    }
    std::unique_ptr<TfmFNFiscalization> page;
};

TEST_F(FiscalizationPage, RegistrationWritesTheTablesThenBuildsWithARaisedTimeout)
{
    page->edtKKTRegistrationNumber->setText(" 0000000001012345 ");
    page->chbTax[0]->setChecked(true);
    page->chbWorkMode[2]->setChecked(true);
    page->chkWorkModeEx[0]->setChecked(true);
    page->edtAutomatNumber->setText("A-17");
    // 0x180000000 keeps 0x80000000 in its low 32 bits, which read as a signed int is -2147483648,
    // the value expected for field 22 below.
    page->edtReasonCodeEx->setText("6442450944"); // 0x180000000: the low 32 bits go
    EXPECT_EQ(page->edtTaxType->text(), "1");
    EXPECT_EQ(page->edtWorkMode->text(), "4");
    EXPECT_EQ(page->edtWorkModeEx->text(), "1");
    EXPECT_TRUE(page->edtAutomatNumber->isEnabled());
    set(TallyxProp::DocumentNumber, 7);
    set(TallyxProp::FiscalSign, static_cast<int>(3221225472u));
    page->btnFNFiscalization->click();
    // The order is part of the test: the registration properties go first, then the table writes,
    // and the timeout is raised from 3000 to 10000 directly around the report and put back after
    // it. Field 22 is written after table 17 has been read, because that answer decides whether it
    // is written.
    EXPECT_EQ(take(), (Trace{"INN=123456789012",
                             "KKTRegistrationNumber=0000000001012345",
                             "TaxType=1",
                             "WorkMode=4",
                             "ModelParamNumber=75",
                             "ReadModelParamValue()",
                             "TableNumber=24",
                             "RowNumber=1",
                             "FieldNumber=1",
                             "ValueOfFieldString=A-17",
                             "WriteTable()",
                             "ModelParamNumber=72",
                             "ReadModelParamValue()",
                             "ModelParamNumber=32",
                             "ReadModelParamValue()",
                             "ModelParamNumber=72",
                             "ReadModelParamValue()",
                             "TableNumber=18",
                             "RowNumber=1",
                             "FieldNumber=21",
                             "ValueOfFieldInteger=1",
                             "WriteTable()",
                             "RowNumber=1",
                             "TableNumber=17",
                             "FieldNumber=17",
                             "ReadTable()",
                             "ModelParamNumber=72",
                             "ReadModelParamValue()",
                             "TableNumber=18",
                             "RowNumber=1",
                             "FieldNumber=22",
                             "ValueOfFieldInteger=-2147483648",
                             "WriteTable()",
                             "Timeout=10000",
                             "FNBuildRegistrationReport()",
                             "Timeout=3000"}));
    // The fiscal sign is preset as 3221225472 cast to int, which is -1073741824; the memo has to
    // turn it back into the unsigned number.
    EXPECT_EQ(memoText(page->Memo), " Сформировать отчет о регистрации ККТ\n"
                                    " ----------------------------------------\n"
                                    " Номер ФД                : 7\n"
                                    " Фискальный признак      : 3221225472");
    EXPECT_EQ(fake->callCount(TallyxMethod::FNBuildRegistrationReport), 1);
}

TEST_F(FiscalizationPage, TablesDependOnTheModelAndOnTable17)
{
    // Field 17 of table 17 below 3: field 21 only.
    answerTable17(2);
    page->btnFNFiscalization->click();
    // Only() picks the trace entries that match the given words and keeps their order. Field 22 is
    // missing since 2 is below 3, and field 1 is missing too, as no box is checked here and no
    // automat number is set.
    EXPECT_EQ(Only(take(), {"FieldNumber=", "FNBuild"}),
              (Trace{"FieldNumber=21", "FieldNumber=17", "FNBuildRegistrationReport()"}));
    // A model of the second type: neither field is written and table 17 is not read; the
    // re-registration sends its reason first.
    setParams({{72, 18}, {32, 16}});
    page->cbReasonCode->setCurrentIndex(3);
    page->btnFNBuildReregistrationReport->click();
    const Trace trace = take();
    EXPECT_EQ(trace.front(), "RegistrationReasonCode=4");
    // ReadTable and WriteTable are in the filter so that their absence is checked; left out of it,
    // a stray table access would go unseen.
    EXPECT_EQ(Only(trace, {"FieldNumber=", "ReadTable", "WriteTable", "FNBuild"}),
              (Trace{"FNBuildReregistrationReport()"}));
    EXPECT_TRUE(memoText(page->Memo).startsWith(" Сформировать отчет о перерегистрации\n"));
}

TEST_F(FiscalizationPage, TimeoutIsRestoredAfterAFailedReportAndAHighOneIsKept)
{
    fake->setResult(TallyxMethod::FNBuildRegistrationReport, 1);
    page->btnFNFiscalization->click();
    EXPECT_EQ(Only(take(), {"Timeout", "FNBuild"}),
              (Trace{"Timeout=10000", "FNBuildRegistrationReport()", "Timeout=3000"}));
    // The title written before the failure stays.
    EXPECT_EQ(memoText(page->Memo), " Сформировать отчет о регистрации ККТ\n ----------------------------------------");
    set(TallyxProp::Timeout, 30000);
    page->btnFNFiscalization->click();
    // 30000 is above the 10000 used for the report, so no raising write is made, but the write
    // that puts the old value back still is. The report fails here too, as the result scripted
    // above stays in force.
    EXPECT_EQ(Only(take(), {"Timeout", "FNBuild"}), (Trace{"FNBuildRegistrationReport()", "Timeout=30000"}));
}

TEST_F(FiscalizationPage, INNLengthIsCheckedBeforeAnythingIsSent)
{
    page->Memo->setPlainText("прежний");
    page->cbINNType->setCurrentIndex(1);
    // The 12 digits stay in the field; typing more is refused, deleting is not.
    EXPECT_EQ(page->edtINN->text(), "123456789012");
    page->show();
    page->edtINN->setFocus();
    page->edtINN->end(false);
    QTest::keyClick(page->edtINN, Qt::Key_5);
    EXPECT_EQ(page->edtINN->text(), "123456789012");
    page->btnFNFiscalization->click();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(errors(), QStringList{"Длина ИНН должна быть 10 символов"});
    EXPECT_EQ(memoText(page->Memo), "прежний");
    page->edtINN->end(false);
    // The first deletion leaves 11 digits, still more than 10, so the field has to accept a
    // shorter text even when it is too long.
    QTest::keyClick(page->edtINN, Qt::Key_Backspace);
    QTest::keyClick(page->edtINN, Qt::Key_Backspace);
    EXPECT_EQ(page->edtINN->text(), "1234567890");
    page->cbINNType->setCurrentIndex(0);
    page->btnFNFiscalization->click();
    // errors() still holds the first refusal, so the last entry is the one to compare. Now 10
    // digits are too few for the 12 of index 0.
    EXPECT_EQ(errors().last(), "Длина ИНН должна быть 12 символов");
}

TEST_F(FiscalizationPage, OSUGuard)
{
    // None of the three starred boxes: no query.
    page->btnFNBeginFiscalization->click();
    EXPECT_EQ(take(), (Trace{"ReportTypeInt=0", "FNBeginRegistrationReport()"}));

    page->chbWorkMode[6]->setChecked(true);
    // An unsupported command warns; Cancel stops after the query.
    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 55);
    // Scripted replies to the confirmation boxes: false stands for Cancel, true for OK.
    ui.confirmAnswers = {false};
    page->btnFNFiscalization->click();
    // The query stands alone in the trace, so the guard runs before the first registration
    // property is written.
    EXPECT_EQ(take(), (Trace{"FNGetOSUSupportStatus()"}));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].caption, "Внимание");
    EXPECT_TRUE(ui.messages[0].text.startsWith("Текущая прошивка ККТ \r\nне поддерживает"));
    EXPECT_EQ(ui.messages[0].box.icon, TBoxIcon::Warning);
    EXPECT_EQ(ui.messages[0].box.buttons, TBoxButtons::OkCancel);
    EXPECT_FALSE(ui.messages[0].box.defaultAccept); // Cancel is the default

    // A storage without OSU warns with the other text; OK goes on.
    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 0);
    set(TallyxProp::FNOSUSupportStatus, 255);
    ui.confirmAnswers = {true};
    page->cbReportTypeInt->setCurrentIndex(2);
    page->btnFNBeginFiscalization->click();
    EXPECT_EQ(take(), (Trace{"FNGetOSUSupportStatus()", "ReportTypeInt=2", "FNBeginRegistrationReport()"}));
    EXPECT_TRUE(ui.messages.last().text.startsWith("ФН не поддерживает ОСУ."));

    // Any other failure of the query ends the operation: a stale status is not trusted.
    set(TallyxProp::FNOSUSupportStatus, 1);
    fake->setResult(TallyxMethod::FNGetOSUSupportStatus, 2);
    // Counts the messages so far, to show that this failure adds neither a warning nor an error
    // box.
    const int messages = static_cast<int>(ui.messages.size());
    page->btnFNBeginFiscalization->click();
    EXPECT_EQ(take(), (Trace{"FNGetOSUSupportStatus()"}));
    EXPECT_EQ(ui.messages.size(), messages);
}

TEST_F(FiscalizationPage, ResultsFillTheFieldsAndKeepTheDevicesTaxBit3)
{
    set(TallyxProp::INN, "7707083893  ");
    set(TallyxProp::INNOFD, "7704211201");
    set(TallyxProp::KKTRegistrationNumber, " 0000000001012345 ");
    set(TallyxProp::TaxType, 0x0B); // bits 0, 1 and 3 (ЕНВД, which has no box)
    set(TallyxProp::WorkMode, 0x84);
    set(TallyxProp::WorkModeEx, 0x90);
    page->chbTax[1]->setChecked(false);
    page->btnFNGetFiscalizationResult->click();
    EXPECT_EQ(Only(take(), {"FNGet", "ReadTable"}), (Trace{"FNGetFiscalizationResult()"}));
    EXPECT_EQ(page->edtINN->text(), "7707083893  ");
    EXPECT_EQ(page->edtKKTRegistrationNumber->text(), "0000000001012345");
    // 0x0B is 11. Boxes 0 and 1 alone would give 3, so the value has to keep the device's bit 3
    // when the boxes are set from it.
    EXPECT_EQ(page->edtTaxType->text(), "11");
    EXPECT_TRUE(page->chbTax[0]->isChecked());
    EXPECT_TRUE(page->chbTax[1]->isChecked());
    EXPECT_FALSE(page->chbTax[2]->isChecked());
    EXPECT_TRUE(page->chbWorkMode[2]->isChecked());
    EXPECT_TRUE(page->chbWorkMode[7]->isChecked());
    EXPECT_EQ(page->edtWorkMode->text(), "132");
    EXPECT_EQ(page->edtWorkModeEx->text(), "144");
    EXPECT_TRUE(page->edtAutomatNumber->isEnabled());
    EXPECT_TRUE(memoText(page->Memo).startsWith(" Запрос итогов фискализации ФН\n"));

    // By number: the number goes first and the INN comes back trimmed.
    page->edtRegistrationNumber->setText("3");
    page->btnFNGetFiscalizationResultByNumber->click();
    EXPECT_EQ(Only(take(), {"RegistrationNumber", "FNGet", "ModelParamNumber"}),
              (Trace{"RegistrationNumber=3", "ModelParamNumber=72", "FNGetFiscalizationResultByNumber()"}));
    EXPECT_EQ(page->edtINN->text(), "7707083893");

    // A failed query leaves the fields and shows nothing.
    fake->setResult(TallyxMethod::FNGetFiscalizationResult, 2);
    set(TallyxProp::INN, "000000000000");
    page->btnFNGetFiscalizationResult->click();
    EXPECT_EQ(page->edtINN->text(), "7707083893");
    EXPECT_EQ(memoText(page->Memo), "");
}

TEST_F(FiscalizationPage, DocumentButtonsShowNothingAfterAFailedCall)
{
    set(TallyxProp::StringForPrinting, "ОТЧЕТ О РЕГ.");
    set(TallyxProp::TLVData, std::string("\x01\xAB", 2));
    page->btnReadRegistrationDoc->click();
    EXPECT_EQ(take(), (Trace{"RequestDocumentType=1", "ShowTagNumber=True", "RegistrationNumber=1",
                             "FNGetDocumentAsString()"}));
    EXPECT_EQ(memoText(page->Memo), "ОТЧЕТ О РЕГ.");
    page->edtTagNumber->setText("1018");
    page->btnReadRegistrationTag->click();
    EXPECT_EQ(take(), (Trace{"TagNumber=1018", "RegistrationNumber=1", "FNRequestRegistrationTLV()"}));
    EXPECT_EQ(memoText(page->Memo), "01 AB");

    // The text and the TLV bytes preset above are still in the driver, so a page that read them
    // after a failure would show them again.
    fake->setResult(TallyxMethod::FNGetDocumentAsString, 8);
    fake->setResult(TallyxMethod::FNRequestRegistrationTLV, 8);
    page->btnReadRegistrationDoc->click();
    EXPECT_EQ(memoText(page->Memo), "");
    page->btnReadRegistrationTag->click();
    EXPECT_EQ(memoText(page->Memo), "");
}

TEST_F(FiscalizationPage, ReasonCodeFieldThatIsNoNumberFailsBeforeTheDialog)
{
    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Plain);
    fmReasonCodes = &dialog;
    page->edtReasonCodeEx->setText("abc");
    page->btn1->click();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    // dialog is destroyed when the test ends, so the global pointer must not keep its address.
    fmReasonCodes = nullptr;
}
