/*
 * Declares a page whose controls are public pointers, filled in by the three private group
 * builders that the constructor calls.
 */
#pragma once

#include "untPages.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// "Операции": paper feed, continue printing, the test run, the cut and journal operations.
class TfmPrintOperations : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintOperations(QWidget* owner = nullptr);

    QSpinBox* seStringQuantity;
    QCheckBox* chkReceiptRibbon;
    QCheckBox* chkJournalRibbon;
    QCheckBox* chkSlipDocument;
    QSpinBox* sePeriod;
    QComboBox* cbCutType;
    QComboBox* cbJrnOperationType;
    QPushButton* btnFeedDocument;
    QPushButton* btnContinuePrint;
    QPushButton* btnTest;
    QPushButton* btnInterruptTest;
    QPushButton* btnCutCheck;
    QPushButton* btnJournalOperation;

private:
    // Each builder adds one group to the given layout and sets the pointers of that group's
    // controls, so all three must run before those pointers are used.
    void CreateFeedGroup(QVBoxLayout* body);
    void CreateTestGroup(QVBoxLayout* body);
    void CreateOperationsGroup(QVBoxLayout* body);
};
