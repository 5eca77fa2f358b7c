/*
 * Fills the server's settings from the registry or from command-line switches, and stores them
 * back. Both load functions reset the whole record first and end with LoadAdministratorSettings,
 * so the administrator's limits apply whichever source is used. Registry failures are swallowed,
 * leaving defaults or the values read so far. The serial port map is separate: it goes straight to
 * the serial port layer and not into the settings record.
 */
#include "ServerSettings.h"

#include "SerialPort.h"

#include <map>

#include "Registry.h"

#include <algorithm>
#include <charconv>

namespace {

// Loading and saving share these names, so changing one orphans the values already stored under
// it.
const char kAutoRecCancel[] = "AutoRecCancel";
const char kAutoPortClose[] = "AutoPortClose";
const char kCloseTimeout[] = "CloseTimeout";
const char kTCPPort[] = "TCPPort";
const char kTCPEnabled[] = "TCPEnabled";
const char kTCPConnectionsPerAddress[] = "TCPConnectionsPerAddress";
const char kMaxCallTime[] = "MaxCallTime";

// The whole text as a decimal integer.
bool parseInt(const std::string& text, int64_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    // from_chars accepts no plus sign, hence the skip above. Requiring ptr to reach the end
    // rejects "12x", and a number beyond 64 bits fails through ec.
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && first != last;
}

} // namespace

void InitSettings(TServerSettings& settings)
{
    settings = TServerSettings{};
    settings.CloseTimeout = 10;
}

void LoadSettingsFromRegistry(TServerSettings& settings)
{
    InitSettings(settings);
    try {
        TRegistry reg;
        // Returning here also skips the administrator's values, which live under this same key.
        if (!reg.OpenKeyReadOnly(kServerSettingsKey))
            return;
        if (reg.ValueExists(kAutoRecCancel))
            settings.AutoRecCancel = reg.ReadBool(kAutoRecCancel);
        if (reg.ValueExists(kAutoPortClose))
            settings.AutoPortClose = reg.ReadBool(kAutoPortClose);
        if (reg.ValueExists(kCloseTimeout))
            settings.CloseTimeout = std::max(0, reg.ReadInteger(kCloseTimeout));
        if (reg.ValueExists(kTCPPort))
            settings.TCPPort = reg.ReadInteger(kTCPPort);
        if (reg.ValueExists(kTCPEnabled))
            settings.TCPEnabled = reg.ReadBool(kTCPEnabled);
    } catch (const std::exception&) {
        // what was read so far stays
    }
    LoadAdministratorSettings(settings);
}

void LoadAdministratorSettings(TServerSettings& settings)
{
    // Each value has its own try block, so a bad connection limit does not stop MaxCallTime from
    // being read. A stored 0 is ignored and the value already in settings stays.
    const auto readPositive = [](TRegistry& reg, const char* name, int32_t& value) {
        try {
            if (reg.ValueExists(name)) {
                const int32_t read = reg.ReadInteger(name);
                if (read >= 1)
                    value = read;
            }
        } catch (const std::exception&) {
            // a value of the wrong kind keeps the default
        }
    };
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(kServerSettingsKey))
            return;
        readPositive(reg, kTCPConnectionsPerAddress, settings.TCPConnectionsPerAddress);
        readPositive(reg, kMaxCallTime, settings.MaxCallTime);
    } catch (const std::exception&) {
        // an unreadable key keeps the defaults
    }
}

int LoadSerialPortMap()
{
    std::map<int32_t, std::string> map;
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(kSerialPortsKey)) {
            for (const QString& name : reg.GetValueNames()) {
                if (!name.startsWith("COM", Qt::CaseInsensitive))
                    continue;
                bool ok = false;
                // "COM3" gives 3 and "com07" gives 7; "COMX" and "COM0" are skipped. Two names
                // with the same number share one entry, and the one read later wins.
                const int number = name.mid(3).toInt(&ok);
                if (!ok || number < 1 || reg.GetDataType(name) != TRegistry::DataType::String)
                    continue;
                const QString path = reg.ReadString(name).trimmed();
                if (path.startsWith('/'))
                    map[number] = path.toStdString();
            }
        }
    } catch (const std::exception&) {
        // an unreadable map leaves the default paths
    }
    // Called even when the map is empty or reading broke off, so entries gathered before a failure
    // still take effect.
    SetSerialPortMap(map);
    return static_cast<int>(map.size());
}

void SaveSettingsToRegistry(const TServerSettings& settings)
{
    try {
        TRegistry reg;
        if (!reg.OpenKey(kServerSettingsKey, true))
            return;
        // Values are written one at a time, so a failure partway leaves the earlier ones stored.
        reg.WriteBool(kAutoRecCancel, settings.AutoRecCancel);
        reg.WriteBool(kAutoPortClose, settings.AutoPortClose);
        reg.WriteInteger(kCloseTimeout, settings.CloseTimeout);
        reg.WriteInteger(kTCPPort, settings.TCPPort);
        reg.WriteBool(kTCPEnabled, settings.TCPEnabled);
    } catch (const std::exception&) {}
}

// For "-p30", arg[1] selects the switch and the value is "30". Letters are case-sensitive, unknown
// ones are ignored, and a repeated switch overrides the earlier one.
void LoadSettingsFromCommandLine(TServerSettings& settings, const std::vector<std::string>& args)
{
    settings = TServerSettings{};
    settings.CloseTimeout = 10000;
    for (const std::string& arg : args) {
        if (arg.size() < 2)
            continue;
        const std::string value = arg.substr(2);
        int64_t number = 0;
        switch (arg[1]) {
        case 'a': settings.AutoPortClose = true; break;
        case 'p':
            if (!parseInt(value, number))
                number = 10;
            // Clamping in 64 bits comes before the conversion to milliseconds: "p30" gives 30000,
            // "p-5" gives 0, and the largest result, 32767000, fits in int32_t.
            settings.CloseTimeout =
                static_cast<int32_t>(std::clamp<int64_t>(number, 0, kMaxCloseTimeoutSeconds) * 1000);
            break;
        case 'r': settings.AutoRecCancel = true; break;
        case 't':
            if (!parseInt(value, number) || number < INT32_MIN || number > INT32_MAX)
                number = 211;
            settings.TCPPort = static_cast<int32_t>(number);
            // "t0" turns TCP off, while a bare "t" or unreadable text falls back to 211 and turns
            // it on.
            settings.TCPEnabled = settings.TCPPort != 0;
            break;
        default: break;
        }
    }
    LoadAdministratorSettings(settings);
}
