// The message boxes and questions the pages show: icon, buttons, default button and caption of
// each, in one table; the filters of the pages' file dialogs.
#include "PageFixture.h"
#include "ProgramInfo.h"
#include "RasterRows.h"
#include "fmu2DBarcode.h"
#include "fmuDBSession.h"
#include "fmuDump.h"
#include "fmuFN.h"
#include "fmuFNOFD.h"
#include "fmuFirmwareUpdate.h"
#include "fmuFont.h"
#include "fmuFullStatus.h"
#include "fmuPDF417.h"
#include "fmuPrintImage.h"
#include "fmuPrintText.h"
#include "fmuReadDump.h"
#include "fmuResetSettings.h"
#include "fmuSDCard.h"
#include "fmuTable.h"
#include "fmuTaxMapping.h"
#include "fmuTestEncoding.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// The members are icon, buttons and defaultAccept, the three that the first test compares one by
// one. Where a case matches a kind already in BoxKinds, the table uses that one instead.
constexpr TBoxKind kPlain{TBoxIcon::None, TBoxButtons::Ok, true};
constexpr TBoxKind kWarningOk{TBoxIcon::Warning, TBoxButtons::Ok, true};
constexpr TBoxKind kInformation{TBoxIcon::Information, TBoxButtons::Ok, true};
// Has to stay above kCases: objects in one source file are initialised in order of definition, and
// the table copies this string into its captions.
const QString kTitle = "ТалликсТест KKT";

struct BoxCase
{
    const char* name;
    // The page lives only as long as this call. What it showed is read afterwards from the
    // fixture's ui, which outlives it.
    std::function<void(PageFixture&)> show; // builds the page and runs what shows the box
    QString caption;
    TBoxKind kind;
};

// Builds page P and clicks button, refusing the question it asks.
template <typename P> std::function<void(PageFixture&)> Refused(const char* button)
{
    // Keeps only the pointer to the button name, so the caller passes a string literal. The page
    // is built when the case runs, not when the table is initialised.
    return [button](PageFixture& f) {
        P page;
        f.ui.confirmAnswers = {false};
        ClickButton(page, button);
    };
}

const BoxCase kCases[] = {
    {"firmware: the connection allows no DFU",
     [](PageFixture& f) {
         TfmFirmwareUpdate page;
         f.set(TallyxProp::PortNumber, 0);
         f.ui.confirmAnswers = {false};
         ClickButton(page, "btnUpdateFirmware");
     },
     "Внимание!", BoxKinds::WarningOkCancel},
    {"firmware: the shift is open",
     [](PageFixture& f) {
         TfmFirmwareUpdate page;
         // A different port from the 0 of the case above, so that the question comes from the
         // ECRMode set below and not from the connection.
         f.set(TallyxProp::PortNumber, 2);
         f.set(TallyxProp::FNSoftVersion, "fn_v_1_2");
         f.set(TallyxProp::ECRMode, 2);
         f.ui.confirmAnswers = {false};
         ClickButton(page, "btnUpdateFirmware");
     },
     "Внимание!", BoxKinds::WarningOkCancel},
    {"dump reader: a block fails",
     [](PageFixture& f) {
         TfmReadDump page;
         page.Initialize();
         f.set(TallyxProp::DataBlockNumber, 2);
         f.fake->setResult(TallyxMethod::GetData, 7);
         ClickButton(page, "btnStart");
         QElapsedTimer timer; // a guard against a hang, not a time limit of the test
         timer.start();
         // The click returns while the page may still be reading, so events are pumped here, at
         // most about 5 ms a pass, until Running() turns false. Leaving earlier would destroy the
         // page before its box is recorded. After 10 seconds the loop gives up, and a missing box
         // then fails the test.
         while (page.Running() && timer.elapsed() < 10000)
             QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
     },
     kTitle, kWarningOk},
    {"dump viewer: compared with a reference file",
     [](PageFixture& f) {
         QTemporaryDir dir;
         f.ui.openFileName = dir.filePath("reference.bin");
         QFile file(f.ui.openFileName);
         // An ASSERT in a lambda leaves only the lambda, which must therefore return void; the
         // test goes on and stops at its own check for a recorded message.
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.close();
         TfmDump viewer;
         viewer.Compare();
     },
     kTitle, kPlain},
    {"image: a row load fails, continue?",
     [](PageFixture& f) {
         TfmPrintImage page;
         TRasterImage picture(8, 2);
         picture.setPixel(0, 0, kBlack);
         page.SetPicture(picture);
         // Set before the click, so that loading the picture's rows meets the error and the page
         // asks whether to go on; the queued false declines.
         f.fake->setResult(TallyxMethod::LoadLineData, 5);
         f.ui.confirmAnswers = {false};
         page.btnLoadImage->click();
     },
     kTitle, BoxKinds::Question},
    {"shift tape: no documents",
     [](PageFixture& f) {
         TfmDBSession page;
         f.fake->setResult(TallyxMethod::DBPrintNextDocument, -41);
         ClickButton(page, "btnDBPrintKL");
     },
     kTitle, kPlain},
    {"tables: initialise every table", Refused<TfmTable>("btnInitTable"), "Инициализировать таблицы",
     BoxKinds::WarningYesNo},
    {"SD card: format", Refused<TfmSDCard>("btnFormatSDCard"), "Отформатировать SD-карту", BoxKinds::WarningYesNo},
    {"FN: close the fiscal mode", Refused<TfmFN>("btnFNCloseFiscalMode"), "Закрытие фискального режима?",
     BoxKinds::WarningOkCancel},
    {"reset: general clearing", Refused<TfmResetSettings>("btnResetSummary"), "Внимание!", BoxKinds::Question},
    {"VAT mapping: written",
     [](PageFixture&) {
         TfmTaxMapping page;
         // Gives each row its own index (row 0 gets 0, row 1 gets 1), so no two rows select the
         // same position.
         for (int row = 0; row < kTaxMappingRows; ++row)
             page.ComboBox(row)->setCurrentIndex(row);
         page.Button1->click();
     },
     "Маппинг налоговых ставок", kInformation},
};

} // namespace

