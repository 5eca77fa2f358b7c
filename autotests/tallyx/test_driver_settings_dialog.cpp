// The driver's settings dialog over the simulated register: what it edits is where the next
// call goes.
#include "DriverSettingsDialog.h"
#include "SimTallyx.h"
#include "TVmTallyx.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Looked up in the combo box's item data, so the order of its entries does not matter.
constexpr int kTCP = 6;

std::string UserName(TVmTallyx& d)
{
    d.setTableNumber(18);
    d.setRowNumber(1);
    d.setFieldNumber(7);
    EXPECT_EQ(d.ReadTable(), 0);
    return d.ValueOfFieldString();
}

// The variant's type picks the text or the integer setter. A failed assertion leaves only this
// helper; the calling test goes on.
void Write(TVmTallyx& d, int table, int field, const TVariant& value)
{
    d.setTableNumber(table);
    d.setRowNumber(1);
    d.setFieldNumber(field);
    if (value.isString())
        d.setValueOfFieldString(value.toString());
    else
        d.setValueOfFieldInteger(value.toInt());
    ASSERT_EQ(d.WriteTable(), 0);
}

} // namespace

TEST(DriverSettingsDialog, ATCPAddressTypedThereIsWhereTheNextCallGoes)
{
    auto registers = std::make_shared<TSimRegisters>();
    // Uses the same register store as the second driver below, which is how a name written here
    // can be read there.
    TVmTallyx serial(std::make_unique<TSimTallyx>(registers));
    Write(serial, 18, 7, TVariant(std::string("ООО Ромашка")));
    for (auto [field, octet] : {std::pair{3, 10}, std::pair{4, 1}, std::pair{5, 2}, std::pair{6, 3}})
        Write(serial, 16, field, TVariant(octet));
    Write(serial, 21, 4, TVariant(7790));

    // The driver object takes ownership; the raw pointer stays usable because d outlives both
    // dialogs.
    auto* control = new TSimTallyx(registers);
    TVmTallyx d{std::unique_ptr<TSimTallyx>(control)};
    d.setComputerName("kassa-1.local");
    d.setUseIPAddress(false);
    {
        // Unchanged, the dialog keeps the host the connection goes to.
        TDriverSettingsDialog dialog(*control);
        EXPECT_EQ(dialog.edtIPAddress->text(), "kassa-1.local");
        dialog.Apply();
        EXPECT_EQ(d.IPAddress(), "kassa-1.local");
    }
    TDriverSettingsDialog dialog(*control);
    dialog.cbConnectionType->setCurrentIndex(dialog.cbConnectionType->findData(kTCP));
    dialog.edtIPAddress->setText("10.1.2.3");
    dialog.seTCPPort->setValue(7790);
    dialog.Apply();
    EXPECT_EQ(d.ConnectionType(), kTCP);
    EXPECT_EQ(UserName(d), "ООО Ромашка");
}
