/*
 * Finds the data folders, reads wizard settings from the registry and converts numbers and
 * date-times. The folder functions build on one another: the common base is chosen from several
 * sources, then the fixed subfolders are added and created. Date-times are days since 1899-12-30
 * with the time as a fraction, and they pass through whole milliseconds on the way back.
 */
#include "untUtils.h"

#include "Registry.h"
#include "StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <unistd.h>

namespace {

const char kWizardKey[] = "\\SOFTWARE\\Vellumark\\Kestrel";

QString commonApplicationData()
{
    // The sources are tried in order: environment variable, registry value, /var/lib if this
    // process may write there, then the user's own data location. An empty value counts as absent
    // and the next source is tried.
    const QByteArray env = qgetenv(kCommonDataEnv);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    TRegistry reg(TRegistry::Root::LocalMachine);
    if (reg.OpenKeyReadOnly("\\SOFTWARE\\Vellumark") &&
        reg.GetDataType("CommonDataPath") == TRegistry::DataType::String) {
        const QString path = reg.ReadString("CommonDataPath");
        if (!path.isEmpty())
            return path;
    }
    if (access("/var/lib", W_OK) == 0)
        return "/var/lib";
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

QString GetCommonDataPath()
{
    QString path = QDir::cleanPath(commonApplicationData());
    // cleanPath drops a trailing slash except for the root, so "/var/lib" gets one added and "/"
    // does not get a second.
    if (!path.endsWith('/'))
        path += '/';
    path += "Vellumark";
    // mkdir creates just this last level, so the parent must exist. The path is returned whether
    // or not the folder could be made.
    QDir().mkdir(path);
    return path;
}

QString GetTemplatesPath()
{
    const QString path = GetCommonDataPath() + "/Kestrel/Templates/";
    ForceDirectories(path);
    return path;
}

QStringList GetFiles(const QString& Folder, const QString& Masks)
{
    QDir dir(Folder);
    if (!dir.exists())
        return {};
    QStringList filters;
    // Blanks around a mask are cut, so "*.xml; *.txt" works as two filters. With no masks the
    // filter list is empty and all files match.
    for (const QString& mask : Masks.split(';', Qt::SkipEmptyParts))
        filters << mask.trimmed();
    QStringList result;
    const QFileInfoList files = dir.entryInfoList(filters, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files)
        result << file.absoluteFilePath();
    return result;
}

bool ForceDirectories(const QString& Folder) { return QDir().mkpath(Folder); }

QString WizardSetting(const QString& Name, const QString& Default)
{
    TRegistry reg;
    // A value of another type gives the default, but a stored empty string is returned as it is.
    if (reg.OpenKeyReadOnly(kWizardKey) && reg.GetDataType(Name) == TRegistry::DataType::String)
        return reg.ReadString(Name);
    return Default;
}

QString ExpectedTaxOfficeURL() { return WizardSetting("TaxOfficeURL", "www.nalog.gov.ru"); }

qint64 StrToInt64(const QString& Text)
{
    bool ok = false;
    // Blanks around the number are accepted. Empty text, other characters and values outside 64
    // bits clear ok; the message quotes the text as it was given.
    const qint64 value = Text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw EConvertError(QString("\"%1\" не является целым числом").arg(Text).toStdString());
    return value;
}

int StrToInt(const QString& Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QString("\"%1\" не является целым числом").arg(Text).toStdString());
    return value;
}

namespace {
const QDate kDateTimeEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double NowDateTime() { return WallClockToDateTime(QDateTime::currentDateTime()); }

double WallClockToDateTime(const QDateTime& Value)
{
    // The date and time fields are used as they read, with no zone conversion: noon on 1900-01-01
    // gives 2.5.
    return static_cast<double>(kDateTimeEpoch.daysTo(Value.date())) +
           Value.time().msecsSinceStartOfDay() / double(kMsPerDay);
}

QDateTime DateTimeToWallClock(double DateTime)
{
    qint64 ms = std::llround(DateTime * kMsPerDay);
    qint64 days = ms / kMsPerDay;
    qint64 msOfDay = ms % kMsPerDay;
    // C++ division truncates towards zero, so a moment before the epoch leaves a negative
    // remainder. For -0.25 it is -21600000 ms, which becomes 64800000 with days at -1: 18:00 on
    // 1899-12-29.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    // UTC has no daylight saving jumps, so each wall-clock time stays valid and unshifted.
    return QDateTime(kDateTimeEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay)), Qt::UTC);
}

QString DateTimeToStr(double DateTime)
{
    const QDateTime value = DateTimeToWallClock(DateTime);
    // Exact midnight shows the date alone: 2.0 gives "01.01.1900", and 2.5 gives "01.01.1900
    // 12:00:00".
    if (value.time() == QTime(0, 0))
        return value.toString("dd.MM.yyyy");
    return value.toString("dd.MM.yyyy hh:mm:ss");
}
