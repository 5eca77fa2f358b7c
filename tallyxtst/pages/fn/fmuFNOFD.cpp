/*
 * Builds a page whose buttons query the driver and write the answers as text into one editable
 * memo. The plain reports share AddReportButton: clear the memo, set the document number if
 * needed, run one driver method, check its result, then format what the driver now holds. The
 * shared Driver() object carries both parameters and results in its properties, so a report must
 * be built right after its own call. The extended status has its own handler because it keeps a
 * partial report on failure. Printing and saving work on the memo text as it stands, not on a new
 * query.
 */
#include "fmuFNOFD.h"

#include "FNStatusReport.h"
#include "LangTranslate.h"
#include "OFDReport.h"
#include "PageConvert.h"
#include "PageListing.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "ServiceManager.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TReportLines ofdLines() { return TReportLines(kFNLineWidth, kFNBoolWidth); }

// Suspends a widget's repainting for a scope; resumed on every path.
class TUpdatesSuspended
{
public:
    explicit TUpdatesSuspended(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    // Repainting is switched on whatever its state was before, so two of these must not nest on
    // one widget: the inner one would end the outer suspension early.
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(true); }
    // A copy would resume repainting in its own destructor while the first object is still meant
    // to hold it off, hence no copying.
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* FWidget;
};

} // namespace

TfmFNOFD::TfmFNOFD(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNOFD");
    setWindowTitle("ОФД");
    // A default that can be replaced after construction, because the handler reads the member only
    // when the button is clicked.
    ServiceState = [] { return QueryServiceState(kOFDServiceName); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* row = new QHBoxLayout(fields);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("№ФД:", fields);
    edtDocumentNumber = CreateEdit(fields, "0");
    edtDocumentNumber->setObjectName("edtDocumentNumber");
    edtDocumentNumber->setToolTip("DocumentNumber");
    label->setBuddy(edtDocumentNumber);
    row->addWidget(label);
    row->addWidget(edtDocumentNumber, 1);
    layout->addWidget(fields);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    layout->addWidget(buttons);
    // Read once for the page and captured by value below, since this local is gone by the time a
    // button is clicked.
    const TReportFormats formats = SystemReportFormats();
    btnFNGetInfoExchangeStatus =
        AddReportButton(buttons, "btnFNGetInfoExchangeStatus", "Получить статус инф. обмена", "FNGetInfoExchangeStatus",
                        &TVmTallyx::FNGetInfoExchangeStatus,
                        [formats](TReportLines& l) { AddInfoExchangeStatus(l, Driver(), formats); });
    btnFNGetUnconfirmedDocCount =
        AddReportButton(buttons, "btnFNGetUnconfirmedDocCount", "Запрос кол-ва неподтвержденных ФД",
                        "FNGetUnconfirmedDocCount", &TVmTallyx::FNGetUnconfirmedDocCount, [](TReportLines& l) {
                            l.AddLine("Кол-во неподтвержденных документов", std::to_string(Driver().DocumentCount()));
                        });
    btnFNGetOFDTicketByDocNumber = AddReportButton(
        buttons, "btnFNGetOFDTicketByDocNumber", "Получить квитанцию ОФД по номеру ФД", "FNGetOFDTicketByDocNumber",
        &TVmTallyx::FNGetOFDTicketByDocNumber, [formats](TReportLines& l) { AddOFDTicket(l, Driver(), formats); },
        true);
    btnSaveAs = AddLocalButton(buttons, "btnSaveAs", "Сохранить...", "", [this] { btnSaveAsClick(); });
    btnFNPrintOperatorConfirm =
        AddDriverButton(buttons, "btnFNPrintOperatorConfirm", "Распечатать подтв. оператора по номеру ФД",
                        "FNPrintOperatorConfirm", [this] { btnFNPrintOperatorConfirmClick(); });
    btnFNGetKMServerExchangeStatus =
        AddReportButton(buttons, "btnFNGetKMServerExchangeStatus", "Получить сост. передачи уведомлений",
                        "FNGetKMServerExchangeStatus", &TVmTallyx::FNGetKMServerExchangeStatus,
                        [formats](TReportLines& l) { AddKMServerExchangeStatus(l, Driver(), formats); });
    btnFNGetInfoExchangeStatusEx =
        AddDriverButton(buttons, "btnFNGetInfoExchangeStatusEx", "Получить статус инф. обмена (расш.)", "",
                        [this] { btnFNGetInfoExchangeStatusExClick(); });
    btnPrint = AddDriverButton(buttons, "btnPrint", "Печать", "", [this] { btnPrintClick(); });
    // Creation order decides the layout, two buttons to a row: index 5,
    // btnFNGetKMServerExchangeStatus, lands in row 2, column 1, both counted from 0. Adding a
    // button in the middle shifts all those after it.
    const QList<QPushButton*> all = buttons->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i / 2, i % 2);

    Memo = CreateReportMemo(this);
    // Editing is allowed, and btnPrint and btnSaveAs then take the edited text.
    Memo->setReadOnly(false);
    layout->addWidget(Memo, 1);
    TranslatePage();
}

