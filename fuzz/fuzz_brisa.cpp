// The retail chain's registration parameter files: any file either reads whole or is refused
// with the parameters left exactly as they were. Byte 0 chooses lines in memory or a real
// file (code page 1251, CR LF); the rest is the file.

#include "BrisaFile.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fstream>

namespace {

TRegParams Sentinel()
{
    TRegParams p;
    p.INN = "7700000000";
    p.User = "before";
    p.TaxSystem = 0x21;
    p.WorkModeEx = 0x40;
    p.FFD = 4;
    p.OFDPort = 7777;
    p.DateTime = 46000.5;
    p.ServerKM = "km";
    p.PortKM = 1;
    return p;
}

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= Text.size(); ++i)
        if (i == Text.size() || Text[i] == '\n') {
            std::string line = Text.substr(start, i - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            start = i + 1;
        }
    return lines;
}

QTemporaryDir* GDir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    GDir = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const std::string text = FuzzBytes(Data + 1, Size - 1);
    TRegParams params = Sentinel();
    const TRegParams before = params;
    try {
        if (Data[0] & 1) {
            const std::string name = GDir->filePath("reg.txt").toStdString();
            {
                std::ofstream file(name, std::ios::binary | std::ios::trunc);
                file.write(text.data(), static_cast<std::streamsize>(text.size()));
            }
            ReadBrisaRegParams(params, name);
        } else {
            ParseBrisaRegParams(params, SplitLines(text));
        }
    } catch (const std::exception&) {
        FUZZ_CHECK(params == before); // a refused file changes nothing
        return 0;
    }
    // A file that was read sets the flags' bits only from the file.
    FUZZ_CHECK((params.WorkModeEx & 0xF0) == 0);
    return 0;
}
