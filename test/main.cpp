/*
 * Starts the Qt application, installs the driver settings dialog, shows the main window and runs
 * the event loop.
 */
#include "DriverSettingsDialog.h"
#include "fmuMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("TallyxTst");
    SetApplicationTitle("Vellumark: Driver test");
    InstallDriverSettingsDialog();
    TfmMain mainWindow;
    mainWindow.show();
    return app.exec();
}
