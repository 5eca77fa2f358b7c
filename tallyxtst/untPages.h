#pragma once

#include "BaseForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QLabel;
class TPages;

enum TChangeType
{
    ctStart,
    ctStop
};
using TPageNotifyEvent = std::function<void(QObject* sender, TChangeType changeType)>;

// Tells the main window's result panel that an operation starts or ends.
class TPageNotifier
{
public:
    TPageNotifyEvent OnChange;
    void DoChange(TChangeType changeType);
};
TPageNotifier& PageNotifier();

// A test page: a form shown inside the main window, with life-cycle hooks and the result check.
class TPage : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPage(QWidget* owner = nullptr);
    ~TPage() override;

    // Reports the operation to the notifier, then enables or disables every button of the page.
    void EnableButtons(bool value) override;
    virtual void Initialize() {}
    virtual void UpdatePage() {}
    virtual void UpdateObject() {}
    virtual bool LoadDefaults() { return false; }
    // Shows what the driver holds now (ReadDriverValues) while the driver object exists, once a
    // worker's request in flight has ended; inside another operation of this thread, or while the
    // driver stays busy, the controls keep their values. Runs at every show of the page and after
    // the driver's settings dialog; a group page passes it to its active tab.
    virtual void ShowDriverValues();

    // A non-zero driver result ends the operation silently.
    void Check(int resultCode);
    void SetOwner(TPages* owner);
    int GetIndex() const;
    TPages* Owner() const { return FOwner; }

    // The page's class as the page list names it ("TfmDeviceStatus").
    virtual QString ClassName() const { return metaObject()->className(); }
    QString Caption() const { return windowTitle(); }

    // One operation: buttons off (result panel cleared), body, buttons on again on every path.
    // The body's silent abort ends it quietly; other errors are shown in an error box. A body
    // that lets the message queue run (PumpEvents) locks the window until the end (TSiteLock).
    void RunOperation(const std::function<void()>& body);

    // A button that runs body as an operation; its hint names the driver method it calls.
    QPushButton* AddDriverButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                 std::function<void()> body);
    // A "label + control" row: sets the control's object name and returns it.
    template <typename T> T* AddRow(QWidget* parent, const QString& label, const QString& name, T* control)
    {
        control->setObjectName(name);
        addRowWidgets(parent, label, control);
        return control;
    }

protected:
    // Translates the page's texts; page constructors call it once their controls exist.
    void TranslatePage();
    // Reads the driver's values into the controls (see ShowDriverValues).
    virtual void ReadDriverValues() {}
    void showEvent(QShowEvent* event) override;

private:
    friend class TPages;
    void addRowWidgets(QWidget* parent, const QString& label, QWidget* control);
    void readDriverValuesGuarded();

    TPages* FOwner = nullptr;
};

using TPageFactory = std::function<TPage*(QWidget* owner)>;

// The list of all pages, group pages and tab pages alike, in creation order; destroying it
// destroys the pages.
class TPages
{
public:
    ~TPages();
    int Count() const { return FList ? static_cast<int>(FList->size()) : 0; }
    TPage* Items(int index) const { return (*FList)[static_cast<size_t>(index)]; }
    int GetItemIndex(const TPage* item) const;
    void InsertItem(TPage* page);
    void RemoveItem(TPage* page);
    bool ValidIndex(int value) const { return value >= 0 && value < Count(); }
    template <typename T> T* PageByClass() const
    {
        for (int i = 0; i < Count(); ++i)
            if (auto* page = dynamic_cast<T*>(Items(i)))
                return page;
        return nullptr;
    }
    TPage* PageByClassName(const QString& className) const;
    bool HasList() const { return FList != nullptr; }

private:
    std::unique_ptr<std::vector<TPage*>> FList;
};

// A page that is not built yet: right class name and caption, nothing to do.
class TPlaceholderPage : public TPage
{
    Q_OBJECT
public:
    TPlaceholderPage(QWidget* owner, const QString& className, const QString& caption);
    QString ClassName() const override { return FClassName; }

private:
    QString FClassName;
};

// The form name of a page class: "TfmDeviceStatus" -> "fmDeviceStatus".
QString FormNameOfClass(const QString& className);
