#pragma once

#include "untPages.h"

#include <QStringList>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// "2D штрихкод": PDF 417, DataMatrix, Aztec, QR and the EGAIS type, from a string or from a
// file loaded in 64-byte blocks.
class Tfm2DBarcode : public TPage
{
    Q_OBJECT
public:
    explicit Tfm2DBarcode(QWidget* owner = nullptr);

    QComboBox* cbBarcodeType;
    std::array<QLabel*, 5> lblParameter{};
    std::array<QSpinBox*, 5> seParameter{};
    QComboBox* cbAlignment;
    QCheckBox* chkDelayedPrint;
    QCheckBox* chkCut;
    QSpinBox* seBarcodeDataLength;
    QSpinBox* seStartBlockNumber;
    QLabel* lblFileStatus;
    QPushButton* btnOpenFile;
    QPushButton* btnLoadData;
    QPushButton* btnPrintFromFile;
    QLineEdit* edtBarcode;
    QPushButton* btnPrintString;

    // The bytes of the file opened (tests put some in).
    std::string FileData;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateParams(QVBoxLayout* body);
    void CreateFileGroup(QVBoxLayout* body);
    void CreateStringGroup(QVBoxLayout* body);
    void UpdateCaptions();
    void SetCommon();
    void btnOpenFileClick();
    void btnLoadDataClick();

    // One caption list per type, in list order.
    std::array<QStringList, 5> FCaptions;
};
