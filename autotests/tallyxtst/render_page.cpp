// Developer tool: renders the main window of TallyxTst, one page of it or one of its dialogs
// by class name, offscreen to a PNG, so every page can be looked at without a display.
//   tallyxtst_render [--class TfmDeviceStatus] [--page-only] [--size 800x600] [--out file.png]
//   tallyxtst_render --list
#include "AppLocale.h"
#include "LangUtils.h"
#include "PageList.h"
#include "ProgramDialogs.h"
#include "fmuMain.h"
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

std::unique_ptr<QWidget> createDialog(const QString& className)
{
    for (const TDialogEntry& dialog : ProgramDialogs())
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
    parser.addOption({"size", "Outer size of the main window (800x600), instead of its saved or default size.", "WxH"});
    parser.addOption({"list", "List the page classes."});
    parser.process(app);
    SetupApplicationLocale(QString::fromStdString(GetLanguage()));
    // The dialogs are made after the main window, which binds the catalogue, in the program.
    BindCatalogue("TallyxTst");

    if (parser.isSet("list")) {
        for (const TPageGroup& group : PageGroups())
            for (const TPageEntry& page : group.pages)
                std::printf("%s\t%s\n", page.className, page.caption);
        for (const TDialogEntry& dialog : ProgramDialogs())
            std::printf("%s\t(dialog)\n", dialog.className);
        return 0;
    }
    if (std::unique_ptr<QWidget> dialog = createDialog(parser.value("class"))) {
        dialog->show();
        QApplication::processEvents();
        return dialog->grab().save(parser.value("out")) ? 0 : 1;
    }
    TfmMain main;
    if (parser.isSet("size")) {
        const QStringList size = parser.value("size").split('x');
        if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0) {
            std::fprintf(stderr, "bad size %s\n", qPrintable(parser.value("size")));
            return 2;
        }
        main.ResizeOuter(QSize(size[0].toInt(), size[1].toInt()));
    }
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
