#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// "Выберите диапазон документов": the first and the last document number, 1 to the count; the
// first never goes above the last, nor the last below the first.
class TfmSelectFNDocumentRange : public QDialog
{
    Q_OBJECT
public:
    TfmSelectFNDocumentRange(QWidget* parent, int count);

    QLabel* lblFNInfo;
    QSpinBox* udFirstDocumentNumber;
    QSpinBox* udLastDocumentNumber;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Asks for the range of count documents (the last preset to count, the first to 1); true on OK.
// first and last receive the chosen numbers whatever the answer. count must be at least 1.
bool QuerySelectFNDocumentRange(QWidget* parent, int& first, int& last);
