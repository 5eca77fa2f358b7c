// Every page of the page list, on its tab of the real main window at the default size, at an
// 800 x 600 outer window and at the smallest size the window allows, and every shared dialog at
// its own size: each control inside, no text cut, no scroll area hiding controls to the right,
// every report memo showing a whole report line, every group name whole at the default size and
// every group number shown beside the pages at any size.
#include "../LayoutChecks.h"
#include "DriverSettingsDialog.h"
#include "FakeTallyx.h"
#include "LangUtils.h"
#include "PageFixture.h"
#include "PageList.h"
#include "PageWidgets.h"
#include "Registry.h"
#include "UiServices.h"
#include "fmuAbout.h"
#include "fmuDump.h"
#include "fmuExpayments.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"
#include "fmuTabbedPage.h"
#include "untDriver.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct PageRef
{
    int group;
    int tab;
    std::string className;
};

std::vector<PageRef> AllPages()
{
    std::vector<PageRef> pages;
    int group = 0;
    for (const TPageGroup& g : PageGroups()) {
        int tab = 0;
        for (const TPageEntry& entry : g.pages)
            pages.push_back({group, tab++, entry.className});
        ++group;
    }
    return pages;
}

void PrintTo(const PageRef& ref, std::ostream* os) { *os << ref.className; }

QString joined(const QStringList& problems) { return problems.join("\n  "); }

// The group list fills its side of the splitter (no blank strip between it and the pages) and
// shows every group's number.
QStringList GroupListProblems(const TfmMain& main)
{
    QStringList problems;
    QListWidget* list = main.ListBox;
    const int slot = main.Splitter->sizes().value(0);
    if (list->width() != slot)
        problems << QString("ListBox is %1 px wide in a slot of %2 px").arg(list->width()).arg(slot);
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int i = 0; i < list->count(); ++i) {
        const QString number = list->item(i)->text().section('.', 0, 0) + ".";
        if (list->viewport()->width() < list->fontMetrics().horizontalAdvance(number + QChar(0x2026)) + margin)
            problems << QString("ListBox hides the number of %1").arg(list->item(i)->text());
    }
    return problems;
}

} // namespace

class PageLayout : public ::testing::TestWithParam<PageRef>
{
protected:
    static void SetUpTestSuite()
    {
        FMain = OpenMainWindow(FUi);
        FDefaultSize = FMain->size();
    }
    static void TearDownTestSuite() { CloseMainWindow(FMain); }
    static TPage* show(const PageRef& ref)
    {
        auto* group =
            qobject_cast<TfmTabbedPage*>(FMain->ListBox->item(ref.group)->data(Qt::UserRole).value<QObject*>());
        if (!group)
            return nullptr;
        TPage* page = group->PageAt(ref.tab);
        FMain->SetPage(page);
        QApplication::processEvents();
        return page;
    }
    // Shows the page in the window of that size: the page fits its tab, the window keeps the size
    // (no page widens it) and the group list sits beside the pages.
    static void checkAt(const QSize& windowSize, const char* sizeName)
    {
        FMain->resize(windowSize);
        QApplication::processEvents();
        TPage* page = show(GetParam());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible()) << GetParam().className;
        QStringList problems = LayoutChecks::Problems(page);
        problems << LayoutChecks::MemoProblems(page, kReportLineChars) << GroupListProblems(*FMain);
        if (FMain->size() != windowSize)
            problems << QString("the window grew to %1 x %2").arg(FMain->width()).arg(FMain->height());
        EXPECT_TRUE(problems.isEmpty()) << GetParam().className << " in the " << sizeName << " window ("
                                        << windowSize.width() << " x " << windowSize.height() << "; page "
                                        << page->width() << " x " << page->height() << "):\n  "
                                        << joined(problems).toStdString();
    }
    static inline TRecordingUiServices FUi;
    static inline TfmMain* FMain = nullptr;
    static inline QSize FDefaultSize;
};

TEST_P(PageLayout, FitsItsTabAtTheDefaultWindowSize) { checkAt(FDefaultSize, "default"); }

TEST_P(PageLayout, FitsItsTabInAnOuterWindowOf800x600)
{
    FMain->ResizeOuter(QSize(800, 600));
    checkAt(FMain->size(), "800 x 600");
}

TEST_P(PageLayout, FitsItsTabAtTheSmallestWindowSize) { checkAt(FMain->minimumSize(), "smallest"); }

