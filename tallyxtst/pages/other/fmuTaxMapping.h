#pragma once

#include "untPages.h"

#include <QList>

#include <array>
#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class TDriver;

// "Маппинг налоговых ставок": which VAT rate each of the register's ten tax rows (table 6,
// field 3) stands for. The bits above the rate code are written back as read.
class TfmTaxMapping : public TPage
{
    Q_OBJECT
public:
    explicit TfmTaxMapping(QWidget* owner = nullptr);

    // Reads rows 1 to 10 into the lists.
    void LoadMapping();
    // Writes rows 1 to 10 that have a rate selected, a row not read before being read first;
    // stops at the first failed write. Returns the rows not written (none selected, the read
    // failed, or the write failed or did not come).
    QList<int> SaveMapping();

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
    void reportSave(const QList<int>& notWritten);
    std::optional<int> ReadRow(TDriver& driver, int row);
    void buildRows();

    std::map<int, int> FReadValues; // row -> value read from the device
    bool FBuilt = false;
    QWidget* FRows = nullptr;
    std::array<QComboBox*, 12> FComboBoxes{};
};

inline constexpr int kTaxMappingRows = 10;
