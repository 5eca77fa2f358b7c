/*
 * Fills, checks and stores the settings of an OFD and a marking-code server. FormShow lists the
 * templates, decides whether the KM fields apply, loads the edits and keeps a snapshot of them. A
 * template then overwrites the edits, and the first combo entry brings the snapshot back. Next
 * validates the edits, copies them to the controller's RegParams and, in the OFD setting mode with
 * OFD enabled, writes the link to table 19 from there. FKMEnabled has to be settled before
 * ReadFromKKT, because reading, checking and writing the KM fields depend on it.
 */
#include "fmuOFDParams.h"

#include "RNMUtil.h"
#include "StringUtils.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"
#include "untUtils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const char* const kXmlFilter = "*.xml (*.xml);;*.* (*)";

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QLineEdit* edit) { return edit->text().toStdString(); }

// Raises at the first empty edit, so CheckParams reports one field at a time, in the order of its
// calls.
void requireValue(const QLineEdit* edit, const char* fieldName)
{
    if (edit->text().isEmpty())
        throw EInputError(std::string("Введите значение \"") + fieldName + "\"!");
}

} // namespace

TfmOFDParams::TfmOFDParams(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmOFDParams");
    setWindowTitle("Настройки ОФД");
    // The page is the parent of each edit and so deletes it. A maxLength of 0 leaves Qt's default
    // limit in place.
    auto edit = [this](const char* name, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    edtOFDServer = edit("edtOFDServer");
    edtOFDPort = edit("edtOFDPort");
    // Restricts typing to digits and still lets the edit be empty. It knows nothing of the port
    // range, and setText from a template or a table is not held back by it, so PortOf does the
    // real check.
    edtOFDPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtOFDPort));
    edtOFDName = edit("edtOFDName");
    edtOFDUrl = edit("edtOFDUrl");
    edtINNOFD = edit("edtINNOFD");
    edtTaxOfficeURL = edit("edtTaxOfficeURL");
    edtServerKM = edit("edtServerKM", 64);
    edtPortKM = edit("edtPortKM");
    edtPortKM->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtPortKM));
    edtSenderEmail = edit("edtSenderEmail", 64);
    lblServerKM = new QLabel("Сервер КМ:", this);
    lblPortKM = new QLabel("Порт сервера КМ:", this);
    cbTemplate = new QComboBox(this);
    cbTemplate->setObjectName("cbTemplate");
    cbTemplate->setMinimumWidth(260);
    btnOpenFile = new QPushButton("Открыть шаблон...", this);
    btnOpenFile->setObjectName("btnOpenFile");
    btnSaveFile = new QPushButton("Сохранить шаблон...", this);
    btnSaveFile->setObjectName("btnSaveFile");

    auto* form = new QFormLayout;
    form->addRow("Сервер ОФД (URL):", edtOFDServer);
    form->addRow("Порт сервера ОФД:", edtOFDPort);
    form->addRow("Имя ОФД:", edtOFDName);
    form->addRow("URL ОФД:", edtOFDUrl);
    form->addRow("ИНН ОФД:", edtINNOFD);
    form->addRow("URL налог. органа:", edtTaxOfficeURL);
    form->addRow(lblServerKM, edtServerKM);
    form->addRow(lblPortKM, edtPortKM);
    form->addRow("E-mail отправителя:", edtSenderEmail);
    auto* templates = new QHBoxLayout;
    templates->addWidget(new QLabel("Шаблоны:", this));
    templates->addWidget(cbTemplate);
    templates->addWidget(btnOpenFile);
    templates->addWidget(btnSaveFile);
    templates->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(templates);
    layout->addLayout(form);
    layout->addStretch();

    // Qt emits this signal for changes made in code too. FChangeAttached mutes it while FormShow
    // rebuilds the list, which would otherwise overwrite the edits halfway through.
    connect(cbTemplate, &QComboBox::currentIndexChanged, this, [this] {
        if (FChangeAttached)
            RunGuarded(this, [this] { cbTemplateChange(); });
    });
    connect(btnOpenFile, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOpenFileClick(); }); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnSaveFileClick(); }); });
}

