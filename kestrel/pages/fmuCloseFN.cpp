/*
 * Closes the fiscal archive and reports the result. CloseArchive is called from the page before
 * and keeps the outcome in fields; ShowState turns those fields into text when the page is shown.
 * With BrisaMode set it also calls ReadBack, which collects the data of the close for the report
 * file that btnSaveBrisaClick writes. Closing and reading back are kept apart, so a failed reading
 * can be repeated without sending the close again.
 */
#include "fmuCloseFN.h"

#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char* const kTextFilter = "*.txt (*.txt);;*.* (*)";

} // namespace

TfmCloseFN::TfmCloseFN(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmCloseFN");
    setWindowTitle("Закрытие архива ФН");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setWordWrap(true);
    SetPageFont(lblStatus);
    lblReadBack = new QLabel(this);
    lblReadBack->setObjectName("lblReadBack");
    lblReadBack->setWordWrap(true);
    lblReadBack->setStyleSheet("color: red;");
    btnRetry = new QPushButton("Повторить", this);
    btnRetry->setObjectName("btnRetry");
    lblBrisaFactoryCode = new QLabel("Код завода:", this);
    lblBrisaFactoryCode->setObjectName("lblBrisaFactoryCode");
    edtBrisaFactoryCode = new QLineEdit(this);
    edtBrisaFactoryCode->setObjectName("edtBrisaFactoryCode");
    btnSaveBrisa = new QPushButton("Сохранить в формате Brisa...", this);
    btnSaveBrisa->setObjectName("btnSaveBrisa");

    auto* brisaRow = new QHBoxLayout;
    brisaRow->addWidget(lblBrisaFactoryCode);
    brisaRow->addWidget(edtBrisaFactoryCode);
    brisaRow->addWidget(btnSaveBrisa);
    brisaRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblStatus);
    layout->addWidget(lblReadBack);
    layout->addWidget(btnRetry, 0, Qt::AlignLeft);
    layout->addLayout(brisaRow);
    layout->addStretch();

    connect(btnRetry, &QPushButton::clicked, this, [this] { btnRetryClick(); });
    connect(btnSaveBrisa, &QPushButton::clicked, this, [this] { btnSaveBrisaClick(); });
    ShowBrisaControls(false);
    btnRetry->setVisible(false);
    lblReadBack->setVisible(false);
}

void TfmCloseFN::ShowBrisaControls(bool value)
{
    lblBrisaFactoryCode->setVisible(value);
    edtBrisaFactoryCode->setVisible(value);
    btnSaveBrisa->setVisible(value);
}

void TfmCloseFN::CloseArchive()
{
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    FCloseRun = true;
    FReadBackDone = false;
    FBrisaParams = TBrisaCloseFNRec();
    // The result is stored, not passed to CheckResult: a failure has to reach the page as a state,
    // where ShowState prints its code and text.
    FResultCode = driver.FNCloseFiscalMode();
    FClosed = FResultCode == 0;
    FResultText = QString::fromStdString(driver.ResultCodeDescription());
    if (FClosed) {
        // What the close answered, before any other call replaces it.
        FBrisaParams.DocNumber = driver.DocumentNumber();
        FBrisaParams.FiscalSign = driver.FiscalSignAsString();
    }
}

void TfmCloseFN::ResetJob()
{
    // The result code and text may stay: ShowState does not read them while FCloseRun is false.
    FCloseRun = false;
    FClosed = false;
    FReadBackDone = false;
    FBrisaParams = TBrisaCloseFNRec();
}

void TfmCloseFN::ReadBack()
{
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    // Works on a copy that starts with the document number and fiscal sign of the close, and
    // stores it only when the readings have all succeeded. A failure halfway leaves FBrisaParams
    // and FReadBackDone as they were.
    TBrisaCloseFNRec rec = FBrisaParams;
    rec.Address = TrimText(ReadTableStr(18, 1, 9));
    rec.PayPlace = TrimText(ReadTableStr(18, 1, 14));
    rec.UserName = TrimText(ReadTableStr(18, 1, 7));
    rec.INN = TrimText(ReadTableStr(18, 1, 2));
    rec.RNM = TrimText(ReadTableStr(18, 1, 3));
    rec.KKTSerial = TrimText(ReadTableStr(18, 1, 1));
    rec.FFD = ReadFFDVersion();
    rec.Cashier = TrimText(ReadTableStr(18, 1, 8));
    // The cashier's INN is not among the values read, so it stays empty in the report.
    rec.CashierINN.clear();
    rec.FNSerial = TrimText(ReadTableStr(18, 1, 4));
    CheckResult(driver.FNGetStatus());
    // The number kept from the close selects the document to find; Date and Time are then copied
    // before the next driver call can replace them.
    driver.setDocumentNumber(rec.DocNumber);
    CheckResult(driver.FNFindDocument());
    rec.DateTime = std::floor(driver.Date()) + (driver.Time() - std::floor(driver.Time()));
    CheckResult(driver.FNGetCurrentSessionParams());
    rec.SessionNumber = driver.SessionNumber();
    FBrisaParams = rec;
    FReadBackDone = true;
}

void TfmCloseFN::ShowState()
{
    // The optional controls are hidden first, so each early return below leaves only what its own
    // case has shown.
    ShowBrisaControls(false);
    btnRetry->setVisible(false);
    lblReadBack->setVisible(false);
    if (!FCloseRun) {
        lblStatus->clear();
        return;
    }
    if (!FClosed) {
        lblStatus->setStyleSheet("color: red;");
        lblStatus->setText(QString("Ошибка при закрытии архива ФН: %1, %2").arg(FResultCode).arg(FResultText));
        return;
    }
    lblStatus->setStyleSheet("color: black;");
    lblStatus->setText("Архив ФН успешно закрыт ");
    if (!GetController().BrisaMode)
        return;
    // A finished reading is not repeated when the operator comes back to the page.
    if (!FReadBackDone) {
        try {
            ReadBack();
        } catch (const std::exception& e) {
            // The archive stays closed; only the reading is repeated.
            lblReadBack->setText(
                QString("Не удалось прочитать данные закрытия архива: %1").arg(QString::fromUtf8(e.what())));
            lblReadBack->setVisible(true);
            btnRetry->setVisible(true);
            return;
        }
    }
    ShowBrisaControls(true);
}

void TfmCloseFN::FormShow() { ShowState(); }

// FReadBackDone is still false after a failed reading, so ShowState runs ReadBack again, while the
// close itself is not touched.
void TfmCloseFN::btnRetryClick() { ShowState(); }

void TfmCloseFN::btnSaveBrisaClick()
{
    RunGuarded(this, [this] {
        // The serial and the date come from ReadBack; the button is shown only after that has
        // succeeded, so both are filled. The factory code typed here goes only into the file name.
        const std::string name = BrisaFileName(kBrisaDocCloseFN, FBrisaParams.KKTSerial,
                                               edtBrisaFactoryCode->text().toStdString(), FBrisaParams.DateTime);
        const QString fileName = Ui().getSaveFileNameIn(this, "Сохранить", QString::fromStdString(name), kTextFilter);
        if (fileName.isEmpty())
            return;
        WriteBrisaCloseReport(FBrisaParams, fileName.toStdString());
    });
}

void TfmCloseFN::Next() { GetController().NextPageClass = "TfmSelectWorkType"; }
