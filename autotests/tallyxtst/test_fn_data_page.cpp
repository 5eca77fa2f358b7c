// The FN document data page: its buttons, and the document list read by a worker thread.
#include "EventBus.h"
#include "PageFixture.h"
#include "fmuFNData.h"
#include "fmuRNM.h"
#include "fmuSelectFNDocumentRange.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

// Tests the page that lists documents with a worker thread and shows single documents as text or
// TLV. A listing starts at btnUpdateDocuments: the page asks the status for the count, calls
// QueryRange, which SetUp replaces with a scripted answer, and then the worker searches document
// after document while scriptDocuments plays the driver. The during hooks therefore run on the
// worker thread, and flags they share with the test are atomic. The queued end of the reading
// arrives through the event loop, so a test calls waitFinished before it checks the list. TearDown
// destroys the page, and with it the worker, before the base fixture.
class FNDataPage : public PageFixture
{
public:
    void SetUp() override
    {
        PageFixture::SetUp();
        page = std::make_unique<TfmFNData>();
        // last comes in as the highest number on offer and goes out as the choice, so it is saved
        // before it is overwritten. Returning false stands for a cancelled dialog.
        page->QueryRange = [this](QWidget*, int& first, int& last) {
            ++queries;
            offered = last;
            first = wantFirst;
            last = wantLast;
            return answer;
        };
        take();
    }
    void TearDown() override
    {
        page.reset();
        PageFixture::TearDown();
    }
    // FNGetStatus reports count documents; FNFindDocument describes document n.
    void scriptDocuments(int count, std::function<void(int)> during = {})
    {
        fake->onCall(TallyxMethod::FNGetStatus, [count](TFakeTallyx& f) {
            f.preset(TallyxProp::DocumentNumber, count);
            return 0;
        });
        // The handler keeps a copy of during, but what a hook captured by reference has to live
        // until the worker is done. An empty hook is skipped, because calling an empty
        // std::function throws.
        fake->onCall(TallyxMethod::FNFindDocument, [during](TFakeTallyx& f) {
            const int n = f.value(TallyxProp::DocumentNumber).toInt();
            if (during)
                during(n);
            f.preset(TallyxProp::DocumentType, n % 2 ? 3 : 2);
            f.preset(TallyxProp::OperationType, 2);
            // The sum counts ten-thousandths: document 99 gives 99 * 10000 + 5000 = 995000, shown
            // as 99,50. Odd numbers are receipts and even ones shift openings, as the type above
            // decides.
            f.preset(TallyxProp::Summ1, int64_t(n) * 10000 + 5000);
            f.preset(TallyxProp::SessionNumber, 4);
            // A day number counted from 30 December 1899, so 46000 is 9 December 2025; the time is
            // a fraction of a day and 0.5 is noon.
            f.preset(TallyxProp::Date, 46000.0);
            f.preset(TallyxProp::Time, 0.5);
            f.preset(TallyxProp::FiscalSignAsString, "FS" + std::to_string(n));
            return 0;
        });
    }
    bool waitFinished()
    {
        // The spy sees signals sent after it is made, so the end of a reading must not have been
        // delivered before this call. wait() runs the event loop, which delivers the worker's end,
        // for at most 10 seconds.
        QSignalSpy spy(page.get(), &TfmFNData::ReadingFinished);
        return spy.count() > 0 || spy.wait(10000);
    }

    std::unique_ptr<TfmFNData> page;
    int queries = 0, offered = 0, wantFirst = 1, wantLast = 1;
    bool answer = true;
};

TEST_F(FNDataPage, ListsTheChosenRangeAndShowsItsFirstDocument)
{
    scriptDocuments(100);
    wantFirst = 98;
    wantLast = 100;
    QStringList events;
    QObject receiver;
    TEventBus::Instance().Subscribe(&receiver, "ReadEvent", [&](const QString& m) { events << m; });
    set(TallyxProp::StringForPrinting, std::string("DOC TEXT"));
    page->btnUpdateDocuments->click();
    EXPECT_EQ(offered, 100);
    ASSERT_TRUE(waitFinished());
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{"98", "99", "100"}));
    ASSERT_EQ(page->lvDocuments->topLevelItemCount(), 3);
    const QTreeWidgetItem* receipt = page->lvDocuments->topLevelItem(1);
    EXPECT_EQ(receipt->text(0), "99");
    EXPECT_EQ(receipt->text(1), "09.12.2025 12:00:00");
    EXPECT_EQ(receipt->text(2), "чек возвр. прихода");
    EXPECT_EQ(receipt->text(3), "99,50");
    EXPECT_EQ(receipt->text(4), "FS99");
    const QTreeWidgetItem* shift = page->lvDocuments->topLevelItem(0);
    EXPECT_EQ(shift->text(2), "откр. смены №4");
    // A sum is preset for this document too; the dash shows that it is not displayed for a shift
    // document.
    EXPECT_EQ(shift->text(3), "-");
    // The first item is selected and shown; the page is idle again.
    EXPECT_EQ(page->edtDocumentNumber->text(), "98");
    EXPECT_EQ(memoText(page->Memo), "DOC TEXT");
    EXPECT_EQ(page->lblDocs->text(), "Документы ФН:");
    EXPECT_EQ(page->btnUpdateDocuments->text(), "Обновить список");
    EXPECT_TRUE(page->btnFNSendTLV->isEnabled());
    EXPECT_FALSE(page->InReadingState());
    EXPECT_FALSE(fake->concurrentUseSeen());
}

