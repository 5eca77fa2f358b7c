#pragma once

#include "untPages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TFNNotificationArchive;

// "Архив ФН": the fiscal storage's archive exported for the marking operator, and the
// notifications about sold marked goods exported to a notification archive file and then
// confirmed to the fiscal storage. Both loops run on the user-interface thread; while one runs
// only the stop button takes input and the window does not close.
class TfmFNArchive : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNArchive(QWidget* owner = nullptr);
    void UpdatePage() override;

    QSpinBox* seFirstDocumentNumber;
    QSpinBox* seLastDocumentNumber;
    QPushButton* btnReadFNArchive;
    QPushButton* btnReadLastDoc;
    QCheckBox* chkIncludeMarkingOnly;
    QProgressBar* Progress;
    QLabel* lblPercent;
    QPushButton* btnStop;
    QLineEdit* edtFirstNotification;
    QLineEdit* edtNotificationCount;
    QCheckBox* chkDownloadAll;
    QPushButton* btnGetNotificationCount;
    QPushButton* btnSaveNotifications;

    bool Running() const { return FRunning; } // a loop of the page runs

private:
    void BuildArchive(QWidget* parent);
    void BuildNotifications(QWidget* parent);
    QPushButton* AddRunButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                              std::function<void()> body);
    void UpdateForm();
    void StepProgress(int64_t position, int64_t maximum);
    // Appends "." + extension unless the name ends so; false when the operator keeps an
    // existing file of the final name.
    bool WithExtension(QString& fileName, const QString& extension);
    void btnReadFNArchiveClick();
    void btnSaveNotificationsClick();
    // Reads the wanted notifications into the archive; false when there is nothing to export.
    bool ReadNotifications(TFNNotificationArchive& archive, int64_t wantedFirst, bool all, int64_t count);
    void ConfirmNotifications(const TFNNotificationArchive& archive);

    std::atomic<bool> FStopFlag{false};
    bool FRunning = false;
    int64_t FNotificationSteps = 0; // reading and confirming; 0 when the count is unknown
};

// "Arc_%.16d_%.2d_%.2d" of the serial number (trimmed, read as a 64-bit integer) and the range.
std::string GetDefaultFileName(const std::string& serialNumber, int first, int last);
// The FFD version byte for the notification archive, by model.
int GetFFDVersion();
// The percentage shown: position * 100 / maximum, rounded half to even (64-bit safe).
int PercentOf(int64_t position, int64_t maximum);