// The values are matched to TOFDTemplate by position. They are all text, so two swapped entries
// would compile and silently exchange fields.
TOFDTemplate TfmOFDParams::EditValues() const
{
    return {edtOFDServer->text(),    edtOFDPort->text(),  edtOFDName->text(), edtOFDUrl->text(),     edtINNOFD->text(),
            edtTaxOfficeURL->text(), edtServerKM->text(), edtPortKM->text(),  edtSenderEmail->text()};
}

void TfmOFDParams::SetEditValues(const TOFDTemplate& v)
{
    edtOFDServer->setText(v.OFDServer);
    edtOFDPort->setText(v.OFDPort);
    edtOFDName->setText(v.OFDName);
    edtOFDUrl->setText(v.OFDUrl);
    edtINNOFD->setText(v.INNOFD);
    edtTaxOfficeURL->setText(v.TaxOfficeURL);
    edtServerKM->setText(v.ServerKM);
    edtPortKM->setText(v.PortKM);
    edtSenderEmail->setText(v.SenderEmail);
}

void TfmOFDParams::FormShow()
{
    TController& controller = GetController();
    const TRegParams& params = controller.RegParams;
    // Stays off until the edits are filled and the snapshot is taken; before that a combo change
    // would restore an outdated snapshot.
    FChangeAttached = false;
    cbTemplate->clear();
    FFileList.clear();
    // The data -1 is outside FFileList, which cbTemplateChange takes as a request to restore the
    // snapshot.
    cbTemplate->addItem("--Выбрать шаблон--", -1);
    // A fresh install has no template folder yet: it is made, and the list stays empty.
    FFileList = OrderOFDTemplates(GetFiles(GetTemplatesPath(), "*.xml"));
    // Each entry carries its index in FFileList, not its combo row: the placeholder takes row 0,
    // so row 1 holds 0 and row 2 holds 1.
    for (int i = 0; i < FFileList.size(); ++i)
        cbTemplate->addItem(OFDTemplateName(FFileList[i]), i);
    cbTemplate->setCurrentIndex(0);

    edtOFDServer->setEnabled(params.OFDEnabled);
    edtOFDPort->setEnabled(params.OFDEnabled);
    FKMEnabled = params.FFD == kFFD12;
    // In this mode the version read from the register replaces the one in RegParams. The guard's
    // scope ends with the block, before ReadFromKKT opens its own.
    if (controller.IsOFDSettingMode && params.OFDEnabled) {
        TDisconnectGuard disconnect;
        FKMEnabled = ReadFFDVersion() == kFFD12;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{edtServerKM, edtPortKM, lblServerKM, lblPortKM})
        w->setEnabled(FKMEnabled);
    // The snapshot must follow the read, as it copies whatever the edits hold. If reading fails,
    // the combo handler is switched back on before the error goes further; otherwise choosing a
    // template would do nothing afterwards.
    try {
        ReadFromKKT();
        SaveDefParams();
    } catch (...) {
        FChangeAttached = true;
        throw;
    }
    cbTemplate->setMaxVisibleItems(qMax(1, cbTemplate->count()));
    FChangeAttached = true;
}

