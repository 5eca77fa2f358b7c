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
    void ShowDriverValues() override;

    // Adds an empty tab sheet; a page built with it as its parent is placed without being moved.
    QWidget* AddSheet();
    // Puts the page on a sheet of AddSheet (a new one when none is given) as its only control.
    void AddPage(TPage* page, QWidget* sheet = nullptr);
    TPage* ActivePage() const;
    TPage* PageAt(int index) const;

    QTabWidget* PageControl;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PageControlChange(int index);
    void ShowActivePage();
    int FActiveIndex = -1;
};
