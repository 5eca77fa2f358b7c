// Every page of the wizard, shown as a step to it shows it in the main window at the default
// size, and the wizard's dialogs at their own size: each control inside, no text cut, no
// scroll area hiding controls to the right.
#include "../LayoutChecks.h"
#include "DriverSettingsDialog.h"
#include "FakeTallyx.h"
#include "PageList.h"
#include "UiServices.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"
#include "untController.h"
#include "untDriver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct PageRef
{
    int index;
    std::string className;
};

// googletest finds this by argument-dependent lookup and prints the class name in failure output,
// not the raw bytes of the struct.
void PrintTo(const PageRef& ref, std::ostream* os) { *os << ref.className; }

// Runs while the parameterized tests are being registered, before SetUpTestSuite, so it reads the
// page table alone and needs no window. The index is the row's position in the table, the number
// ShowPage takes.
std::vector<PageRef> AllPages()
{
    std::vector<PageRef> pages;
    int index = 0;
    for (const TWizardPageEntry& entry : WizardPages())
        pages.push_back({index++, entry.className});
    return pages;
}

} // namespace

// All page tests share one main window, built once for the suite. The UI services and the driver
// factory go in before the window is constructed, and the window is deleted before they are taken
// away again.
class WizardLayout : public ::testing::TestWithParam<PageRef>
{
protected:
    static void SetUpTestSuite()
    {
        ResetController();
        SetUiServices(&FUi);
        SetDriverControlFactory([] { return std::make_unique<TFakeTallyx>(); });
        FMain = new TfmMain;
        FMain->show();
        QApplication::processEvents();
    }
    static void TearDownTestSuite()
    {
        delete FMain;
        FMain = nullptr;
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
        ResetController();
    }
    // Static because SetUiServices keeps being served from this object's address for as long as
    // the shared window lives.
    static inline TRecordingUiServices FUi;
    static inline TfmMain* FMain = nullptr;
};

TEST_P(WizardLayout, FitsTheSiteAtTheDefaultWindowSize)
{
    FMain->ShowPage(GetParam().index);
    QApplication::processEvents();
    TParamPage* page = FMain->ShownPage();
    ASSERT_NE(page, nullptr);
    // Guards the measurement below: if another page came up instead, its layout would be reported
    // under this page's name.
    ASSERT_EQ(FMain->PageIndex(), GetParam().index);
    const QStringList problems = LayoutChecks::Problems(page);
    EXPECT_TRUE(problems.isEmpty()) << GetParam().className << " (" << page->width() << " x " << page->height()
                                    << "):\n  " << problems.join("\n  ").toStdString();
    EXPECT_TRUE(FMain->pnlSite->rect().contains(QRect(page->pos(), page->size()))) << GetParam().className;
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardLayout, ::testing::ValuesIn(AllPages()),
                         [](const ::testing::TestParamInfo<PageRef>& info) {
                             // The index keeps names unique even if two rows share a class, as
                             // googletest requires; row 0 becomes "TfmConnectDevice_0".
                             return info.param.className + "_" + std::to_string(info.param.index);
                         });

TEST(WizardWindowLayout, ButtonsFitTheDefaultWindow)
{
    ResetController();
    TRecordingUiServices ui;
    SetUiServices(&ui);
    SetDriverControlFactory([] { return std::make_unique<TFakeTallyx>(); });
    {
        TfmMain main;
        main.show();
        QApplication::processEvents();
        const QStringList problems = LayoutChecks::Problems(main.pnlBottom);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n  ").toStdString();
    }
    FreeDriver();
    SetDriverControlFactory(nullptr);
    SetUiServices(nullptr);
    ResetController();
}

struct DialogCase
{
    const char* name;
    // A function and not a ready widget, because the cases are built at registration and a widget
    // may be constructed only once QApplication exists.
    std::function<QWidget*()> create;
};

class WizardDialogLayout : public ::testing::TestWithParam<DialogCase>
{};

TEST_P(WizardDialogLayout, FitsItsOwnSize)
{
    std::unique_ptr<QWidget> dialog(GetParam().create());
    dialog->show();
    QApplication::processEvents();
    const QStringList problems = LayoutChecks::Problems(dialog.get());
    EXPECT_TRUE(problems.isEmpty()) << GetParam().name << ":\n  " << problems.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, WizardDialogLayout,
    ::testing::Values(DialogCase{"TfmReasonCodes",
                                 [] { return new TfmReasonCodes(nullptr, TfmReasonCodes::TMode::Plain); }},
                      DialogCase{"TDriverSettingsDialog",
                                 [] {
                                     // Static, since the dialog is returned and used after this
                                     // lambda ends and must not be left with a destroyed control.
                                     static TFakeTallyx control;
                                     return new TDriverSettingsDialog(control);
                                 }}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });
