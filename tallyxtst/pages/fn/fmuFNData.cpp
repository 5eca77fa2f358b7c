/*
 * Sends raw TLV to the fiscal storage, reads or prints one document by number, and lists the
 * documents of a number range. The memo is both the input for sending and the output for reading;
 * the number field names the document for single reads and is refilled from the list selection.
 * List reading runs in a worker: StartReading creates it, it appends records to FDocuments under
 * FDocumentsLock and posts its progress, and a last posted call returns control to the
 * user-interface thread, which fills the list. The atomic FStopFlag is how that thread asks the
 * worker to end.
 */
#include "fmuFNData.h"

#include "BinUtils.h"
#include "CodePage.h"
#include "EventBus.h"
#include "LangTranslate.h"
#include "NotifyThread.h"
#include "PageConvert.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "ReportText.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "fmuSelectFNDocumentRange.h"
#include "untDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <stdexcept>

namespace {

const char kReadEvent[] = "ReadEvent";

// One test for three decisions: whether Summ1 is read, whether the operation name joins the type
// text, and whether the list shows a sum or "-". A new document type with a sum has to be added
// here as well as to kTypes.
bool hasSum(int type) { return type == 3 || type == 4 || type == 31 || type == 41; }

// "dd.mm.yyyy hh:nn:ss", fixed.
std::string listDateTime(double value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return Format("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", {p.Day, p.Month, p.Year, p.Hour, p.Minute, p.Second});
}

// Copies the driver's output properties into a record. It belongs straight after a successful
// FNFindDocument, before another driver call can replace those properties.
TDocumentRec readDocument(TDriver& driver, uint32_t number)
{
    TDocumentRec rec;
    rec.DocNumber = number;
    // Date and time come as two properties and are added into one value, which listDateTime splits
    // again.
    rec.DocDate = driver.Date() + driver.Time();
    rec.DocType = driver.DocumentType();
    rec.CheckType = driver.OperationType();
    rec.DocSum = hasSum(rec.DocType) ? driver.Summ1() : 0;
    rec.SessionNumber = driver.SessionNumber();
    rec.DocFS = driver.FiscalSignAsString();
    rec.HasOFDTicket = driver.OFDTicketReceived();
    return rec;
}

} // namespace

// Joins up to three parts: the type name, the operation for types with a sum, and the shift number
// for types 2 and 5. Before translation, DocType 31 with CheckType 1 gives "чек корр. прихода",
// and DocType 5 with SessionNumber 12 gives "закр. смены №12". An unlisted type becomes "неизв.";
// an unlisted CheckType adds nothing.
std::string FNDocumentTypeToStr(const TDocumentRec& rec)
{
    static const std::map<int, const char*> kTypes = {
        {1, N_("регистрация ФН")},
        {2, N_("откр. смены")},
        {3, N_("чек")},
        {4, N_("БСО")},
        {5, N_("закр. смены")},
        {6, N_("закр. фн")},
        {7, N_("подтв. оператора")},
        {11, N_("изм. парам. регистрации")},
        {21, N_("отч. о тек. сост. расч.")},
        {31, N_("чек корр.")},
        {41, N_("БСО корр.")},
    };
    static const std::map<int, const char*> kOperations = {
        {1, N_("прихода")}, {2, N_("возвр. прихода")}, {3, N_("расхода")}, {4, N_("возвр. расхода")}};
    auto it = kTypes.find(rec.DocType);
    std::string text = GetResText(it == kTypes.end() ? N_("неизв.") : it->second).toStdString();
    if (hasSum(rec.DocType)) {
        auto op = kOperations.find(rec.CheckType);
        if (op != kOperations.end())
            text += " " + GetResText(op->second).toStdString();
    }
    if (rec.DocType == 2 || rec.DocType == 5)
        text += " №" + std::to_string(rec.SessionNumber);
    return text;
}

// The widgets are built before the subscription at the end, because a progress message writes to
// lblDocs and btnUpdateDocuments.
TfmFNData::TfmFNData(QWidget* owner) : TPage(owner), QueryRange(QuerySelectFNDocumentRange)
{
    setObjectName("fmFNData");
    setWindowTitle("Данные");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildButtons());
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(BuildDocuments());
    splitter->addWidget(BuildMemo());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    TranslatePage();
    // Replaces the caption set in BuildDocuments with the idle caption of UpdateReadingState, so
    // the label reads the same before and after a reading.
    lblDocs->setText(GetResText("Документы ФН:"));
    // Queued: a message posted by the worker is handled here in the user-interface thread,
    // and dropped once the page is gone.
    TEventBus::Instance().Subscribe(this, kReadEvent, [this](const QString& message) { UpdateReadingState(message); });
}

