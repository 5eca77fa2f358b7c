/*
 * Plays a driver from prepared data: properties live in a map, and set and call leave lines in a
 * trace. A call takes its result code from a script, else from a queue, else 0, and then publishes
 * code and description as properties.
 */
#include "FakeTallyx.h"

// Detects overlapping use without preventing it: a non-zero count on entry means another user is
// still inside, and the flag then stays set.
class TFakeTallyx::UseGuard
{
public:
    explicit UseGuard(TFakeTallyx& owner) : FOwner(owner)
    {
        if (FOwner.FUsers.fetch_add(1) != 0)
            FOwner.FConcurrentUse = true;
    }
    ~UseGuard() { FOwner.FUsers.fetch_sub(1); }

private:
    TFakeTallyx& FOwner;
};

TVariant TFakeTallyx::get(TallyxProp prop)
{
    UseGuard guard(*this);
    return value(prop);
}

void TFakeTallyx::set(TallyxProp prop, const TVariant& value)
{
    UseGuard guard(*this);
    FTrace.push_back(std::string(TallyxPropName(prop)) + "=" + value.toString());
    FValues[prop] = value;
}

int TFakeTallyx::call(TallyxMethod method)
{
    UseGuard guard(*this);
    FTrace.push_back(std::string(TallyxMethodName(method)) + "()");
    ++FCallCounts[method];
    int code = 0;
    // A script runs while this call's guard is held, so it should work through preset and value; a
    // nested get, set or call would count as concurrent use.
    if (auto script = FScripts.find(method); script != FScripts.end()) {
        code = script->second(*this);
    } else if (auto results = FResults.find(method); results != FResults.end() && !results->second.empty()) {
        // With results 5 and 0, the first call returns 5 and later ones 0, because the last entry
        // is never removed.
        code = results->second.front();
        if (results->second.size() > 1)
            results->second.pop_front();
    }
    // Written after the script, so it replaces a ResultCode that the script preset.
    FValues[TallyxProp::ResultCode] = code;
    if (auto text = FDescriptions.find(code); text != FDescriptions.end())
        FValues[TallyxProp::ResultCodeDescription] = text->second;
    else
        FValues[TallyxProp::ResultCodeDescription] =
            code == 0 ? std::string("Ошибок нет") : "Ошибка " + std::to_string(code);
    return code;
}

void TFakeTallyx::preset(TallyxProp prop, const TVariant& value) { FValues[prop] = value; }

TVariant TFakeTallyx::value(TallyxProp prop) const
{
    auto it = FValues.find(prop);
    // A property that was never set reads as a default TVariant.
    return it == FValues.end() ? TVariant() : it->second;
}

void TFakeTallyx::onCall(TallyxMethod method, Script script) { FScripts[method] = std::move(script); }

void TFakeTallyx::setResults(TallyxMethod method, std::vector<int> results)
{
    FResults[method] = std::deque<int>(results.begin(), results.end());
}

void TFakeTallyx::setDescription(int code, std::string text) { FDescriptions[code] = std::move(text); }

std::vector<std::string> TFakeTallyx::takeTrace()
{
    std::vector<std::string> out;
    // The swap empties the trace, so the next take starts with later lines.
    out.swap(FTrace);
    return out;
}

int TFakeTallyx::callCount(TallyxMethod method) const
{
    auto it = FCallCounts.find(method);
    return it == FCallCounts.end() ? 0 : it->second;
}
