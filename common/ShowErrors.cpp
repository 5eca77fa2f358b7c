/*
 * Runs a callback so that a std::exception becomes a false result and a message whose text is read
 * as UTF-8.
 */
#include "ShowErrors.h"

#include "Abort.h"
#include "UiServices.h"

#include <QString>

bool RunGuarded(QWidget* parent, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Ui().showError(parent, QString::fromUtf8(e.what()));
    }
    return false;
}
