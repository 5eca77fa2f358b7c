#pragma once

#include "untPages.h"

class QLineEdit;
class QPlainTextEdit;

// "БД чеков": finds a document in the driver's receipt database, shows it or prints it.
class TfmDB : public TPage
{
    Q_OBJECT
public:
    explicit TfmDB(QWidget* owner = nullptr);

    QLineEdit* edtDocumentNumber;
    QLineEdit* edtSerialNumber;
    QLineEdit* edtDBFilePath;
    QLineEdit* edtFiscalSign;
    QLineEdit* edtDateTime;
    QLineEdit* edtSessionNumber;
    QLineEdit* edtSumm;
    QPlainTextEdit* Memo;

private:
    QWidget* CreateFields();
    void FindDocument(bool print);
};

// The note beside the starred fields of the receipt database pages.
QWidget* CreateDBNote(QWidget* parent);
