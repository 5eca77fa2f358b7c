#pragma once

#include "untPages.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Таблицы": the structure of a device table and of a field, one cell read and written, all
// tables reset, the driver's table editor, and the tables saved to or loaded from a file.
class TfmTable : public TPage
{
    Q_OBJECT
public:
    explicit TfmTable(QWidget* owner = nullptr);

    QSpinBox* seTableNumber;
    QSpinBox* seRowNumber;
    QSpinBox* seFieldNumber;
    QLineEdit* edtValue;
    QPlainTextEdit* Memo;
    QLineEdit* edtFileName;
    QPushButton* btnGetTableStruct;
    QPushButton* btnGetFieldStruct;
    QPushButton* btnReadTable;
    QPushButton* btnWriteTable;
    QPushButton* btnShowTablesDlg;
    QPushButton* btnInitTable;
    QPushButton* btnOpenFile;
    QPushButton* btnExportTables;
    QPushButton* btnImportTables;

private:
    void CreateCellControls(QWidget* panel);
    void CreateFileControls(QWidget* panel);
    void btnGetTableStructClick();
    void btnGetFieldStructClick();
    void btnReadTableClick();
    // The write as an operation; after it, the cell read back into edtValue.
    void btnWriteTableClick();
    bool WriteCell();
    void RefreshCellValue();
    void btnInitTableClick();
    void btnOpenFileClick();
    void SetAddress(bool withRow);
    // The field lines after GetFieldStruct or ReadTable.
    void AddFieldLines();
    // The cell value into edtValue as the field type shows it.
    void ShowCellValue();
    void AddMemo(const QString& line);
};