int TfmFNOFD::DocumentNumberValue() const { return StrToInt(EditText(edtDocumentNumber)); }

QPushButton* TfmFNOFD::AddReportButton(QWidget* parent, const QString& name, const QString& caption,
                                       const QString& hint, int (TVmTallyx::*method)(),
                                       std::function<void(TReportLines&)> report, bool setsDocumentNumber)
{
    return AddDriverButton(parent, name, caption, hint, [this, method, report, setsDocumentNumber] {
        // Clearing comes before the driver call, so a failed query leaves an empty memo rather
        // than the previous report.
        Memo->clear();
        TDriver& driver = Driver();
        // The driver methods take no arguments, so the number has to be in the driver before the
        // call. It is read from the field at click time.
        if (setsDocumentNumber)
            driver.setDocumentNumber(DocumentNumberValue());
        Check((driver.*method)());
        TReportLines lines = ofdLines();
        report(lines);
        ShowReport(Memo, lines);
    });
}

void TfmFNOFD::btnFNPrintOperatorConfirmClick()
{
    TDriver& driver = Driver();
    driver.setDocumentNumber(DocumentNumberValue());
    driver.FNPrintOperatorConfirm();
}

void TfmFNOFD::btnFNGetInfoExchangeStatusExClick()
{
    Memo->clear();
    // Lets the cleared memo be painted before updates are suspended; otherwise the old text could
    // stay on screen during the reads.
    PumpEvents();
    TUpdatesSuspended suspended(Memo);
    TDriver& driver = Driver();
    TReportLines lines = ofdLines();
    // The lines are declared outside the try block so that those gathered before a failure can
    // still be shown. If the first query fails there are none, and the memo stays empty.
    try {
        Check(driver.FNGetInfoExchangeStatus());
        AddInfoExchangeStatus(lines, driver, SystemReportFormats());
        if (!driver.CapCashCore())
            AddOFDExchangeDetails(lines, driver, ServiceState);
    } catch (...) {
        // What was written stays.
        if (!lines.Empty())
            ShowReport(Memo, lines);
        // Rethrown after the partial report is shown, so the caller still learns of the failure.
        throw;
    }
    ShowReport(Memo, lines);
}

void TfmFNOFD::btnPrintClick()
{
    TDriver& driver = Driver();
    driver.PrintText(Memo->toPlainText().toStdString(), 5);
    Check(driver.FinishDocument());
}

void TfmFNOFD::btnSaveAsClick()
{
    const QString fileName =
        Ui().getSaveFileName(this, GetResText("Сохранить..."), GetResText("Текстовые файлы (*.txt);;Все файлы (*)"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    QString target = fileName;
    // Any existing suffix is kept: "report" becomes "report.txt", while "report.log" stays as it
    // is.
    if (QFileInfo(target).suffix().isEmpty())
        target += ".txt";
    SaveMemoToFile(Memo, target);
}
