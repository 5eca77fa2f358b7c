// Developer tool: renders the wizard's main window on one of its pages, a page alone, or one of
// its dialogs, by class name, offscreen to a PNG.
//   kestrel_render [--class TfmSelectWorkType] [--page-only] [--out file.png]
//   kestrel_render --list
#include "AppLocale.h"
#include "DriverSettingsDialog.h"
#include "PageList.h"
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

namespace {

// Has to match the names compared in createDialog. A name added only here is printed by --list,
// but is then looked up as a page and ends with exit code 2.
const char* const kDialogs[] = {"TfmReasonCodes", "TDriverSettingsDialog"};

// Returns null for a name that is no dialog, including the empty one when --class is not given;
// main then goes on to the main window.
std::unique_ptr<QWidget> createDialog(const QString& className)
{
    if (className == "TfmReasonCodes")
        return std::make_unique<TfmReasonCodes>(nullptr, TfmReasonCodes::TMode::Plain);
    if (className == "TDriverSettingsDialog") {
        CreateDriver(); // as the connect page does before the settings button can open it
        return std::make_unique<TDriverSettingsDialog>(Driver().control());
    }
    return nullptr;
}

// Prints the written path to stdout on success and keeps errors on stderr, so a script can read
// the file name from the output.
bool save(QWidget* target, const QString& file)
{
    if (!target->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

// Exit codes are 0 for success, 1 when a dialog cannot be created or the image cannot be written,
// and 2 for an unknown class.
int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin in this constructor, so the variable is set before it. The 0
    // passed to setenv keeps a platform the caller has already chosen.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"class", "Page or dialog class to show (TfmSelectWorkType ...).", "name"});
    parser.addOption({"page-only", "Render the page alone, not the whole window."});
    parser.addOption({"out", "PNG file to write.", "file", "kestrel.png"});
    parser.addOption({"list", "List the page and dialog classes."});
    parser.process(app);
    SetupApplicationLocale("RU");

    if (parser.isSet("list")) {
        for (const TWizardPageEntry& page : WizardPages())
            std::printf("%s\t%s\n", page.className, page.caption);
        for (const char* dialog : kDialogs)
            std::printf("%s\t(dialog)\n", dialog);
        return 0;
    }
    const QString className = parser.value("class");
    std::unique_ptr<QWidget> dialog;
    try {
        dialog = createDialog(className);
    } catch (const std::exception& e) { // no driver (TALLYX_DRIVER=none)
        std::fprintf(stderr, "cannot show %s: %s\n", qPrintable(className), e.what());
        return 1;
    }
    if (dialog) {
        dialog->show();
        // Lets the pending layout and show events run, so the grab sees the finished widget.
        QApplication::processEvents();
        return save(dialog.get(), parser.value("out")) ? 0 : 1;
    }
    TfmMain main;
    main.show();
    QApplication::processEvents();
    QWidget* target = &main;
    if (!className.isEmpty()) {
        const int index = main.Pages().IndexByClass(className.toStdString());
        if (index < 0) {
            std::fprintf(stderr, "no page or dialog of class %s\n", qPrintable(className));
            return 2;
        }
        main.ShowPage(index);
        QApplication::processEvents();
        // Has an effect only together with --class; without a class name the whole window is
        // rendered.
        if (parser.isSet("page-only"))
            target = main.ShownPage();
    }
    return save(target, parser.value("out")) ? 0 : 1;
}
