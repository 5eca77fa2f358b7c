#pragma once

#include "PrintPageKit.h"
#include "untPages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Изображение из файла": the driver loads a picture file by itself; printed by a range of rows.
class TfmPrintImage2 : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintImage2(QWidget* owner = nullptr);

    QLineEdit* edtFileName;
    QLabel* Image;
    QCheckBox* chkCenterImage;
    QCheckBox* chkShowProgress;
    QSpinBox* seFirstLineNumber;
    QSpinBox* seLastLineNumber;
    TPrintFlags Flags;
    QPushButton* btnOpen;
    QPushButton* btnLoadImage;
    QPushButton* btnDraw;
    QPushButton* btnDrawEx;

private:
    void btnOpenClick();
    void btnLoadImageClick();
};
