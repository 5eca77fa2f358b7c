/*
 * Reports a registration that has already been written. FormShow blocks the way back, has ReadBack
 * refresh the shared RegParams from the register, works out the paper width and renders the slip
 * into the memo. Printing and saving to a text file both take their lines from that memo through
 * MemoLines, so they match what is on screen. The Brisa button hands over to a callback that is
 * installed from outside.
 */
#include "fmuFiscalizationInfo.h"

#include "Abort.h"
#include "CodePage.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used until the printer's metrics are known, and again when they give no usable width.
constexpr int kDefaultSlipWidth = 40;
const char* const kTextFilter = "*.txt (*.txt);;*.* (*)";

} // namespace

std::function<void(QWidget*)>& TfmFiscalizationInfo::BrisaSaver()
{
    // One saver is shared by all instances of the page. Returning a reference lets other code
    // assign it, and the function-local static exists from the first call on, whatever the order
    // of static initialisation.
    static std::function<void(QWidget*)> saver;
    return saver;
}

TfmFiscalizationInfo::TfmFiscalizationInfo(QWidget* parent) : TParamPage(parent), FSlip(kDefaultSlipWidth)
{
    setObjectName("fmFiscalizationInfo");
    setWindowTitle("Печать чека о фискализации");
    lblInfo = new QLabel("Произведена фискализация ККТ со следующими параметрами:", this);
    lblInfo->setObjectName("lblInfo");
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setFont(CourierFont());
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnPrintReceipt = new QPushButton("Распечатать чек для регистрации в ЛК ОФД", this);
    btnPrintReceipt->setObjectName("btnPrintReceipt");
    btnSave = new QPushButton("Сохранить...", this);
    btnSave->setObjectName("btnSave");
    btnSaveBrisa = new QPushButton("Сохранить в формате Brisa...", this);
    btnSaveBrisa->setObjectName("btnSaveBrisa");
    lblRegister = new QLabel("Необходимо зарегистрировать ККТ в личном кабинете ОФД", this);
    lblRegister->setObjectName("lblRegister");
    lblContinue = new QLabel("Для продолжения нажмите \"Далее\"", this);
    lblContinue->setObjectName("lblContinue");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnPrintReceipt);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnSaveBrisa);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(Memo, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lblInfo);
    layout->addLayout(middle, 1);
    layout->addWidget(lblRegister);
    layout->addWidget(lblContinue);

    connect(btnPrintReceipt, &QPushButton::clicked, this, [this] { btnPrintReceiptClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnSaveBrisa, &QPushButton::clicked, this, [this] { btnSaveBrisaClick(); });
}

void TfmFiscalizationInfo::ReadBack()
{
    TRegParams& p = GetController().RegParams;
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    // Printing has to finish before the register is queried for the result.
    CheckResult(driver.WaitForPrinting());
    CheckResult(driver.FNGetSerial());
    // Copied at once, as in the page before, because SerialNumber is shared by different driver
    // calls.
    p.FNSerial = driver.SerialNumber();
    CheckResult(driver.FNGetFiscalizationResult());
    // The driver gives date and time separately; their sum is the single moment kept in RegParams.
    // This and the properties down to the fiscal sign are read after FNGetFiscalizationResult, so
    // they must stay below it.
    p.DateTime = driver.Date() + driver.Time();
    p.INN = TrimText(driver.INN());
    p.RNM = TrimText(driver.KKTRegistrationNumber());
    p.TaxSystem = static_cast<uint8_t>(driver.TaxType());
    p.WorkMode = static_cast<uint8_t>(driver.WorkMode());
    p.ReasonCode = driver.RegistrationReasonCode();
    p.DocNumber = driver.DocumentNumber();
    p.FiscalSign = driver.FiscalSignAsString();
    // Table values replace what the operator typed, so a text that the register stored differently
    // shows up in the report.
    p.KKTSerial = TrimText(ReadTableStr(18, 1, 1));
    p.Cashier = TrimText(ReadTableStr(18, 1, 8));
    p.User = TrimText(ReadTableStr(18, 1, 7));
    p.Address = TrimText(ReadTableStr(18, 1, 9));
    p.OFDName = TrimText(ReadTableStr(18, 1, 10));
    p.OFDUrl = TrimText(ReadTableStr(18, 1, 11));
    p.OFDINN = TrimText(ReadTableStr(18, 1, 12));
    p.VersionKKT = "001";
    // Derived from the wizard's own state, not from the register: 1 for a first registration, 2
    // for a repeated one.
    p.DocType = p.FirstTime ? 1 : 2;
}

