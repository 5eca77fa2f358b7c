#include "DriverSettingsDialog.h"
#include "fmuExpayments.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("TallyxTst");
    SetApplicationTitle("Vellumark: Driver test");
    InstallDriverSettingsDialog();
    TfmMain mainWindow;
    // The dialogs the pages share, one each for the run (destroyed, and so saved, before the window).
    TfmReasonCodes reasonCodes;
    fmReasonCodes = &reasonCodes;
    TfmExPayments exPayments;
    fmExPayments = &exPayments;
    mainWindow.show();
    return app.exec();
}
