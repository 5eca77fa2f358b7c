/*
 * Copies a chosen image file to the SD card block by block and can format the card. A write button
 * picks the file, WriteFile checks the register's status and the file size, and Upload sends the
 * blocks while showing progress. The stop button only sets a flag, which Upload tests after each
 * block it has sent. The driver object carries the file type, block number and block data between
 * calls, so they must be set before the block is loaded.
 */
#include "fmuSDCard.h"

#include "FileUtils.h"
#include "LangTranslate.h"
#include "PrintPageKit.h"
#include "UiServices.h"
#include "UploadBlocks.h"
#include "untDriver.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

TfmSDCard::TfmSDCard(QWidget* owner) : TPage(owner)
{
    setObjectName("fmSDCard");
    setWindowTitle("SD-карта");
    auto* layout = new QVBoxLayout(this);
    btnWriteLoader = new QPushButton("Загрузить файл загрузчика на SD-карту...", this);
    btnWriteLoader->setObjectName("btnWriteLoader");
    btnWriteLoader->setToolTip("LoadBlockOnSDCard");
    connect(btnWriteLoader, &QPushButton::clicked, this, [this] { ChooseAndWrite(kSDLoader); });
    btnWriteFirmware = new QPushButton("Загрузить файл прошивки на SD-карту...", this);
    btnWriteFirmware->setObjectName("btnWriteFirmware");
    btnWriteFirmware->setToolTip("LoadBlockOnSDCard");
    connect(btnWriteFirmware, &QPushButton::clicked, this, [this] { ChooseAndWrite(kSDFirmware); });
    btnStop = new QPushButton("Прервать", this);
    btnStop->setObjectName("btnStop");
    btnStop->setEnabled(false);
    connect(btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
    lblLoading = new QLabel("Загрузка: 0%", this);
    lblLoading->setObjectName("lblLoading");
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(false);
    lblSuccess = new QLabel("Запись прошла успешно", this);
    lblSuccess->setObjectName("lblSuccess");
    lblSuccess->setWordWrap(true);
    lblSuccess->hide();
    // Formatting goes through AddDriverButton, while the write buttons are connected directly
    // because WriteFile opens its own stoppable operation once a file is chosen.
    btnFormatSDCard = AddDriverButton(this, "btnFormatSDCard", "Отформатировать SD-карту", "ExchangeBytes",
                                      [this] { btnFormatSDCardClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{btnWriteLoader, btnWriteFirmware, btnStop, lblLoading, Progress,
                                                      lblSuccess, btnFormatSDCard})
        layout->addWidget(w);
    layout->addStretch(1);
    TranslatePage();
}

TfmSDCard::~TfmSDCard() { FStopFlag = true; }

void TfmSDCard::ChooseAndWrite(int kind)
{
    const QString fileName = Ui().getOpenFileName(this, QString(), "*.bin (*.bin);;*.* (*)");
    // A cancelled dialog returns an empty name, and nothing is started.
    if (!fileName.isEmpty())
        WriteFile(fileName, kind);
}

void TfmSDCard::WriteFile(const QString& fileName, int kind)
{
    RunStoppable(this, {btnStop}, [&] {
        btnStop->setEnabled(false); // on once the blocks go
        try {
            TDriver& driver = Driver();
            Check(driver.GetECRStatus());
            // Read after the status request has succeeded and before the first block; Upload needs
            // it to decide on the closing block.
            const std::string softVersion = driver.ECRSoftVersion();
            lblLoading->setText(GetResText("Загрузка: 0%"));
            Progress->setValue(0);
            lblSuccess->hide();
            PumpEvents();
            driver.setFileType(kind);
            const std::string data = ReadFileData(fileName.toStdString());
            // The size check follows the kind asked for, whatever the driver keeps.
            if (!SDCardSizeValid(kind, data.size()))
                throw std::runtime_error("Invalid file size");
            Upload(data, kind, softVersion);
            lblSuccess->setText(GetResText("Запись прошла успешно"));
            lblSuccess->show();
        } catch (...) {
            // Puts the driver's error into the label if there is one, then lets the exception go
            // on. A wrong file size is not a driver result, so by itself it leaves the label
            // hidden.
            ShowLastError();
            throw;
        }
        ShowLastError();
    });
}

void TfmSDCard::Upload(const std::string& data, int kind, const std::string& softVersion)
{
    TDriver& driver = Driver();
    Progress->setRange(0, 100);
    Progress->setValue(1);
    btnStop->setEnabled(true);
    // Clears a stop left from an earlier run, which would otherwise end this upload after its
    // first block.
    FStopFlag = false;
    driver.setBlockNumber(0);
    const std::vector<std::string> blocks = SplitIntoBlocks(data, kSDBlockSize);
    for (size_t i = 0; i < blocks.size(); ++i) {
        driver.setBlockData(blocks[i]); // raw bytes
        Check(driver.LoadBlockOnSDCard());
        // Blocks are numbered from 0 and the number moves on only after a successful load. With
        // 128-byte blocks, 300 bytes go as blocks 0, 1 and 2, and the driver is left at number 3.
        driver.setBlockNumber(driver.BlockNumber() + 1);
        // Progress is taken from the offset where the block starts: the third block of 300 bytes
        // passes 256, not 300.
        Progress->setValue(SDCardProgress(i * kSDBlockSize, data.size()));
        lblLoading->setText(GetResText("Загрузка: %1%").arg(Progress->value()));
        if (FStopFlag)
            throw std::runtime_error(GetResText("Операция отменена").toStdString());
        // Lets the window repaint and a click on the stop button arrive. The click is handled on
        // this same thread, so a plain bool is enough, and it takes effect after the next block.
        PumpEvents();
    }
    // Some images need an empty block at the end. It uses the number following the last data
    // block, which the loop has already set.
    if (SDCardNeedsClosingBlock(kind, data.size(), softVersion)) {
        driver.setBlockData(std::string());
        Check(driver.LoadBlockOnSDCard());
    }
}

void TfmSDCard::ShowLastError()
{
    TDriver& driver = Driver();
    // A zero result code leaves the label as it is, so after a good upload the success text stays.
    if (driver.ResultCode() != 0) {
        lblSuccess->setText(GetResText("Ошибка: ") + QString::fromStdString(driver.ResultCodeDescription()));
        lblSuccess->show();
    }
}

void TfmSDCard::btnFormatSDCardClick()
{
    // Formatting erases the card: asked first, "No" is the default.
    if (!Ui().ask(this, GetResText("Отформатировать SD-карту"), GetResText("Вы уверены?"), BoxKinds::WarningYesNo))
        return;
    Check(Driver().SendCommand({0xFE, 0x04, 0x00, 0x00, 0x00, 0x00}));
}
