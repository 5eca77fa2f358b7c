/*
 * Holds one picture in FPicture, loads it into the device's graphic buffers and prints a range of
 * buffer lines. Opening a file and converting to monochrome both end in SetPicture, which keeps
 * the preview and the size label in step with FPicture. Loading and printing are separate steps:
 * the load buttons send pixel rows, singly, in blocks or all in one command, and the print buttons
 * send only line range, scale and flags. The loops that issue many commands show a progress bar
 * and ask the user whether to go on when a command fails.
 */
#include "fmuPrintImage.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "RasterQImage.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {
QString ProgramFolder() { return QFileInfo(QString::fromStdString(GetModuleFileName())).absolutePath(); }
} // namespace

TfmPrintImage::TfmPrintImage(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintImage");
    setWindowTitle("Изображение");
    QVBoxLayout* body = CreatePageBody(this);
    CreatePictureControls(body);
    CreateParams(body);
    CreateButtons(body);
    TranslatePage();
}

void TfmPrintImage::CreatePictureControls(QVBoxLayout* body)
{
    auto* view = new QScrollArea(body->parentWidget());
    view->setObjectName("sbImage");
    view->setMinimumHeight(90);
    view->setMaximumHeight(160);
    // Created without a parent because setWidget hands the label over to the scroll area, which
    // then owns it.
    Image = new QLabel;
    Image->setObjectName("Image");
    view->setWidget(Image);
    view->setWidgetResizable(true);
    body->addWidget(view);
    auto* row = new QWidget(body->parentWidget());
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    lblImageSize = new QLabel(row);
    lblImageSize->setObjectName("lblImageSize");
    rowLayout->addWidget(lblImageSize);
    ProgressBar = new QProgressBar(row);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->hide();
    rowLayout->addWidget(ProgressBar, 1);
    body->addWidget(row);
}

void TfmPrintImage::CreateParams(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbParams", N_("Параметры"));
    QWidget* form = AddFormPanel(group);
    cbGraphBufferType = AddRow(form, "Буфер:", "cbGraphBufferType", CreateCombo(form));
    cbGraphBufferType->addItem("Буфер расшир. графики");
    cbGraphBufferType->addItem("Буфер графики 512");
    cbGraphBufferType->setCurrentIndex(0);
    seFirstLineNumber = AddRow(form, "№ первой строки:", "seFirstLineNumber", CreateSpin(form, 0, INT_MAX, 1));
    seFirstLineNumber->setToolTip("FirstLineNumber");
    seLastLineNumber = AddRow(form, "№ посл. строки:", "seLastLineNumber", CreateSpin(form, 0, INT_MAX, 200));
    seLastLineNumber->setToolTip("LastLineNumber");
    edtVertScale = AddRow(form, "Коэф. верт. масшт.:", "edtVertScale", CreateSpin(form, 1, 255, 1));
    edtVertScale->setToolTip("VertScale");
    edtHorizScale = AddRow(form, "Коэф. гориз. масшт.:", "edtHorizScale", CreateSpin(form, 1, 255, 1));
    edtHorizScale->setToolTip("HorizScale");
    group->layout()->addWidget(Flags.Create(group, false, true));
}

