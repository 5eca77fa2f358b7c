#pragma once

#include "untPages.h"

#include <cstdint>
#include <vector>

class QComboBox;
class QLineEdit;

// "Расширенное": service switches without a driver method of their own: fields of the service
// table 10 and fixed six-byte service commands.
class TfmExtendedService : public TPage
{
    Q_OBJECT
public:
    explicit TfmExtendedService(QWidget* owner = nullptr);

    QComboBox* cbLogSettings;
    QLineEdit* edtFwVersion;
    QLineEdit* edtOSUSupport;

private:
    QWidget* CreateTableBox();
    QWidget* CreateCommandBox();
    // Writes a field of row 1 with the service write password; the page's password comes back.
    void SetServiceTableValue(int table, int field, int value);
    // Sends the six bytes; a non-zero result ends the operation.
    std::vector<uint8_t> SendServiceCommand(const std::vector<uint8_t>& bytes);
    void btnFwVersionClick();
    void btnOSUSupportClick();
};
