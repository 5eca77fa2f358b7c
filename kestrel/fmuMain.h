#pragma once

#include "PageList.h"
#include "untController.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

// The wizard's window: one page at a time, with "< Назад", "Далее >", Home and the driver's
// settings below it.
class TfmMain : public QWidget, public IWizardWindow
{
    Q_OBJECT
public:
    // modulePath: the program's folder ("Brisa.ini" there switches the retail-chain mode on).
    explicit TfmMain(const std::vector<TWizardPageEntry>& pages = WizardPages(), const QString& modulePath = {},
                     QWidget* parent = nullptr);
    ~TfmMain() override;

    // IWizardWindow: Next and Prev act only while their button is enabled.
    void Next() override;
    void Prev() override;
    void Home() override;
    void EnableNext(bool value) override;
    void EnablePrev(bool value) override;
    void EnableHome(bool value) override;
    void EnableSettings(bool value) override;
    TParamPage* FindPageByClass(const std::string& className) const override;

    TParamPages& Pages() { return *FPages; }
    int PageIndex() const { return FIndex; }
    TParamPage* ShownPage() const;
    // Shows the page at index as a step to it does (its FormShow runs); out of range: nothing.
    void ShowPage(int index);

    QLabel* pnlTop = nullptr;
    QWidget* pnlSite = nullptr;
    QWidget* pnlBottom = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnHome = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnMenu = nullptr;

    void btnNextClick();
    void btnPrevClick();
    void btnHomeClick();
    void btnMenuClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePages(const std::vector<TWizardPageEntry>& pages);
    void AddPage(const TWizardPageEntry& entry);
    int FindNextPageIndex() const;
    int FindPrevPageIndex() const;

    std::unique_ptr<TParamPages> FPages;
    int FIndex = -1;
    bool FShown = false;
    bool FClosed = false;
};

// The caption of the main window.
QString MainWindowCaption(bool brisaMode);
