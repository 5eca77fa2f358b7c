/*
 * Looks up a single document in the driver's receipt database by its number, and either shows it
 * or prints it. Both buttons end in FindDocument, which copies the input fields into driver
 * properties, makes one driver call and reads the answer back from properties of the same driver.
 * The result fields and the memo are therefore a view of the last successful call. CreateDBNote
 * stands outside the class because the shift page shows the same note.
 */
#include "fmuDB.h"

#include "PageConvert.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* CreateDBNote(QWidget* parent)
{
    auto* note = new QLabel("* Поля можно не заполнять: номер ФН берется из подключенной ККТ, путь к файлам БД - "
                            "из настройки драйвера \"Доп. параметры - БД чеков\".",
                            parent);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    return note;
}

TfmDB::TfmDB(QWidget* owner) : TPage(owner)
{
    setObjectName("fmDB");
    setWindowTitle("БД чеков");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateFields());
    layout->addWidget(new QLabel("Текст документа:", this));
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddDriverButton(this, "btnDBFindDocument", "Найти документ", "DBFindDocument",
                                       [this] { FindDocument(false); }));
    buttons->addWidget(AddDriverButton(this, "btnDBFindDocumentDBPrintDocument", "Найти и распечатать документ",
                                       "DBPrintDocument", [this] { FindDocument(true); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Called last, when the labels, fields and buttons of the page exist.
    TranslatePage();
}

// AddRow is handed the panel and not a layout, so each form layout is set on its panel before the
// first row is added.
QWidget* TfmDB::CreateFields()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* inputs = new QWidget(panel);
    inputs->setObjectName("pnlInputs");
    auto* inputForm = new QFormLayout(inputs);
    inputForm->setContentsMargins(0, 0, 0, 0);
    edtDocumentNumber = AddRow(inputs, "Номер ФД:", "edtDocumentNumber", CreateEdit(inputs, "0"));
    edtSerialNumber = AddRow(inputs, "ЗН ФН*:", "edtSerialNumber", CreateEdit(inputs, ""));
    edtDBFilePath = AddRow(inputs, "Путь к файлам БД*:", "edtDBFilePath", CreateEdit(inputs, ""));
    inputForm->addRow(CreateDBNote(inputs));
    row->addWidget(inputs, 1);
    auto* outputs = new QWidget(panel);
    outputs->setObjectName("pnlOutputs");
    auto* outputForm = new QFormLayout(outputs);
    outputForm->setContentsMargins(0, 0, 0, 0);
    edtFiscalSign = AddRow(outputs, "ФП документа:", "edtFiscalSign", CreateEdit(outputs, ""));
    edtDateTime = AddRow(outputs, "Дата и время ФД:", "edtDateTime", CreateEdit(outputs, ""));
    edtSessionNumber = AddRow(outputs, "Номер смены:", "edtSessionNumber", CreateEdit(outputs, ""));
    edtSumm = AddRow(outputs, "Сумма чека:", "edtSumm", CreateEdit(outputs, ""));
    // These four fields are filled by FindDocument alone; read-only still lets the user select and
    // copy the text.
    for (QLineEdit* edit : {edtFiscalSign, edtDateTime, edtSessionNumber, edtSumm})
        edit->setReadOnly(true);
    row->addWidget(outputs, 1);
    return panel;
}

void TfmDB::FindDocument(bool print)
{
    // Old results go first, so a search that fails leaves empty fields and not the values of the
    // previous document.
    for (QLineEdit* edit : {edtFiscalSign, edtDateTime, edtSessionNumber, edtSumm})
        edit->clear();
    Memo->clear();
    const int number = StrToInt(EditText(edtDocumentNumber)); // before any driver call
    TDriver& driver = Driver();
    driver.setDocumentNumber(number);
    driver.setDBFilePath(EditText(edtDBFilePath));
    driver.setSerialNumber(EditText(edtSerialNumber));
    // A result other than 0 means failure, and the fields stay empty as cleared above.
    if ((print ? driver.DBPrintDocument() : driver.DBFindDocument()) != 0)
        return;
    const TReportFormats formats = SystemReportFormats();
    edtFiscalSign->setText(QString::fromStdString(driver.FiscalSignAsString()));
    // Date and time are added as a day number and a fraction of a day: 45000 plus 0.5 is noon of
    // day 45000.
    edtDateTime->setText(QString::fromStdString(FormatDateTime(driver.Date() + driver.Time(), formats)));
    // After printing, only the fiscal sign and the date are shown; shift number, sum and text stay
    // blank.
    if (print)
        return;
    edtSessionNumber->setText(QString::number(driver.SessionNumber()));
    edtSumm->setText(QString::fromStdString(CurrToStr(driver.Summ1(), formats.decimalSeparator)));
    Memo->setPlainText(QString::fromStdString(driver.StringForPrinting()));
}
