// Developer tool: renders the main window of TallyxTst, one page of it or one of its dialogs
// by class name, offscreen to a PNG, so every page can be looked at without a display.
//   tallyxtst_render [--class TfmDeviceStatus] [--page-only] [--out file.png]
//   tallyxtst_render --list
#include "AppLocale.h"
#include "DriverSettingsDialog.h"
#include "LangUtils.h"
#include "PageList.h"
#include "fmuAbout.h"
#include "fmuDump.h"
#include "fmuExpayments.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"
#include "untDriver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The dump viewer with 300 bytes of a counting dump.
QWidget* createDumpViewer()
{
    std::string dump;
    for (int i = 0; i < 300; ++i)
        dump += static_cast<char>(i);
    auto* viewer = new TfmDump;
    viewer->SetDump(dump, {7, "RAM"});
    return viewer;
}

struct TDialogEntry
{
    const char* className;
    std::function<QWidget*()> create;
};

// The dialogs of the program, by class.
const std::vector<TDialogEntry>& Dialogs()
{
    static const std::vector<TDialogEntry> dialogs = {
        {"TfmReasonCodes", [] { return new TfmReasonCodes; }},
        {"TfmExPayments", [] { return new TfmExPayments; }},
        {"TfmAbout", [] { return new TfmAbout; }},
        {"TDriverSettingsDialog", [] { return new TDriverSettingsDialog(Driver().control()); }},
        {"TfmDump", createDumpViewer},
    };
    return dialogs;
}

std::unique_ptr<QWidget> createDialog(const QString& className)
{
    for (const TDialogEntry& dialog : Dialogs())
        if (className == dialog.className)
            return std::unique_ptr<QWidget>(dialog.create());
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"class", "Page class to show (TfmDeviceStatus ...).", "name"});
    parser.addOption({"page-only", "Render the page alone, not the whole window."});
    parser.addOption({"out", "PNG file to write.", "file", "tallyxtst.png"});
    parser.addOption({"list", "List the page classes."});
    parser.process(app);
    SetupApplicationLocale(QString::fromStdString(GetLanguage()));
    BindCatalogue("TallyxTst"); // the dialogs are shown without the main window, which binds it too

    if (parser.isSet("list")) {
        for (const TPageGroup& group : PageGroups())
            for (const TPageEntry& page : group.pages)
                std::printf("%s\t%s\n", page.className, page.caption);
        for (const TDialogEntry& dialog : Dialogs())
            std::printf("%s\t(dialog)\n", dialog.className);
        return 0;
    }
    if (std::unique_ptr<QWidget> dialog = createDialog(parser.value("class"))) {
        dialog->show();
        QApplication::processEvents();
        return dialog->grab().save(parser.value("out")) ? 0 : 1;
    }
    TfmMain main;
    QWidget* target = &main;
    if (parser.isSet("class")) {
        TPage* page = main.Pages().PageByClassName(parser.value("class"));
        if (!page) {
            std::fprintf(stderr, "no page of class %s\n", qPrintable(parser.value("class")));
            return 2;
        }
        main.SetPage(page);
        if (parser.isSet("page-only"))
            target = page;
    }
    main.show();
    QApplication::processEvents();
    if (!target->grab().save(parser.value("out"))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value("out")));
        return 1;
    }
    std::printf("%s\n", qPrintable(parser.value("out")));
    return 0;
}
