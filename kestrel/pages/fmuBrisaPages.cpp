/*
 * Carries a registration through files exchanged with a retail chain. The first page saves a
 * description of the register, the second reads the registration parameters from a chosen file,
 * and the third adds the cashier, the FFD version and the reason, then hands over to
 * TfmFiscalizationBefore. They share the controller's RegParams, which SaveBrisaRegReport turns
 * into a report file. A page picks its successor by setting NextPageClass at the end of Next;
 * refused input or a cancelled dialog throws before that.
 */
#include "fmuBrisaPages.h"

#include "Abort.h"
#include "BrisaFile.h"
#include "RNMUtil.h"
#include "UiServices.h"
#include "fmuFiscalizationInfo.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"
#include "untUtils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const char* const kTextFilter = "*.txt (*.txt);;*.* (*)";

// The retail chain's data pass the same checks as typed ones.
void CheckFileParams(QWidget* parent, const TRegParams& p)
{
    // Both INNs must pass, but a register number that does not fit is only a warning: the operator
    // may go on, and Cancel throws EAbort. KKTSerial must already be the connected register's,
    // since the RNM check takes it.
    if (!CheckINN(p.INN))
        throw EInputError("Введен некорректный ИНН!");
    bool ofdValid = false;
    // An exception from the check itself becomes an input error the operator can read, apart from
    // the plain false result handled below.
    try {
        ofdValid = CheckINN(TrimText(p.OFDINN));
    } catch (const std::exception&) {
        throw EInputError("Ошибка в ИНН ОФД");
    }
    if (!ofdValid)
        throw EInputError("ИНН ОФД не валидный!");
    if (!CheckRNM(TrimText(p.RNM), TrimText(p.INN), TrimText(p.KKTSerial)) &&
        !Ui().ask(parent, "Внимание!", "Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?",
                  BoxKinds::WarningOkCancel))
        throw EAbort();
}

void setupPage(TParamPage* page, const char* name, const char* caption)
{
    page->setObjectName(name);
    page->setWindowTitle(caption);
}

} // namespace

void SaveBrisaRegReport(QWidget* parent)
{
    const TRegParams& p = GetController().RegParams;
    // The name is only a suggestion for the dialog; a cancel there writes nothing and raises no
    // error.
    const std::string name = BrisaFileName(p.DocType, p.KKTSerial, p.BrisaFactoryCode, p.DateTime);
    const QString fileName = Ui().getSaveFileNameIn(parent, "Сохранить", QString::fromStdString(name), kTextFilter);
    if (fileName.isEmpty())
        return;
    WriteBrisaRegReport(p, fileName.toStdString());
}

TfmKKTParamsBrisa::TfmKKTParamsBrisa(QWidget* parent) : TParamPage(parent)
{
    setupPage(this, "fmKKTParamsBrisa", "Сохранить параметры ФР (Brisa)");
    // Hands the save function to TfmFiscalizationInfo. This happens on construction, so the hook
    // is set even if the page is not shown.
    TfmFiscalizationInfo::BrisaSaver() = SaveBrisaRegReport;
    edtFactoryCode = new QLineEdit(this);
    edtFactoryCode->setObjectName("edtFactoryCode");
    edtAutomatNumber = new QLineEdit(this);
    edtAutomatNumber->setObjectName("edtAutomatNumber");
    cbbModelFN = new QComboBox(this);
    cbbModelFN->setObjectName("cbbModelFN");
    cbbModelFN->addItems({"1.0", "1.05", "1.1"});
    cbbModelFN->setCurrentIndex(0);
    auto* form = new QFormLayout;
    form->addRow("Код завода:", edtFactoryCode);
    form->addRow("Номер автомата:", edtAutomatNumber);
    form->addRow("Модель ФН:", cbbModelFN);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addLayout(form);
    layout->addStretch();
}

void TfmKKTParamsBrisa::Next()
{
    TRegParams& params = GetController().RegParams;
    TBrisaKKTParamsRec rec;
    rec.FactoryCode = edtFactoryCode->text().toStdString();
    rec.AutomatNumber = edtAutomatNumber->text().toStdString();
    params.AutomatNumber = rec.AutomatNumber;
    {
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        // SerialNumber is one driver property filled by two calls: ReadSerialNumber leaves the
        // register's serial there, FNGetSerial the FN's. Each value must be copied before the next
        // call replaces it.
        CheckResult(driver.ReadSerialNumber());
        rec.KKTSerial = driver.SerialNumber();
        CheckResult(driver.GetDeviceMetrics());
        rec.KKTModel = driver.UDescription();
        rec.KKTModelNumber = std::to_string(driver.UModel());
        CheckResult(driver.FNGetSerial());
        rec.FNSerial = driver.SerialNumber();
    }
    params.BrisaFactoryCode = rec.FactoryCode;
    static const char* const kFNModels[] = {"1", "1.05", "1.1"};
    // No selection has index -1 and is bounded to 0, so the lookup stays inside the table, whose
    // order must match the combo box. Row 0 is shown as 1.0 but gives a name ending in ФН-1; row 1
    // ends in ФН-1.05.
    const int row = qBound(0, cbbModelFN->currentIndex(), 2);
    rec.FNModel = std::string("ФН Шифровальное (криптографическое) средство защиты фискальных данных фискальный "
                              "накопитель ФН-") +
                  kFNModels[row];
    const std::string name = BrisaFileName(kBrisaDocKKTParams, rec.KKTSerial, params.BrisaFactoryCode, NowDateTime());
    const QString fileName = Ui().getSaveFileNameIn(this, "Сохранить", QString::fromStdString(name), kTextFilter);
    if (fileName.isEmpty())
        throw EAbort();
    WriteBrisaKKTParams(rec, fileName.toStdString());
    GetController().NextPageClass = "TfmOpenRegParamsBrisa";
}

