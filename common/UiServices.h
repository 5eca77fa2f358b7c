#pragma once

#include <QFileInfo>
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

// What a message box looks like: its icon, its buttons and which of them Enter presses.
enum class TBoxIcon
{
    None,
    Information,
    Question,
    Warning,
    Error
};

enum class TBoxButtons
{
    Ok,
    OkCancel,
    YesNo
};

struct TBoxKind
{
    TBoxIcon icon = TBoxIcon::Question;
    TBoxButtons buttons = TBoxButtons::YesNo;
    bool defaultAccept = false; // the default button: OK/Yes when true, Cancel/No when false
};

namespace BoxKinds {
// A Yes/No question, No the default: what confirm() asks.
inline constexpr TBoxKind Question{TBoxIcon::Question, TBoxButtons::YesNo, false};
// A warning with OK and Cancel, Cancel the default.
inline constexpr TBoxKind WarningOkCancel{TBoxIcon::Warning, TBoxButtons::OkCancel, false};
// A warning with Yes and No, No the default.
inline constexpr TBoxKind WarningYesNo{TBoxIcon::Warning, TBoxButtons::YesNo, false};
// A warning with OK and Cancel, OK the default (a question about a step that can be taken back).
inline constexpr TBoxKind WarningOkCancelAccept{TBoxIcon::Warning, TBoxButtons::OkCancel, true};
} // namespace BoxKinds

// Message boxes, file dialogs, the clock and sleeps go through this service so that
// offscreen tests never block and never really sleep.
class IUiServices
{
public:
    virtual ~IUiServices() = default;
    // A box with an OK button only.
    virtual void showMessage(QWidget* parent, const QString& caption, const QString& text, TBoxIcon icon) = 0;
    // A question; true when the operator chose OK or Yes.
    virtual bool ask(QWidget* parent, const QString& caption, const QString& text, const TBoxKind& kind) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // Save dialogs take their default suffix from the first filter ("*.txt" gives "txt"), so the
    // overwrite question covers the name the file is written under.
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
    // A save dialog whose filter the operator picks: chosenFilter gets the picked one (as given
    // in filter), and the default suffix follows it. Without a choice: the first filter.
    virtual QString getSaveFileNameFiltered(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter, QString& chosenFilter)
    {
        chosenFilter = filter.section(";;", 0, 0);
        return getSaveFileNameIn(parent, caption, dir, filter);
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

    // The common kinds, by name (a test service may watch them one by one).
    virtual void showError(QWidget* parent, const QString& text)
    {
        showMessage(parent, QString(), text, TBoxIcon::Error);
    }
    virtual void showInfo(QWidget* parent, const QString& caption, const QString& text)
    {
        showMessage(parent, caption, text, TBoxIcon::Information);
    }
    // A Yes/No question whose default answer is No.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text)
    {
        return ask(parent, caption, text, BoxKinds::Question);
    }
};

// The service in use (the real one unless a test installed another).
IUiServices& Ui();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetUiServices(IUiServices* services);

// The boxes and dialogs the real service runs, built but not shown (tests look at them).
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                              const TBoxKind& kind);
std::unique_ptr<QFileDialog> CreateSaveDialog(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter);
// From then on the dialog's default suffix is that of the filter the operator picks.
void FollowChosenFilter(QFileDialog& dialog);
// The suffix a save dialog appends: the first "*.ext" pattern of the first filter, else empty.
QString DefaultSuffixOf(const QString& filter);
// A name as a save dialog returns it: the default suffix added when the name has none.
QString WithDefaultSuffix(const QString& fileName, const QString& filter);

// A service for tests: records every message, answers questions from a list, never sleeps.
class TRecordingUiServices : public IUiServices
{
public:
    struct Message
    {
        QString kind; // "error", "info", "warning", "message" (no icon), "confirm" (every question)
        QString caption;
        QString text;
        TBoxKind box{TBoxIcon::None, TBoxButtons::Ok, true};
    };

    void showMessage(QWidget*, const QString& caption, const QString& text, TBoxIcon icon) override
    {
        messages.push_back({kindOf(icon), caption, text, {icon, TBoxButtons::Ok, true}});
    }
    bool ask(QWidget*, const QString& caption, const QString& text, const TBoxKind& kind) override
    {
        messages.push_back({"confirm", caption, text, kind});
        if (confirmAnswers.isEmpty())
            return defaultConfirm;
        return confirmAnswers.takeFirst();
    }
    QString getOpenFileName(QWidget*, const QString&, const QString& filter) override
    {
        filters << filter;
        return openFileName;
    }
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return chosenSaveName(parent, caption, filter);
    }
    QString getOpenFileNameIn(QWidget*, const QString&, const QString& dir, const QString& filter) override
    {
        dialogDirs << dir;
        filters << filter;
        return openFileName;
    }
    QString getSaveFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        dialogDirs << dir;
        return chosenSaveName(parent, caption, filter);
    }
    QString getSaveFileNameFiltered(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                    QString& chosenFilter) override
    {
        dialogDirs << dir;
        chosenFilter = saveFilter.isEmpty() ? filter.section(";;", 0, 0) : saveFilter;
        return chosenSaveName(parent, caption, chosenFilter);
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
    QString openFileName, saveFileName; // saveFileName as typed: the dialog adds the default suffix
    QString saveFilter;                 // the filter picked in a filtered save dialog (empty: the first)
    QStringList dialogDirs;             // where the ...In dialogs started
    QStringList filters;                // the filters of every file dialog, in order
    QStringList openedUrls;
    QList<int> sleeps;
    quint32 clock = 0;

private:
    // As the real dialog: the default suffix added, then a question when that file exists
    // (recorded as a "confirm" with the dialog's caption); refused, the dialog gives nothing.
    QString chosenSaveName(QWidget* parent, const QString& caption, const QString& filter)
    {
        filters << filter;
        const QString name = WithDefaultSuffix(saveFileName, filter);
        if (!name.isEmpty() && QFileInfo::exists(name) &&
            !ask(parent, caption, name + " already exists.\nDo you want to replace it?", BoxKinds::WarningYesNo))
            return QString();
        return name;
    }
    static QString kindOf(TBoxIcon icon)
    {
        switch (icon) {
        case TBoxIcon::Error: return "error";
        case TBoxIcon::Information: return "info";
        case TBoxIcon::Warning: return "warning";
        case TBoxIcon::Question: return "question";
        case TBoxIcon::None: break;
        }
        return "message";
    }
};
