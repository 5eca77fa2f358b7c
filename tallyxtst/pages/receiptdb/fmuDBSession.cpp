/*
 * Walks through the documents of one shift in the driver's receipt database, printing them as a
 * tape or listing the receipt totals in the memo. QueryShift starts the enumeration, and PrintTape
 * or ListTotals then asks for the next document until the driver returns a result other than 0 or
 * the user stops. Both loops run on the calling thread through RunLoop and pump events between
 * documents, which is how a click on the stop button can reach FStopFlag.
 */
#include "fmuDBSession.h"

#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "ReceiptDbText.h"
#include "ReportText.h"
#include "UiServices.h"
#include "fmuDB.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The result that ends an enumeration normally; both loops clear it so that it does not remain as
// an error.
constexpr int kNoMoreDocuments = -41;

} // namespace

TfmDBSession::TfmDBSession(QWidget* owner) : TPage(owner)
{
    setObjectName("fmDBSession");
    setWindowTitle("Контрольная лента");
    auto* layout = new QVBoxLayout(this);
    auto* inputs = new QWidget(this);
    inputs->setObjectName("pnlInputs");
    auto* form = new QFormLayout(inputs);
    form->setContentsMargins(0, 0, 0, 0);
    edtSessionNumber = AddRow(inputs, "Номер смены:", "edtSessionNumber", CreateEdit(inputs, "1"));
    edtSerialNumber = AddRow(inputs, "ЗН ФН*:", "edtSerialNumber", CreateEdit(inputs, ""));
    edtDBFilePath = AddRow(inputs, "Путь к файлам БД*:", "edtDBFilePath", CreateEdit(inputs, ""));
    form->addRow(CreateDBNote(inputs));
    layout->addWidget(inputs);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddLocalButton(this, "btnDBPrintKL", "Распечатать контрольную ленту", "DBPrintNextDocument",
                                      [this] { RunLoop(&TfmDBSession::PrintTape); }));
    buttons->addWidget(AddLocalButton(this, "btn1", "Суммы чеков за смену", "DBGetNextDocument",
                                      [this] { RunLoop(&TfmDBSession::ListTotals); }));
    // The click only raises the flag; the loop tests it after the current document, so a document
    // is never cut in half by it.
    btnStopPrintKL = AddLocalButton(this, "btnStopPrintKL", "Прервать", "", [this] { FStopFlag = true; });
    btnStopPrintKL->setEnabled(false);
    buttons->addWidget(btnStopPrintKL);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    TranslatePage();
}

void TfmDBSession::RunLoop(void (TfmDBSession::*loop)())
{
    RunOperation([this, loop] {
        btnStopPrintKL->setEnabled(true);
        // A flag left raised by an earlier stop would end the new loop after its first document.
        FStopFlag = false;
        (this->*loop)();
    });
    btnStopPrintKL->setEnabled(false);
}

// Must succeed before a "next document" call, as it tells the driver which shift and database to
// walk. On false the callers return without a message of their own.
bool TfmDBSession::QueryShift(TDriver& driver)
{
    const int session = StrToInt(EditText(edtSessionNumber)); // before any driver call
    driver.setSessionNumber(session);
    driver.setDBFilePath(EditText(edtDBFilePath));
    driver.setSerialNumber(EditText(edtSerialNumber));
    return driver.DBQueryDocumentsInSession() == 0;
}

void TfmDBSession::NoDocuments() { ShowMessage(this, GetResText("Нет найденных документов")); }

void TfmDBSession::PrintTape()
{
    TDriver& driver = Driver();
    if (!QueryShift(driver))
        return;
    int count = 0;
    int result = 0;
    // With three documents the results run 0, 0, 0, -41 and count ends at 3.
    do {
        result = driver.DBPrintNextDocument();
        if (result == 0) {
            // Two lines are fed after each document to set it apart from the next one.
            driver.setStringQuantity(2);
            driver.FeedDocument();
            ++count;
        }
        PumpEvents();
    } while (result == 0 && !FStopFlag);
    std::string failure;
    // The description is read now because the FinishDocument call below replaces the driver's
    // result.
    if (result == kNoMoreDocuments)
        driver.ClearResult();
    else if (result != 0)
        failure = driver.ResultCodeDescription();
    // Nothing came out, so there is no tape to finish.
    if (count == 0) {
        NoDocuments();
        return;
    }
    driver.FinishDocument();
    // The finish would hide a failed print in the result panel: the failure is shown itself.
    if (result != 0 && result != kNoMoreDocuments)
        Ui().showError(this,
                       GetResText("Ошибка печати документа: (%1) %2").arg(result).arg(QString::fromStdString(failure)));
}

void TfmDBSession::ListTotals()
{
    Memo->clear();
    TDriver& driver = Driver();
    if (!QueryShift(driver))
        return;
    const TReportFormats formats = SystemReportFormats();
    int count = 0;
    int result = 0;
    do {
        result = driver.DBGetNextDocument();
        if (result == 0) {
            // Documents of other types count too: a shift without receipts gives an empty memo,
            // not the "nothing found" message.
            ++count;
            const int type = driver.DBDocType();
            if (IsReceiptDocType(type))
                for (const std::string& line : ReceiptTotalLines(driver.SessionNumber(), driver.DocumentNumber(),
                                                                 FormatDateTime(driver.Date() + driver.Time(), formats),
                                                                 type, driver.Summ1(), formats.decimalSeparator))
                    Memo->appendPlainText(QString::fromStdString(line));
        }
        PumpEvents();
    } while (result == 0 && !FStopFlag);
    if (result == kNoMoreDocuments)
        driver.ClearResult();
    if (count == 0)
        NoDocuments();
}
