/*
 * Builds the wizard's window and moves between its pages, which share one spot and are shown one
 * at a time. A button step first lets the current page act through RunGuarded, then looks up the
 * target, records it as CurrentPage in the shared controller and calls ShowPage. The follower is
 * named by the controller's NextPageClass, while the way back is kept in the pages' PrevPage.
 * FIndex holds the page on screen and can lag behind CurrentPage during a step.
 */
#include "fmuMain.h"

#include "Abort.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const char* const kWorkTypePage = "TfmSelectWorkType";

} // namespace

QString MainWindowCaption(bool brisaMode)
{
    QString caption = QString("ОРВЕЙН: Кестрел ") + QString::fromStdString(GetModuleVersion()) +
                      (sizeof(void*) == 8 ? " (64-bit)" : " (32-bit)");
    if (brisaMode)
        caption += " [Brisa]";
    return caption;
}

TfmMain::TfmMain(const std::vector<TWizardPageEntry>& pages, const QString& modulePath, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("fmMain");
    TController& controller = GetController();
    controller.SetWindow(this);

    const QString folder = modulePath.isEmpty() ? QString::fromStdString(GetModulePath()) : modulePath;
    // The mode and the registered window are in place before CreatePages, so pages can already ask
    // for them while being built.
    controller.BrisaMode = QFileInfo::exists(QDir(folder).filePath("Brisa.ini"));
    setWindowTitle(MainWindowCaption(controller.BrisaMode));

    pnlTop = new QLabel(this);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFixedHeight(41);
    pnlTop->setAutoFillBackground(true);
    pnlTop->setStyleSheet("background: white; padding-left: 8px;");
    QFont topFont("Arial");
    topFont.setPixelSize(15);
    topFont.setBold(true);
    pnlTop->setFont(topFont);

    pnlSite = new QWidget(this);
    pnlSite->setObjectName("pnlSite");
    auto* siteLayout = new QGridLayout(pnlSite);
    siteLayout->setContentsMargins(0, 0, 0, 0);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    pnlBottom->setFixedHeight(66);
    btnHome = new QPushButton(pnlBottom);
    btnHome->setObjectName("btnHome");
    btnHome->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    btnHome->setIconSize(QSize(32, 32));
    btnHome->setToolTip("Вернуться в начало");
    pnlButtons = new QWidget(pnlBottom);
    pnlButtons->setObjectName("pnlButtons");
    btnPrev = new QPushButton("< Назад", pnlButtons);
    btnPrev->setObjectName("btnPrev");
    btnNext = new QPushButton("Далее >", pnlButtons);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    for (QPushButton* button : {btnPrev, btnNext})
        button->setMinimumSize(100, 30);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    btnMenu = new QPushButton(pnlBottom);
    btnMenu->setObjectName("btnMenu");
    btnMenu->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnMenu->setIconSize(QSize(32, 32));
    btnMenu->setToolTip("Настройки драйвера");
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addWidget(btnHome);
    bottom->addStretch();
    bottom->addWidget(pnlButtons);
    bottom->addStretch();
    bottom->addWidget(btnMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    // Only the page area stretches; the bars keep 41 and 66 pixels, which leaves 458 - 41 - 66 =
    // 351 for the page at the starting size, unless a page needs more.
    layout->addWidget(pnlSite, 1);
    layout->addWidget(pnlBottom);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    connect(btnHome, &QPushButton::clicked, this, [this] { btnHomeClick(); });
    connect(btnMenu, &QPushButton::clicked, this, [this] { btnMenuClick(); });

    FPages = std::make_unique<TParamPages>();
    FIndex = -1;
    CreatePages(pages);
    resize(730, 458);
}

TfmMain::~TfmMain()
{
    // Pages stop their tasks first, then go, and only then the driver that the tasks used.
    if (!FClosed)
        FPages->CloseEvent();
    FPages.reset();
    FreeDriver();
    TController& controller = GetController();
    controller.CurrentPage = nullptr;
    // Another window may have registered itself since; its registration must stay.
    if (controller.Window() == this)
        controller.SetWindow(nullptr);
}

void TfmMain::CreatePages(const std::vector<TWizardPageEntry>& pages)
{
    for (const TWizardPageEntry& entry : pages)
        AddPage(entry);
    // Only chosen here, not shown: FormShow waits for the first showEvent.
    GetController().CurrentPage = FPages->Count() > 0 ? FPages->Items(0) : nullptr;
}

void TfmMain::AddPage(const TWizardPageEntry& entry)
{
    TParamPage* page = CreatePageOf(entry, pnlSite);
    page->SetOwner(FPages.get());
    page->setVisible(false);
    // All pages lie in the same cell, so the visible one takes the whole area.
    static_cast<QGridLayout*>(pnlSite->layout())->addWidget(page, 0, 0);
    // The site is at least as large as the largest page.
    const QSize need = page->minimumSizeHint().expandedTo(page->minimumSize());
    // expandedTo takes the larger value per dimension: pages needing 700x300 and 500x400 make the
    // site at least 700x400.
    pnlSite->setMinimumSize(pnlSite->minimumSize().expandedTo(need));
}

TParamPage* TfmMain::ShownPage() const
{
    return FIndex >= 0 && FIndex < FPages->Count() ? FPages->Items(FIndex) : nullptr;
}

int TfmMain::FindNextPageIndex() const
{
    const int index = FPages->IndexByClass(GetController().NextPageClass);
    // An unknown class name leads to the first page instead of failing.
    return index < 0 ? 0 : index;
}

int TfmMain::FindPrevPageIndex() const
{
    TParamPage* current = GetController().CurrentPage;
    // PrevPage was set by the "Далее >" step that led here: after pages 0, 4 and 7 it leads from 7
    // to 4 and from 4 to 0. Without one the first page is the target.
    TParamPage* prev = current ? current->PrevPage.data() : nullptr;
    const int index = prev ? FPages->GetItemIndex(prev) : -1;
    return index < 0 ? 0 : index;
}

void TfmMain::ShowPage(int index)
{
    if (index < 0 || index >= FPages->Count())
        return;
    if (index != FIndex) {
        // A new page starts with every button enabled; its FormShow may disable some. A request
        // for the page already shown keeps the state that page set.
        for (QPushButton* button : {btnNext, btnPrev, btnHome, btnMenu})
            button->setEnabled(true);
        TParamPage* page = FPages->Items(index);
        page->setVisible(true);
        // The result is not used, so a false one still brings the page up.
        RunGuarded(this, [page] { page->FormShow(); });
        pnlTop->setText(page->Caption());
        // ShownPage still returns the old page because FIndex changes only below; set earlier, it
        // would return the new page and leave the old one visible.
        if (TParamPage* old = ShownPage(); old && old != page)
            old->setVisible(false);
        FIndex = index;
    }
    // Only ever disables: a page that disabled "< Назад" keeps it so.
    if (index == 0)
        btnPrev->setEnabled(false);
}

void TfmMain::btnNextClick()
{
    TController& controller = GetController();
    TParamPage* old = controller.CurrentPage;
    if (!old)
        return;
    // A false result ends the step before CurrentPage or the shown page is changed here.
    if (!RunGuarded(this, [old] { old->Next(); }))
        return;
    // Looked up only now, since the page's Next may have just set NextPageClass.
    const int index = FindNextPageIndex();
    TParamPage* page = FPages->Items(index);
    // Set before ShowPage, so the new page's FormShow already finds itself as CurrentPage, with
    // PrevPage filled in.
    controller.CurrentPage = page;
    page->PrevPage = old;
    ShowPage(index);
}

void TfmMain::btnPrevClick()
{
    TController& controller = GetController();
    if (TParamPage* current = controller.CurrentPage)
        if (!RunGuarded(this, [current] { current->Prev(); }))
            return;
    const int index = FindPrevPageIndex();
    controller.CurrentPage = FPages->Items(index);
    ShowPage(index);
}

void TfmMain::btnHomeClick()
{
    if (TParamPage* current = GetController().CurrentPage)
        if (!RunGuarded(this, [current] { current->Home(); }))
            return;
    // Home does not ask the current page; only the button does, so a call through IWizardWindow
    // goes straight to the first page.
    Home();
}

void TfmMain::btnMenuClick()
{
    // One guard covers both calls, so the settings do not open if Disconnect throws.
    RunGuarded(this, [] {
        TVmTallyx& driver = Driver();
        driver.Disconnect();
        driver.ShowProperties();
    });
}

void TfmMain::Next()
{
    if (btnNext->isEnabled())
        btnNextClick();
}

void TfmMain::Prev()
{
    if (btnPrev->isEnabled())
        btnPrevClick();
}

void TfmMain::Home()
{
    if (FPages->Count() == 0)
        return;
    TController& controller = GetController();
    // Replaces the follower left by the abandoned path, which the next step would otherwise still
    // use unless the first page names another.
    controller.NextPageClass = kWorkTypePage;
    ShowPage(0);
    controller.CurrentPage = FPages->Items(0);
}

void TfmMain::EnableNext(bool value)
{
    if (btnNext->isEnabled() != value)
        btnNext->setEnabled(value);
}

void TfmMain::EnablePrev(bool value)
{
    if (btnPrev->isEnabled() != value)
        btnPrev->setEnabled(value);
}

void TfmMain::EnableHome(bool value) { btnHome->setEnabled(value); }

void TfmMain::EnableSettings(bool value) { btnMenu->setEnabled(value); }

TParamPage* TfmMain::FindPageByClass(const std::string& className) const { return FPages->PageByClass(className); }

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window. FShown covers a later hide and show, so the wizard does not jump back to the first
    // page.
    if (FShown || event->spontaneous())
        return;
    FShown = true;
    GetController().NextPageClass = kWorkTypePage;
    ShowPage(0);
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    FPages->CloseEvent();
    // Tells the destructor that the pages have already had their CloseEvent.
    FClosed = true;
    event->accept();
}
