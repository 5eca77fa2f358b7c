/*
 * Starts the Qt application: signal handling, locale and driver dialog are set up before the main
 * window exists.
 */
#include "AppLocale.h"
#include "DriverSettingsDialog.h"
#include "TerminationSignals.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    CatchTerminationSignals();
    QApplication app(argc, argv);
    HandleTerminationSignals(CloseAllWindowsAndQuit);
    QApplication::setApplicationName("Kestrel");
    SetupApplicationLocale("RU");
    InstallDriverSettingsDialog();
    TfmMain mainWindow;
    TfmReasonCodes reasonCodes(nullptr, TfmReasonCodes::TMode::Plain);
    // Set before the event loop starts, so handlers run from it find the form.
    fmReasonCodes = &reasonCodes;
    mainWindow.show();
    return app.exec();
}
