// Lodestar, the device-sharing server.
#include "AppLocale.h"
#include "DcomFactory.h"
#include "LangTranslate.h"
#include "LangUtils.h"
#include "LodestarLib.h"
#include "LogFile.h"
#include "ServerSettings.h"
#include "SocketActivation.h"
#include "SocketDispatcher.h"
#include "TerminationSignals.h"
#include "fmuMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// "/regserver", "-UnregServer" and the like: the switch name without its lead character.
QString registrationSwitch(const QStringList& args)
{
    for (const QString& arg : args) {
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
            continue;
        const QString name = arg.mid(1).toLower();
        if (name == "regserver" || name == "unregserver")
            return name;
    }
    return {};
}

// What the system adds to the command line of a server it starts for a client.
const char* const kStartedForClientSwitch = "-Embedding";

void reportListenFailure(const QString& error)
{
    GetLogFile()->Error(error.toStdString());
    std::fprintf(stderr, "Lodestar: %s\n", error.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    CatchTerminationSignals();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // A signal ends the server without the question a close asks while clients are connected:
    // exit(), as quit() closes the windows first and the window would ask.
    HandleTerminationSignals([] { QCoreApplication::exit(0); });
    SetupApplicationLocale("RU");
    try {
        BindCatalogue("Lodestar");
        const QStringList args = app.arguments().mid(1);
        const QString reg = registrationSwitch(args);
        if (!reg.isEmpty()) {
            TDcomFactory::UpdateRegistry(reg == "regserver");
            return 0;
        }

        LoadSerialPortMap();

        // The local server: clients of this user reach the class through a Unix socket. Like
        // local COM clients they are not dropped when idle.
        TSocketLimits localLimits;
        localLimits.IdleTimeoutMs = 0;
        TSocketDispatcher localServer(localLimits);
        QString error;
        QStringList settingsArgs = args;
        if (const int inherited = TakeInheritedListenSocket(); inherited >= 0) {
            // Started on demand for a client, as the system starts a COM server: the
            // command-line settings apply and are not saved.
            settingsArgs << kStartedForClientSwitch;
            if (!localServer.ListenInherited(inherited, &error))
                reportListenFailure(error);
        } else {
            const QString path = DefaultLocalSocketPath(&error);
            if (path.isEmpty() || !localServer.ListenLocal(path, &error))
                reportListenFailure(error);
        }

        TfmMain fmMain;
        fmMain.Start(settingsArgs);
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            fmMain.ShowSettings();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(QApplication::activeWindow(), GetResText(kLodestarTitle), QString::fromUtf8(e.what()));
        return 1;
    }
}
