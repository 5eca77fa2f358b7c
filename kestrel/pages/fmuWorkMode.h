#pragma once

#include "ParamPage.h"

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The extended reason mask typed on the page: a decimal number of 0..4294967295. Raises
// EConvertError for a text that is no number and EInputError for one out of range.
uint32_t ParseReasonCodes(const QString& text);

// Tax systems, work modes, extended work modes, agent flags and reason codes.
class TfmWorkMode : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmWorkMode(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    // Ticked boxes as bits; a box disabled for the chosen FFD version does not count.
    uint8_t GetTaxSystem() const;
    uint8_t GetWorkMode() const;
    uint8_t GetWorkModeEx() const;
    uint8_t GetAgent() const;
    void UpdateAutomatNumber();
    // False when the operator declined to go on without the FN's support of the OSU modes.
    bool CheckOSUSupport();
    void btnSelectReasonCodesClick();

    // Shows the reason-code dialog over the text; true when it closed with OK (tests replace it).
    std::function<bool(QString& text)> EditReasonCodes;

    std::array<QCheckBox*, 6> chkTax{}; // bit 3 has no box
    std::array<QCheckBox*, 8> chkWorkMode{};
    std::array<QCheckBox*, 8> chkWorkModeEx{};
    std::array<QCheckBox*, 7> chkAgent{};
    QGroupBox* grpAgent = nullptr; // "Признак агента (ФФД 1.05)"
    QLineEdit* edtAutomatNumber = nullptr;
    QLabel* lblReasonCode = nullptr;
    QComboBox* cbReasonCode = nullptr;
    QLabel* lblReasonCodexEx = nullptr;
    QLineEdit* edtReasonCodes = nullptr;
    QPushButton* btnSelectReasonCodes = nullptr;

private:
    void SetBoxes(QCheckBox* const* boxes, int first, int last, int bits);
    void ReadReRegistrationState();

    class TfmReasonCodes* FReasonCodes = nullptr;
};