// Prefers what RegParams already holds and asks the register's tables only for values that are
// empty or 0 there, so data accepted earlier by Next survives a return to this page.
void TfmOFDParams::ReadFromKKT()
{
    const TRegParams& params = GetController().RegParams;
    TDisconnectGuard disconnect;
    if (params.OFDEnabled) {
        edtOFDServer->setText(params.OFDServer.empty() ? qs(ReadTableStr(19, 1, 1)) : qs(params.OFDServer));
        // Port 0 counts as not set: with 0 in RegParams and 7777 in the table the edit shows 7777,
        // while a stored 443 is shown without reading the table.
        edtOFDPort->setText(QString::number(params.OFDPort != 0 ? params.OFDPort : ReadTableInt(19, 1, 2)));
    } else {
        edtOFDServer->clear();
        edtOFDPort->clear();
    }
    edtOFDName->setText(params.OFDName.empty() ? qs(ReadTableStr(18, 1, 10)) : qs(params.OFDName));
    edtOFDUrl->setText(params.OFDUrl.empty() ? qs(ReadTableStr(18, 1, 11)) : qs(params.OFDUrl));
    edtINNOFD->setText(params.OFDINN.empty() ? qs(ReadTableStr(18, 1, 12)) : qs(params.OFDINN));
    // The fallback is the same expected URL that CheckParams compares with, so an untouched
    // default raises no question there.
    edtTaxOfficeURL->setText(params.TaxOfficeURL.empty() ? ExpectedTaxOfficeURL() : qs(params.TaxOfficeURL));
    // The marking-code server lives in the OFD link table: a register without it has none.
    if (FKMEnabled && params.OFDEnabled) {
        if (params.ServerKM.empty())
            edtServerKM->setText(qs(ReadTableStr(19, 1, 5)));
        if (params.PortKM == 0)
            edtPortKM->setText(QString::number(ReadTableInt(19, 1, 6)));
    }
    edtSenderEmail->setText(params.SenderEmail.empty() ? qs(ReadTableStrDef(18, 1, 15)) : qs(params.SenderEmail));
}

