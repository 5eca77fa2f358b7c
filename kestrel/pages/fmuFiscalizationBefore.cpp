/*
 * Previews the registration and then writes it. FormShow completes the shared RegParams with the
 * two serial numbers read from the register and renders them through FSlip into the memo. Next
 * passes those same RegParams to WriteRegistration, so the data written comes from there and not
 * from the memo text.
 */
#include "fmuFiscalizationBefore.h"

#include "untController.h"
#include "untDriver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfmFiscalizationBefore::TfmFiscalizationBefore(QWidget* parent) : TParamPage(parent), FSlip(80)
{
    setObjectName("fmFiscalizationBefore");
    setWindowTitle("Регистрация ККТ");
    lbl1 = new QLabel(this);
    lbl1->setObjectName("lbl1");
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setFont(CourierFont());
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lbl1);
    layout->addWidget(Memo, 1);
}

void TfmFiscalizationBefore::FormShow()
{
    TRegParams& params = GetController().RegParams;
    lbl1->setText(params.FirstTime ? "Будет произведена регистрация ККТ со следующими параметрами:"
                                   : "Будет произведена перерегистрация ККТ со следующими параметрами:");
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    CheckResult(driver.ReadSerialNumber());
    // Both reads deliver through the SerialNumber property, so this value must be copied before
    // FNGetSerial replaces it.
    params.KKTSerial = driver.SerialNumber();
    CheckResult(driver.FNGetSerial());
    params.FNSerial = driver.SerialNumber();
    FSlip.SetWidth(80);
    FSlip.SetWidth2(24);
    FSlip.SetRightAligned(false);
    // The slip outlives a single showing; without this, a second visit would append the parameters
    // below the old ones.
    FSlip.Clear();
    AddRegParamsToSlip(FSlip, false, params);
    QStringList lines;
    for (const std::string& line : FSlip.Lines())
        lines << QString::fromStdString(line);
    Memo->setPlainText(lines.join('\n'));
}

void TfmFiscalizationBefore::Next()
{
    {
        TDisconnectGuard disconnect;
        // An exception from here skips the page change below, which keeps the operator on this
        // page.
        WriteRegistration(GetController().RegParams);
    }
    GetController().NextPageClass = "TfmFiscalizationInfo";
}