TfmFNData::~TfmFNData()
{
    // The flag goes up first: the worker tests it before each document, so the wait doesn't last
    // for the rest of the range. The thread is released in the body because its code uses the
    // list, the lock and the flag, which are destroyed after the body ends.
    FStopFlag = true;
    FThread.reset();
}

QWidget* TfmFNData::BuildButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlButtons");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    auto* numberRow = new QHBoxLayout;
    edtDocumentNumber = CreateEdit(panel, "0");
    edtDocumentNumber->setObjectName("edtDocumentNumber");
    SetKeyFilter(edtDocumentNumber, kDigits);
    auto* caption = new QLabel("№Док.", panel);
    caption->setBuddy(edtDocumentNumber);
    chbShowTag = new QCheckBox("Показ. номера тегов", panel);
    chbShowTag->setObjectName("chbShowTag");
    chbShowTag->setChecked(true);
    numberRow->addWidget(caption);
    edtDocumentNumber->setMaximumWidth(120);
    numberRow->addWidget(edtDocumentNumber);
    numberRow->addWidget(chbShowTag);
    numberRow->addStretch(1);
    grid->addLayout(numberRow, 0, 0, 1, 2);
    btnFNSendTLV = AddDriverButton(panel, "btnFNSendTLV", "Передать данные TLV", "FNSendTLV",
                                   [this] { SendTLV(&TVmTallyx::FNSendTLV); });
    btnFNSendTLVOperation = AddDriverButton(panel, "btnFNSendTLVOperation", "ПередатьTLV прив. к операции",
                                            "FNSendTLVOperation", [this] { SendTLV(&TVmTallyx::FNSendTLVOperation); });
    // Shows the type and length of the document; its content is read by ReadFiscalDocumentTLV.
    btnFNRequestFiscalDocumentTLV = AddDriverButton(
        panel, "btnFNRequestFiscalDocumentTLV", "Запросить фиск. документ в TLV ", "FNRequestFiscalDocumentTLV",
        [this] {
            Memo->clear();
            TDriver& driver = Driver();
            driver.setDocumentNumber(StrToInt(EditText(edtDocumentNumber)));
            Check(driver.FNRequestFiscalDocumentTLV());
            Memo->appendPlainText(GetResText("%1: %2").arg(GetResText("Тип документа")).arg(driver.DocumentType()));
            Memo->appendPlainText(GetResText("%1: %2").arg(GetResText("Длина док-та")).arg(driver.DataLength()));
        });
    btnReadFiscalDocumentTLV = AddDriverButton(panel, "btnReadFiscalDocumentTLV", "Прочитать весь фиск. док. в TLV",
                                               "FNReadFiscalDocumentTLV", [this] { ReadFiscalDocumentTLV(); });
    btnReadTLVDoc = AddDriverButton(panel, "btnReadTLVDoc", "Прочитать фиск. документ", "FNGetDocumentAsString",
                                    [this] { ReadTLVDoc(); });
    btnPrintText = AddDriverButton(panel, "btnPrintText", "Прочитать и распечатать ФД", "FNPrintDocument",
                                   [this] { PrintDocument(false); });
    btnReadLastDocument = AddDriverButton(panel, "btnReadLastDocument", "Прочитать последний документ",
                                          "FNGetStatus, FNGetDocumentAsString", [this] {
                                              TDriver& driver = Driver();
                                              Check(driver.FNGetStatus());
                                              driver.setRequestDocumentType(0);
                                              driver.setShowTagNumber(chbShowTag->isChecked());
                                              // The number passes through the edit field because
                                              // ReadTLVDoc takes it from there.
                                              edtDocumentNumber->setText(QString::number(driver.DocumentNumber()));
                                              ReadTLVDoc();
                                          });
    btnReadAndPrintLastDocument =
        AddDriverButton(panel, "btnReadAndPrintLastDocument", "Распечатать последний документ",
                        "FNGetStatus, FNPrintDocument", [this] { PrintDocument(true); });
    const QPushButton* order[] = {
        btnFNSendTLV,  btnFNSendTLVOperation, btnFNRequestFiscalDocumentTLV, btnReadFiscalDocumentTLV,
        btnReadTLVDoc, btnPrintText,          btnReadLastDocument,           btnReadAndPrintLastDocument};
    // Two buttons to a row, below the number row: index 5 lands in row 3, column 1. The bound must
    // match the length of the order array.
    for (int i = 0; i < 8; ++i)
        grid->addWidget(const_cast<QPushButton*>(order[i]), 1 + i / 2, i % 2);
    return panel;
}

