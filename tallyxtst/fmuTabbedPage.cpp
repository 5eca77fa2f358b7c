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

QWidget* TfmTabbedPage::AddSheet()
{
    auto* sheet = new QWidget; // tab sheets have no name
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl->addTab(sheet, QString());
    if (FActiveIndex < 0)
        FActiveIndex = PageControl->currentIndex();
    return sheet;
}

void TfmTabbedPage::AddPage(TPage* page, QWidget* sheet)
{
    if (!sheet)
        sheet = AddSheet();
    if (page->parentWidget() != sheet)
        page->setParent(sheet, Qt::Widget);
    sheet->layout()->addWidget(page);
    PageControl->setTabText(PageControl->indexOf(sheet), page->Caption());
    // The page is made visible when its tab is first shown: laying out every hidden page at
    // start would cost the start-up most of its time.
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

void TfmTabbedPage::ShowDriverValues()
{
    if (TPage* page = ActivePage())
        page->ShowDriverValues();
}

void TfmTabbedPage::ShowActivePage()
{
    if (TPage* page = ActivePage(); page && page->isHidden())
        page->setVisible(true);
}

void TfmTabbedPage::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    ShowActivePage();
}

void TfmTabbedPage::PageControlChange(int index)
{
    ShowActivePage();
    // The page being left stores its values before the page shown refreshes.
    if (TPage* left = PageAt(FActiveIndex); left && FActiveIndex != index)
        left->UpdateObject();
    FActiveIndex = index;
    if (TPage* shown = PageAt(index))
        shown->UpdatePage();
}
