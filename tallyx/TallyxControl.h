#pragma once

#include "TallyxVariant.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Dispatch ids of the driver's properties.
enum class TallyxProp : int
{
#define TALLYX_PROPERTY(name, kind, id) name = id,
#define TALLYX_METHOD(name)
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
};

// The driver's methods, in member-list order.
enum class TallyxMethod : int
{
#define TALLYX_PROPERTY(name, kind, id)
#define TALLYX_METHOD(name) name,
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
    Count
};

const char* TallyxPropName(TallyxProp prop);
const char* TallyxMethodName(TallyxMethod method);
// Lookups by name; false when the list has no such member.
bool TallyxPropByName(std::string_view name, TallyxProp& prop);
bool TallyxMethodByName(std::string_view name, TallyxMethod& method);

// The narrow control interface behind TVmTallyx: properties by dispatch id, parameterless
// methods returning the result code. One object is used by one thread at a time.
class ITallyxControl
{
public:
    virtual ~ITallyxControl() = default;
    virtual TVariant get(TallyxProp prop) = 0;
    virtual void set(TallyxProp prop, const TVariant& value) = 0;
    virtual int call(TallyxMethod method) = 0;
};

// Raised when the control cannot be created (the driver is not installed).
class ETallyxCreate : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Creates the control of the back end chosen by TALLYX_DRIVER; raises ETallyxCreate for "none".
std::unique_ptr<ITallyxControl> CreateTallyxControl();

// The driver's own settings dialog. Programs with a user interface install a hook that shows
// one over the connection properties; it returns true when the user accepted.
using TShowPropertiesHook = std::function<bool(ITallyxControl&)>;
void SetShowPropertiesHook(TShowPropertiesHook hook);
bool RunShowPropertiesHook(ITallyxControl& control);
