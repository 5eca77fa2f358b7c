#pragma once

#include "TallyxControl.h"

#include <map>
#include <string>
#include <tuple>

// The simulated register, the default back end when a program runs without a real driver:
// it keeps written properties, serves device tables and model parameters from a store seeded
// from SimRegister.txt (unknown ones answer 93), fills the status properties with fixed values,
// and answers every other method with 0. A stand-in, not a register emulator.
class TSimTallyx : public ITallyxControl
{
public:
    TSimTallyx();
    // Seeds from the given text in the format of SimRegister.txt (for tests).
    explicit TSimTallyx(const std::string& seed);

    TVariant get(TallyxProp prop) override;
    void set(TallyxProp prop, const TVariant& value) override;
    int call(TallyxMethod method) override;

    static constexpr int kNoSuchTableOrField = 93;

private:
    using Address = std::tuple<int, int, int>;

    void seed(const std::string& text);
    int readTable();
    int writeTable();
    int readModelParam();
    int exchangeBytes();
    void fillStatus();
    void finish(TallyxMethod method, int code);

    std::map<TallyxProp, TVariant> FValues;
    std::map<Address, TVariant> FTables;
    std::map<int, TVariant> FParams;
};
