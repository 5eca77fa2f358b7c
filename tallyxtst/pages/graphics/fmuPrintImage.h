#pragma once

#include "PrintPageKit.h"
#include "RasterRows.h"
#include "untPages.h"

#include <string>

class QComboBox;
class TVmTallyx;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

// "Изображение": a picture turned into raster rows and loaded into a graphics buffer in four
// ways, printed by a range of rows; two monochrome conversions.
class TfmPrintImage : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintImage(QWidget* owner = nullptr);

    QLabel* Image;
    QLabel* lblImageSize;
    QProgressBar* ProgressBar;
    QComboBox* cbGraphBufferType;
    QSpinBox* seFirstLineNumber;
    QSpinBox* seLastLineNumber;
    QSpinBox* edtVertScale;
    QSpinBox* edtHorizScale;
    TPrintFlags Flags;
    QPushButton* btnOpen;
    QPushButton* btnLoadImage;
    QPushButton* btnLoadImageEx;
    QPushButton* btnWideLoad;
    QPushButton* btnLoadGraphics512;
    QPushButton* btnDraw;
    QPushButton* btnDrawEx;
    QPushButton* btnDrawScale;
    QPushButton* btnPrintGraphics512;
    QPushButton* btnMonochrome1;
    QPushButton* btnMonochrome2;

    // The picture the page holds (tests put one in).
    void SetPicture(const TRasterImage& picture);
    const TRasterImage& Picture() const { return FPicture; }

private:
    void CreatePictureControls(QVBoxLayout* body);
    void CreateParams(QVBoxLayout* body);
    void CreateButtons(QVBoxLayout* body);
    void btnOpenClick();
    // Loads rows one by one: lineBase + row as the line number, the rows of the buffer given.
    void LoadRows(int rowCount, int lineBase, int bufferType, int (TVmTallyx::*method)());
    void LoadBlockGraphics();
    void btnLoadGraphics512Click();
    void SetRange();
    void SetScale();
    // Asks whether to go on after a failed load; true for Yes.
    bool ContinueExecution();
    void Convert(void (*conversion)(TRasterImage&, const TProgress&), int progressMax);
    void StartProgress(int maximum);

    TRasterImage FPicture;
};