void TfmPrintImage::CreateButtons(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbButtons", "");
    QWidget* panel = AddButtonPanel(group);
    btnOpen = AddDriverButton(panel, "btnOpen", "Открыть файл", "ReadModelParamValue", [this] { btnOpenClick(); });
    btnLoadImage = AddDriverButton(panel, "btnLoadImage", "Загрузка изображения", "LoadLineData", [this] {
        LoadRows(std::min(FPicture.height, 200), 1, cbGraphBufferType->currentIndex(), &TVmTallyx::LoadLineData);
    });
    btnLoadImageEx = AddDriverButton(panel, "btnLoadImageEx", "Расширенная загрузка", "LoadLineDataEx", [this] {
        if (FPicture.isEmpty())
            return;
        // With block graphics one command carries several rows; otherwise the rows go one by one,
        // starting at the line in the first line field.
        if (Driver().CapLoadBlockGraphics())
            LoadBlockGraphics();
        else
            LoadRows(FPicture.height, seFirstLineNumber->value(), 0, &TVmTallyx::LoadLineDataEx);
    });
    btnWideLoad = AddDriverButton(panel, "btnWideLoad", "Загрузка одной командой", "WideLoadLineData", [this] {
        if (FPicture.isEmpty())
            return;
        // All rows are joined into one string and sent with the number of the first line. They are
        // built for buffer type 0 whichever buffer is selected on the page.
        std::string data;
        for (int row = 0; row < FPicture.height; ++row)
            data += GetLineData(FPicture, row, 0, false);
        TDriver& driver = Driver();
        driver.setLineNumber(seFirstLineNumber->value());
        driver.setLineData(data);
        driver.WideLoadLineData();
    });
    btnLoadGraphics512 = AddDriverButton(panel, "btnLoadGraphics512", "Загрузка графики 512", "LoadGraphics512",
                                         [this] { btnLoadGraphics512Click(); });
    // Sends only the line range; the pixels must have been loaded before. Unlike the extended
    // prints it does not apply the flags.
    btnDraw = AddDriverButton(panel, "btnDraw", "Печать изображения", "Draw", [this] {
        TDriver& driver = Driver();
        driver.setFirstLineNumber(seFirstLineNumber->value());
        driver.setLastLineNumber(seLastLineNumber->value());
        driver.Draw();
    });
    btnDrawEx = AddDriverButton(panel, "btnDrawEx", "Расширенная печать", "DrawEx", [this] {
        SetRange();
        Driver().DrawEx();
    });
    btnDrawScale = AddDriverButton(panel, "btnDrawScale", "Печать с масштабир.", "DrawScale", [this] {
        SetScale();
        Driver().DrawScale();
    });
    btnPrintGraphics512 =
        AddDriverButton(panel, "btnPrintGraphics512", "Печать графики 512", "PrintGraphics512", [this] {
            SetScale();
            Driver().PrintGraphics512();
        });
    btnMonochrome1 = AddLocalButton(panel, "btnMonochrome1", N_("Монохромизировать1"), "",
                                    [this] { Convert(&MonochromeImage, FPicture.width); });
    btnMonochrome2 = AddLocalButton(panel, "btnMonochrome2", N_("Монохромизировать2"), "",
                                    [this] { Convert(&MonochromeImage2, 2 * FPicture.width); });
    LayButtons(panel,
               {btnOpen, btnLoadImage, btnLoadImageEx, btnWideLoad, btnLoadGraphics512, btnDraw, btnDrawEx,
                btnDrawScale, btnPrintGraphics512, btnMonochrome1, btnMonochrome2},
               3);
}

// Convert passes FPicture itself, in which case the assignment changes nothing and the call serves
// to refresh the preview and the size.
void TfmPrintImage::SetPicture(const TRasterImage& picture)
{
    FPicture = picture;
    Image->setPixmap(QPixmap::fromImage(QImageFromRaster(FPicture)));
    lblImageSize->setText(QString("%1x%2").arg(FPicture.width).arg(FPicture.height));
}

void TfmPrintImage::btnOpenClick()
{
    const QString name = Ui().getOpenFileNameIn(this, QString(), ProgramFolder(), "Bitmaps (*.bmp)");
    if (name.isEmpty())
        return;
    // The picture is shown before the driver is asked, so it can be viewed and converted even if
    // the query below fails. An unreadable file raises here and leaves the old picture.
    SetPicture(LoadRasterImage(name));
    TDriver& driver = Driver();
    driver.setModelParamNumber(27);
    // Without the parameter the line fields keep their values.
    if (driver.ReadModelParamValue() != 0)
        return;
    const int first = driver.ModelParamValue().toInt();
    seFirstLineNumber->setValue(first);
    // The last line is inclusive, hence the -1: a first line of 11 and a height of 50 give 60.
    seLastLineNumber->setValue(first + FPicture.height - 1);
}

void TfmPrintImage::StartProgress(int maximum)
{
    // A QProgressBar with both limits at 0 turns into a busy indicator, so the maximum is at least
    // 1.
    ProgressBar->setRange(0, std::max(maximum, 1));
    ProgressBar->setValue(0);
    ProgressBar->show();
}

// Reads the result of the last driver command, so it must be called before another command
// replaces it. What a Yes means is up to the caller: LoadRows and btnLoadGraphics512Click repeat
// the failed command, while LoadBlockGraphics moves on.
bool TfmPrintImage::ContinueExecution()
{
    TDriver& driver = Driver();
    const std::string text = Format("Error %d: %s\n\rContinue?", {driver.ResultCode(), driver.ResultCodeDescription()});
    return Ui().confirm(this, ApplicationTitle(), QString::fromStdString(text));
}

void TfmPrintImage::LoadRows(int rowCount, int lineBase, int bufferType, int (TVmTallyx::*method)())
{
    if (FPicture.isEmpty())
        return;
    StartProgress(rowCount);
    try {
        TDriver& driver = Driver();
        for (int row = 0; row < rowCount;) {
            ProgressBar->setValue(row);
            driver.setLineNumber(row + lineBase);
            driver.setLineData(GetLineData(FPicture, row, bufferType, false));
            // The row advances only on success, which is what makes a repeat possible.
            if ((driver.*method)() == 0)
                ++row;
            else if (!ContinueExecution())
                break; // Yes tries the same row again
        }
    } catch (...) {
        // The bar is hidden on this path as well, and the exception goes on to the caller.
        ProgressBar->hide();
        throw;
    }
    ProgressBar->hide();
}

