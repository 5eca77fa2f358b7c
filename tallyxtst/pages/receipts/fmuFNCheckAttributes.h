#pragma once

#include "untPages.h"

#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QTimeEdit;

// "Атрибуты чека": the additional requisites of the open receipt: customer contact, sender
// e-mail, user requisite, correction data, customer data (1256), operation requisite (1270),
// industry requisites (1261, 1260), the cashless payments (1234) and the internet sign (1125).
class TfmFNCheckAttributes : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNCheckAttributes(QWidget* owner = nullptr);
    // Enabling the buttons again re-applies the cashless blocks' state to Button1.
    void EnableButtons(bool value) override;

    // One cashless payment block: its box and its four edits.
    struct TCashlessBlock
    {
        QCheckBox* box;
        QLineEdit* summ;
        QLineEdit* methodSign;
        QLineEdit* identifiers;
        QLineEdit* information;
    };
    // The check of the ticked blocks; false with FCashlessError set at the first failure.
    bool CheckCashless();
    const QString& CashlessError() const { return FCashlessError; }

    QScrollArea* ScrollBox1;
    QLineEdit* edtCustomerEmail;
    QPushButton* btnFnSendCustomerEmail;
    QLineEdit* edtSenderEmail;
    QPushButton* btnSendSenderEmail;
    QLineEdit* edtUserAttributeName;
    QLineEdit* edtUserAttributeValue;
    QPushButton* btnSendUserAttribute;
    QComboBox* cbCorrectionType;
    QLineEdit* edtDocNumber;
    QDateEdit* dtpDate;
    QPushButton* btnSendCorrectionData;
    QLineEdit* edtCustomer;
    QCheckBox* chkCustomer;
    QLineEdit* edtCustomerINN;
    QCheckBox* chkCustomerINN;
    QLineEdit* edtCustomerAddress;
    QCheckBox* chkCustomerAddress;
    QDateEdit* dtCustomerBirthday;
    QCheckBox* chkCustomerBirthday;
    QLineEdit* edtCustomerOrigin;
    QCheckBox* chkCustomerOrigin;
    QComboBox* cbCustomerDocumentType;
    QCheckBox* chkCustomerDocumentType;
    QLineEdit* edtCustomerDocumentData;
    QCheckBox* chkCustomerDocumentData;
    QPushButton* btnSendCustomerData;
    QLineEdit* edtOperationID;
    QCheckBox* chkOperationID;
    QLineEdit* edtOperationData;
    QCheckBox* chkOperationData;
    QDateEdit* dtOperationDate;
    QTimeEdit* dtOperationTime;
    QCheckBox* chkOperationDateTime;
    QPushButton* btnSendOperationRequisite;
    QLineEdit* edtFOIV;
    QCheckBox* chkFOIV;
    QLineEdit* edtIndustryDocNumber;
    QCheckBox* chkIndustryDocNumber;
    QLineEdit* edtIndustryReqValue;
    QCheckBox* chkIndustryReqValue;
    QDateEdit* dtIndustryDocDate;
    QCheckBox* chkIndustryDocDate;
    QPushButton* btnSendIndustryRequisiteOperation;
    QPushButton* btnSendIndustryRequisite;
    TCashlessBlock Cashless[5];
    QPushButton* Button1 = nullptr;
    QLineEdit* edtSysAdminPassword;
    QPushButton* btnTag1125;

private:
    void CreateContacts(QWidget* panel, QVBoxLayout* column);
    void CreateCorrection(QWidget* panel, QVBoxLayout* column);
    void CreateCustomer(QWidget* panel, QVBoxLayout* column);
    void CreateOperation(QWidget* panel, QVBoxLayout* column);
    void CreateIndustry(QWidget* panel, QVBoxLayout* column);
    void CreateCashless(QWidget* panel, QVBoxLayout* column);
    void CreateInternet(QWidget* panel, QVBoxLayout* column);
    void btnSendCorrectionDataClick();
    void btnSendCustomerDataClick();
    void btnSendOperationRequisiteClick();
    void btnSendIndustryRequisiteClick();
    void btnSendIndustryRequisiteOperationClick();
    void Button1Click();
    void btnTag1125Click();
    // The industry requisite's ticked children, in the order 1262, 1263, 1264, 1265.
    std::vector<std::pair<int, std::string>> IndustryValues() const;
    void CashlessBoxClick(QCheckBox* box);
    void UpdateCashlessButton();
    void UpdateCorrectionType();

    QString FCashlessError;
};
