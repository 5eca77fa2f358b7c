/*
 * Exercises the classes under the pages without a main window: button locking, the page list and
 * its ownership, tab switching, the static table of groups, and the bracket that RunOperation puts
 * around driver work. Small page subclasses report hook calls and destructions into variables
 * owned by the test, which therefore have to outlive the pages. The operation tests go through
 * process-wide state: the UI services, the notifier's OnChange and the session's default wait.
 * They set it first and put it back at the end, because it points to or captures locals of the
 * test or would change later waits.
 */
#include "BaseForm.h"
#include "FakeTallyx.h"
#include "PageList.h"
#include "UiServices.h"
#include "fmuTabbedPage.h"
#include "untDriver.h"
#include "untPages.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Writes "name.hook" into a log shared by several pages, so one vector shows the order of calls
// across pages as well as within one.
class THookPage : public TPage
{
public:
    THookPage(QWidget* owner, std::vector<std::string>& log, std::string name) : TPage(owner), FLog(log), FName(name)
    {
        setObjectName(QString::fromStdString(name));
    }
    void UpdatePage() override { FLog.push_back(FName + ".UpdatePage"); }
    void UpdateObject() override { FLog.push_back(FName + ".UpdateObject"); }

private:
    std::vector<std::string>& FLog;
    std::string FName;
};

// Counts destructor runs in the test's own variable, which is still readable after the page is
// gone.
class TCountedPage : public TPage
{
public:
    explicit TCountedPage(int& destroyed) : FDestroyed(destroyed) {}
    ~TCountedPage() override { ++FDestroyed; }

private:
    int& FDestroyed;
};

} // namespace

TEST(BaseForm, FormKeepsAButtonDisabledBeforeTheOperationPageEnablesAll)
{
    TBaseForm form;
    auto* other = new QPushButton(&form);
    auto* off = new QPushButton(&form);
    // Disabled before the form locks its buttons, so the form has an earlier state to remember and
    // return to.
    off->setEnabled(false);
    form.EnableButtons(false);
    EXPECT_FALSE(other->isEnabled());
    form.EnableButtons(true);
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(off->isEnabled());

    TPage page;
    auto* pageOff = new QPushButton(&page);
    pageOff->setEnabled(false);
    page.EnableButtons(false);
    page.EnableButtons(true);
    // The page differs from the form here: unlocking enables even a button that was off before the
    // lock.
    EXPECT_TRUE(pageOff->isEnabled());
}

TEST(Pages, ListLookupsAndValidIndex)
{
    TPages pages;
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_FALSE(pages.HasList());
    auto* group = new TfmTabbedPage;
    auto* plain = new TPlaceholderPage(nullptr, "TfmDeviceStatus", "Запросы");
    auto* second = new TfmTabbedPage;
    pages.InsertItem(group);
    pages.InsertItem(plain);
    pages.InsertItem(second);
    EXPECT_EQ(pages.PageByClass<TfmTabbedPage>(), group);
    // A lookup by base class matches any page and returns the first one inserted.
    EXPECT_EQ(pages.PageByClass<TPage>(), group);
    EXPECT_EQ(pages.PageByClassName("TfmDeviceStatus"), plain);
    EXPECT_EQ(pages.PageByClassName("TfmNoSuch"), nullptr);
    EXPECT_EQ(plain->GetIndex(), 1);
    EXPECT_FALSE(pages.ValidIndex(-1));
    EXPECT_FALSE(pages.ValidIndex(pages.Count()));
    EXPECT_TRUE(pages.ValidIndex(2));
    // A page takes itself out of the list when it is destroyed, and those behind it move up:
    // second goes from index 2 to 1.
    delete plain;
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(second->GetIndex(), 1);
}

TEST(Pages, DestroyingTheListDestroysGroupsAndTabPagesOnce)
{
    int destroyed = 0;
    int created = 0;
    {
        TPages pages;
        for (int g = 0; g < 10; ++g) {
            auto* group = new TfmTabbedPage;
            pages.InsertItem(group);
            const int count = g < 6 ? 7 : 6; // 66 tab pages in all
            for (int p = 0; p < count; ++p) {
                auto* page = new TCountedPage(destroyed);
                // The page is entered both in the list and in its group, so two containers know
                // it. A count of 66 at the end shows that neither a double delete nor a leak came
                // of that.
                pages.InsertItem(page);
                group->AddPage(page);
                ++created;
            }
        }
        ASSERT_EQ(created, 66);
        EXPECT_EQ(pages.Count(), 76);
    }
    EXPECT_EQ(destroyed, 66);
}

