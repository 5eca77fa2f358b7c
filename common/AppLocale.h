#pragma once

#include <QLocale>
#include <QString>

// The locale whose formats the widgets use: the system's, or Russian where the system locale
// gives none (C or POSIX).
QLocale FormatLocale(const QLocale& system);
// Qt's own texts (standard buttons, file dialogs) in the interface's language ("RU", "EN"),
// and FormatLocale(QLocale::system()) as the default locale of every widget. Returns false when
// Qt's catalogue of the language is not installed (its texts then stay English).
bool SetupApplicationLocale(const QString& language);
