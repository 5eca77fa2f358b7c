#include "AppLocale.h"
#include "DriverSettingsDialog.h"
#include "TerminationSignals.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrel");
    SetupApplicationLocale("RU");
    InstallDriverSettingsDialog();
    TfmMain mainWindow;
    TfmReasonCodes reasonCodes(nullptr, TfmReasonCodes::TMode::Plain);
    fmReasonCodes = &reasonCodes;
    mainWindow.show();
    HandleTerminationSignals(CloseAllWindowsAndQuit);
    return app.exec();
}