class PageBoxes : public PageFixture
{};

TEST_F(PageBoxes, EveryBoxHasTheIconButtonsDefaultAndCaptionOfItsKind)
{
    // Comes before any page is shown, since the cases with kTitle expect the application title as
    // their caption.
    SetApplicationTitle(kTitle);
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture. Without clearing, first() below would return an earlier
        // case's box, and an unused answer could reach the wrong question. Properties and results
        // set on the fake are not reset here, so a case sets those it depends on.
        ui.messages.clear();
        ui.confirmAnswers.clear();
        c.show(*this);
        // Must stop the test, as first() needs a non-empty list. Only the first box of a case is
        // compared; later ones are ignored.
        ASSERT_FALSE(ui.messages.isEmpty());
        const TRecordingUiServices::Message& box = ui.messages.first();
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.box.icon, c.kind.icon);
        EXPECT_EQ(box.box.buttons, c.kind.buttons);
        EXPECT_EQ(box.box.defaultAccept, c.kind.defaultAccept);
    }
}

namespace {

struct DialogCase
{
    const char* button;
    // A factory and not a page, so that each widget is created in its own turn of the loop and
    // destroyed at the end of it.
    std::function<std::unique_ptr<QWidget>()> page;
};

template <typename P> std::function<std::unique_ptr<QWidget>()> Make()
{
    return [] { return std::make_unique<P>(); };
}

// The patterns of each filter entry ("Текст (*.txt *.text)" gives *.txt and *.text).
QList<QStringList> PatternsOf(const QString& filter)
{
    QList<QStringList> entries;
    for (const QString& entry : filter.split(";;")) {
        // Searching from the end skips brackets inside the description: "Текст (UTF-8) (*.txt)"
        // gives *.txt. For "Текст (*.txt *.text)" open is 6 and close is 19, so mid(7, 12) takes
        // the text between them.
        const qsizetype open = entry.lastIndexOf('('), close = entry.lastIndexOf(')');
        // An entry without a bracket pair counts as patterns as a whole; empty brackets give an
        // empty list.
        const QString patterns = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : entry;
        entries << patterns.split(' ', Qt::SkipEmptyParts);
    }
    return entries;
}

} // namespace

// The pattern *.* requires a dot when matched literally, so it would hide a file named without
// one. Every filter must therefore avoid *.* in all its entries and offer a bare * in at least
// one.
TEST_F(PageBoxes, FileDialogsOfferEveryFileAlsoOneWithoutADot)
{
    const DialogCase cases[] = {
        {"btnLoad", Make<TfmTestEncoding>()},
        {"btnSave", Make<TfmTestEncoding>()},
        {"btnOpenFile", Make<TfmPrintText>()},
        {"btnSaveToFile", Make<TfmPrintText>()},
        {"btnSaveToFile", Make<TfmFullStatus>()},
        {"btnOpenFile", Make<TfmTable>()},
        {"btnLoadFont", Make<TfmFont>()},
        {"btnOpenFile", Make<Tfm2DBarcode>()},
        {"btnOpenFile", Make<TfmPDF417>()},
        {"btnSaveAs", Make<TfmFNOFD>()},
        {"btnSaveAs", Make<TfmFN>()},
        {"btnSaveDump", Make<TfmReadDump>()},
    };
    for (const DialogCase& c : cases) {
        const std::unique_ptr<QWidget> page = c.page();
        // Several pages use the same button name, so the trace puts the runtime class before it,
        // as in TfmTable.btnOpenFile.
        SCOPED_TRACE(page->metaObject()->className() + std::string(".") + c.button);
        ui.filters.clear();
        ClickButton(*page, c.button);
        // One click must open exactly one dialog; this also guards the first() calls below.
        ASSERT_EQ(ui.filters.size(), 1);
        const QList<QStringList> entries = PatternsOf(ui.filters.first());
        bool everyFile = false;
        for (const QStringList& patterns : entries) {
            EXPECT_FALSE(patterns.contains("*.*")) << ui.filters.first().toStdString();
            // The list's contains compares whole strings, so *.txt does not pass for *. One
            // matching entry is enough, whatever its position.
            everyFile = everyFile || patterns.contains("*");
        }
        EXPECT_TRUE(everyFile) << ui.filters.first().toStdString();
    }
}
