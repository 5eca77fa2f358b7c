#pragma once

#include "untPages.h"

#include <array>
#include <map>

class QComboBox;
class QLabel;
class QPushButton;

// "Маппинг налоговых ставок": which VAT rate each of the register's ten tax rows (table 6,
// field 3) stands for. A row that could not be read (no rate selected) is never written;
// the bits above the rate code are written back as read.
class TfmTaxMapping : public TPage
{
    Q_OBJECT
public:
    explicit TfmTaxMapping(QWidget* owner = nullptr);

    // Reads rows 1 to 10 into the lists.
    void LoadMapping();
    // Writes rows 1 to 10 that were read and have a rate selected (with defaults: every row
    // with a rate selected); false at the first failed write.
    bool SaveMapping(bool defaults);

    // The list of row index + 1 (0 to 11; 10 and 11 hidden).
    QComboBox* ComboBox(int index);
    QPushButton* Button3;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    void reportSave(bool ok);
    void buildRows();

    std::map<int, int> FReadValues; // row -> value read from the device
    bool FBuilt = false;
    QWidget* FRows = nullptr;
    std::array<QComboBox*, 12> FComboBoxes{};
};

inline constexpr int kTaxMappingRows = 10;
