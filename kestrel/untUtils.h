#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Environment variable that names the common application-data folder (tests point it at a
// temporary folder); it wins over the setting.
inline constexpr const char* kCommonDataEnv = "VELLUMARK_COMMON_DATA";

// The common data folder "<common application data>/Vellumark", created when missing (not the
// folders below it); no trailing separator. The common application-data folder is, in this
// order: $VELLUMARK_COMMON_DATA, the local-machine setting \SOFTWARE\Vellumark "CommonDataPath",
// /var/lib when it is writable, else the user's data folder.
QString GetCommonDataPath();

// The wizard's OFD template folder, with a trailing separator; created when missing.
QString GetTemplatesPath();

// Every file directly in Folder whose name matches one of the ";"-separated wildcard Masks
// (case-insensitive), as full paths sorted by name. A missing folder gives an empty list.
QStringList GetFiles(const QString& Folder, const QString& Masks);

// Creates a folder and its parents; false when it cannot be made.
bool ForceDirectories(const QString& Folder);

// The tax authority's site that registrations are expected to name: the setting
// \SOFTWARE\Vellumark\Kestrel "TaxOfficeURL" of the current user, "www.nalog.gov.ru" by default.
QString ExpectedTaxOfficeURL();

// A text setting of the wizard under \SOFTWARE\Vellumark\Kestrel (current user).
QString WizardSetting(const QString& Name, const QString& Default);

// The text as a decimal integer (blanks around it allowed); raises EConvertError
// ("\"<text>\" не является целым числом") for anything else, an overflow included.
int StrToInt(const QString& Text);
qint64 StrToInt64(const QString& Text);

// Date-times as the driver holds them (days since 1899-12-30, wall-clock time, no time zone).
// The local wall clock now, and a date-time as a wall-clock QDateTime (in UTC, so no daylight
// saving shift applies).
double NowDateTime();
QDateTime DateTimeToWallClock(double DateTime);
double WallClockToDateTime(const QDateTime& Value);

// "dd.MM.yyyy hh:mm:ss" of a date-time (days since 1899-12-30); the date alone when its time is
// midnight.
QString DateTimeToStr(double DateTime);
