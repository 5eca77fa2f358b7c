/*
 * Exports two kinds of data from the fiscal storage: a range of documents that the driver saves as
 * an archive file, and notifications that are collected in memory, saved, and then confirmed one
 * by one. Both share the progress bar, the percent label, the stop flag and the running flag.
 * Their loops pump window events after each item, which is how a click on the stop button gets
 * through while the loop runs. For notifications the order is fixed: ReadNotifications sets the
 * step count that ConfirmNotifications continues from, and the file is saved between the two.
 */
#include "fmuFNArchive.h"

#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "fmuNotificationRead.h"
#include "untDriver.h"
#include "untFNNotificationArchive.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// The document inputs need this as an explicit limit, because a QSpinBox stops at 99 by default.
constexpr int kMaxDocumentNumber = std::numeric_limits<int>::max();

// Gives a stop by the user the form of an error, so it unwinds through the callers and skips
// whatever would follow, such as saving.
[[noreturn]] void stoppedByUser() { throw std::runtime_error(GetResText("Прервано пользователем").toStdString()); }

} // namespace

// The precision pads with zeros: the serial number to 16 digits, the document numbers to at least
// 2. Serial "123" with documents 1 to 250 gives "Arc_0000000000000123_01_250". The serial is
// trimmed and converted to a number first, so it must consist of digits.
std::string GetDefaultFileName(const std::string& serialNumber, int first, int last)
{
    return Format("Arc_%.16d_%.2d_%.2d", {StrToInt64(TrimText(serialNumber)), first, last});
}

// The place of the value in the device tables depends on the model. Model 19 is tested first and
// so has its own cell whatever IsModelType2 says of it, and model 37 is kept out of the type 2
// branch and uses the general cell.
int GetFFDVersion()
{
    TDriver& driver = Driver();
    const int model = driver.GetModelID();
    int value;
    if (model == 19)
        value = driver.ReadTableInt(10, 1, 4);
    else if (TDriver::IsModelType2(model) && model != 37)
        value = driver.ReadTableInt(10, 1, 29);
    else
        value = driver.ReadTableInt(17, 1, 17);
    // Only the low byte is kept, so a stored 260 would give 4.
    return value & 0xFF;
}

// Multiplies as floating point, so large positions cannot overflow. For example, 1 of 3 gives 33,
// and 3 of 8 is 37.5 and gives 38. A maximum of 0 or less gives 0 instead of a division by zero.
int PercentOf(int64_t position, int64_t maximum)
{
    return maximum > 0
               ? static_cast<int>(RoundHalfEven(static_cast<double>(position) * 100.0 / static_cast<double>(maximum)))
               : 0;
}

TfmFNArchive::TfmFNArchive(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNArchive");
    setWindowTitle("Архив ФН");
    // Must exist before the two Build methods run, since each adds its group box to the layout of
    // the parent it is given.
    auto* layout = new QVBoxLayout(this);
    BuildArchive(this);
    BuildNotifications(this);
    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(false);
    lblPercent = new QLabel("0%", this);
    lblPercent->setObjectName("lblPercent");
    // Reserves room for the widest text, so the bar does not change its width as the percentage
    // grows.
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance("100%") + 4);
    btnStop = new QPushButton("Прервать", this);
    btnStop->setObjectName("btnStop");
    btnStop->setEnabled(false);
    // The click only raises a flag. The running loop sees it at its next test, so the driver call
    // in progress is always finished first.
    connect(btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(lblPercent);
    progressRow->addWidget(btnStop);
    layout->addLayout(progressRow);
    layout->addStretch(1);
    connect(chkDownloadAll, &QCheckBox::toggled, this, [this] { UpdateForm(); });
    TranslatePage();
    UpdateForm();
}

