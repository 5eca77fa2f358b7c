/*
 * Builds the page that addresses one cell of a device table by table, row and field number. The
 * shared driver object carries both parameters and answers: a handler sets properties, calls a
 * driver method, then reads the results from properties of the same object, so the order set,
 * call, get matters throughout. Reports go to Memo and the cell's value to edtValue. Writing is
 * split in two, an operation that writes and a separate session that reads the cell back. The
 * lower panel hands a file name to the export and import calls.
 */
#include "fmuTable.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Shows the 32 bits of a negative int as an unsigned number: -1 comes out as 4294967295, while
// values from 0 up are unchanged.
QString UIntText(int value) { return QString::number(static_cast<uint32_t>(value)); }
// The caption is looked up here, so callers pass the source text marked with N_ and not a
// translated one. The value is appended as it is.
QString Joined(const char* caption, const QString& value) { return GetResText(caption) + ": " + value; }
} // namespace

TfmTable::TfmTable(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTable");
    setWindowTitle("Таблицы");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QWidget(this);
    top->setObjectName("pnlCell");
    CreateCellControls(top);
    layout->addWidget(top);
    Memo = CreateReportMemo(this);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Memo alone has a stretch factor, so it takes the spare height and the two panels keep the
    // height they ask for.
    layout->addWidget(Memo, 1);
    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlFile");
    CreateFileControls(bottom);
    layout->addWidget(bottom);
    TranslatePage();
}

// Fields go to the left half and buttons to the right. AddRow is given only the panel, so the form
// layout is installed on it before the first row is added.
void TfmTable::CreateCellControls(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QWidget(panel);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(2);
    // The address spin edits accept the whole int range, so the page itself rejects no table, row
    // or field number; the driver's result code tells whether the address was accepted.
    seTableNumber = AddRow(fields, "Таблица:", "seTableNumber", CreateFreeSpin(fields, 1));
    seTableNumber->setToolTip("TableNumber");
    seRowNumber = AddRow(fields, "Ряд:", "seRowNumber", CreateFreeSpin(fields, 1));
    seRowNumber->setToolTip("RowNumber");
    seFieldNumber = AddRow(fields, "Поле:", "seFieldNumber", CreateFreeSpin(fields, 1));
    seFieldNumber->setToolTip("FieldNumber");
    edtValue = AddRow(fields, "Значение:", "edtValue", CreateEdit(fields, "0123456789012345678901234567890123456789"));
    edtValue->setToolTip("ValueOfFieldString");
    row->addWidget(fields, 1);
    auto* buttons = new QWidget(panel);
    btnGetTableStruct = AddDriverButton(buttons, "btnGetTableStruct", "Получить структуру таблицы", "GetTableStruct",
                                        [this] { btnGetTableStructClick(); });
    btnGetFieldStruct = AddDriverButton(buttons, "btnGetFieldStruct", "Получить структуру поля", "GetFieldStruct",
                                        [this] { btnGetFieldStructClick(); });
    btnReadTable =
        AddDriverButton(buttons, "btnReadTable", "Прочитать таблицу", "ReadTable", [this] { btnReadTableClick(); });
    // Not a driver button: its read-back follows the operation (see btnWriteTableClick).
    btnWriteTable =
        AddLocalButton(buttons, "btnWriteTable", "Записать таблицу", "WriteTable", [this] { btnWriteTableClick(); });
    btnShowTablesDlg =
        AddDriverButton(buttons, "btnShowTablesDlg", "Редактирование таблиц...", "ShowTablesDlg", [this] {
            TDriver& driver = Driver();
            // ShowTablesDlg takes no arguments, so the owner window has to be set before it.
            // effectiveWinId finds the nearest native ancestor when the page has no native window
            // of its own.
            driver.setParentWnd(static_cast<int>(effectiveWinId()));
            driver.ShowTablesDlg();
        });
    btnInitTable = AddDriverButton(buttons, "btnInitTable", "Инициализировать таблицы", "InitTable",
                                   [this] { btnInitTableClick(); });
    // With one column the order of this list is the order of the buttons from top to bottom.
    LayButtons(buttons,
               {btnGetTableStruct, btnGetFieldStruct, btnReadTable, btnWriteTable, btnShowTablesDlg, btnInitTable}, 1);
    row->addWidget(buttons, 1);
}

// Export and import both read edtFileName at the moment of the click, so a name typed by hand
// works the same as one picked with the "..." button.
void TfmTable::CreateFileControls(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    edtFileName = CreateEdit(panel, "");
    edtFileName->setObjectName("edtFileName");
    edtFileName->setToolTip("FileName");
    btnOpenFile = AddLocalButton(panel, "btnOpenFile", "...", "", [this] { btnOpenFileClick(); });
    btnOpenFile->setMaximumWidth(32);
    btnExportTables = AddDriverButton(panel, "btnExportTables", "Сохранить таблицы в файл", "ExportTables", [this] {
        TDriver& driver = Driver();
        driver.setFileName(EditText(edtFileName));
        driver.ExportTables();
    });
    btnImportTables = AddDriverButton(panel, "btnImportTables", "Загрузить таблицы из файла", "ImportTables", [this] {
        TDriver& driver = Driver();
        driver.setFileName(EditText(edtFileName));
        driver.ImportTables();
    });
    grid->addWidget(edtFileName, 0, 0);
    grid->addWidget(btnOpenFile, 0, 1);
    // Starts at row 1, column 0 and spans one row and two columns, which makes the button as wide
    // as the edit and the "..." button together.
    grid->addWidget(btnExportTables, 1, 0, 1, 2);
    grid->addWidget(btnImportTables, 2, 0, 1, 2);
}

void TfmTable::AddMemo(const QString& line) { Memo->appendPlainText(line); }

