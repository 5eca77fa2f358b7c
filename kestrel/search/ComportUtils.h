#pragma once

#include <QString>

#include <functional>
#include <vector>

// One serial port of the computer.
struct TSerialPortRec
{
    QString Name;         // "COM" + number
    QString FriendlyName; // e.g. "USB Serial Device (COM12)"
    QString HWStr;        // first hardware identifier, e.g. "USB\VID_0E8D&PID_0003"
    int ComNumber = -1;   // -1 when the friendly name carries no port number

    quint16 vid() const;
    quint16 pid() const;
};

// What the system tells about one port (QSerialPortInfo by default).
struct TSerialPortInfo
{
    QString PortName;       // "ttyS0"
    QString SystemLocation; // "/dev/ttyS0"
    QString Description;
    bool HasVendorIdentifier = false;
    quint16 VendorIdentifier = 0;
    bool HasProductIdentifier = false;
    quint16 ProductIdentifier = 0;
};
using TSerialPortSource = std::function<std::vector<TSerialPortInfo>()>;
// Tests install a list of their own (nullptr restores QSerialPortInfo).
void SetSerialPortSource(TSerialPortSource source);

// The COM number the driver uses for a port: /dev/ttyS<k> is COM<k+1>; -1 for other ports.
int ComNumberOfPort(const TSerialPortInfo& info);
// The port number of a friendly name: the number in "(COM<n>)"; -1 for "(LPT", for a name
// without "(COM" or ")", or without a valid number.
int ComNumberOfFriendlyName(const QString& friendlyName);

class TSerialPorts
{
public:
    // The ports with a port number, in the system's order (debug lines go to the log).
    void EnumPorts();
    int IndexOfComNumber(int comNumber) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    const TSerialPortRec& Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TSerialPortRec> FItems;
};
