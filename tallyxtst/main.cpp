#include "AppLocale.h"
#include "DriverSettingsDialog.h"
#include "LangUtils.h"
#include "PageLoops.h"
#include "TerminationSignals.h"
#include "fmuExpayments.h"
#include "fmuMain.h"
#include "fmuReasonCodes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    CatchTerminationSignals();
    QApplication app(argc, argv);
    HandleTerminationSignals([] { QuitAfterLoops(CloseAllWindowsAndQuit); });
    QApplication::setApplicationName("TallyxTst");
    SetApplicationTitle("Vellumark: Driver test");
    SetupApplicationLocale(QString::fromStdString(GetLanguage()));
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
