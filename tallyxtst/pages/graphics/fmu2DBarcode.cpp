/*
 * Builds a page that prints a two-dimensional barcode by two routes. On the file route the bytes
 * are read into FileData, sent to the driver as numbered blocks and then printed from those
 * blocks, so the order is open, load, print. On the string route one command loads and prints the
 * text of the edit. Both print handlers take type, parameters, alignment and the delayed flag from
 * SetCommon. The five parameter fields are generic, and the selected type decides only what their
 * labels say.
 */
#include "fmu2DBarcode.h"

#include "BarcodeKit.h"
#include "FileUtils.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "StringUtils.h"
#include "UiServices.h"
#include "UploadBlocks.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// The position of an entry is also its position in the combo and in FCaptions, while code is the
// number the driver gets: the last entry sits at position 4 but sends 131.
struct T2DType
{
    const char* entry;
    int code;
    // One caption for each of BarcodeParameter1 to BarcodeParameter5, in that order. A type with
    // fewer parameters still fills all five slots, because CreateParams and UpdateCaptions go
    // through every one.
    const char* captions[5];
};
// FCaptions holds five lists and is filled by index from this table, so a sixth entry here needs a
// larger array there.
const T2DType k2DTypes[] = {
    {"PDF 417",
     0,
     {N_("Количество столбцов:"), N_("Количество рядов:"), N_("Ширина:"), N_("Высота:"), N_("Ур. коррекц. ошибок:")}},
    {"DATAMATRIX",
     1,
     {N_("Схема кодирования:"), N_("Поворот:"), N_("Размер точки:"), N_("Размер символа:"), N_("Не используется")}},
    {"AZTEC",
     2,
     {N_("Схема кодирования:"), N_("Не используется"), N_("Размер точки:"), N_("Размер символа:"),
      N_("Ур. коррекц. ошибок:")}},
    {"QR Code",
     3,
     {N_("Версия, 0=авто:"), N_("Маска, 0=авто:"), N_("Размер точки, 3-8:"), N_("Не используется"),
      N_("Ур. коррекц. ошибок, 0-3:")}},
    {N_("ЕГАИС"),
     131,
     {N_("Версия, 0=авто:"), N_("Маска, 0=авто:"), N_("Размер точки, 3-8:"), N_("Не используется"),
      N_("Ур. коррекц. ошибок, 0-3:")}},
};
// Start values of the five fields. A change of type swaps the captions but leaves the numbers
// alone; the 6 fits the 3-8 dot size that the QR captions name.
const int kParameterDefaults[5] = {0, 0, 6, 0, 2};
} // namespace

Tfm2DBarcode::Tfm2DBarcode(QWidget* owner) : TPage(owner)
{
    setObjectName("fm2DBarcode");
    setWindowTitle("2D штрихкод");
    QVBoxLayout* body = CreatePageBody(this);
    CreateParams(body);
    CreateFileGroup(body);
    CreateStringGroup(body);
    body->addStretch(1);
    TranslatePage();
    // Comes after TranslatePage so that the labels end up with the captions of the selected type.
    UpdateCaptions();
}

void Tfm2DBarcode::CreateParams(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbParams", N_("Параметры"));
    QWidget* form = AddFormPanel(group);
    auto* layout = static_cast<QFormLayout*>(form->layout());
    cbBarcodeType = AddRow(form, "Тип штрихкода:", "cbBarcodeType", CreateCombo(form));
    cbBarcodeType->setToolTip("BarcodeType");
    for (size_t t = 0; t < std::size(k2DTypes); ++t) {
        cbBarcodeType->addItem(GetResText(k2DTypes[t].entry), k2DTypes[t].code);
        for (const char* caption : k2DTypes[t].captions)
            FCaptions[t] << GetResText(caption);
    }
    cbBarcodeType->setCurrentIndex(0);
    // Connected only once the list is filled: adding the first item to an empty combo already
    // changes the index, and UpdateCaptions would then write to labels that are still null.
    connect(cbBarcodeType, &QComboBox::currentIndexChanged, this, [this] { UpdateCaptions(); });
    for (int i = 0; i < 5; ++i) {
        lblParameter[i] = new QLabel(form);
        lblParameter[i]->setObjectName(QString("lblParameter%1").arg(i + 1));
        seParameter[i] = CreateSpin(form, 0, 255, kParameterDefaults[i]);
        seParameter[i]->setObjectName(QString("seParameter%1").arg(i + 1));
        seParameter[i]->setToolTip(QString("BarcodeParameter%1").arg(i + 1));
        lblParameter[i]->setBuddy(seParameter[i]);
        layout->addRow(lblParameter[i], seParameter[i]);
    }
    cbAlignment = AddRow(form, "Выравнивание:", "cbAlignment", CreateAlignmentCombo(form));
    cbAlignment->setToolTip("BarcodeAlignment");
    chkDelayedPrint = new QCheckBox("Отложенная печать", group);
    chkDelayedPrint->setObjectName("chkDelayedPrint");
    group->layout()->addWidget(chkDelayedPrint);
    chkCut = new QCheckBox("Выполнять отрезку", group);
    chkCut->setObjectName("chkCut");
    group->layout()->addWidget(chkCut);
}