TEST(TabbedPage, LeftPageStoresBeforeShownPageRefreshes)
{
    std::vector<std::string> log;
    TfmTabbedPage group;
    group.AddPage(new THookPage(nullptr, log, "a"));
    group.AddPage(new THookPage(nullptr, log, "b"));
    // Adding tabs can itself run hooks, so the log is emptied to hold just the switch that
    // follows.
    log.clear();
    group.PageControl->setCurrentIndex(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.UpdateObject", "b.UpdatePage"}));
    log.clear();
    group.UpdateObject();
    group.UpdatePage();
    // The group passes both calls on to the current tab, b; the hidden page a is left alone.
    EXPECT_EQ(log, (std::vector<std::string>{"b.UpdateObject", "b.UpdatePage"}));
}

TEST(PageList, TenGroupsWithTheirPagesInOrder)
{
    const auto& groups = PageGroups();
    ASSERT_EQ(groups.size(), 10u);
    EXPECT_STREQ(groups[0].name, "Состояние");
    EXPECT_STREQ(groups[0].pages[0].className, "TfmDeviceStatus");
    EXPECT_STREQ(groups[9].pages.back().className, "TfmTaxMapping");
    size_t pages = 0;
    for (const auto& g : groups)
        pages += g.pages.size();
    EXPECT_EQ(pages, 66u);
    // Created without an owner, so the test has to delete it. The object name expected below is
    // the class name without its leading T.
    std::unique_ptr<TPage> placeholder(CreatePageOf(groups[2].pages[3], nullptr));
    EXPECT_EQ(placeholder->ClassName(), "TfmFNOperation2");
    EXPECT_EQ(placeholder->objectName(), "fmFNOperation2");
    EXPECT_EQ(placeholder->Caption(), "Чек коррекции (ФФД 1.05)");
}

TEST(Operation, BracketRunsTheBodyAndAbortIsSilent)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    std::vector<TChangeType> changes;
    // The handler captures a local vector by reference, so it has to be removed before the test
    // returns.
    PageNotifier().OnChange = [&](QObject*, TChangeType type) { changes.push_back(type); };
    TPage page;
    auto* button = new QPushButton(&page);
    bool disabledInside = false;
    page.RunOperation([&] {
        disabledInside = !button->isEnabled();
        // A nonzero result leaves the body by an abort that shows no message, yet the buttons come
        // back and ctStop is still sent.
        page.Check(93);
    });
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(changes, (std::vector<TChangeType>{ctStart, ctStop}));

    // Other exceptions are shown to the user with their own text, and the buttons are enabled
    // again as well.
    page.RunOperation([] { throw std::runtime_error("boom"); });
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "boom");
    EXPECT_TRUE(button->isEnabled());
    PageNotifier().OnChange = nullptr;
    SetUiServices(nullptr);
}

TEST(Operation, AnOperationWaitsForAWorkersRoundAndReportsABusyDriver)
{
    TRecordingUiServices ui;
    SetUiServices(&ui);
    // Shortens the wait for the driver, so that the refused operation below gives up after 20 ms.
    TDriverSession::DefaultWaitMs = 20;
    TPage page;
    std::atomic<bool> holding{false}, release{false};
    std::thread worker([&] {
        TDriverSession round;
        // Set after the session exists, so once the main thread sees it the driver is surely
        // taken.
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool ran = false;
    page.RunOperation([&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Драйвер занят другой операцией");
    release = true;
    // Joining makes sure the worker's session has been destroyed before the second operation asks
    // for the driver.
    worker.join();
    page.RunOperation([&] { ran = true; });
    EXPECT_TRUE(ran);
    TDriverSession::DefaultWaitMs = 3000;
    SetUiServices(nullptr);
}
