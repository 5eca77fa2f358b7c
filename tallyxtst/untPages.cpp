/*
 * Runs a page's driver operations and reads its driver values, and keeps the list that owns the
 * pages. A button click goes through RunOperation, which takes the driver session, disables the
 * buttons, runs the body under a guard and enables the buttons again. Showing a page takes the
 * same kind of session before ReadDriverValues. A page and its list point at each other, so
 * InsertItem and RemoveItem change both sides together.
 */
#include "untPages.h"

#include "LangTranslate.h"
#include "PageLoops.h"
#include "ShowErrors.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

void TPageNotifier::DoChange(TChangeType changeType)
{
    if (OnChange)
        OnChange(nullptr, changeType);
}

TPageNotifier& PageNotifier()
{
    static TPageNotifier notifier;
    return notifier;
}

TPage::TPage(QWidget* owner) : TBaseForm(owner) { setWindowFlags(Qt::Widget); }

// A page leaves its list before it dies, so the list holds no dangling pointer; the loop in
// ~TPages also needs this to come to an end.
TPage::~TPage() { SetOwner(nullptr); }

void TPage::TranslatePage() { TranslateComponent(this); }

void TPage::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (!event->spontaneous()) // a window restored by the system is no new show
        readDriverValuesGuarded();
}

void TPage::ShowDriverValues() { readDriverValuesGuarded(); }

void TPage::readDriverValuesGuarded()
{
    // Driver() creates the object on first use, so this test keeps the mere show of a page from
    // creating it.
    if (!DriverExists())
        return;
    // A worker of another page lets the read go before its next request; inside another operation
    // of this thread nothing is read.
    TDriverSession session;
    if (session.Acquired())
        RunGuarded(this, [this] { ReadDriverValues(); });
}

void TPage::EnableButtons(bool value)
{
    Q_ASSERT_X(QThread::currentThread() == qApp->thread(), "TPage::EnableButtons", "called from a worker thread");
    PageNotifier().DoChange(value ? ctStop : ctStart);
    // Every button of the page comes back enabled, whatever its state before the operation.
    std::function<void(QWidget*)> apply = [&](QWidget* control) {
        // Recursion reaches buttons inside nested containers and tab sheets; children that are not
        // widgets, such as layouts, are skipped.
        for (QObject* child : control->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                apply(widget);
        auto* button = qobject_cast<QPushButton*>(control);
        if (!button)
            return;
        if (value) {
            button->setEnabled(true);
            if (FFocusedButton == button && button->isVisible())
                button->setFocus();
        } else {
            // Must come before setEnabled(false): Qt takes the focus from a disabled widget, and
            // hasFocus() would then be false.
            if (button->hasFocus())
                FFocusedButton = button;
            button->setEnabled(false);
        }
    };
    apply(this);
}

void TPage::Check(int resultCode)
{
    Q_ASSERT_X(QThread::currentThread() == qApp->thread(), "TPage::Check", "called from a worker thread");
    // The exception skips the rest of the body and unwinds to RunGuarded in RunOperation, so Check
    // belongs in code that runs under such a guard.
    if (resultCode != 0)
        throw EAbort();
}

void TPage::SetOwner(TPages* owner)
{
    // Leaving the old list first keeps a page in one list at most. Setting the same owner again
    // moves the page to the end: A, B, C becomes B, C, A.
    if (FOwner)
        FOwner->RemoveItem(this);
    if (owner)
        owner->InsertItem(this);
}

int TPage::GetIndex() const { return FOwner ? FOwner->GetItemIndex(this) : -1; }

void TPage::RunOperation(const std::function<void()>& body)
{
    TDriverSession session;
    // Tested before EnableButtons, so a refused operation leaves the buttons alone and sends no
    // ctStart.
    if (!session.Acquired()) {
        Ui().showError(this, GetResText("Драйвер занят другой операцией"));
        return;
    }
    // A body that lets the message queue run locks the window until the operation's end.
    TOperationSite site(this);
    EnableButtons(false);
    RunGuarded(this, body);
    EnableButtons(true);
}

QPushButton* TPage::AddDriverButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                    std::function<void()> body)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // The connection keeps the body and runs it at each click, so whatever the body captures by
    // reference must outlive this call. With the page as context, the connection ends with the
    // page.
    connect(button, &QPushButton::clicked, this, [this, body = std::move(body)] { RunOperation(body); });
    if (parent->layout())
        parent->layout()->addWidget(button);
    return button;
}

void TPage::addRowWidgets(QWidget* parent, const QString& label, QWidget* control)
{
    // Without a form layout the label text is dropped and the control only gets its parent; the
    // caller has to place it.
    if (auto* form = qobject_cast<QFormLayout*>(parent->layout())) {
        auto* caption = new QLabel(label, parent);
        caption->setBuddy(control);
        form->addRow(caption, control);
    } else {
        control->setParent(parent);
    }
}

TPages::~TPages()
{
    // Count() is read anew each time because one delete can remove several entries: a group page
    // destroys the pages on its tabs too.
    while (Count() > 0)
        delete Items(0); // each page leaves the list while it is destroyed
}

int TPages::GetItemIndex(const TPage* item) const
{
    if (!FList)
        return -1;
    auto it = std::find(FList->begin(), FList->end(), item);
    return it == FList->end() ? -1 : static_cast<int>(it - FList->begin());
}

void TPages::InsertItem(TPage* page)
{
    if (!FList)
        FList = std::make_unique<std::vector<TPage*>>();
    FList->push_back(page);
    page->FOwner = this;
}

void TPages::RemoveItem(TPage* page)
{
    page->FOwner = nullptr;
    if (!FList)
        return;
    FList->erase(std::remove(FList->begin(), FList->end(), page), FList->end());
    // Dropping the empty vector makes HasList() false again; InsertItem creates a new one when
    // needed.
    if (FList->empty())
        FList.reset();
}

TPage* TPages::PageByClassName(const QString& className) const
{
    // ClassName() is virtual, so a placeholder is found by the name it was given. With duplicates
    // the earliest page wins.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->ClassName() == className)
            return Items(i);
    return nullptr;
}

TPlaceholderPage::TPlaceholderPage(QWidget* owner, const QString& className, const QString& caption)
    : TPage(owner), FClassName(className)
{
    setObjectName(FormNameOfClass(className));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(caption, this);
    label->setObjectName("lblPlaceholder");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    TranslatePage();
}

QString FormNameOfClass(const QString& className) { return className.startsWith('T') ? className.mid(1) : className; }
