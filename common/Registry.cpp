/*
 * Keeps registry-like keys and typed values in an INI file through QSettings. A key is a group
 * that holds a marker entry, and a value is an entry in that group whose text starts with its
 * type. OpenKey or OpenKeyReadOnly sets the current path that the value methods build on; without
 * an open key, reads and writes throw. Writes and DeleteValue also throw after a read-only open.
 * Changes are synced to the file when a writable key is closed, at the latest by the destructor.
 */
#include "Registry.h"

#include <utility>

namespace {

// Values are stored as "<type>:<text>" so that a read can check the registry type.
const char kKeyMarker[] = "@key";
// Stands for the unnamed value, since a stored entry needs a name.
const char kDefaultMarker[] = "@default";

// Value names as stored: '%', '/' and '\\' become %25, %2F and %5C (so that names never nest
// groups), and the names of the stand-in's own markers get their '@' as %40, so every name
// comes back as it was written.
QString encodeName(const QString& name)
{
    if (name.isEmpty())
        return kDefaultMarker;
    QString escaped;
    escaped.reserve(name.size());
    for (QChar c : name) {
        if (c == '%')
            escaped += "%25";
        else if (c == '/')
            escaped += "%2F";
        else if (c == '\\')
            escaped += "%5C";
        else
            escaped += c;
    }
    // A value named "@key" is stored as "%40key" and so cannot overwrite the key's marker. A value
    // really named "%40key" becomes "%2540key", so the two stay apart.
    if (escaped == kKeyMarker || escaped == kDefaultMarker)
        escaped.replace(0, 1, "%40");
    return escaped;
}

// The name a stored key stands for (the default value's marker is the empty name).
QString decodeName(const QString& stored)
{
    if (stored == kDefaultMarker)
        return QString();
    static const std::pair<const char*, char> kEscapes[] = {{"%25", '%'}, {"%2F", '/'}, {"%5C", '\\'}, {"%40", '@'}};
    QString name;
    name.reserve(stored.size());
    // One pass from left to right, where a decoded character is not looked at again: "%2540" gives
    // "%" and then "40", not "@". A "%" that starts none of the known codes is kept as it is.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        bool escaped = false;
        if (stored[i] == '%')
            for (const auto& [code, c] : kEscapes)
                if (QStringView(stored).mid(i, 3) == QLatin1String(code)) {
                    name += QChar(c);
                    i += 2;
                    escaped = true;
                    break;
                }
        if (!escaped)
            name += stored[i];
    }
    return name;
}

QString encode(TRegistry::DataType type, const QString& text)
{
    switch (type) {
    case TRegistry::DataType::Integer: return "dword:" + text;
    case TRegistry::DataType::Float: return "float:" + text;
    case TRegistry::DataType::Binary: return "hex:" + text;
    default: return "sz:" + text;
    }
}

// Splits at the first colon only, so "sz:a:b" is a String with the text "a:b". Without a colon, or
// with a tag not listed here, the type is Unknown. Tags must match those written by encode.
TRegistry::DataType decodeType(const QString& stored, QString* text)
{
    const int colon = stored.indexOf(':');
    const QString tag = colon < 0 ? QString() : stored.left(colon);
    if (text)
        *text = colon < 0 ? stored : stored.mid(colon + 1);
    if (tag == "dword")
        return TRegistry::DataType::Integer;
    if (tag == "float")
        return TRegistry::DataType::Float;
    if (tag == "hex")
        return TRegistry::DataType::Binary;
    if (tag == "sz")
        return TRegistry::DataType::String;
    return TRegistry::DataType::Unknown;
}

[[noreturn]] void invalidType(const QString& name)
{
    throw ERegistryException(QString("Invalid data type for '%1'").arg(name).toStdString());
}

} // namespace

TRegistry::TRegistry(Root root)
    : FSettings(std::make_unique<QSettings>(QSettings::IniFormat,
                                            root == Root::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
                                            "Vellumark", "Registry"))
{}

TRegistry::~TRegistry() { CloseKey(); }

// Makes a QSettings group of a registry path: "\Software\App\" becomes "Software/App". A path of
// slashes alone becomes empty, which OpenKey refuses.
QString TRegistry::groupOf(const QString& key) const
{
    QString path = key;
    path.replace('\\', '/');
    while (path.startsWith('/'))
        path.remove(0, 1);
    while (path.endsWith('/'))
        path.chop(1);
    return path;
}

QString TRegistry::valueKey(const QString& name) const { return FCurrentPath + "/" + encodeName(name); }