INSTANTIATE_TEST_SUITE_P(Pages, PageLayout, ::testing::ValuesIn(AllPages()),
                         [](const ::testing::TestParamInfo<PageRef>& info) { return info.param.className; });

// The names of the group list that are not shown whole.
QStringList NamesCut(const TfmMain& main)
{
    QStringList cut;
    QListWidget* list = main.ListBox;
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        const QRect item = list->visualItemRect(list->item(i));
        if (qMin(item.width(), list->viewport()->width()) < list->fontMetrics().horizontalAdvance(text) + margin)
            cut << text;
    }
    if (list->horizontalScrollBar()->isVisible())
        cut << "(the list scrolls sideways)";
    return cut;
}

// The group list shows every name whole, in both languages, also after the window was narrower.
class GroupList : public ::testing::TestWithParam<const char*>
{};

TEST_P(GroupList, ShowsEveryGroupNameWhole)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    SetDriverControlFactory([] { return std::make_unique<TFakeTallyx>(); });
    TRegistry().DeleteKey(TfmMain::RegistryKey());
    SetLanguage(GetParam());
    ResetLanguage();
    {
        TfmMain main;
        main.show();
        QApplication::processEvents();
        EXPECT_TRUE(NamesCut(main).isEmpty()) << GetParam() << ": " << joined(NamesCut(main)).toStdString();
        EXPECT_TRUE(LayoutChecks::Problems(main.CurrentGroup()).isEmpty());
        // Narrowed for the widest page and widened again, the list takes its width back.
        const QSize defaultSize = main.size();
        const int listWidth = main.ListBox->width();
        main.SetPage(main.Pages().PageByClassName("TfmCashTotalizer"));
        main.ResizeOuter(QSize(800, 600));
        QApplication::processEvents();
        EXPECT_LT(main.ListBox->width(), listWidth);
        EXPECT_TRUE(GroupListProblems(main).isEmpty()) << joined(GroupListProblems(main)).toStdString();
        main.resize(defaultSize);
        QApplication::processEvents();
        EXPECT_TRUE(NamesCut(main).isEmpty()) << GetParam() << ": " << joined(NamesCut(main)).toStdString();
    }
    SetLanguage("RU");
    ResetLanguage();
    FreeDriver();
    SetDriverControlFactory(nullptr);
    SetUiServices(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, GroupList, ::testing::Values("RU", "EN"));

// The shared dialogs at the size they open with.
struct DialogCase
{
    const char* name;
    std::function<QWidget*()> create;
};

class DialogLayout : public ::testing::TestWithParam<DialogCase>
{};

TEST_P(DialogLayout, FitsItsOwnSize)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    std::unique_ptr<QWidget> dialog(GetParam().create());
    dialog->show();
    QApplication::processEvents();
    const QStringList problems = LayoutChecks::Problems(dialog.get());
    EXPECT_TRUE(problems.isEmpty()) << GetParam().name << " (" << dialog->width() << " x " << dialog->height()
                                    << "):\n  " << joined(problems).toStdString();
    SetUiServices(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayout,
                         ::testing::Values(DialogCase{"TfmReasonCodes", [] { return new TfmReasonCodes; }},
                                           DialogCase{"TfmExPayments", [] { return new TfmExPayments; }},
                                           DialogCase{"TfmAbout", [] { return new TfmAbout; }},
                                           DialogCase{"TDriverSettingsDialog",
                                                      [] {
                                                          static TFakeTallyx control;
                                                          return new TDriverSettingsDialog(control);
                                                      }}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// The dump viewer at the size it opens with: all 16 byte columns inside the grid, each wide
// enough for its widest text (the grid measures the visible rows: a dump of every byte value).
TEST(DumpViewerLayout, ShowsAllSixteenColumnsWhole)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    std::string dump;
    for (int i = 0; i < 256; ++i)
        dump += static_cast<char>(i);
    TfmDump viewer;
    viewer.SetDump(dump, {7, "RAM"});
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.size(), QSize(480, 400));
    EXPECT_TRUE(LayoutChecks::Problems(&viewer).isEmpty()) << joined(LayoutChecks::Problems(&viewer)).toStdString();
    QTableWidget* grid = viewer.Grid;
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    for (int c = 0; c <= 16; ++c) {
        EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c), grid->viewport()->width()) << c;
        EXPECT_GE(grid->columnWidth(c), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c)) << c;
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;
    }
    SetUiServices(nullptr);
}
