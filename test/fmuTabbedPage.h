#pragma once

#include "untPages.h"

class QTabWidget;

// A group page: the pages of one group on tabs.
class TfmTabbedPage : public TPage
{
    Q_OBJECT
public:
    explicit TfmTabbedPage(QWidget* owner = nullptr);

    void UpdatePage() override;
    void UpdateObject() override;

    // Adds a tab sheet holding the page as its only control.
    void AddPage(TPage* page);
    TPage* ActivePage() const;
    TPage* PageAt(int index) const;

    QTabWidget* PageControl;

private:
    void PageControlChange(int index);
    int FActiveIndex = -1;
};
