// OFD templates: any file either loads or is refused with the values unchanged, and what
// loads saves and loads back to the same values.

#include "FuzzSupport.h"
#include "OFDTemplate.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each run writes the input to in.xml, loads it over a template of known values, then either
// checks that a refusal left them alone or sends the result through out.xml and compares. Both
// files sit in one temporary folder that the initializer creates before any input runs, so each
// run overwrites what the last one left.
QTemporaryDir* GDir = nullptr;

bool Same(const TOFDTemplate& a, const TOFDTemplate& b)
{
    return a.OFDServer == b.OFDServer && a.OFDPort == b.OFDPort && a.OFDName == b.OFDName && a.OFDUrl == b.OFDUrl &&
           a.INNOFD == b.INNOFD && a.TaxOfficeURL == b.TaxOfficeURL && a.ServerKM == b.ServerKM &&
           a.PortKM == b.PortKM && a.SenderEmail == b.SenderEmail;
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
    const QString name = GDir->filePath("in.xml");
    {
        // The inner scope closes the file, so the bytes are flushed before the loader opens it by
        // name.
        QFile file(name);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    // The nine values differ, so a field overwritten or swapped before a refusal shows up in Same.
    const TOFDTemplate before{"s", "1", "n", "u", "i", "t", "k", "2", "e"};
    TOFDTemplate values = before;
    bool found = false;
    try {
        found = LoadOFDTemplate(name, values);
    } catch (const EOFDTemplateError&) {
        FUZZ_CHECK(Same(values, before));
        return 0;
    }
    if (!found) {
        FUZZ_CHECK(Same(values, before));
        return 0;
    }
    const QString copy = GDir->filePath("out.xml");
    SaveOFDTemplate(copy, values);
    TOFDTemplate back;
    FUZZ_CHECK(LoadOFDTemplate(copy, back));
    FUZZ_CHECK(Same(back, values));
    return 0;
}