void Tfm2DBarcode::CreateFileGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbFile", N_("Данные из файла"));
    QWidget* form = AddFormPanel(group);
    seBarcodeDataLength = AddRow(form, "Длина данных:", "seBarcodeDataLength", CreateSpin(form, 0, 65535, 0));
    seBarcodeDataLength->setToolTip("BarcodeDataLength");
    seStartBlockNumber = AddRow(form, "Начальный блок:", "seStartBlockNumber", CreateSpin(form, 0, 255, 0));
    seStartBlockNumber->setToolTip("BarcodeStartBlockNumber");
    lblFileStatus = new QLabel("Файл не открыт", group);
    lblFileStatus->setObjectName("lblFileStatus");
    group->layout()->addWidget(lblFileStatus);
    QWidget* buttons = AddButtonPanel(group);
    btnOpenFile = AddLocalButton(buttons, "btnOpenFile", N_("Открыть файл"), "", [this] { btnOpenFileClick(); });
    btnLoadData =
        AddDriverButton(buttons, "btnLoadData", "Загрузить данные", "LoadBlockData", [this] { btnLoadDataClick(); });
    // Prints what btnLoadDataClick has already put into the driver; FileData itself is not sent
    // here. The length and start block come from the fields, which loading fills in and the user
    // can still change.
    btnPrintFromFile = AddDriverButton(buttons, "btnPrintFromFile", "Распечатать ШК", "Print2DBarcode", [this] {
        TDriver& driver = Driver();
        driver.setBarcodeType(SelectedCode(cbBarcodeType));
        driver.setBarcodeDataLength(seBarcodeDataLength->value());
        SetCommon();
        Check(driver.Print2DBarcode());
        if (chkCut->isChecked())
            BarcodeCut(false, false);
    });
    LayButtons(buttons, {btnOpenFile, btnLoadData, btnPrintFromFile}, 3);
}

void Tfm2DBarcode::CreateStringGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbString", N_("Данные из строки"));
    QWidget* form = AddFormPanel(group);
    edtBarcode = AddRow(form, "Штрихкод:", "edtBarcode", CreateEdit(form, "12345678901234567890"));
    edtBarcode->setToolTip("BarCode");
    QWidget* buttons = AddButtonPanel(group);
    // The text travels in BarCode and one command loads and prints it, so this route needs no
    // earlier block loading and leaves the data length alone.
    btnPrintString = AddDriverButton(buttons, "btnPrintString", "Распечатать ШК", "LoadAndPrint2DBarcode", [this] {
        TDriver& driver = Driver();
        driver.setBarCode(EditText(edtBarcode));
        SetCommon();
        driver.LoadAndPrint2DBarcode();
        if (chkCut->isChecked())
            BarcodeCut(false, false);
    });
    LayButtons(buttons, {btnPrintString});
}

void Tfm2DBarcode::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    UpdateCaptions();
}

void Tfm2DBarcode::UpdateCaptions()
{
    const int type = cbBarcodeType->currentIndex();
    // A combo without a selection reports -1, which must not index FCaptions.
    if (type < 0 || type >= static_cast<int>(FCaptions.size()))
        return;
    for (int i = 0; i < 5; ++i)
        lblParameter[i]->setText(FCaptions[type][i]);
}

void Tfm2DBarcode::SetCommon()
{
    TDriver& driver = Driver();
    driver.setBarcodeType(SelectedCode(cbBarcodeType));
    driver.setBarcodeStartBlockNumber(seStartBlockNumber->value());
    driver.setBarcodeParameter1(seParameter[0]->value());
    driver.setBarcodeParameter2(seParameter[1]->value());
    driver.setBarcodeParameter3(seParameter[2]->value());
    driver.setBarcodeParameter4(seParameter[3]->value());
    driver.setBarcodeParameter5(seParameter[4]->value());
    // Alignment is sent as the list position: 0 centre, 1 left, 2 right.
    driver.setBarcodeAlignment(cbAlignment->currentIndex());
    driver.setDelayedPrint(chkDelayedPrint->isChecked());
}

void Tfm2DBarcode::btnOpenFileClick()
{
    const QString dir = QFileInfo(QString::fromStdString(GetModuleFileName())).absolutePath();
    const QString name = Ui().getOpenFileNameIn(this, QString(), dir, "*.* (*)");
    // A cancelled dialog gives an empty name; the bytes and status of the earlier file then stay.
    if (name.isEmpty())
        return;
    FileData = ReadFileData(name.toStdString());
    lblFileStatus->setText(GetResText("Файл открыт, длина %1 байт").arg(FileData.size()));
}

// Sends FileData in 64-byte blocks numbered from 0. A file of 150 bytes goes out as blocks 0, 1
// and 2 with 64, 64 and 22 bytes, and the length field then shows 150.
void Tfm2DBarcode::btnLoadDataClick()
{
    // Block numbers and the data length field bound what one symbol can take.
    if (FileData.size() > Max2DFileLength())
        throw std::runtime_error(GetResText("Файл слишком велик: %1 байт, не более %2 байт")
                                     .arg(FileData.size())
                                     .arg(Max2DFileLength())
                                     .toStdString());
    TDriver& driver = Driver();
    const std::vector<std::string> blocks = SplitIntoBlocks(FileData, k2DBlockSize);
    for (size_t i = 0; i < blocks.size(); ++i) {
        driver.setBlockType(0);
        driver.setBlockNumber(static_cast<int>(i));
        driver.setBlockDataHex(StrToHexSpaced(blocks[i], true));
        Check(driver.LoadBlockData());
    }
    // Numbering began at 0, so printing has to start there too. The length is the byte count, not
    // the block count. Both fields are set after the loop, so an exception during loading leaves
    // their old values.
    seStartBlockNumber->setValue(0);
    seBarcodeDataLength->setValue(static_cast<int>(FileData.size()));
}
