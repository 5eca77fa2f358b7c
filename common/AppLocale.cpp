/*
 * Sets the default QLocale and swaps the translator for Qt's own texts when the interface language
 * changes. The static pointer remembers the translator of the previous call, which is removed and
 * deleted before another one is loaded.
 */
#include "AppLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale FormatLocale(const QLocale& system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

bool SetupApplicationLocale(const QString& language)
{
    // Done before the catalogue is looked for, so the formats apply even when the function returns
    // false.
    QLocale::setDefault(FormatLocale(QLocale::system()));
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (language.compare("RU", Qt::CaseInsensitive) != 0)
        return true; // Qt's texts are English already
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qt", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
