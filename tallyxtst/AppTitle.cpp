/*
 * Keeps one process-wide title, read anew for each message box, so a changed title shows from the
 * next box on.
 */
#include "AppTitle.h"

#include "UiServices.h"

namespace {
QString gApplicationTitle = "Vellumark: Driver test";
} // namespace

QString ApplicationTitle() { return gApplicationTitle; }

void SetApplicationTitle(const QString& title) { gApplicationTitle = title; }

void ShowMessage(QWidget* parent, const QString& text)
{
    Ui().showMessage(parent, ApplicationTitle(), text, TBoxIcon::None);
}
