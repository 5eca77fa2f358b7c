#include "TallyxSearchDevice.h"

#include "NotifyThread.h"
#include "untUtils2.h"

namespace {

// Raised by a worker that was asked to stop.
class ESearchCancelled : public std::runtime_error
{
public:
    ESearchCancelled() : std::runtime_error("Поиск отменен") {}
};

} // namespace

TVmTallyxSearchDevice::TVmTallyxSearchDevice()
    : FBaudrates{115200, 4800, 230400, 460800, 921600, 57600, 19200, 9600, 38400, 2400}, FDevice(CreateTallyxDevice())
{
    FDevice->setOFDExchangeSuspended(true);
    FParams.Timeout = 600;
}

TVmTallyxSearchDevice::~TVmTallyxSearchDevice()
{
    FCancel = true;
    FThread.reset();
    FDevice->Disconnect();
}

void TVmTallyxSearchDevice::Search()
{
    FThread.reset();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FState = TSearchState();
    }
    FCancel = false;
    FThread.reset(TNotifyThread::CreateThread([this](TNotifyThread*) { SearchRoutine(); }));
    FThread->start();
}

void TVmTallyxSearchDevice::Stop() { FCancel = true; }

void TVmTallyxSearchDevice::WaitFor()
{
    if (FThread)
        FThread->wait();
}

void TVmTallyxSearchDevice::Added()
{
    std::lock_guard<std::mutex> lock(FLock);
    FState.Added = true;
}

QString TVmTallyxSearchDevice::GetName() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FName;
}

QString TVmTallyxSearchDevice::GetSerial() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSerial;
}

TSearchState TVmTallyxSearchDevice::GetState() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FState;
}

TSearchParamsRec TVmTallyxSearchDevice::GetParams() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FParams;
}

void TVmTallyxSearchDevice::SetParams(const TSearchParamsRec& value)
{
    // Only while no worker runs: the driver object belongs to the worker then.
    WaitFor();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FParams = value;
    }
    FDevice->Disconnect();
    FDevice->setPortNumber(value.PortNumber);
    FDevice->setTimeout(value.Timeout);
    FDevice->setConnectionType(0);
    FDevice->setProtocolType(0);
}

void TVmTallyxSearchDevice::setText(const QString& text)
{
    std::lock_guard<std::mutex> lock(FLock);
    FState.Text = text;
}

void TVmTallyxSearchDevice::SearchRoutine()
{
    TVmTallyxDevice& device = *FDevice;
    const int portNumber = GetParams().PortNumber;
    for (size_t i = 0; i < FBaudrates.size(); ++i) {
        const int rate = FBaudrates[i];
        bool cancelled = false;
        try {
            if (FCancel) {
                cancelled = true;
                throw ESearchCancelled();
            }
            setText("Поиск: " + QString::number(rate));
            device.Disconnect();
            device.setConnectionType(0);
            device.setProtocolType(0);
            device.setComNumber(portNumber);
            device.setTimeout(1000);
            device.setSearchTimeout(600);
            device.setMaxCommandSendCount(1);
            device.setMaxAnswerReadCount(1);
            device.setBaudRate(TVmTallyxBaudrate::BaudrateToCode(rate));
            device.Check(device.LockPort());
            int metrics = 0;
            QString metricsText;
            int model = 0;
            QString description;
            QString serial;
            bool serialKnown = false;
            try {
                metrics = device.GetDeviceMetrics();
                if (metrics < 0)
                    device.Check(metrics);
                metricsText = QString::fromStdString(device.ResultCodeDescription());
                model = device.UModel();
                description = QString::fromStdString(device.UDescription()).trimmed();
                serialKnown = device.ReadSerialNumber() == 0;
                if (serialKnown)
                    serial = QString::fromStdString(device.SerialNumber());
            } catch (...) {
                device.UnlockPort();
                throw;
            }
            device.UnlockPort();

            QString text = QString("%1, COM%2, %3, ЗН: %4")
                               .arg(description)
                               .arg(device.PortNumber())
                               .arg(rate)
                               .arg(serialKnown ? serial : QString(kUnknownSerial));
            if (metrics > 0)
                text += QString(": %1, %2").arg(metrics).arg(metricsText);
            {
                std::lock_guard<std::mutex> lock(FLock);
                FState.DeviceID = model;
                FName = description;
                FSerial = serialKnown ? serial.trimmed() : QString();
                FState.Text = text;
                FParams.Baudrate = rate;
                FState.Succeded = true;
                FState.Finished = true;
            }
            device.Disconnect();
            return;
        } catch (...) {
            device.Disconnect();
            if (cancelled || i + 1 == FBaudrates.size()) {
                std::lock_guard<std::mutex> lock(FLock);
                FState.Finished = true;
                FState.Succeded = false;
                FState.Text = cancelled ? QString::fromUtf8(ESearchCancelled().what()) : QString("Не найдено");
                return;
            }
        }
    }
    std::lock_guard<std::mutex> lock(FLock);
    FState.Finished = true;
}