void TfmFNArchive::BuildArchive(QWidget* parent)
{
    auto* box = new QGroupBox("Выгрузка архива ФН (для ЦРПТ)", parent);
    box->setObjectName("gbArchive");
    auto* column = new QVBoxLayout(box);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    // Both document inputs start at 1 and accept no less, so the archive loop never gets a zero or
    // negative number.
    auto spin = [fields] {
        auto* edit = new QSpinBox(fields);
        edit->setRange(1, kMaxDocumentNumber);
        edit->setValue(1);
        return edit;
    };
    seFirstDocumentNumber = AddRow(fields, "Номер первого ФД:", "seFirstDocumentNumber", spin());
    seLastDocumentNumber = AddRow(fields, "Номер последнего ФД:", "seLastDocumentNumber", spin());
    column->addWidget(fields);
    chkIncludeMarkingOnly = new QCheckBox("Включать только чеки с тегом 1162", box);
    chkIncludeMarkingOnly->setObjectName("chkIncludeMarkingOnly");
    column->addWidget(chkIncludeMarkingOnly);
    auto* row = new QHBoxLayout;
    btnReadFNArchive = AddRunButton(box, "btnReadFNArchive", N_("Прочитать и сохранить архив ФН в файл..."),
                                    N_("Сохранить архив ФН в файл (ResetECR, FNBeginReadArchive, FNReadArchiveItem, "
                                       "FNSaveArchive). ResetECR может отменить открытый документ"),
                                    [this] { btnReadFNArchiveClick(); });
    btnReadLastDoc = AddRunButton(box, "btnReadLastDoc", N_("Прочитать номер последнего ФД"), "FNGetStatus", [this] {
        TDriver& driver = Driver();
        Check(driver.FNGetStatus());
        // The spin box clamps what it is given, so a document number of 0 from the driver shows as
        // 1.
        seLastDocumentNumber->setValue(driver.DocumentNumber());
    });
    row->addWidget(btnReadFNArchive);
    row->addWidget(btnReadLastDoc);
    row->addStretch(1);
    column->addLayout(row);
    parent->layout()->addWidget(box);
}

// The two fields matter only while "all" is unchecked. It starts checked, and the UpdateForm call
// at the end of the constructor then disables them.
void TfmFNArchive::BuildNotifications(QWidget* parent)
{
    auto* box = new QGroupBox("Отчет о реализации маркированного товара (ФФД 1.2)", parent);
    box->setObjectName("gbNotifications");
    auto* column = new QVBoxLayout(box);
    auto* fields = new QWidget(box);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtFirstNotification = AddRow(fields, "Номер первого увед.:", "edtFirstNotification", CreateEdit(fields, "1", 25));
    edtFirstNotification->setToolTip("Номер первого уведомления для выгрузки");
    edtNotificationCount = AddRow(fields, "Кол-во уведомлений:", "edtNotificationCount", CreateEdit(fields, "1", 25));
    edtNotificationCount->setToolTip("Количество уведомлений для выгрузки");
    column->addWidget(fields);
    chkDownloadAll = new QCheckBox("Выгрузить все уведомления", box);
    chkDownloadAll->setObjectName("chkDownloadAll");
    chkDownloadAll->setChecked(true);
    column->addWidget(chkDownloadAll);
    auto* row = new QHBoxLayout;
    btnGetNotificationCount =
        AddRunButton(box, "btnGetNotificationCount", N_("Запросить кол-во уведомлений"),
                     N_("Запросить количество уведомлений"), [this] {
                         TDriver& driver = Driver();
                         // The driver fills in the first number and the count when reading begins,
                         // so this query starts a reading without fetching any notification.
                         Check(driver.FNBeginReadNotifications());
                         edtFirstNotification->setText(QString::number(driver.NotificationNumber()));
                         edtNotificationCount->setText(QString::number(driver.NotificationCount()));
                     });
    btnSaveNotifications = AddRunButton(box, "btnSaveNotifications", N_("Выгрузить уведомления в файл..."),
                                        "FNBeginReadNotifications, FNReadNotificationBlock, FNConfirmNotificationRead",
                                        [this] { btnSaveNotificationsClick(); });
    row->addWidget(btnGetNotificationCount);
    row->addWidget(btnSaveNotifications);
    row->addStretch(1);
    column->addLayout(row);
    parent->layout()->addWidget(box);
}

