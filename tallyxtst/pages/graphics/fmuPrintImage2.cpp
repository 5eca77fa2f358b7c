/*
 * Shows a page on which the operator picks a bitmap, has the driver load it by name and prints a
 * range of its rows. Choosing a file fills edtFileName and the preview; loading hands that name
 * and the two options to the driver and copies the row range it reports into the spin boxes. Both
 * print buttons send the range back. Loading has to come before printing, because the print calls
 * pass row numbers and no file name.
 */
#include "fmuPrintImage2.h"
#include "LangTranslate.h"

#include "PageWidgets.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

TfmPrintImage2::TfmPrintImage2(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintImage2");
    setWindowTitle("Изображение из файла");
    QVBoxLayout* body = CreatePageBody(this);
    QGroupBox* group = AddGroup(body, "gbImage", N_("Изображение"));
    QWidget* form = AddFormPanel(group);
    edtFileName = AddRow(form, "Файл:", "edtFileName", CreateEdit(form, "", 4096));
    edtFileName->setToolTip("FileName");
    Image = new QLabel(group);
    Image->setObjectName("Image");
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumHeight(60);
    Image->setMaximumHeight(120);
    group->layout()->addWidget(Image);
    chkCenterImage = new QCheckBox("Центрировать", group);
    chkCenterImage->setObjectName("chkCenterImage");
    chkCenterImage->setChecked(true);
    chkCenterImage->setToolTip("CenterImage");
    group->layout()->addWidget(chkCenterImage);
    chkShowProgress = new QCheckBox("Прогресс", group);
    chkShowProgress->setObjectName("chkShowProgress");
    chkShowProgress->setToolTip("ShowProgress");
    group->layout()->addWidget(chkShowProgress);
    QWidget* rows = AddFormPanel(group);
    seFirstLineNumber = AddRow(rows, "Номер первой строки:", "seFirstLineNumber", CreateSpin(rows, 0, INT_MAX, 1));
    seFirstLineNumber->setToolTip("FirstLineNumber");
    seLastLineNumber = AddRow(rows, "Номер последней строки:", "seLastLineNumber", CreateSpin(rows, 0, INT_MAX, 200));
    seLastLineNumber->setToolTip("LastLineNumber");
    group->layout()->addWidget(Flags.Create(group, false, true));
    QWidget* buttons = AddButtonPanel(group);
    btnOpen = AddLocalButton(buttons, "btnOpen", N_("Открыть"), "", [this] { btnOpenClick(); });
    btnLoadImage =
        AddDriverButton(buttons, "btnLoadImage", "Загрузить из файла", "LoadImage", [this] { btnLoadImageClick(); });
    btnDraw = AddDriverButton(buttons, "btnDraw", "Печать", "Draw", [this] {
        TDriver& driver = Driver();
        driver.setFirstLineNumber(seFirstLineNumber->value());
        driver.setLastLineNumber(seLastLineNumber->value());
        driver.Draw();
    });
    // DrawEx differs from Draw in that the page's print flags are applied first; btnDraw sends the
    // row range alone, so the flag boxes have no part in it.
    btnDrawEx = AddDriverButton(buttons, "btnDrawEx", "Расширенная печать", "DrawEx", [this] {
        TDriver& driver = Driver();
        Flags.Apply(driver, true);
        driver.setFirstLineNumber(seFirstLineNumber->value());
        driver.setLastLineNumber(seLastLineNumber->value());
        driver.DrawEx();
    });
    LayButtons(buttons, {btnOpen, btnLoadImage, btnDraw, btnDrawEx});
    TranslatePage();
}

void TfmPrintImage2::btnOpenClick()
{
    // The dialog starts from the name already in the field; with an empty field it starts from the
    // folder of the program's own module.
    QString dir = edtFileName->text();
    if (dir.isEmpty())
        dir = QFileInfo(QString::fromStdString(GetModuleFileName())).absolutePath();
    const QString name = Ui().getOpenFileNameIn(this, QString(), dir, "Bitmaps (*.bmp)");
    if (name.isEmpty())
        return;
    QPixmap picture(name);
    // Only the preview is shrunk, and the driver still gets the full file by name. A picture 480
    // high and 640 wide is shown as 120 by 160, since scaledToHeight keeps the proportions; one of
    // 120 rows or fewer is shown at its own size.
    Image->setPixmap(picture.height() > 120 ? picture.scaledToHeight(120) : picture);
    edtFileName->setText(name);
}

void TfmPrintImage2::btnLoadImageClick()
{
    TDriver& driver = Driver();
    // LineNumber is also written by the line printing page, where it holds a repeat count of up to
    // 65535, so it is set to 1 before each load.
    driver.setLineNumber(1);
    driver.setShowProgress(chkShowProgress->isChecked());
    driver.setCenterImage(chkCenterImage->isChecked());
    driver.setFileName(EditText(edtFileName));
    driver.LoadImage();
    // The range comes back from the driver, so the next print uses it without retyping.
    seFirstLineNumber->setValue(driver.FirstLineNumber());
    seLastLineNumber->setValue(driver.LastLineNumber());
}