void TfmFiscalizationInfo::FormShow()
{
    TController& controller = GetController();
    // The registration is written: going back would offer to write it a second time.
    controller.EnablePrev(false);
    btnSaveBrisa->setVisible(controller.BrisaMode);
    FSlip.Clear();
    // Emptied before the read-back, so a failure there leaves a blank memo instead of an older
    // report.
    Memo->clear();
    ReadBack();

    int width = kDefaultSlipWidth;
    {
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        // Selects the font whose metrics the next call fetches, so it has to come first.
        driver.setFontType(1);
        CheckResult(driver.GetFontMetrics());
        if (driver.CharWidth() != 0)
            width = driver.PrintWidth() / driver.CharWidth();
        // A print width below one character would leave nothing to cut the lines by.
        if (width < 1)
            width = kDefaultSlipWidth;
    }
    FSlip.SetWidth(width);
    FSlip.SetRightAligned(true);
    lblInfo->setText(controller.RegParams.FirstTime ? "Произведена фискализация ККТ со следующими параметрами:"
                                                    : "Произведена перерегистрация ККТ со следующими параметрами:");
    AddRegParamsToSlip(FSlip, true, controller.RegParams);
    QStringList lines;
    for (const std::string& line : FSlip.Lines())
        lines << QString::fromStdString(line);
    Memo->setPlainText(lines.join('\n'));
}

QStringList TfmFiscalizationInfo::MemoLines() const
{
    const QString text = Memo->toPlainText();
    // Splitting an empty text would yield one empty string, which would print as a blank line.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void TfmFiscalizationInfo::btnPrintReceiptClick()
{
    RunGuarded(this, [this] {
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        const QStringList lines = MemoLines();
        int failed = 0;
        for (const QString& line : lines) {
            driver.setStringForPrinting(line.toStdString());
            int code = driver.PrintString();
            // The first attempt is already made, so counting starts at 1. With PrintTries at 5, a
            // busy register gets 5 calls and 4 waits of 50 ms, 200 ms of waiting per line. A
            // result other than busy ends the loop at once.
            for (int tries = 1; IsBusyResult(code) && tries < PrintTries; ++tries) {
                Ui().sleepMs(PrintRetryWaitMs);
                code = driver.PrintString();
            }
            // A lost line is counted and the rest still goes out; the total is reported after the
            // paper has been fed.
            if (code != 0)
                ++failed;
        }
        // Sets the amount for FeedDocument. The feed and the wait come before the cut, so that the
        // last lines are out of the printer first.
        driver.setStringQuantity(8);
        CheckResult(driver.FeedDocument());
        CheckResult(driver.WaitForPrinting());
        driver.setCutType(true);
        driver.setModelParamNumber(35);
        CheckResult(driver.ReadModelParamValue());
        // The cut is sent when model parameter 35 reads as true; its number has to be set before
        // the value is read.
        if (ModelParamIsTrue(driver.ModelParamValue()))
            driver.CutCheck();
        // A report with lines missing must not pass for a complete one.
        if (failed > 0)
            Ui().showError(this,
                           QString("Не удалось распечатать строк отчета: %1 из %2").arg(failed).arg(lines.size()));
    });
}

void TfmFiscalizationInfo::btnSaveClick()
{
    const QString fileName = Ui().getSaveFileName(this, "Сохранить", kTextFilter);
    // An empty name means that the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    std::vector<std::string> lines;
    for (const QString& line : MemoLines())
        lines.push_back(line.toStdString());
    RunGuarded(this, [&] { SaveLinesToFile1251(fileName.toStdString(), lines); });
}

void TfmFiscalizationInfo::btnSaveBrisaClick()
{
    // Calling an empty std::function throws, so without an installed saver the click does nothing.
    if (BrisaSaver())
        RunGuarded(this, [this] { BrisaSaver()(this); });
}

void TfmFiscalizationInfo::Next() { GetController().NextPageClass = "TfmFinalMessage"; }