// The body may enable the stop button and then return early from any point, because the handler
// disables it again after RunOperation comes back.
QPushButton* TfmFNArchive::AddRunButton(QWidget* parent, const QString& name, const QString& caption,
                                        const QString& hint, std::function<void()> body)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // The bracket enables every button at its end; the stop button goes back to disabled.
    connect(button, &QPushButton::clicked, this, [this, body = std::move(body)] {
        RunOperation(body);
        btnStop->setEnabled(false);
    });
    return button;
}

void TfmFNArchive::UpdatePage() { UpdateForm(); }

void TfmFNArchive::UpdateForm()
{
    edtFirstNotification->setEnabled(!chkDownloadAll->isChecked());
    edtNotificationCount->setEnabled(!chkDownloadAll->isChecked());
}

// The bar and the label are limited separately. For documents 1 to 10 the bar's maximum is 9 while
// the total is 10, so the last position is capped at 9 and the label still reaches 100%. The cap
// is applied before the cast, which keeps a 64-bit position within int. A maximum of 0 or less
// means the total is unknown, and nothing moves.
void TfmFNArchive::StepProgress(int64_t position, int64_t maximum)
{
    if (maximum <= 0)
        return;
    Progress->setValue(static_cast<int>(std::min<int64_t>(position, Progress->maximum())));
    lblPercent->setText(QString("%1%").arg(PercentOf(position, maximum)));
}

