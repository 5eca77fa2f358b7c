#pragma once

#include "untPages.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Корвид": the marking-code scanner on a serial port, paired with the register: search, link
// check, its key, the key-agreement QR code, and the check status of the last marking code.
class TfmServiceKorvid : public TPage
{
    Q_OBJECT
public:
    explicit TfmServiceKorvid(QWidget* owner = nullptr);
    void Initialize() override;

    QComboBox* cbPorts;
    QLineEdit* edtScannerStatus;
    QLineEdit* edtAuthKey;
    QLineEdit* edtBarcodeDataLength;
    QSpinBox* edtBarcodeParameter3;
    QSpinBox* edtBarcodeParameter5;
    QLineEdit* edtMCScannerStatusHex;
    QPushButton* btnSearchScanner;
    QPushButton* btnMCScannerReadDeviceStatus;
    QPushButton* btnMCScannerReadKey;
    QPushButton* btnMCScannerKeyAgreement;
    QPushButton* btnMCScannerGetLastMCStatus;
    QPushButton* Button1;

private:
    void SelectPort(int comNumber);
    int SelectedPort() const;
    QString ScannerIdentity(const char* format) const;
    void btnSearchScannerClick();
    void btnMCScannerReadDeviceStatusClick();
    void btnMCScannerKeyAgreementClick();
};
