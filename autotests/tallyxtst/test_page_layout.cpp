// Every page of the page list, on its tab of the real main window at the default size, and
// every shared dialog at its own size: each control inside, no text cut, no scroll area hiding
// controls to the right, every report memo showing a whole report line, every group name whole.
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

} // namespace

class PageLayout : public ::testing::TestWithParam<PageRef>
{
protected:
    static void SetUpTestSuite() { FMain = OpenMainWindow(FUi); }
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
    static inline TRecordingUiServices FUi;
    static inline TfmMain* FMain = nullptr;
};

TEST_P(PageLayout, FitsItsTabAtTheDefaultWindowSize)
{
    TPage* page = show(GetParam());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible()) << GetParam().className;
    QStringList problems = LayoutChecks::Problems(page);
    problems << LayoutChecks::MemoProblems(page, kReportLineChars);
    EXPECT_TRUE(problems.isEmpty()) << GetParam().className << " (" << page->width() << " x " << page->height()
                                    << "):\n  " << joined(problems).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayout, ::testing::ValuesIn(AllPages()),
                         [](const ::testing::TestParamInfo<PageRef>& info) { return info.param.className; });

// The group list shows every name whole, in both languages.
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
        QListWidget* list = main.ListBox;
        const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            const QRect item = list->visualItemRect(list->item(i));
            EXPECT_GE(qMin(item.width(), list->viewport()->width()),
                      list->fontMetrics().horizontalAdvance(text) + margin)
                << GetParam() << ": " << text.toStdString();
        }
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(LayoutChecks::Problems(main.CurrentGroup()).isEmpty());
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
