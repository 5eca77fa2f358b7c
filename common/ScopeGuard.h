#pragma once

#include <exception>
#include <utility>

// Runs a function when the scope ends, on every path; Release() keeps it from running.
template <class F> class TScopeExit
{
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    ~TScopeExit()
    {
        if (FActive)
            FFn();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    void Release() { FActive = false; }

private:
    F FFn;
    bool FActive = true;
};

// Runs a function when the scope is left by an exception only.
template <class F> class TScopeFail
{
public:
    explicit TScopeFail(F Fn) : FFn(std::move(Fn)), FExceptions(std::uncaught_exceptions()) {}
    ~TScopeFail()
    {
        if (std::uncaught_exceptions() > FExceptions)
            FFn();
    }
    TScopeFail(const TScopeFail&) = delete;
    TScopeFail& operator=(const TScopeFail&) = delete;

private:
    F FFn;
    int FExceptions;
};

// Sets a flag for a scope and puts its old value back on every path.
template <class T> class TFlagGuard
{
public:
    TFlagGuard(T& AFlag, T Value) : FFlag(AFlag), FOld(AFlag) { FFlag = std::move(Value); }
    ~TFlagGuard() { FFlag = std::move(FOld); }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    T& FFlag;
    T FOld;
};

// Holds an object's Lock() and Unlock() pair for a scope.
template <class T> class TLockGuard
{
public:
    explicit TLockGuard(T& AObject) : FObject(AObject) { FObject.Lock(); }
    ~TLockGuard() { FObject.Unlock(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    T& FObject;
};
