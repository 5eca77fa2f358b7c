#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// Message boxes, file dialogs, the clock and sleeps go through this service so that
// offscreen tests never block and never really sleep.
class IUiServices
{
public:
    virtual ~IUiServices() = default;
    virtual void showError(QWidget* parent, const QString& text) = 0;
    virtual void showInfo(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // The same dialogs starting in a folder or at a proposed file name (dir).
    virtual QString getOpenFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
    {
        (void)dir;
        return getOpenFileName(parent, caption, filter);
    }
    virtual QString getSaveFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
    {
        (void)dir;
        return getSaveFileName(parent, caption, filter);
    }
    // A font dialog starting with font; on confirmation font is the chosen one.
    virtual bool chooseFont(QWidget* parent, QFont& font)
    {
        (void)parent;
        (void)font;
        return false;
    }
    virtual bool openUrl(const QString& url) = 0;
    virtual void sleepMs(int ms) = 0;
    virtual quint32 tickCount() = 0; // milliseconds
};

// The service in use (the real one unless a test installed another).
IUiServices& Ui();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetUiServices(IUiServices* services);

// A service for tests: records every message, answers confirmations from a list, never sleeps.
class TRecordingUiServices : public IUiServices
{
public:
    struct Message
    {
        QString kind; // "error", "info", "confirm"
        QString caption;
        QString text;
    };

    void showError(QWidget*, const QString& text) override { messages.push_back({"error", {}, text}); }
    void showInfo(QWidget*, const QString& caption, const QString& text) override
    {
        messages.push_back({"info", caption, text});
    }
    bool confirm(QWidget*, const QString& caption, const QString& text) override
    {
        messages.push_back({"confirm", caption, text});
        if (confirmAnswers.isEmpty())
            return defaultConfirm;
        return confirmAnswers.takeFirst();
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&) override { return openFileName; }
    QString getSaveFileName(QWidget*, const QString&, const QString&) override { return saveFileName; }
    QString getOpenFileNameIn(QWidget*, const QString&, const QString& dir, const QString&) override
    {
        dialogDirs << dir;
        return openFileName;
    }
    QString getSaveFileNameIn(QWidget*, const QString&, const QString& dir, const QString&) override
    {
        dialogDirs << dir;
        return saveFileName;
    }
    bool openUrl(const QString& url) override
    {
        openedUrls << url;
        return true;
    }
    void sleepMs(int ms) override
    {
        sleeps.push_back(ms);
        clock += static_cast<quint32>(ms);
    }
    quint32 tickCount() override { return clock; }

    QList<Message> messages;
    QList<bool> confirmAnswers;
    bool defaultConfirm = true;
    QString openFileName, saveFileName;
    QStringList dialogDirs; // where the ...In dialogs started
    QStringList openedUrls;
    QList<int> sleeps;
    quint32 clock = 0;
};
