#pragma once

#include <QString>

#include <memory>
#include <vector>

struct TSearchParamsRec
{
    int PortNumber = 0;
    int Baudrate = 0;
    int Timeout = 0;
};

struct TSearchState
{
    bool Finished = false;
    bool Succeded = false;
    QString Text;
    int DeviceID = 0;
    bool Added = false;
};

// The search for a register on one port, on a worker thread of its own.
class ISearchDevice
{
public:
    virtual ~ISearchDevice() = default;
    virtual void Search() = 0;
    // Asks the search to end; does not wait.
    virtual void Stop() = 0;
    // Marks the successful state as shown.
    virtual void Added() = 0;
    virtual QString GetName() const = 0;
    virtual QString GetSerial() const = 0;
    virtual TSearchState GetState() const = 0;
    virtual TSearchParamsRec GetParams() const = 0;
    virtual void SetParams(const TSearchParamsRec& value) = 0;
    virtual std::vector<int> GetBaudrates() const = 0;
};
using ISearchDevicePtr = std::shared_ptr<ISearchDevice>;
