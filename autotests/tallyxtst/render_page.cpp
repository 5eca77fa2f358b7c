// Developer tool: renders the main window of TallyxTst, or one page of it by class name,
// offscreen to a PNG, so every page can be looked at without a display.
//   tallyxtst_render [--class TfmDeviceStatus] [--page-only] [--out file.png]
//   tallyxtst_render --list
#include "DriverSettingsDialog.h"
#include "PageList.h"
#include "fmuMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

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

    if (parser.isSet("list")) {
        for (const TPageGroup& group : PageGroups())
            for (const TPageEntry& page : group.pages)
                std::printf("%s\t%s\n", page.className, page.caption);
        return 0;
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
