#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// Stand-in for the Windows registry over QSettings (organisation "Vellumark"): current-user
// keys live in the user scope, local-machine keys in the system scope, and key paths keep
// their Windows names ("\SOFTWARE\Vellumark\...") as groups. Values keep their registry type.
class TRegistry
{
public:
    enum class Root
    {
        CurrentUser,
        LocalMachine
    };
    enum class DataType
    {
        Unknown,
        String,
        Integer,
        Float,
        Binary
    };

    explicit TRegistry(Root root = Root::CurrentUser);
    ~TRegistry();

    // Opens a key; with canCreate a missing key is created. False when it cannot be opened.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool KeyExists(const QString& key) const;
    bool DeleteKey(const QString& key);

    bool ValueExists(const QString& name) const;
    DataType GetDataType(const QString& name) const;
    QStringList GetValueNames() const;
    bool DeleteValue(const QString& name);

    // Readers raise ERegistryException when the value is missing or of another type.
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;
    QString ReadString(const QString& name) const;
    double ReadFloat(const QString& name) const;
    double ReadDateTime(const QString& name) const { return ReadFloat(name); }
    QByteArray ReadBinaryData(const QString& name) const;

    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteString(const QString& name, const QString& value);
    void WriteFloat(const QString& name, double value);
    void WriteDateTime(const QString& name, double value) { WriteFloat(name, value); }
    void WriteBinaryData(const QString& name, const QByteArray& value);

    const QString& CurrentPath() const { return FCurrentPath; }

private:
    QString groupOf(const QString& key) const;
    QString valueKey(const QString& name) const;
    // The stored text of a value of the given type; raises when missing or of another type.
    QString readTyped(const QString& name, DataType type) const;
    void requireWritable() const;

    std::unique_ptr<QSettings> FSettings;
    QString FCurrentPath;
    bool FReadOnly = false;
};

class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
