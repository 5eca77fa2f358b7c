#pragma once

#include "TVmTallyx.h"
#include "untPages.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Агент": the agent and supplier requisites of a receipt, bound to the last item or sent as
// document tags. The receipt operations page calls the item-bound operations after an item.
class TfmFNAgent : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNAgent(QWidget* owner = nullptr);
    void UpdatePage() override;
    // Enabling the buttons again re-applies the choice between item and document.
    void EnableButtons(bool value) override;

    void SendAgentSignPosition();
    void SendAgentSignDocument();
    void SendAgentDataPosition();
    void SendAgentDataDocument();
    void SendSupplierINN();
    void SendSupplierDataPosition();
    void SendSupplierDataDocument();
    uint8_t GetAgentSign() const;

    QRadioButton* rbTagsPosition;
    QRadioButton* rbTagsDocument;
    QCheckBox* chkAgent[7];
    QPushButton* btnFNSendAgentSign;
    QCheckBox* chkUse1075;
    QLineEdit* edt1075;
    QCheckBox* chkUse1044;
    QLineEdit* edt1044;
    QCheckBox* chkUse1073;
    QLineEdit* edt1073;
    QCheckBox* chkUse1074;
    QLineEdit* edt1074;
    QCheckBox* chkUse1026;
    QLineEdit* edt1026;
    QCheckBox* chkUse1005;
    QLineEdit* edt1005;
    QCheckBox* chkUse1016;
    QLineEdit* edt1016;
    QPushButton* btnSendAgentData;
    QCheckBox* chkUse1171;
    QLineEdit* edt1171;
    QCheckBox* chkUse1225;
    QLineEdit* edt1225;
    QPushButton* btnSendSupplierData;
    QLineEdit* edtSupplierINN;
    QCheckBox* chkUse1226;
    QPushButton* btnSendSupplierINN;

private:
    QWidget* CreateChoice();
    QWidget* CreateAgentSign();
    QWidget* CreateAgentData(QWidget* groups);
    QWidget* CreateSupplierData(QWidget* right);
    QWidget* CreateSupplierINN(QWidget* right);
    struct TAgentValue
    {
        int tag;
        QCheckBox* use;
        QLineEdit* edit;
        bool list; // a comma-separated list of phone numbers
    };
    std::vector<TAgentValue> AgentValues() const;
    // One string tag, or one per piece of a list, through the given send method.
    void SendValue(const TAgentValue& value, int (TVmTallyx::*send)());
    void SendString(int tag, const std::string& text, int (TVmTallyx::*send)());
    void UpdateView();
};
