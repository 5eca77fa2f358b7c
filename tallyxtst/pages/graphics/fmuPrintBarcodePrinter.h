#pragma once

#include "untPages.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A barcode type of the printer mechanism: the driver's code and the list text.
struct TBarcode
{
    int BarcodeType;
    const char* Description;
};
// A sample of the print-all demonstration.
struct TBarcodeParams
{
    const char* Text;
    const char* Barcode;
    int BarcodeType;
};

// "Штрихкод 2": barcodes rendered by the printer mechanism, and all of them printed as samples.
class TfmPrintBarcodePrinter : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintBarcodePrinter(QWidget* owner = nullptr);
    void Initialize() override;

    QLineEdit* edtBarcode;
    QComboBox* cbBarcodeType;
    QSpinBox* seLineNumber;
    QSpinBox* seBarWidth;
    QSpinBox* seHRIPosition;
    QSpinBox* seFontType;
    QCheckBox* chkCut;
    QCheckBox* chkPrintMaxWidth;
    QPushButton* btnPrintBarcode;
    QPushButton* btnPrintAll;

private:
    void SetCommon();
    void After();
    void btnPrintAllClick();
};