// Sends several rows per command, numbered from the driver's first draw line and not from the
// field on the page. With 10 rows per command and a height of 25, the commands carry rows 0-9,
// 10-19 and 20-24, at offsets 0, 10 and 20 from that line.
void TfmPrintImage::LoadBlockGraphics()
{
    TDriver& driver = Driver();
    const int rowsPerCommand = BlockRowsPerCommand(driver.MaxCmdLength());
    // With zero rows per command the loop below would never advance, so this case has to stop
    // here.
    if (rowsPerCommand <= 0)
        throw std::runtime_error(
            GetResText("Длина команды модели слишком мала для загрузки графики блоками").toStdString());
    const int firstDrawLine = driver.FirstDrawLine();
    StartProgress(FPicture.height);
    try {
        for (int row = 0; row < FPicture.height;) {
            ProgressBar->setValue(row);
            driver.setLineNumber(row + firstDrawLine);
            // The inner loop appends to the LineData property, so it must start empty, or the
            // previous block would be sent again in front of the new one.
            driver.setLineData(std::string());
            const int end = std::min(row + rowsPerCommand, FPicture.height);
            for (int r = row; r < end; ++r)
                driver.setLineData(driver.LineData() + GetLineData(FPicture, r, 0, false));
            row = end;
            // A failed block is not sent again: Yes goes on with the next one.
            if (driver.LoadLineDataEx() != 0 && !ContinueExecution())
                break;
        }
    } catch (...) {
        ProgressBar->hide();
        throw;
    }
    ProgressBar->hide();
}

void TfmPrintImage::btnLoadGraphics512Click()
{
    if (FPicture.isEmpty())
        return;
    TDriver& driver = Driver();
    const int bufferType = cbGraphBufferType->currentIndex();
    const int first = seFirstLineNumber->value();
    // The first row is built just to measure its length; that length determines how many rows fit
    // into one command and is also sent as LineLength.
    const int lineBytes = static_cast<int>(GetLineData(FPicture, 0, bufferType, true).size());
    const int rowsPerCommand = Graphics512RowsPerCommand(driver.MaxCmdLength(), lineBytes);
    if (rowsPerCommand <= 0)
        throw std::runtime_error(
            GetResText("Длина команды модели слишком мала для загрузки графики блоками").toStdString());
    StartProgress(FPicture.height);
    try {
        for (int p = 1;;) {
            driver.setFirstLineNumber(first + p - 1);
            driver.setLineLength(lineBytes);
            const TRowBlock block = GetBlockData(FPicture, bufferType, p, rowsPerCommand);
            driver.setLineData(block.data);
            // An empty block means that no rows are left, so nothing is sent.
            if (driver.LineData().empty())
                break;
            // For this command LineNumber carries the number of rows in the block; their position
            // is in FirstLineNumber.
            driver.setLineNumber(block.taken);
            driver.setGraphBufferType(bufferType);
            if (driver.LoadGraphics512() == 0) {
                // Moves by the rows actually taken, which can be fewer in the last block; p - 1 is
                // then the count of rows sent.
                p += block.taken;
                ProgressBar->setValue(p - 1);
                if (block.atEnd)
                    break;
            } else if (!ContinueExecution()) {
                break; // Yes sends the same block again, the last one too
            }
        }
    } catch (...) {
        ProgressBar->hide();
        throw;
    }
    ProgressBar->hide();
}

void TfmPrintImage::SetRange()
{
    TDriver& driver = Driver();
    Flags.Apply(driver, true);
    driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setLastLineNumber(seLastLineNumber->value());
}

// Builds on SetRange, so the scaled print and the 512 print get the flags and the line range as
// well as both factors.
void TfmPrintImage::SetScale()
{
    SetRange();
    Driver().setVertScale(edtVertScale->value());
    Driver().setHorizScale(edtHorizScale->value());
}

// The conversion changes FPicture in place, so the colours are gone until the file is opened
// again, and a second conversion works on the result of the first.
void TfmPrintImage::Convert(void (*conversion)(TRasterImage&, const TProgress&), int progressMax)
{
    if (FPicture.isEmpty())
        return;
    StartProgress(progressMax);
    conversion(FPicture, [this](int position) { ProgressBar->setValue(position); });
    ProgressBar->hide();
    // Only FPicture has changed so far; this call brings the preview up to date.
    SetPicture(FPicture);
}