QWidget* TfmFNData::BuildDocuments()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlDocuments");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    lblDocs = new QLabel("Все документы в ФН:", panel);
    lblDocs->setObjectName("lblDocs");
    lvDocuments = new QTreeWidget(panel);
    lvDocuments->setObjectName("lvDocuments");
    lvDocuments->setRootIsDecorated(false);
    lvDocuments->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDocuments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDocuments->setHeaderLabels({"№", N_("Дата"), N_("Тип"), N_("Сумма"), N_("ФП")});
    // Four widths for five columns: the last column takes the remaining width, as a tree header
    // does by default.
    const int widths[] = {45, 115, 130, 70};
    for (int i = 0; i < 4; ++i)
        lvDocuments->setColumnWidth(i, widths[i]);
    lvDocuments->setMinimumWidth(120);
    connect(lvDocuments, &QTreeWidget::itemSelectionChanged, this, [this] { lvDocumentsSelect(); });
    btnUpdateDocuments = new QPushButton("Обновить список", panel);
    btnUpdateDocuments->setObjectName("btnUpdateDocuments");
    btnUpdateDocuments->setToolTip("FNGetStatus, FNFindDocument");
    // Connected straight to its handler, which puts just the status call into RunOperation,
    // because a click on this button must also get through while the worker reads.
    connect(btnUpdateDocuments, &QPushButton::clicked, this, [this] { btnUpdateDocumentsClick(); });
    column->addWidget(lblDocs);
    column->addWidget(lvDocuments, 1);
    column->addWidget(btnUpdateDocuments);
    return panel;
}

QWidget* TfmFNData::BuildMemo()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlMemo");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Данные TLV (HEX):", panel);
    Memo = CreateReportMemo(panel);
    // The memo has to be editable, since SendTLV takes its hex input from it.
    Memo->setReadOnly(false);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setMinimumWidth(120);
    label->setBuddy(Memo);
    btnSave = AddLocalButton(panel, "btnSave", N_("Сохранить в файл..."), "", [this] { btnSaveClick(); });
    column->addWidget(label);
    column->addWidget(Memo, 1);
    column->addWidget(btnSave);
    return panel;
}

// Sends the memo's hex text as bytes; the two send buttons share this code and differ in the
// driver method they pass. The text is converted before the driver is touched, so a refused
// conversion leaves the driver's TLVData as it was.
void TfmFNData::SendTLV(int (TVmTallyx::*method)())
{
    // A bad hex group refuses the send: the TLV never goes out cut short.
    const std::string data = StrictHexToStr(Memo->toPlainText().toStdString(), "TLVData");
    TDriver& driver = Driver();
    driver.setTLVData(data);
    Check((driver.*method)());
}

// Reads the document named by the number field as text. The last-document button and the list
// selection both fill that field first and then come here.
void TfmFNData::ReadTLVDoc()
{
    Memo->clear();
    TDriver& driver = Driver();
    driver.setRequestDocumentType(0);
    driver.setShowTagNumber(chbShowTag->isChecked());
    driver.setDocumentNumber(StrToInt(EditText(edtDocumentNumber)));
    // After a failed call the memo stays empty, never showing an older document.
    Check(driver.FNGetDocumentAsString());
    Memo->setPlainText(QString::fromStdString(driver.StringForPrinting()));
}

