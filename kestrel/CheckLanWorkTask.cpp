/*
 * Checks from a worker thread that the register can be reached over the network. Prepare copies
 * the connection and controller values into plain fields, and the pass works from those copies.
 * Check takes the address and port from the RNDIS fields or polls the register's tables through
 * one driver object, then asks for the status at that address through a second one. Failures and
 * cancellation travel as exceptions up to DoExecute, which turns them into the task state's
 * closing text.
 */
#include "CheckLanWorkTask.h"

#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"

#include <QString>

namespace {

constexpr int kDHCPAddressObtained = 10;

// A table read on a worker's own driver object; a failure raises as the wizard's reads do.
int readTableInt(TVmTallyxDevice& device, int table, int row, int field)
{
    device.setTableNumber(table);
    device.setRowNumber(row);
    device.setFieldNumber(field);
    const int code = device.ReadTable();
    if (code != 0)
        throw EDriverResult(code, "Ошибка " + std::to_string(code) + ", " + device.ResultCodeDescription());
    return device.ValueOfFieldInteger();
}

// Disconnects and frees a worker's driver object whatever happens.
struct TDeviceHolder
{
    std::unique_ptr<TVmTallyxDevice> device = CreateTallyxDevice();
    ~TDeviceHolder()
    {
        // Runs during stack unwinding too, so an exception from a table read or from CheckStopFlag
        // still closes the connection.
        if (device)
            device->Disconnect();
    }
};

} // namespace

TDriverConnection TDriverConnection::Of(TVmTallyx& driver)
{
    TDriverConnection c;
    c.ConnectionType = driver.ConnectionType();
    c.ProtocolType = driver.ProtocolType();
    c.ComNumber = driver.ComNumber();
    c.BaudRate = driver.BaudRate();
    c.Timeout = driver.Timeout();
    c.ComputerName = driver.ComputerName();
    c.IPAddress = driver.IPAddress();
    c.UseIPAddress = driver.UseIPAddress();
    c.TCPPort = driver.TCPPort();
    c.TCPConnectionTimeout = driver.TCPConnectionTimeout();
    c.Password = driver.Password();
    c.SysAdminPassword = driver.SysAdminPassword();
    return c;
}

// Writes back the fields that Of reads. A setting added to one must be added to the other, or the
// worker connects with a different configuration.
void TDriverConnection::ApplyTo(TVmTallyx& driver) const
{
    driver.setConnectionType(ConnectionType);
    driver.setProtocolType(ProtocolType);
    driver.setComNumber(ComNumber);
    driver.setBaudRate(BaudRate);
    driver.setTimeout(Timeout);
    driver.setComputerName(ComputerName);
    driver.setIPAddress(IPAddress);
    driver.setUseIPAddress(UseIPAddress);
    driver.setTCPPort(TCPPort);
    driver.setTCPConnectionTimeout(TCPConnectionTimeout);
    driver.setPassword(Password);
    driver.setSysAdminPassword(SysAdminPassword);
}

// Shutdown comes ahead of the base destructor because a running worker uses FConnection, FIP and
// other members that are gone once the base destructor starts.
TCheckLANWorkTask::~TCheckLANWorkTask() { Shutdown(); }

void TCheckLANWorkTask::Prepare(TVmTallyx& wizardDriver, const TController& controller)
{
    FConnection = TDriverConnection::Of(wizardDriver);
    FIsRNDIS = controller.IsRNDIS;
    FIP = controller.IP;
    FPort = controller.TCPPort;
}

void TCheckLANWorkTask::Cancel()
{
    // The stop flag goes up first, because the base Cancel joins the worker, which would otherwise
    // run on to its own end. A driver call in progress is not cut short: the worker notices at its
    // next CheckStopFlag.
    State().UserCancel();
    TWorkThread::Cancel();
}

void TCheckLANWorkTask::DoExecute()
{
    try {
        Check();
        State().Stop(State().SuccessText(), true);
    } catch (const std::exception& e) {
        // Catching here keeps the outcome in the state; the handlers in Execute see nothing and
        // FEndText stays empty.
        State().Stop(QString::fromUtf8(e.what()), false);
    } catch (...) {
        State().Fail("Неизвестная ошибка");
    }
}

void TCheckLANWorkTask::Check()
{
    TTaskState& state = State();
    state.Start(2);
    state.CheckStopFlag();
    std::string address;
    int port = 0;
    if (FIsRNDIS) {
        address = FIP;
        port = FPort;
    } else {
        TDeviceHolder reader;
        FConnection.ApplyTo(*reader.device);
        if (readTableInt(*reader.device, 16, 1, 1) == 0) {
            state.setText("Ожидание получения IP адреса...");
            const quint32 started = Ui().tickCount();
            int value = readTableInt(*reader.device, 16, 1, 2);
            for (;;) {
                state.CheckStopFlag();
                const quint32 now = Ui().tickCount();
                const quint32 elapsed = now >= started ? now - started : started - now;
                // With the default 60000, an elapsed time of 60000 still polls once more and 60001
                // ends the wait. The check after the loop judges the last value read, so a 10 that
                // arrives on the final poll still counts.
                if (value == kDHCPAddressObtained || elapsed > static_cast<quint32>(DHCPTimeoutMs))
                    break;
                Ui().sleepMs(DHCPPollMs);
                value = readTableInt(*reader.device, 16, 1, 2);
            }
            if (value != kDHCPAddressObtained)
                throw EDriverResult(value, "Не удается получить IP по DHCP " + std::to_string(value));
        }
        // One of the two items is done, so Percents gives 1 * 100 / 2 = 50.
        state.StepProgress(1);
        address = QString("%1.%2.%3.%4")
                      .arg(readTableInt(*reader.device, 16, 1, 3))
                      .arg(readTableInt(*reader.device, 16, 1, 4))
                      .arg(readTableInt(*reader.device, 16, 1, 5))
                      .arg(readTableInt(*reader.device, 16, 1, 6))
                      .toStdString();
        port = readTableInt(*reader.device, 21, 1, 4);
    }
    state.setText(QString("Подключение по сети... %1: %2").arg(QString::fromStdString(address)).arg(port));
    state.CheckStopFlag();

    // The reader's block has ended, so its connection is closed before this one opens. FConnection
    // is not applied here; this object gets just the four settings below.
    TDeviceHolder link;
    TVmTallyxDevice& device = *link.device;
    device.setConnectionType(6);
    device.setComputerName(address);
    device.setTCPPort(port);
    device.setTCPConnectionTimeout(ConnectTimeoutMs);
    if (device.GetECRStatus() != 0)
        throw EDriverResult(device.ResultCode(),
                            QString("Ошибка подключения к : %1:%2, %3 \r\nПроверьте настройки сети")
                                .arg(QString::fromStdString(address))
                                .arg(port)
                                .arg(QString::fromStdString(device.ResultCodeDescription()))
                                .toStdString());
    state.StepProgress(1);
    state.setSuccessText(QString("Связь успешно установлена: %1:%2\r\nНажмите \"Далее\"")
                             .arg(QString::fromStdString(address))
                             .arg(port));
}
