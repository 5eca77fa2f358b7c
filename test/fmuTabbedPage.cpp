#include "fmuTabbedPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

TfmTabbedPage::TfmTabbedPage(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTabbedPage");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // Qt has no multi-row tab bar: a group with many tabs scrolls them, so it never widens the site.
    PageControl->setUsesScrollButtons(true);
    PageControl->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl);
    connect(PageControl, &QTabWidget::currentChanged, this, &TfmTabbedPage::PageControlChange);
}

void TfmTabbedPage::AddPage(TPage* page)
{
    auto* sheet = new QWidget; // tab sheets have no name
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    page->setParent(sheet, Qt::Widget);
    layout->addWidget(page);
    PageControl->addTab(sheet, page->Caption());
    page->setVisible(true);
    if (FActiveIndex < 0)
        FActiveIndex = PageControl->currentIndex();
}

TPage* TfmTabbedPage::PageAt(int index) const
{
    QWidget* sheet = PageControl->widget(index);
    if (!sheet)
        return nullptr;
    for (QObject* child : sheet->children())
        if (auto* page = qobject_cast<TPage*>(child))
            return page;
    return nullptr;
}

TPage* TfmTabbedPage::ActivePage() const { return PageAt(PageControl->currentIndex()); }

void TfmTabbedPage::UpdatePage()
{
    if (TPage* page = ActivePage())
        page->UpdatePage();
}

void TfmTabbedPage::UpdateObject()
{
    if (TPage* page = ActivePage())
        page->UpdateObject();
}

void TfmTabbedPage::PageControlChange(int index)
{
    // The page being left stores its values before the page shown refreshes.
    if (TPage* left = PageAt(FActiveIndex); left && FActiveIndex != index)
        left->UpdateObject();
    FActiveIndex = index;
    if (TPage* shown = PageAt(index))
        shown->UpdatePage();
}