// Reads a whole document as hex, block after block. Result 8 or an empty block is the normal end;
// another non-zero result goes to Check. Reaching the block limit is reported as an error, so a
// partial document isn't taken for a complete one.
void TfmFNData::ReadFiscalDocumentTLV()
{
    Memo->clear();
    TDriver& driver = Driver();
    driver.setDocumentNumber(StrToInt(EditText(edtDocumentNumber)));
    // Each block is shown as it is read, so a failing block keeps what came before it.
    QTextCursor end(Memo->document());
    // insertText leaves this cursor behind the inserted text, so the next block follows on,
    // independent of the memo's visible cursor.
    end.movePosition(QTextCursor::End);
    for (int block = 0;; ++block) {
        // Tested before the call: with MaxTLVBlocks at 3, passes 0, 1 and 2 read a block and the
        // fourth throws. A device that keeps returning data therefore can't hold the loop forever.
        if (block >= MaxTLVBlocks)
            throw std::runtime_error(
                GetResText("Документ не прочитан до конца: больше %1 блоков TLV").arg(MaxTLVBlocks).toStdString());
        const int result = driver.FNReadFiscalDocumentTLV();
        if (result == 8)
            break;
        Check(result);
        const std::string data = driver.TLVData();
        if (data.empty())
            break;
        end.insertText(QString::fromStdString(StrToHex(data) + " "));
    }
}

// Prints a document and shows its text. With last set, the number comes from the storage status
// and the number field stays unchanged.
void TfmFNData::PrintDocument(bool last)
{
    Memo->clear();
    TDriver& driver = Driver();
    int number = 0;
    if (last) {
        Check(driver.FNGetStatus());
        number = driver.DocumentNumber();
    }
    driver.setRequestDocumentType(0);
    driver.setShowTagNumber(chbShowTag->isChecked());
    // The field is converted just when its number is needed, so printing the last document works
    // whatever the field holds.
    driver.setDocumentNumber(last ? number : StrToInt(EditText(edtDocumentNumber)));
    if (driver.FNPrintDocument() == 0)
        Memo->setPlainText(QString::fromStdString(driver.StringForPrinting()));
}

// Saves whatever the memo holds, hex or document text. With 15 in the number field the proposed
// name is Doc15.hex; an empty answer means the dialog was cancelled.
void TfmFNData::btnSaveClick()
{
    const QString proposed = "Doc" + edtDocumentNumber->text() + ".hex";
    const QString fileName = Ui().getSaveFileNameIn(this, GetResText("Сохранить в файл"), proposed,
                                                    GetResText("Hex files (*.hex);;Все файлы (*)"));
    if (fileName.isEmpty())
        return;
    SaveLinesToFile1251(fileName.toStdString(), SplitTextLines(Memo->toPlainText().toStdString()));
}

std::vector<TDocumentRec> TfmFNData::Documents() const
{
    // The copy is made under the lock, so a caller can walk its own list while the worker goes on
    // appending.
    std::lock_guard<std::mutex> lock(FDocumentsLock);
    return FDocuments;
}

void TfmFNData::btnUpdateDocumentsClick()
{
    if (FInReadingState) {
        // Just a request: the worker ends before its next document and posts
        // FinishReadingDocumentsProc, which restores the page.
        FStopFlag = true;
        return;
    }
    bool started = false;
    int count = 0;
    RunOperation([&] {
        TDriver& driver = Driver();
        Check(driver.FNGetStatus());
        count = driver.DocumentNumber();
        // Reached after the status passed Check; otherwise the click ends below without asking for
        // a range.
        started = true;
    });
    if (!started)
        return;
    if (count <= 0) {
        ShowMessage(this, GetResText("В ФН нет документов"));
        return;
    }
    // The question starts from the whole storage: with 120 documents it is handed 1 and 120.
    int first = 1, last = count;
    const bool ok = QueryRange(this, first, last);
    FFirstDocumentNumber = first;
    FLastDocumentNumber = last;
    if (ok)
        StartReading(first, last);
}

// Resets the shared state before the worker starts. Old records or an old error would otherwise
// mix into the new reading, and a stop flag left up would end it at once.
void TfmFNData::StartReading(int first, int last)
{
    lvDocuments->clear();
    {
        std::lock_guard<std::mutex> lock(FDocumentsLock);
        FDocuments.clear();
        FReadError.clear();
    }
    EnableButtons(false);
    FInReadingState = true;
    FStopFlag = false;
    UpdateReadingState("");
    FThread.reset();
    FThread.reset(TNotifyThread::CreateThread([this, first, last](TNotifyThread*) {
        ThreadReadingDocumentsProc(first, last);
        // Posted as the worker's last act. The finishing step touches widgets and waits for this
        // very thread, so it can't run inside it.
        TNotifyThread::Post(this, [this] { FinishReadingDocumentsProc(); });
    }));
    FThread->start();
    // While the reading runs this is the stop button.
    btnUpdateDocuments->setEnabled(true);
}

