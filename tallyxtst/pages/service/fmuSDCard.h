#pragma once

#include "untPages.h"

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// "SD-карта": copies a loader or firmware image onto the register's SD card in 128-byte blocks,
// and formats the card.
class TfmSDCard : public TPage
{
    Q_OBJECT
public:
    explicit TfmSDCard(QWidget* owner = nullptr);
    ~TfmSDCard() override;

    QPushButton* btnWriteLoader;
    QPushButton* btnWriteFirmware;
    QPushButton* btnStop;
    QPushButton* btnFormatSDCard;
    QProgressBar* Progress;
    QLabel* lblLoading;
    QLabel* lblSuccess;

    // Uploads the file as an image of that kind (0 loader, 1 firmware).
    void WriteFile(const QString& fileName, int kind);

private:
    void ChooseAndWrite(int kind);
    void Upload(const std::string& data, int kind, const std::string& softVersion);
    void ShowLastError();
    void btnFormatSDCardClick();

    bool FStopFlag = false;
};
