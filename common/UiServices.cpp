#include "UiServices.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

namespace {

class TRealUiServices : public IUiServices
{
public:
    void showError(QWidget* parent, const QString& text) override { QMessageBox::critical(parent, QString(), text); }
    void showInfo(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox::information(parent, caption, text);
    }
    bool chooseFont(QWidget* parent, QFont& font) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = chosen;
        return ok;
    }
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override
    {
        // The safe answer is the default: Enter never confirms a destructive step.
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
    }
    QString getOpenFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString getSaveFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
    bool openUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
    quint32 tickCount() override
    {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return static_cast<quint32>(timer.elapsed());
    }
};

TRealUiServices gReal;
IUiServices* gCurrent = nullptr;

} // namespace

IUiServices& Ui() { return gCurrent ? *gCurrent : gReal; }

void SetUiServices(IUiServices* services) { gCurrent = services; }