TfmOpenRegParamsBrisa::TfmOpenRegParamsBrisa(QWidget* parent) : TParamPage(parent)
{
    setupPage(this, "fmOpenRegParamsBrisa", "Открыть файл с парметрами (Brisa)");
    lblInfo = new QLabel("Нажмите \"Далее\" и выберите файл с параметрами регистрации", this);
    lblInfo->setObjectName("lblInfo");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblInfo);
    layout->addStretch();
}

void TfmOpenRegParamsBrisa::Next()
{
    const QString fileName = Ui().getOpenFileNameIn(this, "Открыть", QString(), kTextFilter);
    if (fileName.isEmpty())
        throw EAbort();
    TController& controller = GetController();
    // Read into a copy: a file that fails, or data the operator refuses, change nothing.
    TRegParams params = controller.RegParams;
    ReadBrisaRegParams(params, fileName.toStdString());
    {
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        // Whatever serials the file brought, both are replaced by those of the connected devices.
        CheckResult(driver.FNGetSerial());
        params.FNSerial = driver.SerialNumber();
        CheckResult(driver.ReadSerialNumber());
        params.KKTSerial = driver.SerialNumber();
    }
    // Runs after the serials are read, because the RNM check depends on one of them. Only when it
    // returns is the copy put back into the controller.
    CheckFileParams(this, params);
    controller.RegParams = params;
    controller.NextPageClass = "TfmRegParamsBrisa";
}

TfmRegParamsBrisa::TfmRegParamsBrisa(QWidget* parent) : TParamPage(parent)
{
    setupPage(this, "fmRegParamsBrisa", "Параметры регистрации (Brisa)");
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    edtCashierName = edit("edtCashierName");
    edtCashierPosition = edit("edtCashierPosition");
    edtCashierINN = edit("edtCashierINN");
    edtCashierINN->setMaxLength(12);
    edtFNSSite = edit("edtFNSSite");
    edtFNSSite->setText(QString::fromStdString(BrisaTaxOfficeURL()));
    edtSenderEmail = edit("edtSenderEmail");
    edtSenderEmail->setText(QString::fromStdString(BrisaSenderEmail()));
    cbbFFD = new QComboBox(this);
    cbbFFD->setObjectName("cbbFFD");
    // Each row carries its FFD code: "1.0" is "1.0 new" (1), "1.0 beta" is 0.
    cbbFFD->addItem("1.0", 1);
    cbbFFD->addItem("1.0 beta", 0);
    cbbFFD->addItem("1.05", 2);
    cbbFFD->addItem("1.1", 3);
    cbbFFD->setCurrentIndex(0);
    lblReasonCode = new QLabel("Причина перерегистрации:", this);
    lblReasonCode->setObjectName("lblReasonCode");
    cbbReasonCode = new QComboBox(this);
    cbbReasonCode->setObjectName("cbbReasonCode");
    // Next turns the row into a code by adding 2, so the order matters: the first row gives 2, the
    // third 4.
    cbbReasonCode->addItems({"Замена ОФД", "Изменение реквизитов", "Изменение настроек ККТ"});
    cbbReasonCode->setCurrentIndex(0);
    auto* form = new QFormLayout;
    form->addRow("ФИО кассира:", edtCashierName);
    form->addRow("Должность кассира:", edtCashierPosition);
    form->addRow("ИНН кассира:", edtCashierINN);
    form->addRow("Сайт ФНС:", edtFNSSite);
    form->addRow("Адрес отправителя:", edtSenderEmail);
    form->addRow("Версия ФФД:", cbbFFD);
    form->addRow(lblReasonCode, cbbReasonCode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addLayout(form);
    layout->addStretch();
}

void TfmRegParamsBrisa::FormShow()
{
    const TRegParams& params = GetController().RegParams;
    // The reason is asked only for a re-registration that keeps the FN. This is decided on each
    // show, since RegParams may have changed after the page was built.
    const bool visible = !params.FirstTime && !params.NewFN;
    lblReasonCode->setVisible(visible);
    cbbReasonCode->setVisible(visible);
}

void TfmRegParamsBrisa::Next()
{
    const std::string name = edtCashierName->text().toStdString();
    const std::string position = edtCashierPosition->text().toStdString();
    const std::string cashierINN = edtCashierINN->text().toStdString();
    // The checks come before the first write to RegParams, so refused input leaves the earlier
    // values alone. The cashier's INN may be empty, but if given it must pass CheckINN.
    if (name.empty())
        throw EInputError("Введите ФИО кассира!");
    if (position.empty())
        throw EInputError("Введите должность кассира!");
    if (!cashierINN.empty() && !CheckINN(cashierINN))
        throw EInputError("Некорректный ИНН кассира!");
    TController& controller = GetController();
    TRegParams& params = controller.RegParams;
    params.Cashier = position + " " + name;
    params.CashierINN = cashierINN;
    params.TaxOfficeURL = edtFNSSite->text().toStdString();
    params.SenderEmail = edtSenderEmail->text().toStdString();
    // The code comes from the row's data, not its index: the row "1.0 beta" has index 1 but code
    // 0.
    params.FFD = cbbFFD->currentData().toInt();
    // With a new FN the list is hidden, its row is ignored and the code is 1.
    params.ReasonCode = params.NewFN ? 1 : cbbReasonCode->currentIndex() + 2;
    // No page of this chain sets the extended reasons: none from an earlier job may go along.
    params.ReasonCodesEx = 0;
    controller.NextPageClass = "TfmFiscalizationBefore";
}