// Gives 0 for a disabled or blank edit without looking further, so fields that do not apply never
// raise. "0" and "65535" pass; "70000", "-1" and "12a" raise, as does a number too long for int,
// since toInt then clears ok.
int TfmOFDParams::PortOf(const QLineEdit* edit, const QString& fieldName) const
{
    if (!edit->isEnabled() || edit->text().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int port = edit->text().trimmed().toInt(&ok, 10);
    if (!ok || port < 0 || port > 65535)
        throw EInputError(QString("Некорректное значение \"%1\": %2\r\nДопустимо от 0 до 65535")
                              .arg(fieldName, edit->text())
                              .toStdString());
    return port;
}

// Taken once per FormShow, after the read; loading a template does not change it, so the original
// values stay recoverable.
void TfmOFDParams::SaveDefParams() { FDefParams = EditValues(); }

void TfmOFDParams::RestoreDefParams() { SetEditValues(FDefParams); }

void TfmOFDParams::cbTemplateChange()
{
    // With the placeholder alone there is no template to leave, so the edits are kept as they are.
    if (cbTemplate->count() <= 1)
        return;
    const int index = cbTemplate->currentData().toInt();
    // Row 0 gives -1 and restores the snapshot; row 2 gives 1 and loads FFileList[1].
    if (index < 0 || index >= FFileList.size())
        RestoreDefParams();
    else
        LoadTemplate(FFileList[index]);
}

// The loader works on a copy of the current edits, and the copy reaches the screen only when it
// returns true. A failed load therefore leaves the page unchanged.
void TfmOFDParams::LoadTemplate(const QString& fileName)
{
    TOFDTemplate values = EditValues();
    if (LoadOFDTemplate(fileName, values))
        SetEditValues(values);
}

// Saves the edits as they stand, without CheckParams, so an incomplete set can be kept as a
// template.
void TfmOFDParams::SaveTemplate(const QString& fileName) { SaveOFDTemplate(fileName, EditValues()); }

void TfmOFDParams::btnOpenFileClick()
{
    const QString fileName = Ui().getOpenFileNameIn(this, "Открыть шаблон", GetTemplatesPath(), kXmlFilter);
    // An empty name means the dialog was cancelled.
    if (!fileName.isEmpty())
        LoadTemplate(fileName);
}

void TfmOFDParams::btnSaveFileClick()
{
    const QString fileName = Ui().getSaveFileNameIn(this, "Сохранить шаблон", GetTemplatesPath(), kXmlFilter);
    if (!fileName.isEmpty())
        SaveTemplate(fileName); // the dialog added ".xml" before asking about overwriting
}

// Changes nothing and raises at the first problem, so Next can run it before touching RegParams.
void TfmOFDParams::CheckParams()
{
    const TRegParams& params = GetController().RegParams;
    if (params.OFDEnabled) {
        requireValue(edtOFDServer, "Сервер ОФД");
        requireValue(edtOFDPort, "Порт сервера ОФД");
    }
    requireValue(edtOFDName, "Имя ОФД");
    requireValue(edtOFDUrl, "URL ОФД");
    requireValue(edtINNOFD, "ИНН ОФД");
    requireValue(edtTaxOfficeURL, "URL налог. органа");
    const QString expected = ExpectedTaxOfficeURL();
    // A different URL is allowed once the user confirms it. Declining becomes an error, which
    // stops Next and keeps the user on the page to correct it.
    if (edtTaxOfficeURL->text() != expected &&
        !Ui().ask(this, "Внимание!", "URL налогового органа отличается от \r\n\"" + expected + "\"\r\nПродолжить?",
                  BoxKinds::WarningOkCancel))
        throw EInputError("Исправьте URL налогового органа");
    if (FKMEnabled) {
        requireValue(edtServerKM, "Сервер KM");
        requireValue(edtPortKM, "Порт сервера KM");
    }
    requireValue(edtSenderEmail, "E-mail отправителя");
    if (!IsValidEmail(ss(edtSenderEmail)))
        throw EInputError("Введен некорректный E-mail отправителя");
    // Called only for the range check, the results being dropped. With OFD disabled the port edit
    // is disabled too, so it yields 0 and passes.
    PortOf(edtOFDPort, "Порт сервера ОФД");
    PortOf(edtPortKM, "Порт сервера КМ");
}

// Two failures are told apart: CheckINN raising on text it cannot process, and CheckINN returning
// false for a number that is not valid. The text is trimmed for the check only; SaveToKKT stores
// it as typed.
void TfmOFDParams::CheckOFDINN()
{
    bool valid = false;
    try {
        valid = CheckINN(TrimText(ss(edtINNOFD)));
    } catch (const std::exception&) {
        throw EInputError("Ошибка в ИНН ОФД");
    }
    if (!valid)
        throw EInputError("ИНН ОФД не валидный!");
}

// Fills RegParams only; no register table is written here. CheckParams must come first: it has
// already put both ports through PortOf, so the conversions below do not raise after half the
// fields are stored.
void TfmOFDParams::SaveToKKT()
{
    TRegParams& params = GetController().RegParams;
    params.OFDServer = ss(edtOFDServer);
    params.OFDName = ss(edtOFDName);
    params.OFDUrl = ss(edtOFDUrl);
    params.OFDINN = ss(edtINNOFD);
    params.TaxOfficeURL = ss(edtTaxOfficeURL);
    params.ServerKM = ss(edtServerKM);
    params.SenderEmail = ss(edtSenderEmail);
    params.OFDPort = PortOf(edtOFDPort, "Порт сервера ОФД");
    // Where the KM fields do not apply the port is stored as 0, the value ReadFromKKT treats as
    // not set.
    params.PortKM = FKMEnabled ? PortOf(edtPortKM, "Порт сервера КМ") : 0;
}

// Takes its values from RegParams, not from the edits, so SaveToKKT has to run before it. Fields 5
// and 6 are left alone unless FKMEnabled is set.
void TfmOFDParams::WriteOFDLink()
{
    const TRegParams& params = GetController().RegParams;
    TDisconnectGuard disconnect;
    WriteTableStr(19, 1, 1, params.OFDServer);
    WriteTableInt(19, 1, 2, params.OFDPort);
    if (FKMEnabled) {
        WriteTableStr(19, 1, 5, params.ServerKM);
        WriteTableInt(19, 1, 6, params.PortKM);
    }
}

// Checks come first, then RegParams, then the register. An exception at any step leaves
// NextPageClass as it was.
void TfmOFDParams::Next()
{
    TController& controller = GetController();
    CheckParams();
    CheckOFDINN();
    SaveToKKT();
    if (controller.IsOFDSettingMode) {
        // No later page of this job writes the OFD link: it is written here.
        if (controller.RegParams.OFDEnabled)
            WriteOFDLink();
        controller.NextPageClass = "TfmSelectNetType";
    } else {
        controller.NextPageClass = "TfmUserParams";
    }
}
