// The pages fit the main window's default page area (576 x 398): nothing is pushed out of the
// window, and no scroll area hides controls to the right.
#include "FakeTallyx.h"
#include "PageList.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kPages[] = {"TfmDeviceStatus",
                              "TfmFN",
                              "TfmFNFiscalization",
                              "TfmFNOperation",
                              "TfmFNOperation2",
                              "TfmFNAgent",
                              "TfmFNTag",
                              "TfmFNCheckAttributes",
                              "TfmTable",
                              "TfmSDCard",
                              "TfmPrintText",
                              "TfmPrintHeader",
                              "TfmPrintAttribute",
                              "TfmPrintBuffer",
                              "TfmPrintOperations",
                              "TfmPresenter",
                              "TfmFont",
                              "TfmPrintTest",
                              "TfmPrintImage",
                              "TfmPrintImage2",
                              "TfmPrintLine",
                              "TfmPrintBarcode",
                              "TfmPrintBarcodePrinter",
                              "Tfm2DBarcode",
                              "TfmPDF417",
                              "TfmFNData",
                              "TfmFNArchive",
                              "TfmRNM",
                              "TfmFNKTN",
                              "TfmFNKTN2",
                              "TfmServiceKorvid"};

const TPageEntry* findEntry(const char* className)
{
    for (const TPageGroup& group : PageGroups())
        for (const TPageEntry& entry : group.pages)
            if (std::string(entry.className) == className)
                return &entry;
    return nullptr;
}

} // namespace

class PageLayout : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        SetUiServices(&FUi);
        SetDriverControlFactory([] { return std::make_unique<TFakeTallyx>(); });
    }
    void TearDown() override
    {
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
    }
    TRecordingUiServices FUi;
};

TEST_P(PageLayout, FitsTheDefaultPageArea)
{
    const TPageEntry* entry = findEntry(GetParam());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->factory) << "still a placeholder";
    std::unique_ptr<TPage> page(CreatePageOf(*entry, nullptr));
    const QSize minimum = page->minimumSizeHint();
    EXPECT_LE(minimum.width(), 576) << GetParam();
    EXPECT_LE(minimum.height(), 398) << GetParam();
    page->resize(576, 398);
    page->show();
    QApplication::processEvents();
    for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
        ASSERT_TRUE(scroll->widget());
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
            << GetParam() << ": " << scroll->objectName().toStdString() << " hides controls to the right";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayout, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