// Changes the caller's name in place: "report" becomes "report.crpt", and "a.txt" with the
// extension "crpt" becomes "a.txt.crpt". Only a changed name is checked for an existing file here,
// because it is no longer the one picked in the dialog. False means the user refused to replace
// the file.
bool TfmFNArchive::WithExtension(QString& fileName, const QString& extension)
{
    if (QFileInfo(fileName).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return true;
    fileName += "." + extension;
    return !QFileInfo::exists(fileName) ||
           Ui().confirm(this, GetResText("Подтверждение"),
                        GetResText("Файл \"%1\" уже существует. Заменить его?").arg(fileName));
}

// The status is requested first because the proposed file name uses the serial number. The name,
// the range and the format are settled before ResetECR, so cancelling or a wrong range leaves the
// device's open document alone.
void TfmFNArchive::btnReadFNArchiveClick()
{
    TDriver& driver = Driver();
    Check(driver.FNGetStatus());
    const int first = seFirstDocumentNumber->value();
    const int last = seLastDocumentNumber->value();
    const QString proposed = QString::fromStdString(GetDefaultFileName(driver.SerialNumber(), first, last));
    // The chosen filter gives the format (its position: 0 the report, 1 text) and the extension.
    const QString filter = GetResText("Отчет о считывании ФД (*.crpt);;Отчет о считывании ФД (*.txt)");
    const QStringList filters = filter.split(";;");
    QString chosenFilter;
    QString fileName =
        Ui().getSaveFileNameFiltered(this, GetResText("Сохранить архив ФН"), proposed, filter, chosenFilter);
    if (fileName.isEmpty())
        return;
    if (last < first)
        throw std::runtime_error(
            GetResText("Номер последнего документа не может быть меньше номера первого документа").toStdString());
    // A filter that is not in the list gives -1, which is raised to 0 and so selects the first
    // format.
    const int archiveType = std::max<int>(0, static_cast<int>(filters.indexOf(chosenFilter)));
    if (!WithExtension(fileName, DefaultSuffixOf(filters[archiveType])))
        return;
    lblPercent->setText("0%");
    Progress->setRange(0, std::max(last - first, 1)); // a range of 0 would show a busy bar
    Progress->setValue(0);
    Check(driver.ResetECR());
    Check(driver.FNBeginReadArchive());
    btnStop->setEnabled(true);
    // Clears a stop left over from an earlier run, which would otherwise end this one before its
    // first document.
    FStopFlag = false;
    {
        // Restores the flag on each way out of the block: the normal end, the return on a stop and
        // an exception.
        const QScopedValueRollback running(FRunning, true);
        const int64_t total = int64_t(last) - first + 1;
        // The counter is 64-bit because the last number may be the largest int, and incrementing
        // an int past it would overflow. A stop leaves the whole method, so no file is saved from
        // a partial reading.
        for (int64_t n = first; n <= last; ++n) {
            if (FStopFlag)
                return;
            driver.setDocumentNumber(static_cast<int>(n));
            Check(driver.FNReadArchiveItem());
            StepProgress(n - first + 1, total);
            PumpEvents();
        }
    }
    // The file name, format and marking filter are read by the driver from its properties, so all
    // three are set before FNSaveArchive.
    driver.setFileName(fileName.toStdString());
    driver.setFNArchiveType(archiveType);
    driver.setMarkingOnly(chkIncludeMarkingOnly->isChecked());
    Check(driver.FNSaveArchive());
    ShowMessage(this, GetResText("Файл успешно сохранен"));
}

// Fills the archive and returns whether it holds anything; the caller relies on true meaning at
// least one item. The count is trimmed when the range starts before the first notification
// available: wanted from 5, count 10, first available 8 leaves 10 - 3 = 7, numbers 8 to 14.
bool TfmFNArchive::ReadNotifications(TFNNotificationArchive& archive, int64_t wantedFirst, bool all, int64_t count)
{
    lblPercent->setText("0%");
    Progress->setValue(0);
    FStopFlag = false;
    TDriver& driver = Driver();
    Check(driver.FNBeginReadNotifications());
    Progress->setMinimum(0);
    if (all) {
        // A count of 0 or less limits nothing: the reading goes on until the FN has no more.
        count = driver.NotificationCount();
    } else {
        if (wantedFirst < driver.NotificationNumber())
            count -= driver.NotificationNumber() - wantedFirst;
        // A range that holds nothing never turns into "all": nothing is read, nothing confirmed.
        if (count <= 0) {
            Ui().showError(this, GetResText("Нет уведомлений для выгрузки в заданном диапазоне"));
            return false;
        }
    }
    // Each notification counts twice, once when read and once when confirmed. With 7 of them the
    // maximum is 14 and reading ends at half the bar.
    FNotificationSteps = std::max<int64_t>(count, 0) * 2;
    const int64_t maximum = FNotificationSteps;
    const QScopedValueRollback running(FRunning, true);
    // An unknown count keeps the bar empty rather than busy.
    Progress->setMaximum(static_cast<int>(std::clamp<int64_t>(maximum, 1, std::numeric_limits<int>::max())));
    int64_t position = 0;
    // Handed to ReadNotification so that a stop can also be noticed inside a single notification,
    // not just between two.
    auto stopped = [this] {
        PumpEvents();
        return FStopFlag.load();
    };
    TNotificationRead read;
    // Notifications below the wanted number are still read, to get past them, but are neither
    // stored nor counted. Since confirmation goes through the archive, they also stay unconfirmed.
    while (ReadNotification(
        driver, read, [this](int result) { Check(result); }, stopped)) {
        if (all || read.number >= wantedFirst) {
            archive.Add(read.number, read.data);
            StepProgress(++position, maximum);
            if (count > 0 && archive.Notifications.Count() >= count)
                break;
        }
        // Throws instead of returning false, so the caller leaves before the save dialog and
        // nothing is confirmed. Reaching the wanted count breaks out above, before this test.
        if (FStopFlag)
            stoppedByUser();
        PumpEvents();
    }
    return archive.Notifications.Count() > 0;
}

// Runs after the file is saved and continues the bar from where reading left it. The number and
// checksum of each stored item are set before its confirmation call. The result is tested here
// rather than through Check, so the error can say how many were confirmed.
void TfmFNArchive::ConfirmNotifications(const TFNNotificationArchive& archive)
{
    TDriver& driver = Driver();
    const int total = archive.Notifications.Count();
    const int64_t maximum = FNotificationSteps;
    int64_t position = Progress->value();
    // The file is complete; notifications left unconfirmed are exported again next time.
    auto partial = [total](int confirmed, const QString& reason) {
        return std::runtime_error((reason + "\n" +
                                   GetResText("Файл сохранен, подтверждено уведомлений: %1 из %2. Неподтвержденные "
                                              "уведомления будут выгружены повторно.")
                                       .arg(confirmed)
                                       .arg(total))
                                      .toStdString());
    };
    const QScopedValueRollback running(FRunning, true);
    for (int i = 0; i < total; ++i) {
        const TNotification* item = archive.Notifications.Items(i);
        driver.setNotificationNumber(item->Number);
        driver.setCheckSum(item->CRC());
        // Index i items were confirmed before this one, so a failure at i = 2 of 5 reports 2 of 5.
        // A stop after the same item reports 3, because that one has already succeeded.
        if (driver.FNConfirmNotificationRead() != 0)
            throw partial(i, QString::fromStdString(driver.ResultCodeDescription()));
        StepProgress(++position, maximum);
        // A stop during the last item is ignored, since by then everything is confirmed.
        if (FStopFlag && i + 1 < total)
            throw partial(i + 1, GetResText("Прервано пользователем"));
        PumpEvents();
    }
}

void TfmFNArchive::btnSaveNotificationsClick()
{
    const bool all = chkDownloadAll->isChecked();
    // The fields are read only when they are in use.
    const int64_t wantedFirst = all ? 0 : StrToInt64(EditText(edtFirstNotification));
    const int64_t count = all ? 0 : StrToInt64(EditText(edtNotificationCount));
    TDriver& driver = Driver();
    // Trimmed because it becomes the first part of the proposed file name as well as a field of
    // the archive.
    const std::string serial = TrimText(driver.ReadTableStr(18, 1, 4));
    const std::string rnm = driver.ReadTableStr(18, 1, 3);
    const int ffd = GetFFDVersion();
    auto archive = std::make_unique<TFNNotificationArchive>("Vellumark: Tallyx " + GetFileVersionInfoStr(), rnm, serial,
                                                            static_cast<uint32_t>(ffd));
    btnStop->setEnabled(true);
    if (!ReadNotifications(*archive, wantedFirst, all, count))
        return;
    const auto& list = archive->Notifications;
    // Reading the first and last item is valid because ReadNotifications returned true, so the
    // list is not empty. Numbers 8 to 14 give the serial followed by "_8_14".
    const QString proposed = QString::fromStdString(serial + "_" + std::to_string(list.Items(0)->Number) + "_" +
                                                    std::to_string(list.Items(list.Count() - 1)->Number));
    QString fileName = Ui().getSaveFileNameIn(this, GetResText("Выгрузить уведомления"), proposed, "*.* (*)");
    if (fileName.isEmpty())
        return;
    // Only a name without an extension gets "crpt2"; one typed with another extension is kept as
    // it is.
    if (QFileInfo(fileName).suffix().isEmpty() && !WithExtension(fileName, "crpt2"))
        return;
    // Must come before the confirmation: if saving throws, nothing has been confirmed and the
    // notifications can be exported again.
    archive->SaveToFile(fileName.toStdString());
    ConfirmNotifications(*archive);
    // Frees the collected notifications before the message box, which may stay open for a long
    // time.
    archive.reset();
    ShowMessage(this, GetResText("Файл успешно сохранен"));
}
