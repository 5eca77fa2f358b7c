#pragma once

#include "TallyxControl.h"

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

// The scripted driver for tests: a property map, per-method scripts or queued result codes,
// and a trace of every property set and method call in order ("Password=30", "ReadTable()").
class TFakeTallyx : public ITallyxControl
{
public:
    using Script = std::function<int(TFakeTallyx&)>;

    TVariant get(TallyxProp prop) override;
    void set(TallyxProp prop, const TVariant& value) override;
    int call(TallyxMethod method) override;

    // Sets a value without a trace line (what the device would have answered).
    void preset(TallyxProp prop, const TVariant& value);
    TVariant value(TallyxProp prop) const;

    // The script runs at the call and returns the result code.
    void onCall(TallyxMethod method, Script script);
    // Results returned by the next calls, one per call; the last one repeats.
    void setResults(TallyxMethod method, std::vector<int> results);
    void setResult(TallyxMethod method, int result) { setResults(method, {result}); }
    // The description that a result code reports (default: "Ошибок нет" for 0, else "Ошибка N").
    void setDescription(int code, std::string text);

    const std::vector<std::string>& trace() const { return FTrace; }
    std::vector<std::string> takeTrace();
    int callCount(TallyxMethod method) const;
    // True once two threads used the object at the same time.
    bool concurrentUseSeen() const { return FConcurrentUse.load(); }

private:
    class UseGuard;

    std::map<TallyxProp, TVariant> FValues;
    std::map<TallyxMethod, Script> FScripts;
    std::map<TallyxMethod, std::deque<int>> FResults;
    std::map<int, std::string> FDescriptions;
    std::map<TallyxMethod, int> FCallCounts;
    std::vector<std::string> FTrace;
    std::atomic<int> FUsers{0};
    std::atomic<bool> FConcurrentUse{false};
};
