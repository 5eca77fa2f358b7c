/*
 * Puts message boxes, file and font dialogs, URL opening, sleeping and the tick counter behind one
 * replaceable interface. Callers go through Ui(), which gives the installed implementation or,
 * when none is set, the Qt one defined here. That implementation builds its boxes and save dialogs
 * with the free Create functions below, so their button and suffix rules apply to it as well. The
 * current implementation is a plain global pointer without locking.
 */
#include "UiServices.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

namespace {

class TRealUiServices : public IUiServices
{
public:
    void showMessage(QWidget* parent, const QString& caption, const QString& text, TBoxIcon icon) override
    {
        // The box is modal and is destroyed at the end of this statement, after exec returns.
        CreateMessageBox(parent, caption, text, {icon, TBoxButtons::Ok, true})->exec();
    }
    bool ask(QWidget* parent, const QString& caption, const QString& text, const TBoxKind& kind) override
    {
        const int answer = CreateMessageBox(parent, caption, text, kind)->exec();
        // Escape or closing the window counts as the reject button when there is one, so it gives
        // false.
        return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
    }
    bool chooseFont(QWidget* parent, QFont& font) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        // The caller's font is left as it was when the dialog is cancelled.
        if (ok)
            font = chosen;
        return ok;
    }
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        // An empty directory leaves the starting folder to Qt.
        return getSaveFileNameIn(parent, caption, QString(), filter);
    }
    QString getOpenFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString getSaveFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        const std::unique_ptr<QFileDialog> dialog = CreateSaveDialog(parent, caption, dir, filter);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().constFirst();
    }
    QString getSaveFileNameFiltered(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                    QString& chosenFilter) override
    {
        const std::unique_ptr<QFileDialog> dialog = CreateSaveDialog(parent, caption, dir, filter);
        // Must be connected before exec, because the filter changes while the dialog is open.
        FollowChosenFilter(*dialog);
        // On cancel the caller is left with the first filter and an empty name.
        chosenFilter = filter.section(";;", 0, 0);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return QString();
        chosenFilter = dialog->selectedNameFilter();
        return dialog->selectedFiles().constFirst();
    }
    bool openUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
    // Blocks the calling thread, and no events are processed meanwhile.
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
    quint32 tickCount() override
    {
        // The count starts at 0 on the first call, not at system start. It wraps after 2^32 ms,
        // about 49.7 days, so intervals should be taken by unsigned subtraction.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return static_cast<quint32>(timer.elapsed());
    }
};

TRealUiServices gReal;

QMessageBox::Icon iconOf(TBoxIcon icon)
{
    switch (icon) {
    case TBoxIcon::Information: return QMessageBox::Information;
    case TBoxIcon::Question: return QMessageBox::Question;
    case TBoxIcon::Warning: return QMessageBox::Warning;
    case TBoxIcon::Error: return QMessageBox::Critical;
    case TBoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
IUiServices* gCurrent = nullptr;

} // namespace

IUiServices& Ui() { return gCurrent ? *gCurrent : gReal; }

// Only the pointer is stored: the object stays with the caller and must outlive its use. Null
// brings back the Qt implementation.
void SetUiServices(IUiServices* services) { gCurrent = services; }

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                              const TBoxKind& kind)
{
    QMessageBox::StandardButton accept = QMessageBox::Ok;
    // NoButton means there is nothing to reject, and it adds nothing when combined with accept
    // below.
    QMessageBox::StandardButton reject = QMessageBox::NoButton;
    if (kind.buttons == TBoxButtons::OkCancel)
        reject = QMessageBox::Cancel;
    if (kind.buttons == TBoxButtons::YesNo) {
        accept = QMessageBox::Yes;
        reject = QMessageBox::No;
    }
    auto box = std::make_unique<QMessageBox>(iconOf(kind.icon), caption, text, accept | reject, parent);
    if (reject != QMessageBox::NoButton) {
        // Named explicitly so that Escape and the close button always give the refusing answer,
        // whichever button is the default.
        box->setEscapeButton(reject);
        box->setDefaultButton(kind.defaultAccept ? accept : reject);
    } else {
        box->setDefaultButton(accept);
    }
    return box;
}

std::unique_ptr<QFileDialog> CreateSaveDialog(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The native dialogs ask about overwriting before the suffix is added: ours asks after.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Starts with the first filter's suffix. With several filters, FollowChosenFilter is needed to
    // keep it in step with the user's choice.
    dialog->setDefaultSuffix(DefaultSuffixOf(filter));
    return dialog;
}

void FollowChosenFilter(QFileDialog& dialog)
{
    // The dialog is also the context object, so the connection ends with it and the captured
    // reference cannot outlive it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(DefaultSuffixOf(filter)); });
}

QString DefaultSuffixOf(const QString& filter)
{
    // "Text (*.txt *.log);;All (*)" gives "txt": the first filter alone counts, and in it the
    // first usable pattern.
    const QString first = filter.section(";;", 0, 0);
    // The last parentheses are taken because the description may contain some of its own. Without
    // a pair the whole text is read as patterns.
    const qsizetype open = first.lastIndexOf('(');
    const qsizetype close = first.lastIndexOf(')');
    const QString patterns = open >= 0 && close > open ? first.mid(open + 1, close - open - 1) : first;
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
        if (!pattern.startsWith("*."))
            continue;
        const QString suffix = pattern.mid(2);
        // Wildcards cannot serve as a suffix, so "*.*" is passed over.
        if (!suffix.isEmpty() && !suffix.contains('*') && !suffix.contains('?'))
            return suffix;
    }
    return QString();
}

QString WithDefaultSuffix(const QString& fileName, const QString& filter)
{
    const QString suffix = DefaultSuffixOf(filter);
    // A name that already has a suffix keeps it, even one that differs from the filter: with
    // "*.txt", "report" becomes "report.txt" and "report.csv" stays.
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + '.' + suffix;
}
