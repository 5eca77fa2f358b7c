#pragma once

#include "untPages.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "PDF417": a PDF417 symbol from a file's bytes, printed by the printer.
class TfmPDF417 : public TPage
{
    Q_OBJECT
public:
    explicit TfmPDF417(QWidget* owner = nullptr);

    QComboBox* cbColumnCount;
    QSpinBox* seRowCount;
    QComboBox* cbModuleWidth;
    QComboBox* cbSymbolHeight;
    QSpinBox* seErrorCorrectionLevel;
    QComboBox* cbAlignment;
    QCheckBox* chkCut;
    QLabel* lblFileStatus;
    QPushButton* btnOpenFile;
    QPushButton* btnPrint;
    QPushButton* btnCut;

    // The bytes of the file opened (tests put some in).
    std::string FileData;

private:
    void btnOpenFileClick();
    void btnPrintClick();
};
