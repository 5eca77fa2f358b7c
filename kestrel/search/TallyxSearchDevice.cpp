/*
 * Looks for a register on one serial port by trying the baud rates one after another on a worker
 * thread. Search starts SearchRoutine, which calls ProbeRate per rate until one succeeds or
 * FCancel is seen; the outcome goes into FState, which callers poll with GetState. FLock guards
 * the data shared with the worker but not the driver object, so FDevice must be left alone by
 * others while a search runs. SetParams has to come before Search, since it supplies the port
 * number.
 */
#include "TallyxSearchDevice.h"

#include "NotifyThread.h"
#include "ScopeGuard.h"
#include "untUtils2.h"

namespace {

// Driver time-outs of one probe.
constexpr int kProbeTimeoutMs = 1000;
constexpr int kProbeSearchTimeoutMs = 600;

// The text of a search that was asked to stop.
const char* const kSearchCancelledText = "Поиск отменен";

} // namespace

TVmTallyxSearchDevice::TVmTallyxSearchDevice()
    : FBaudrates{115200, 4800, 230400, 460800, 921600, 57600, 19200, 9600, 38400, 2400}, FDevice(CreateTallyxDevice())
{
    // The order of FBaudrates is the order of the probes, so 115200 is tried first and 2400 last.
    FDevice->setOFDExchangeSuspended(true);
    FParams.Timeout = kDefaultSearchTimeoutMs;
}

TVmTallyxSearchDevice::~TVmTallyxSearchDevice()
{
    // The flag is raised before the thread is released, so the worker ends after its current probe
    // instead of going through the remaining rates. The driver is disconnected last, when the
    // worker no longer uses it.
    FCancel = true;
    FThread.reset();
    FDevice->Disconnect();
}

void TVmTallyxSearchDevice::Search()
{
    // The previous worker has to be gone before the state and the flag are reset; otherwise it
    // could write into the new search's state or miss its own cancellation.
    FThread.reset();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FState = TSearchState();
    }
    FCancel = false;
    FThread.reset(TNotifyThread::CreateThread([this](TNotifyThread*) { SearchRoutine(); }));
    FThread->start();
}

// The flag is read between two rates, so a probe under way still runs to its end.
void TVmTallyxSearchDevice::Stop() { FCancel = true; }

void TVmTallyxSearchDevice::WaitFor()
{
    if (FThread)
        FThread->Join();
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

bool TVmTallyxSearchDevice::ProbeRate(int rate)
{
    TVmTallyxDevice& device = *FDevice;
    setText("Поиск: " + QString::number(rate));
    // The driver is disconnected after every probe, whatever happens in it.
    TScopeExit disconnect([&] { device.Disconnect(); });
    device.Disconnect();
    device.setConnectionType(0);
    device.setProtocolType(0);
    device.setComNumber(GetParams().PortNumber);
    device.setTimeout(kProbeTimeoutMs);
    device.setSearchTimeout(kProbeSearchTimeoutMs);
    // One sending and one reading attempt keep a silent rate short, as up to ten rates are tried.
    device.setMaxCommandSendCount(1);
    device.setMaxAnswerReadCount(1);
    device.setBaudRate(TVmTallyxBaudrate::BaudrateToCode(rate));
    // If locking fails, Check raises before the unlock guard exists, so UnlockPort is not called
    // for a port that was never locked.
    device.Check(device.LockPort());
    int metrics = 0;
    QString metricsText;
    int model = 0;
    QString description;
    QString serial;
    bool serialKnown = false;
    {
        TScopeExit unlock([&] { device.UnlockPort(); });
        // A negative result is an error and ends the probe. Zero or a positive one means a
        // register answered; a positive code is also appended to the text.
        metrics = device.GetDeviceMetrics();
        if (metrics < 0)
            device.Check(metrics);
        // Read before ReadSerialNumber, so that the description belongs to the metrics call.
        metricsText = QString::fromStdString(device.ResultCodeDescription());
        model = device.UModel();
        description = QString::fromStdString(device.UDescription()).trimmed();
        // A failure here does not fail the probe: the register counts as found, with
        // kUnknownSerial in the text and an empty FSerial.
        serialKnown = device.ReadSerialNumber() == 0;
        if (serialKnown)
            serial = QString::fromStdString(device.SerialNumber());
    }
    QString text = QString("%1, COM%2, %3, ЗН: %4")
                       .arg(description)
                       .arg(device.PortNumber())
                       .arg(rate)
                       .arg(serialKnown ? serial : QString(kUnknownSerial));
    if (metrics > 0)
        text += QString(": %1, %2").arg(metrics).arg(metricsText);
    // Taken after the last driver call, so GetState does not wait for the port. Finished is still
    // false at this point; SearchRoutine sets it.
    std::lock_guard<std::mutex> lock(FLock);
    FState.DeviceID = model;
    FName = description;
    FSerial = serialKnown ? serial.trimmed() : QString();
    FState.Text = text;
    FParams.Baudrate = rate;
    return true;
}

void TVmTallyxSearchDevice::SearchRoutine()
{
    bool found = false;
    bool cancelled = false;
    for (int rate : FBaudrates) {
        // Cancellation counts when it is seen before a rate. A Stop during the last probe
        // therefore ends as found or not found, not as cancelled.
        if (FCancel) {
            cancelled = true;
            break;
        }
        try {
            found = ProbeRate(rate);
        } catch (...) {
            // No register at this rate: the next one is tried.
        }
        if (found)
            break;
    }
    std::lock_guard<std::mutex> lock(FLock);
    // Finished and Succeded change under one lock, so a caller who sees Finished also sees the
    // right outcome. On success the text stays as ProbeRate left it.
    FState.Finished = true;
    FState.Succeded = found;
    if (!found)
        FState.Text = cancelled ? QString::fromUtf8(kSearchCancelledText) : QString("Не найдено");
}