// Looks for the key's own marker. Creating "A\B" writes a marker for "A/B" only, so "A" does not
// exist as a key until it is created itself.
bool TRegistry::KeyExists(const QString& key) const
{
    const QString group = groupOf(key);
    return FSettings->contains(group + "/" + kKeyMarker);
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    // The previous key is closed first, so after a failed open no key is current.
    CloseKey();
    const QString group = groupOf(key);
    if (group.isEmpty())
        return false;
    if (!KeyExists(key)) {
        if (!canCreate)
            return false;
        FSettings->setValue(group + "/" + kKeyMarker, QString());
        // setValue only changes memory; the sync brings out a store that cannot be written now,
        // not at a later write.
        FSettings->sync();
        if (FSettings->status() != QSettings::NoError || !FSettings->isWritable())
            return false;
    }
    FCurrentPath = group;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears the flag on success.
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    // A read-only key has nothing to write, so closing it does not touch the file.
    if (!FCurrentPath.isEmpty() && !FReadOnly)
        FSettings->sync();
    FCurrentPath.clear();
    FReadOnly = false;
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QString group = groupOf(key);
    // OpenKey writes no marker for an empty path, so an empty key stops here. It must not reach
    // the call below, because QSettings::remove with an empty name at the top level clears all
    // settings.
    if (!KeyExists(key))
        return false;
    // Removes the key's values together with the keys nested under it.
    FSettings->remove(group);
    FSettings->sync();
    return true;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return !FCurrentPath.isEmpty() && FSettings->contains(valueKey(name));
}

TRegistry::DataType TRegistry::GetDataType(const QString& name) const
{
    if (!ValueExists(name))
        return DataType::Unknown;
    return decodeType(FSettings->value(valueKey(name)).toString(), nullptr);
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (FCurrentPath.isEmpty())
        return names;
    // The group must be left again before returning: valueKey builds full paths, which QSettings
    // would otherwise take as relative to this group.
    FSettings->beginGroup(FCurrentPath);
    for (const QString& key : FSettings->childKeys())
        if (key != kKeyMarker)
            names << decodeName(key);
    FSettings->endGroup();
    return names;
}

// Returns false for a missing value but throws when no writable key is open. The removal is synced
// by CloseKey.
bool TRegistry::DeleteValue(const QString& name)
{
    requireWritable();
    if (!ValueExists(name))
        return false;
    FSettings->remove(valueKey(name));
    return true;
}

void TRegistry::requireWritable() const
{
    if (FCurrentPath.isEmpty())
        throw ERegistryException("No registry key is open");
    if (FReadOnly)
        throw ERegistryException("The registry key is open read-only");
}

QString TRegistry::readTyped(const QString& name, DataType type) const
{
    QString text;
    // A missing value, a closed key and a wrong type all end in the same exception. The same call
    // that checks the type also fills text.
    if (!ValueExists(name) || decodeType(FSettings->value(valueKey(name)).toString(), &text) != type)
        invalidType(name);
    return text;
}

int TRegistry::ReadInteger(const QString& name) const
{
    bool ok = false;
    const int value = readTyped(name, DataType::Integer).toInt(&ok);
    // Text that is no number or does not fit an int is reported like a wrong type.
    if (!ok)
        invalidType(name);
    return value;
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QString TRegistry::ReadString(const QString& name) const { return readTyped(name, DataType::String); }

double TRegistry::ReadFloat(const QString& name) const
{
    bool ok = false;
    const double value = readTyped(name, DataType::Float).toDouble(&ok);
    if (!ok)
        invalidType(name);
    return value;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const
{
    return QByteArray::fromHex(readTyped(name, DataType::Binary).toLatin1());
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    requireWritable();
    FSettings->setValue(valueKey(name), encode(DataType::Integer, QString::number(value)));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    requireWritable();
    FSettings->setValue(valueKey(name), encode(DataType::String, value));
}

void TRegistry::WriteFloat(const QString& name, double value)
{
    requireWritable();
    // 17 significant digits are enough for a double to read back unchanged; 0.1 is stored as
    // "float:0.10000000000000001".
    FSettings->setValue(valueKey(name), encode(DataType::Float, QString::number(value, 'g', 17)));
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    requireWritable();
    // Hex keeps arbitrary bytes, zero included, intact in a text file; an empty array is stored as
    // "hex:" and reads back empty.
    FSettings->setValue(valueKey(name), encode(DataType::Binary, QString::fromLatin1(value.toHex())));
}
