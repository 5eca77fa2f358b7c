#pragma once

#include "untPages.h"

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

// One check box of a bit-field page.
struct TBitBox
{
    const char* name;
    int bit;
    const char* caption;
};

// A page that edits one bit field of a device table (table 17, row 1) with a check box per
// known bit. Bits without a box keep the device's value: a write reads the field again and
// changes only the bits that have a box.
class TBitFieldPage : public TPage
{
    Q_OBJECT
public:
    TBitFieldPage(QWidget* owner, int field, const QString& valueLabel, const std::vector<TBitBox>& boxes);

    // The bits of the ticked boxes.
    uint32_t GetValue();
    // Shows a value read from the device: in full in the edit, bit by bit in the boxes.
    void SetValue(uint32_t value);
    // The bits that have a box.
    uint32_t Mask() const { return FMask; }

    QLineEdit* edtValue;
    QPushButton* btnReadValue;
    QPushButton* btnWriteValue;
    // The check boxes, in table order; built when the page is first shown or asked for.
    const std::vector<QCheckBox*>& Boxes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void boxClicked();
    void btnReadValueClick();
    void btnWriteValueClick();
    uint32_t shownValue();
    void buildBoxes();

    int FField;
    std::vector<TBitBox> FBoxTable;
    std::vector<QCheckBox*> FBoxes;
    QWidget* FPanel = nullptr;
    uint32_t FMask = 0;
    std::optional<uint32_t> FReadValue;
};

// "Минимизация ЭФ": table 17, row 1, field 28.
class TfmMinimizeEF : public TBitFieldPage
{
    Q_OBJECT
public:
    explicit TfmMinimizeEF(QWidget* owner = nullptr);
};

// "Печать реквизитов": table 17, row 1, field 12.
class TfmPrintCheckAttributeParams : public TBitFieldPage
{
    Q_OBJECT
public:
    explicit TfmPrintCheckAttributeParams(QWidget* owner = nullptr);
};
