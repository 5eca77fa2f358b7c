#pragma once

#include "untPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QPushButton;
class TKeyFilterValidator;
class TReportLines;
struct TFiscalizationResult;

// "Фискализация ФН": registration and re-registration of the register with its fiscal storage,
// the registration results, the registration document and its tags.
class TfmFNFiscalization : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNFiscalization(QWidget* owner = nullptr);
    void UpdatePage() override;

    QComboBox* cbReportTypeInt;
    QComboBox* cbINNType;
    QLineEdit* edtINN;
    QLineEdit* edtKKTRegistrationNumber;
    QLineEdit* edtTaxType;
    QLineEdit* edtWorkMode;
    QLineEdit* edtWorkModeEx;
    QLineEdit* edtAutomatNumber;
    QComboBox* cbReasonCode;
    QLineEdit* edtReasonCodeEx;
    QPushButton* btn1;
    QLineEdit* edtRegistrationNumber;
    QLineEdit* edtTagNumber;
    QPlainTextEdit* Memo;
    QLabel* lblInfosupport;
    QCheckBox* chbTax[5];      // chbTax0, chbTax1, chbTax2, chbTax4, chbTax5
    QCheckBox* chbWorkMode[8]; // chbWorkmode0, chbWorkMode1 ... chbWorkMode7
    QCheckBox* chkWorkModeEx[8];
    QPushButton* btnFNBeginFiscalization;
    QPushButton* btnFNFiscalization;
    QPushButton* btnFNBuildReregistrationReport;
    QPushButton* btnFNGetFiscalizationResult;
    QPushButton* btnFNGetFiscalizationResultByNumber;
    QPushButton* btnReadRegistrationDoc;
    QPushButton* btnReadRegistrationTag;

private:
    void CreateFields(QWidget* panel, QVBoxLayout* column);
    QWidget* CreateReasonCodeRow(QWidget* fields);
    void CreateModeBoxes(QWidget* panel, QVBoxLayout* column);
    QWidget* CreateButtons();
    void ConnectControls();
    // False when the operator cancelled the warning; a failed query ends the operation.
    bool CheckAndQueryforOSU();
    void btnFNBeginFiscalizationClick();
    void BuildRegistration(bool reregistration);
    void GetFiscalizationResult(bool byNumber);
    void btnReadRegistrationDocClick();
    void btnReadRegistrationTagClick();
    void btn1Click();
    void TaxBoxClick();
    void WorkModeBoxClick();
    void UpdateForm();
    void ShowResult(const TFiscalizationResult& result);
    int ExtendedWorkMode() const;

    TKeyFilterValidator* FINNFilter = nullptr;
};
