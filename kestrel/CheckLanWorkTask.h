#pragma once

#include "TallyxDevice.h"
#include "WorkThread.h"

#include <string>

class TController;

// The connection of a driver object, copied so that a worker can open its own.
struct TDriverConnection
{
    int ConnectionType = 0;
    int ProtocolType = 0;
    int ComNumber = 0;
    int BaudRate = 0;
    int Timeout = 0;
    std::string ComputerName;
    std::string IPAddress;
    bool UseIPAddress = false;
    int TCPPort = 0;
    int TCPConnectionTimeout = 0;
    int Password = 0;
    int SysAdminPassword = 0;

    static TDriverConnection Of(TVmTallyx& driver);
    void ApplyTo(TVmTallyx& driver) const;
};

// Waits until the register has an IP address, then reaches it over TCP. The worker uses driver
// objects of its own only: one connected like the wizard's for the table reads, one for TCP.
class TCheckLANWorkTask : public TWorkThread
{
public:
    ~TCheckLANWorkTask() override;

    // Takes the wizard driver's connection and the controller's RNDIS address (user-interface
    // thread, before Execute; the wizard's driver must be disconnected).
    void Prepare(TVmTallyx& wizardDriver, const TController& controller);
    void Cancel() override;

    int DHCPTimeoutMs = 60000;
    int DHCPPollMs = 50;
    int ConnectTimeoutMs = 10000;

protected:
    void DoExecute() override;

private:
    void Check();

    TDriverConnection FConnection;
    bool FIsRNDIS = false;
    std::string FIP;
    int FPort = 0;
};