TEST_F(FNDataPage, ButtonsStayDisabledWhileReadingAndStopKeepsWhatWasRead)
{
    std::atomic<bool> reached{false}, released{false};
    scriptDocuments(10, [&](int n) {
        if (n != 2)
            return;
        reached = true;
        // The wait ends after about 5 seconds even if the test never releases it, so a failure
        // cannot block the worker for good.
        for (int i = 0; i < 1000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    wantLast = 10;
    page->btnUpdateDocuments->click();
    // qWait keeps the event loop running, so the page goes on updating while the worker gets to
    // document 2.
    for (int i = 0; i < 1000 && !reached; ++i)
        QTest::qWait(5);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(page->InReadingState());
    EXPECT_FALSE(page->btnFNSendTLV->isEnabled());
    EXPECT_TRUE(page->btnUpdateDocuments->isEnabled());
    EXPECT_EQ(page->btnUpdateDocuments->text(), "Прервать");
    QTest::qWait(20);
    // Document 1 is finished and document 2 is held in the hook, hence 1 of 10.
    EXPECT_EQ(page->lblDocs->text(), "Чтение 1/10");
    // Stop has to be clicked before the release; otherwise the worker could go on to document 3.
    // Document 2 was already being read, so it is still listed and the count below is 2.
    page->btnUpdateDocuments->click(); // stop
    released = true;
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(page->lvDocuments->topLevelItemCount(), 2);
    EXPECT_TRUE(page->btnFNSendTLV->isEnabled());
}

TEST_F(FNDataPage, AFailedSearchEndsTheListAndNothingEscapesTheWorker)
{
    scriptDocuments(5);
    fake->onCall(TallyxMethod::FNFindDocument, [](TFakeTallyx&) { return 2; });
    wantLast = 5;
    page->btnUpdateDocuments->click();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(page->lvDocuments->topLevelItemCount(), 0);
    EXPECT_TRUE(page->btnReadTLVDoc->isEnabled());
    EXPECT_TRUE(errors().isEmpty());
    // An exception inside the worker ends the reading with a message, not a terminate.
    scriptDocuments(5, [](int n) {
        if (n == 3)
            throw std::runtime_error("broken");
    });
    page->btnUpdateDocuments->click();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(page->lvDocuments->topLevelItemCount(), 2);
    EXPECT_EQ(errors(), QStringList{"broken"});
}

TEST_F(FNDataPage, NoDocumentsOpensNoDialogAndACancelReadsNothing)
{
    scriptDocuments(0);
    page->btnUpdateDocuments->click();
    EXPECT_EQ(queries, 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "В ФН нет документов");
    scriptDocuments(3);
    answer = false;
    page->btnUpdateDocuments->click();
    EXPECT_EQ(queries, 1);
    EXPECT_FALSE(page->InReadingState());
    EXPECT_EQ(fake->callCount(TallyxMethod::FNFindDocument), 0);
}

TEST_F(FNDataPage, AnotherPageWaitsForTheWorkersRoundAndThePageCanGoWhileReading)
{
    // 400 searches of at least 2 ms take 0.8 seconds or more, so the worker is still busy after
    // both waits of 20 ms.
    scriptDocuments(400, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    wantLast = 400;
    TfmRNM other;
    page->btnUpdateDocuments->click();
    QTest::qWait(20);
    other.btnGetSerial->click(); // between two rounds of the worker, never at the same time
    EXPECT_TRUE(errors().isEmpty());
    QTest::qWait(20);
    page.reset(); // stops and joins the worker; its queued end is dropped
    // Runs the event loop once more without the page: an end still queued for it would be
    // delivered now.
    QCoreApplication::processEvents();
    EXPECT_LT(fake->callCount(TallyxMethod::FNFindDocument), 400);
    EXPECT_EQ(fake->callCount(TallyxMethod::ReadSerialNumber), 1);
    EXPECT_FALSE(fake->concurrentUseSeen());
}

TEST_F(FNDataPage, RangeDialogNeverGetsStuck)
{
    TfmSelectFNDocumentRange dialog(nullptr, 50);
    EXPECT_EQ(dialog.lblFNInfo->text(), "В ФН доступно 50 документов");
    EXPECT_EQ(dialog.udFirstDocumentNumber->value(), 1);
    EXPECT_EQ(dialog.udLastDocumentNumber->value(), 50);
    dialog.udFirstDocumentNumber->setValue(50);
    dialog.udLastDocumentNumber->stepDown(); // would cross the first: refused
    EXPECT_EQ(dialog.udLastDocumentNumber->value(), 50);
    // With the first at 49 the same step down of the last from 50 to 49 is accepted, so a refused
    // step leaves the dialog usable.
    dialog.udFirstDocumentNumber->stepDown();
    dialog.udLastDocumentNumber->stepDown();
    EXPECT_EQ(dialog.udFirstDocumentNumber->value(), 49);
    EXPECT_EQ(dialog.udLastDocumentNumber->value(), 49);
    dialog.udFirstDocumentNumber->stepDown();
    dialog.udLastDocumentNumber->stepUp();
    EXPECT_EQ(dialog.udFirstDocumentNumber->value(), 48);
    EXPECT_EQ(dialog.udLastDocumentNumber->value(), 50);
}

TEST_F(FNDataPage, TlvButtons)
{
    // A bad hex group refuses the send instead of sending a cut TLV.
    page->Memo->setPlainText("01 02 0G 03");
    page->btnFNSendTLV->click();
    EXPECT_EQ(take(), Trace{});
    EXPECT_EQ(errors(), QStringList{"Некорректное значение в поле \"TLVData\": 0G"});
    page->Memo->setPlainText("41 42\n43");
    page->btnFNSendTLVOperation->click();
    EXPECT_EQ(take(), (Trace{"TLVData=ABC", "FNSendTLVOperation()"}));
    // Whole document in TLV blocks until result 8.
    auto blocks = std::make_shared<int>(0);
    // The counter is shared by the copies of the handler. Calls 1 and 2 give a block and call 3
    // gives 8, which ends the document.
    fake->onCall(TallyxMethod::FNReadFiscalDocumentTLV, [blocks](TFakeTallyx& f) {
        if (++*blocks > 2)
            return 8;
        f.preset(TallyxProp::TLVData, std::string(*blocks == 1 ? "\x01\x02" : "\xFF"));
        return 0;
    });
    page->edtDocumentNumber->setText("7");
    page->btnReadFiscalDocumentTLV->click();
    EXPECT_EQ(memoText(page->Memo), "01 02 FF ");
    EXPECT_EQ(Only(take(), {"DocumentNumber"}), Trace{"DocumentNumber=7"});
    // A driver that never ends the document stops at the block cap.
    fake->onCall(TallyxMethod::FNReadFiscalDocumentTLV, [](TFakeTallyx& f) {
        f.preset(TallyxProp::TLVData, std::string("\x01"));
        return 0;
    });
    // Lowers the cap so the endless document ends soon; the three blocks read up to then stay in
    // the memo beside the error.
    page->MaxTLVBlocks = 3;
    page->btnReadFiscalDocumentTLV->click();
    EXPECT_EQ(memoText(page->Memo), "01 01 01 ");
    EXPECT_EQ(errors().last(), "Документ не прочитан до конца: больше 3 блоков TLV");
    // First read 8: an empty memo.
    fake->setResult(TallyxMethod::FNReadFiscalDocumentTLV, 8);
    fake->onCall(TallyxMethod::FNReadFiscalDocumentTLV, [](TFakeTallyx&) { return 8; });
    page->btnReadFiscalDocumentTLV->click();
    EXPECT_EQ(memoText(page->Memo), "");
    set(TallyxProp::DocumentType, 3);
    set(TallyxProp::DataLength, 120);
    take();
    page->btnFNRequestFiscalDocumentTLV->click();
    EXPECT_EQ(take(), (Trace{"DocumentNumber=7", "FNRequestFiscalDocumentTLV()"}));
    EXPECT_EQ(memoText(page->Memo), "Тип документа: 3\nДлина док-та: 120");
}

TEST_F(FNDataPage, WholeTlvDocumentKeepsWhatWasReadAndEndsOnAnEmptyBlock)
{
    // Answers: {result, TLVData} per call, then 8.
    auto script = [this](std::vector<std::pair<int, std::string>> answers) {
        // Queue and position are held by shared pointers, since the handler is copied and runs
        // after script has returned.
        auto queue = std::make_shared<std::vector<std::pair<int, std::string>>>(std::move(answers));
        auto index = std::make_shared<size_t>(0);
        fake->onCall(TallyxMethod::FNReadFiscalDocumentTLV, [queue, index](TFakeTallyx& f) {
            if (*index >= queue->size())
                return 8;
            const auto& [result, data] = (*queue)[(*index)++];
            f.preset(TallyxProp::TLVData, data);
            return result;
        });
    };
    // A failing block keeps the blocks read before it; the result panel tells the error.
    page->Memo->setPlainText("OLD");
    script({{0, "\x01\x02"}, {0, "\xFF"}, {5, ""}});
    page->btnReadFiscalDocumentTLV->click();
    EXPECT_EQ(memoText(page->Memo), "01 02 FF ");
    EXPECT_TRUE(errors().isEmpty());
    // An empty TLVData ends the document: nothing after it is read.
    script({{0, "\x0A"}, {0, ""}, {0, "\xFF"}});
    const int before = fake->callCount(TallyxMethod::FNReadFiscalDocumentTLV);
    page->btnReadFiscalDocumentTLV->click();
    EXPECT_EQ(memoText(page->Memo), "0A ");
    // The counter runs through the whole test, hence the difference: one call for 0A and one for
    // the empty block, and the FF block is not asked for.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNReadFiscalDocumentTLV) - before, 2);
}

TEST_F(FNDataPage, DocumentTextButtonsShowNothingAfterAFailure)
{
    set(TallyxProp::StringForPrinting, std::string("OLD TEXT"));
    page->edtDocumentNumber->setText("5");
    page->chbShowTag->setChecked(false);
    fake->setResult(TallyxMethod::FNGetDocumentAsString, 1);
    page->btnReadTLVDoc->click();
    EXPECT_EQ(take(),
              (Trace{"RequestDocumentType=0", "ShowTagNumber=False", "DocumentNumber=5", "FNGetDocumentAsString()"}));
    EXPECT_EQ(memoText(page->Memo), "");
    fake->setResult(TallyxMethod::FNPrintDocument, 1);
    page->btnPrintText->click();
    EXPECT_EQ(memoText(page->Memo), "");
    fake->setResult(TallyxMethod::FNPrintDocument, 0);
    page->btnPrintText->click();
    EXPECT_EQ(memoText(page->Memo), "OLD TEXT");
    // The last document: its number from the status.
    fake->setResult(TallyxMethod::FNGetDocumentAsString, 0);
    set(TallyxProp::DocumentNumber, 42);
    take();
    page->btnReadLastDocument->click();
    EXPECT_EQ(page->edtDocumentNumber->text(), "42");
    // The status leaves the number in DocumentNumber, and the page writes it again before the
    // document call, in place of the 5 that was in the field.
    EXPECT_EQ(Only(take(), {"FN", "DocumentNumber"}),
              (Trace{"FNGetStatus()", "DocumentNumber=42", "FNGetDocumentAsString()"}));
    page->btnReadAndPrintLastDocument->click();
    EXPECT_EQ(Only(take(), {"FN", "DocumentNumber"}),
              (Trace{"FNGetStatus()", "DocumentNumber=42", "FNPrintDocument()"}));
}

TEST_F(FNDataPage, SaveProposesTheDocumentName)
{
    QTemporaryDir dir;
    ui.saveFileName = dir.filePath("out.hex");
    page->edtDocumentNumber->setText("12");
    page->Memo->setPlainText("01 02\nFF");
    page->btnSave->click();
    EXPECT_EQ(ui.dialogDirs, QStringList{"Doc12.hex"});
    QFile file(ui.saveFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The memo's line break is written as CR LF and one more ends the last line; the file is
    // opened without text mode, so both bytes are seen.
    EXPECT_EQ(file.readAll(), QByteArray("01 02\r\nFF\r\n"));
    // The third value picks the text: 99 has none, 31 is a correction receipt, and 5 takes its
    // shift number from the sixth.
    EXPECT_EQ(FNDocumentTypeToStr({1, 0, 99, 0, 0, 0, "", false}), "неизв.");
    EXPECT_EQ(FNDocumentTypeToStr({1, 0, 31, 9, 0, 0, "", false}), "чек корр.");
    EXPECT_EQ(FNDocumentTypeToStr({1, 0, 5, 0, 0, 12, "", false}), "закр. смены №12");
}
