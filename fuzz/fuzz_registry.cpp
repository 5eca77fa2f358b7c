// The registry stand-in on corrupt files and odd names: any settings file opens without a
// crash, and a value written under any name reads back and is listed under that name.
// Byte 0 chooses the case; the rest is the file or the name.

#include "FuzzSupport.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QTemporaryDir* GDir = nullptr;
int GRun = 0;

const char* const kKey = "\\SOFTWARE\\Vellumark\\Fuzz";

// A fresh settings folder for each run, so no cached file is reused.
QString FreshFolder()
{
    const QString folder = GDir->filePath(QString::number(++GRun));
    QDir().mkpath(folder + "/Vellumark");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return folder;
}

void CorruptFile(const std::string& Bytes)
{
    const QString folder = FreshFolder();
    {
        QFile file(folder + "/Vellumark/Registry.ini");
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
    }
    TRegistry registry;
    for (const char* key : {kKey, "\\SOFTWARE\\Vellumark", "\\General", "\\a\\b"}) {
        if (!registry.OpenKeyReadOnly(key))
            continue;
        for (const QString& name : registry.GetValueNames()) {
            (void)registry.GetDataType(name);
            try {
                (void)registry.ReadString(name);
            } catch (const ERegistryException&) {}
            try {
                (void)registry.ReadInteger(name);
            } catch (const ERegistryException&) {}
            try {
                (void)registry.ReadFloat(name);
            } catch (const ERegistryException&) {}
            try {
                (void)registry.ReadBinaryData(name);
            } catch (const ERegistryException&) {}
        }
        registry.CloseKey();
    }
    QDir(folder).removeRecursively();
}

void OddName(const std::string& Bytes)
{
    const QString folder = FreshFolder();
    const QString name = QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    {
        TRegistry registry;
        FUZZ_CHECK(registry.OpenKey(kKey, true));
        registry.WriteString(name, "v");
        registry.WriteInteger("other", 1);
    }
    TRegistry registry;
    FUZZ_CHECK(registry.OpenKeyReadOnly(kKey));
    FUZZ_CHECK(registry.ValueExists(name));
    FUZZ_CHECK(registry.ReadString(name) == "v");
    const QStringList names = registry.GetValueNames();
    FUZZ_CHECK(names.contains(name));
    FUZZ_CHECK(names.size() == (name == "other" ? 1 : 2));
    registry.CloseKey();
    QDir(folder).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    GDir = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 4096)
        return 0;
    const std::string rest = FuzzBytes(Data + 1, Size - 1);
    if (Data[0] & 1)
        OddName(rest.substr(0, 64));
    else
        CorruptFile(rest);
    return 0;
}
