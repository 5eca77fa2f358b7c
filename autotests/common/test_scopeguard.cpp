/*
 * Runs one lambda twice, left first by a normal return and then by a throw, and uses shared
 * counters to check that the exit and unlock actions run on both paths and the failure action only
 * on the throw.
 */
#include "ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ScopeGuard, ExitFailFlagAndLockOnEveryPath)
{
    struct TCounter
    {
        int Locks = 0, Unlocks = 0;
        void Lock() { ++Locks; }
        void Unlock() { ++Unlocks; }
    } counter;
    int exits = 0, failures = 0;
    bool flag = false;
    auto body = [&](bool raise) {
        TScopeExit exit([&] { ++exits; });
        TScopeFail fail([&] { ++failures; });
        TFlagGuard guard(flag, true);
        TLockGuard lock(counter);
        EXPECT_TRUE(flag);
        if (raise)
            throw std::runtime_error("x");
    };
    body(false);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(flag);
    EXPECT_THROW(body(true), std::runtime_error);
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(counter.Locks, 2);
    EXPECT_EQ(counter.Unlocks, 2);

    // A guard inside a handler of another exception fires only for its own failure.
    try {
        throw std::runtime_error("outer");
    } catch (...) {
        // The outer exception is already caught here, so a guard that only asked whether some
        // exception exists would count a second failure.
        TScopeFail fail([&] { ++failures; });
    }
    EXPECT_EQ(failures, 1);

    TScopeExit released([&] { ++exits; });
    released.Release();
}
