/*
 * Builds the driver wrapper and the name lookups from one member list, TallyxMembers.def, which is
 * included again under different macro definitions to produce ids, names and member functions. The
 * generated members hold no state of their own: each converts its value and forwards to the
 * control the wrapper owns. Apart from that, the code keeps one process-wide hook behind a mutex.
 */
#include "TVmTallyx.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

constexpr auto kPropIds = std::to_array<int>({
#define TALLYX_PROPERTY(name, kind, id) id,
#define TALLYX_METHOD(name)
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
});

constexpr bool idsAreUnique()
{
    // Compares each pair once, at compile time, so a duplicated id in the member list stops the
    // build.
    for (size_t i = 0; i < kPropIds.size(); ++i)
        for (size_t j = i + 1; j < kPropIds.size(); ++j)
            if (kPropIds[i] == kPropIds[j])
                return false;
    return true;
}
static_assert(idsAreUnique(), "two driver properties share a dispatch id");

struct PropEntry
{
    TallyxProp prop;
    const char* name;
};

constexpr PropEntry kProps[] = {
#define TALLYX_PROPERTY(name, kind, id) {TallyxProp::name, #name},
#define TALLYX_METHOD(name)
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
};

// Indexed by the numeric value of TallyxMethod, so the names must stand in the order of its
// enumerators.
constexpr const char* kMethodNames[] = {
#define TALLYX_PROPERTY(name, kind, id)
#define TALLYX_METHOD(name) #name,
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
};

// Declared without a general body: a property kind whose C++ type has no specialisation below
// fails to build instead of converting wrongly.
template <typename T> [[maybe_unused]] T fromVariant(const TVariant& v);
template <> [[maybe_unused]] int fromVariant<int>(const TVariant& v) { return v.toInt(); }
template <> [[maybe_unused]] bool fromVariant<bool>(const TVariant& v) { return v.toBool(); }
template <> [[maybe_unused]] std::string fromVariant<std::string>(const TVariant& v) { return v.toString(); }
template <> [[maybe_unused]] double fromVariant<double>(const TVariant& v) { return v.toDouble(); }
template <> [[maybe_unused]] int64_t fromVariant<int64_t>(const TVariant& v) { return v.toInt64(); }
template <> [[maybe_unused]] TVariant fromVariant<TVariant>(const TVariant& v) { return v; }

std::mutex gHookMutex;
TShowPropertiesHook gShowPropertiesHook;

} // namespace

const char* TallyxPropName(TallyxProp prop)
{
    for (const auto& e : kProps)
        if (e.prop == prop)
            return e.name;
    return "";
}

const char* TallyxMethodName(TallyxMethod method)
{
    const int i = static_cast<int>(method);
    // Count is the bound, not a method, so it yields an empty name, as negative values do.
    return i >= 0 && i < static_cast<int>(TallyxMethod::Count) ? kMethodNames[i] : "";
}

bool TallyxPropByName(std::string_view name, TallyxProp& prop)
{
    // The match is exact, including case; on failure prop keeps the caller's value.
    for (const auto& e : kProps)
        if (name == e.name) {
            prop = e.prop;
            return true;
        }
    return false;
}

bool TallyxMethodByName(std::string_view name, TallyxMethod& method)
{
    for (int i = 0; i < static_cast<int>(TallyxMethod::Count); ++i)
        if (name == kMethodNames[i]) {
            method = static_cast<TallyxMethod>(i);
            return true;
        }
    return false;
}

void SetShowPropertiesHook(TShowPropertiesHook hook)
{
    std::lock_guard lock(gHookMutex);
    gShowPropertiesHook = std::move(hook);
}

bool RunShowPropertiesHook(ITallyxControl& control)
{
    // The hook is copied under the lock and run after its release, so a hook may itself call
    // SetShowPropertiesHook without deadlock. A replacement made meanwhile takes effect from the
    // next run.
    TShowPropertiesHook hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gShowPropertiesHook;
    }
    return hook ? hook(control) : false;
}

TVmTallyx::TVmTallyx() : FControl(CreateTallyxControl()) {}

// Takes ownership; the control must not be null, since the generated members dereference it
// unchecked.
TVmTallyx::TVmTallyx(std::unique_ptr<ITallyxControl> control) : FControl(std::move(control)) {}

TVmTallyx::~TVmTallyx() = default;

// An entry named X becomes the getter X() and the setter setX(value).
#define TALLYX_PROPERTY(name, kind, id)                                                                                \
    TALLYX_TYPE_##kind TVmTallyx::name() { return fromVariant<TALLYX_TYPE_##kind>(FControl->get(TallyxProp::name)); }  \
    void TVmTallyx::set##name(const TALLYX_TYPE_##kind& value) { FControl->set(TallyxProp::name, TVariant(value)); }
#define TALLYX_METHOD(name)                                                                                            \
    int TVmTallyx::name() { return FControl->call(TallyxMethod::name); }
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD
