/*
 * Links wizard pages to the list that owns them and finds pages by class, position or tag. The
 * link runs both ways, the list's pointer and the page's FOwner, and InsertItem and RemoveItem
 * change both sides together. SetOwner is the entry point for moving a page, and the page
 * destructor uses it to leave the list.
 */
#include "ParamPage.h"

#include "BaseForm.h"
#include "UiServices.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TParamPage::TParamPage(QWidget* parent) : QWidget(parent) {}

// Unlinking here means a page deleted by its Qt parent, or directly, leaves no dangling pointer in
// the list.
TParamPage::~TParamPage() { SetOwner(nullptr); }

std::string TParamPage::ClassName() const { return metaObject()->className(); }

bool TParamPage::IsOfClass(const std::string& className) const
{
    // Climbs the meta-object chain to QObject, so names of base classes match too. The comparison
    // is case-sensitive: "Tfm" and "TFm" prefixes differ.
    for (const QMetaObject* meta = metaObject(); meta; meta = meta->superClass())
        if (className == meta->className())
            return true;
    return false;
}

void TParamPage::SetOwner(TParamPages* owner)
{
    // Removal comes first so that a page is never in two lists. Setting the same owner again
    // therefore moves the page to the end.
    if (FOwner)
        FOwner->RemoveItem(this);
    if (owner)
        owner->InsertItem(this);
}

int TParamPage::GetIndex() const { return FOwner ? FOwner->GetItemIndex(this) : -1; }

TParamPages::~TParamPages()
{
    // The front is read afresh each time because deleting a page shrinks FList; an iterator held
    // across the delete would be invalid.
    while (Count() > 0)
        delete FList.front(); // the page leaves the list in its destructor
}

int TParamPages::GetItemIndex(const TParamPage* page) const
{
    auto it = std::find(FList.begin(), FList.end(), page);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TParamPages::InsertItem(TParamPage* page)
{
    FList.push_back(page);
    page->FOwner = this;
}

void TParamPages::RemoveItem(TParamPage* page)
{
    FList.erase(std::remove(FList.begin(), FList.end(), page), FList.end());
    page->FOwner = nullptr;
}

TParamPage* TParamPages::PageByClass(const std::string& className) const
{
    const int index = IndexByClass(className);
    return index < 0 ? nullptr : FList[static_cast<size_t>(index)];
}

int TParamPages::IndexByClass(const std::string& className) const
{
    // List order decides between several matches: the name of a shared base class yields the
    // earliest page derived from it.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i]->IsOfClass(className))
            return static_cast<int>(i);
    return -1;
}

int TParamPages::PageIndexByTag(int tag) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (ControlTag(FList[i]) == tag)
            return static_cast<int>(i);
    return -1;
}

void TParamPages::CloseEvent()
{
    // Walks a copy, so a handler may add or remove pages without invalidating the loop. It must
    // not delete a page still to be visited, since the copy keeps the old pointer.
    for (TParamPage* page : std::vector<TParamPage*>(FList))
        page->CloseEvent();
}

void TParamPages::UpdatePage()
{
    for (TParamPage* page : std::vector<TParamPage*>(FList))
        page->UpdatePage();
}

void TParamPages::UpdateObject()
{
    for (TParamPage* page : std::vector<TParamPage*>(FList))
        page->UpdateObject();
}

TPlaceholderPage::TPlaceholderPage(QWidget* parent, const std::string& className, const QString& caption,
                                   const std::string& baseClassName)
    : TParamPage(parent), FClassName(className), FBaseClassName(baseClassName)
{
    // Drops the first letter of the class name: "TfmINN" gives the object name "fmINN". A
    // one-letter name is kept whole, as cutting it would leave nothing.
    setObjectName(QString::fromStdString(className.size() > 1 ? className.substr(1) : className));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(caption, this);
    label->setObjectName("lblPlaceholder");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

bool TPlaceholderPage::IsOfClass(const std::string& className) const
{
    // The empty check keeps a placeholder without a base class from matching an empty query.
    return className == FClassName || (!FBaseClassName.empty() && className == FBaseClassName) ||
           TParamPage::IsOfClass(className);
}

void SetPageFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setPixelSize(16);
    widget->setFont(font);
}

QFont CourierFont()
{
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}
