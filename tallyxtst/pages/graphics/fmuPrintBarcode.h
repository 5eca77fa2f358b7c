/*
 * Declares a page whose print buttons share one set of input controls and one closing step.
 */
#pragma once

#include "untPages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Штрихкод": EAN-13, and linear and graphic barcodes rendered by the register.
class TfmPrintBarcode : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintBarcode(QWidget* owner = nullptr);
    // Rewrites the alignment texts without changing the selection.
    void Initialize() override;

    QLineEdit* edtBarcode;
    QComboBox* cbBarcodeType;
    QSpinBox* seLineNumber;
    QSpinBox* seFirstLineNumber;
    QSpinBox* seBarWidth;
    QComboBox* cbBarcodeAlignment;
    QComboBox* cbPrintBarcodeText;
    QCheckBox* chkSwapBytes;
    QCheckBox* chkCut;
    QCheckBox* chkPrintMaxWidth;
    QPushButton* btnPrintBarcode;
    QPushButton* btnPrintBarcodeLine;
    QPushButton* btnPrintBarcodeGraph;

private:
    // withFirstLine is true for the graphic print only.
    void SetCommon(bool withFirstLine);
    // graphics selects the drawn pattern instead of the printed line.
    void After(bool graphics);
    void FullWidthGraphics();
};
