/*
 * Holds the application title in a file-level variable, which message boxes read at the moment
 * they are shown, and answers questions about the settings key, build and driver registration.
 */
#include "ProgramInfo.h"

#include "Registry.h"
#include "UiServices.h"

namespace {

const char kClassID[] = "{6CD12FB8-7FC1-491C-A285-6B13F5518CFF}";
QString gApplicationTitle = "Vellumark: Driver test";

} // namespace

QString ProgramRegistryKey() { return "\\SOFTWARE\\Vellumark\\Tests\\Tallyx\\A4\\Param"; }

QString ApplicationTitle() { return gApplicationTitle; }

void SetApplicationTitle(const QString& title) { gApplicationTitle = title; }

void ShowMessage(QWidget* parent, const QString& text)
{
    Ui().showMessage(parent, ApplicationTitle(), text, TBoxIcon::None);
}

QString BuildWidthText() { return QString(" (%1-bit)").arg(sizeof(void*) * 8); }

// A key that cannot be opened, a missing value and a registry read error all end as an empty
// string.
QString GetProgID()
{
    TRegistry registry(TRegistry::Root::LocalMachine);
    if (!registry.OpenKeyReadOnly(QString("SOFTWARE\\Classes\\CLSID\\") + kClassID + "\\ProgID"))
        return {};
    try {
        return registry.ValueExists("") ? registry.ReadString("") : QString();
    } catch (const ERegistryException&) {
        return {};
    }
}