// Copies the address from the spin edits into the driver before each field or cell call. It can't
// be left to an earlier call, because GetTableStruct returns its counts in RowNumber and
// FieldNumber: after a table of 30 rows the driver holds row 30 while the spin edit may still show
// 1. Without withRow the driver's row number stays as it was.
void TfmTable::SetAddress(bool withRow)
{
    TDriver& driver = Driver();
    driver.setTableNumber(seTableNumber->value());
    driver.setFieldNumber(seFieldNumber->value());
    if (withRow)
        driver.setRowNumber(seRowNumber->value());
}

void TfmTable::btnGetTableStructClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    driver.setTableNumber(seTableNumber->value());
    // Memo was cleared above, so after a failure it stays empty and doesn't show the structure of
    // another table.
    if (driver.GetTableStruct() != 0)
        return;
    AddMemo(Joined(N_("Название таблицы"), QString::fromStdString(driver.TableName())));
    // RowNumber and FieldNumber are answers here, the table's counts, not the cell address they
    // stand for in SetAddress.
    AddMemo(Joined(N_("Количество рядов"), QString::number(driver.RowNumber())));
    AddMemo(Joined(N_("Количество полей"), QString::number(driver.FieldNumber())));
}

// Reports what the last driver call left in its properties, so it may follow only a successful
// GetFieldStruct or ReadTable. A true FieldType means a string field; the limits are listed for
// numeric fields alone.
void TfmTable::AddFieldLines()
{
    TDriver& driver = Driver();
    AddMemo(Joined(N_("Название поля"), QString::fromStdString(driver.FieldName())));
    AddMemo(GetResText(driver.FieldType() ? N_("Тип поля: строка") : N_("Тип поля: число")));
    AddMemo(Joined(N_("Размер поля"), QString::number(driver.FieldSize())));
    if (!driver.FieldType()) {
        AddMemo(Joined(N_("Мин. значение"), UIntText(driver.MINValueOfField())));
        AddMemo(Joined(N_("Макс. значение"), UIntText(driver.MAXValueOfField())));
    }
}

// Takes the value from the property that matches FieldType, so it needs a successful ReadTable
// just before it. A number is shown unsigned, as its limits are in AddFieldLines.
void TfmTable::ShowCellValue()
{
    TDriver& driver = Driver();
    if (driver.FieldType())
        edtValue->setText(QString::fromStdString(driver.ValueOfFieldString()));
    else
        edtValue->setText(UIntText(driver.ValueOfFieldInteger()));
}

void TfmTable::btnGetFieldStructClick()
{
    Memo->clear();
    // The structure is asked for by table and field; the row spin edit plays no part.
    SetAddress(false);
    if (Driver().GetFieldStruct() == 0)
        AddFieldLines();
}

void TfmTable::btnReadTableClick()
{
    Memo->clear();
    SetAddress(true);
    // A failed read leaves edtValue with its former text, since the value is replaced only after
    // success.
    if (Driver().ReadTable() != 0)
        return;
    AddFieldLines();
    ShowCellValue();
}

void TfmTable::btnWriteTableClick()
{
    // Starts as false and is set only by the lambda, so the read-back is skipped both when the
    // write fails and when the operation doesn't get to run its body.
    bool written = false;
    RunOperation([&] { written = WriteCell(); });
    if (written)
        RefreshCellValue();
}

bool TfmTable::WriteCell()
{
    Memo->clear();
    SetAddress(true);
    TDriver& driver = Driver();
    // The value goes to the driver as text for numeric fields too: the field type is looked at
    // only after WriteTable, so there is nothing to choose by at this point.
    driver.setValueOfFieldString(EditText(edtValue));
    if (driver.WriteTable() != 0)
        return false;
    AddMemo(GetResText("Структура поля") + ":");
    AddMemo(QString("    %1: %2").arg(GetResText("Название поля"), QString::fromStdString(driver.FieldName())));
    AddMemo(GetResText(driver.FieldType() ? N_("Тип поля: строка") : N_("Тип поля: число")));
    AddMemo(QString("    %1: %2").arg(GetResText("Размер поля")).arg(driver.FieldSize()));
    if (!driver.FieldType()) {
        AddMemo(Joined(N_("Мин. значение"), UIntText(driver.MINValueOfField())));
        AddMemo(Joined(N_("Макс. значение"), UIntText(driver.MAXValueOfField())));
    }
    return true;
}

// Replaces the typed text with what the device now holds. It sets no address of its own and relies
// on the one WriteCell left in the driver, so no other driver call that changes the address may
// come between the two.
void TfmTable::RefreshCellValue()
{
    // Runs after the operation, so the result panel keeps the write's answer; a failing
    // read-back leaves the edit as typed.
    const TDriverSession session;
    // The session is tested first, so the driver isn't called without it. It lasts to the end of
    // the function and so also covers the properties ShowCellValue reads.
    if (session.Acquired() && Driver().ReadTable() == 0)
        ShowCellValue();
}

void TfmTable::btnInitTableClick()
{
    // Any answer other than yes returns before the driver is touched.
    if (!Ui().ask(this, GetResText("Инициализировать таблицы"), GetResText("Вы уверены?"), BoxKinds::WarningYesNo))
        return;
    Driver().InitTable();
}

void TfmTable::btnOpenFileClick()
{
    // The dialog adds ".csv" before it asks about overwriting.
    const QString name = Ui().getSaveFileNameIn(this, GetResText("Сохранить таблицы в файл"), edtFileName->text(),
                                                "CSV (*.csv);;ALL (*)");
    // An empty name means the dialog was cancelled; the name already in the edit is kept.
    if (name.isEmpty())
        return;
    edtFileName->setText(name);
}
