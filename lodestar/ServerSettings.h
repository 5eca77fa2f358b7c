#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Default of the most TCP connections from one peer address.
inline constexpr int32_t kDefaultTCPConnectionsPerAddress = 16;
// Default of the longest time one client's call may hold its port, ms: the time the
// connection threads of the Windows server waited for a call, so no command loses time.
inline constexpr int32_t kDefaultMaxCallTime = 120000;

// The server's process-wide settings. Written only by the main window (on the main thread);
// read by the shared ports' idle timers and the socket server.
struct TServerSettings
{
    int32_t TCPPort = 211;
    bool TCPEnabled = false;
    bool AutoPortClose = false;
    bool AutoRecCancel = false;
    int32_t CloseTimeout = 10; // idle-timer interval, milliseconds
    // The administrator's values, read from the registry on every start (whatever the
    // command line), never written:
    // the most TCP connections from one peer address (besides the listener's total cap), so
    // that one peer cannot take every slot;
    int32_t TCPConnectionsPerAddress = kDefaultTCPConnectionsPerAddress;
    // the longest time one client's call may wait on its port, ms (every call runs on the
    // main thread, so it holds up every other client for that long).
    int32_t MaxCallTime = kDefaultMaxCallTime;
};

inline TServerSettings ServerSettings;

// Registry key of the settings (current user).
inline constexpr const char* kServerSettingsKey = "\\SOFTWARE\\Vellumark\\Tallyx\\A4\\Params";
// Largest idle time-out in seconds (the dialog's range and the command line's clamp).
inline constexpr int32_t kMaxCloseTimeoutSeconds = 32767;

// Defaults of the registry path.
void InitSettings(TServerSettings& settings);
// InitSettings, then every value that exists under the key; a failure keeps what was read.
// A negative CloseTimeout is taken as 0.
void LoadSettingsFromRegistry(TServerSettings& settings);
// The administrator's values that exist under the key; one below 1 keeps its default.
void LoadAdministratorSettings(TServerSettings& settings);
// Writes the five values, creating the key when missing; failures are swallowed.
void SaveSettingsToRegistry(const TServerSettings& settings);
// Key of the serial port map: values named "COMn" hold the device path of port n
// ("COM3" = "/dev/ttyUSB0"); ports not listed resolve to /dev/ttyS<n-1>.
inline constexpr const char* kSerialPortsKey = "\\SOFTWARE\\Vellumark\\Tallyx\\A4\\Params\\Ports";
// Reads the map and hands it to the serial port layer; returns the number of ports mapped.
int LoadSerialPortMap();

// Defaults of the command-line path, then the switches a, p<seconds>, r and t<port>
// (the first character of an argument is not examined), and the administrator's values from
// the registry. args excludes the program name.
void LoadSettingsFromCommandLine(TServerSettings& settings, const std::vector<std::string>& args);
