/*
 * Builds the list of ports that carry a COM number, from Qt's port list or from an installed
 * source. EnumPorts turns what the system tells about a port into a record, whose friendly name
 * gets a "(COM<n>)" ending when ComNumberOfPort finds a number, and then reads the number back out
 * of that name. The vid and pid are not stored but parsed from HWStr at each call. The source is
 * one variable shared by the whole process, and it has no lock.
 */
#include "ComportUtils.h"

#include "LogFile.h"
#include "USBUtils.h"

#include <QSerialPortInfo>

namespace {

TSerialPortSource& source()
{
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised. Empty means systemPorts.
    static TSerialPortSource value;
    return value;
}

std::vector<TSerialPortInfo> systemPorts()
{
    std::vector<TSerialPortInfo> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        TSerialPortInfo info;
        info.PortName = port.portName();
        info.SystemLocation = port.systemLocation();
        info.Description = port.description();
        info.HasVendorIdentifier = port.hasVendorIdentifier();
        info.VendorIdentifier = port.vendorIdentifier();
        info.HasProductIdentifier = port.hasProductIdentifier();
        info.ProductIdentifier = port.productIdentifier();
        ports.push_back(info);
    }
    return ports;
}

// The friendly name and hardware identifier as the system's device list would give them.
TSerialPortRec recordOf(const TSerialPortInfo& info)
{
    TSerialPortRec rec;
    const QString description = info.Description.trimmed().isEmpty() ? info.PortName : info.Description.trimmed();
    const int number = ComNumberOfPort(info);
    // For /dev/ttyS0 without a description this gives "ttyS0 (COM1)". A port without a number
    // keeps the bare description, and EnumPorts then drops it unless that text holds "(COM<n>)"
    // itself.
    rec.FriendlyName = number >= 0 ? QString("%1 (COM%2)").arg(description).arg(number) : description;
    // The padding to four hex digits is needed because GetUSBVid and GetUSBPid read exactly four:
    // 0x3 has to appear as 0003.
    if (info.HasVendorIdentifier)
        rec.HWStr = QString("USB\\VID_%1&PID_%2")
                        .arg(info.VendorIdentifier, 4, 16, QChar('0'))
                        .arg(info.HasProductIdentifier ? info.ProductIdentifier : 0, 4, 16, QChar('0'))
                        .toUpper();
    else
        rec.HWStr = info.SystemLocation;
    return rec;
}

} // namespace

void SetSerialPortSource(TSerialPortSource value) { source() = std::move(value); }

quint16 TSerialPortRec::vid() const { return GetUSBVid(HWStr); }
quint16 TSerialPortRec::pid() const { return GetUSBPid(HWStr); }

int ComNumberOfPort(const TSerialPortInfo& info)
{
    const QString name = info.SystemLocation.isEmpty() ? "/dev/" + info.PortName : info.SystemLocation;
    if (!name.startsWith("/dev/ttyS"))
        return -1;
    bool ok = false;
    // The prefix "/dev/ttyS" is nine characters long, so "/dev/ttyS4" leaves "4" and yields 5,
    // while "/dev/ttySAC0" leaves "AC0", which is no number, and yields -1.
    const int index = name.mid(9).toInt(&ok, 10);
    return ok && index >= 0 && index < 255 ? index + 1 : -1;
}

int ComNumberOfFriendlyName(const QString& friendlyName)
{
    if (friendlyName.contains("(LPT"))
        return -1;
    const qsizetype open = friendlyName.indexOf("(COM");
    if (open < 0)
        return -1;
    const qsizetype close = friendlyName.indexOf(')', open);
    if (close < 0)
        return -1;
    bool ok = false;
    // In "USB Serial Device (COM12)" open is 18 and close is 24, so two characters are taken from
    // position 22: "12".
    const int number = friendlyName.mid(open + 4, close - open - 4).toInt(&ok, 10);
    return ok ? number : -1;
}

void TSerialPorts::EnumPorts()
{
    FItems.clear();
    GetLogFile()->Debug("EnumPorts");
    const std::vector<TSerialPortInfo> ports = source() ? source()() : systemPorts();
    for (const TSerialPortInfo& info : ports) {
        TSerialPortRec rec = recordOf(info);
        rec.FriendlyName = rec.FriendlyName.trimmed();
        rec.HWStr = rec.HWStr.trimmed();
        if (rec.FriendlyName.isEmpty() || rec.HWStr.isEmpty())
            continue;
        rec.ComNumber = ComNumberOfFriendlyName(rec.FriendlyName);
        rec.Name = "COM" + QString::number(rec.ComNumber);
        if (rec.ComNumber < 0)
            continue;
        FItems.push_back(rec);
        TLogFile* log = GetLogFile();
        log->Debug("  " + rec.Name.toStdString());
        log->Debug("  " + rec.FriendlyName.toStdString());
        log->Debug("  " + rec.HWStr.toStdString());
        log->Debug(QString("  vid=%1 pid=%2")
                       .arg(QString::number(rec.vid(), 16).toUpper(), QString::number(rec.pid(), 16).toUpper())
                       .toStdString());
        log->Debug("----------------");
    }
}

int TSerialPorts::IndexOfComNumber(int comNumber) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].ComNumber == comNumber)
            return static_cast<int>(i);
    return -1;
}
