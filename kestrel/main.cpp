#include "DriverSettingsDialog.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrel");
    InstallDriverSettingsDialog();
    TfmMain mainWindow;
    TfmReasonCodes reasonCodes(nullptr, TfmReasonCodes::TMode::Plain);
    fmReasonCodes = &reasonCodes;
    mainWindow.show();
    return app.exec();
}