// The worker's body: finds the documents one by one and stores a record for each one found. The
// stop flag, a step not acquired or a non-zero result of FNFindDocument ends it without setting
// FReadError, so the records read so far are shown with no error message. It must not touch
// widgets.
void TfmFNData::ThreadReadingDocumentsProc(int first, int last)
{
    // Nothing escapes the thread: a failure ends the reading with the documents read so far.
    try {
        // The counter is 64-bit because last may be 2147483647: an int would overflow on the final
        // increment instead of passing the limit.
        for (int64_t n = first; n <= last && !FStopFlag; ++n) {
            TWorkerStep step(FStopFlag); // an operation of another page that waits goes first
            if (!step.Acquired())
                break;
            TDriver& driver = Driver();
            driver.setDocumentNumber(static_cast<int>(n));
            if (driver.FNFindDocument() != 0)
                break;
            TDocumentRec rec = readDocument(driver, static_cast<uint32_t>(n));
            {
                // Held for the append alone and not during the device call, so Documents() doesn't
                // wait for the device.
                std::lock_guard<std::mutex> lock(FDocumentsLock);
                FDocuments.push_back(std::move(rec));
            }
            TEventBus::Instance().Post(kReadEvent, QString::number(n));
        }
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(FDocumentsLock);
        FReadError = e.what();
    } catch (...) {
        std::lock_guard<std::mutex> lock(FDocumentsLock);
        FReadError = "?";
    }
}

void TfmFNData::FinishReadingDocumentsProc()
{
    if (FThread)
        FThread->wait();
    // Cleared before the calls below, which depend on it: UpdateReadingState chooses the idle
    // captions, and lvDocumentsSelect ignores selections while it is set.
    FInReadingState = false;
    FStopFlag = false;
    UpdateReadingState("");
    UpdateDocumentsView();
    EnableButtons(true);
    std::string error;
    {
        // The error is copied out so that the lock isn't held while the message is open.
        std::lock_guard<std::mutex> lock(FDocumentsLock);
        error = FReadError;
    }
    if (!error.empty())
        Ui().showError(this, QString::fromStdString(error));
    // Making the first row current selects it, and lvDocumentsSelect then reads that document into
    // the memo.
    if (lvDocuments->topLevelItemCount() > 0)
        lvDocuments->setCurrentItem(lvDocuments->topLevelItem(0));
    emit ReadingFinished();
}

// The text is the number of the document just read, not a count: a range of 5 to 20 begins with
// "5/20". A progress message handled after the end finds FInReadingState false and just sets the
// idle captions again.
void TfmFNData::UpdateReadingState(const QString& text)
{
    if (FInReadingState) {
        btnUpdateDocuments->setText(GetResText("Прервать"));
        lblDocs->setText(GetResText("Чтение ") + text + "/" + QString::number(FLastDocumentNumber));
    } else {
        btnUpdateDocuments->setText(GetResText("Обновить список"));
        lblDocs->setText(GetResText("Документы ФН:"));
    }
}

void TfmFNData::UpdateDocumentsView()
{
    const char separator = SystemReportFormats().decimalSeparator;
    lvDocuments->setUpdatesEnabled(false);
    lvDocuments->clear();
    for (const TDocumentRec& rec : Documents()) {
        auto* item = new QTreeWidgetItem(lvDocuments);
        // The number is also stored as data, so lvDocumentsSelect needn't parse the displayed
        // text.
        item->setData(0, Qt::UserRole, rec.DocNumber);
        item->setText(0, QString::number(rec.DocNumber));
        item->setText(1, QString::fromStdString(listDateTime(rec.DocDate)));
        item->setText(2, QString::fromStdString(FNDocumentTypeToStr(rec)));
        item->setText(3, hasSum(rec.DocType) ? QString::fromStdString(FormatMoney(rec.DocSum, 2, separator)) : "-");
        item->setText(4, QString::fromStdString(rec.DocFS));
    }
    lvDocuments->setUpdatesEnabled(true);
}

void TfmFNData::lvDocumentsSelect()
{
    QTreeWidgetItem* item = lvDocuments->currentItem();
    // The signal also comes when a selection is removed, so the current item may be missing or not
    // selected; neither case may start a read.
    if (!item || !item->isSelected() || FInReadingState)
        return;
    edtDocumentNumber->setText(QString::number(item->data(0, Qt::UserRole).toUInt()));
    RunOperation([this] { ReadTLVDoc(); });
}
