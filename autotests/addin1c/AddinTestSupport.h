/*
 * Lets tests call add-in code without a real host. A test fills a HostParams by chained calls and
 * passes data() and count() as the parameter array. Text records take their memory from a
 * TestMemory, so the add-in can free or replace them through the same manager and the block map
 * stays exact. Errors the add-in raises are collected in a TestConnection for later checks.
 */
#pragma once

// In-process doubles of the host for the add-in's unit tests.
#include "v8napi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Tracks every block; can refuse requests; records frees of unknown blocks.
class TestMemory : public TV8MemoryManager
{
public:
    ~TestMemory() override
    {
        // Leaked blocks are released here without a report, so a test for leaks must look at the
        // map before this runs.
        for (auto& [block, size] : blocks)
            std::free(block);
    }
    bool AllocMemory(void** p, unsigned long size) override
    {
        if (refuse) {
            *p = nullptr;
            return false;
        }
        *p = std::malloc(size == 0 ? 1 : size);
        blocks[*p] = size;
        return true;
    }
    void FreeMemory(void** p) override
    {
        // The erase is part of the test: a second free of the same address finds no entry, is
        // counted and never reaches std::free. A null pointer counts too.
        if (!p || !*p || blocks.erase(*p) == 0) {
            ++badFrees;
            return;
        }
        std::free(*p);
        *p = nullptr;
    }

    std::map<void*, size_t> blocks;
    bool refuse = false;
    int badFrees = 0;
};

class TestConnection : public TV8AddInDefBase
{
public:
    struct Error
    {
        unsigned short code;
        std::u16string source, description;
        long status;
    };
    bool AddError(unsigned short wcode, const WCHAR_T* source, const WCHAR_T* descr, long scode) override
    {
        // Both texts are copied into strings, so the caller's buffers may go away after the call.
        errors.push_back({wcode, source, descr, scode});
        return true;
    }
    bool Read(WCHAR_T*, V8Variant*, long*, WCHAR_T**) override { return false; }
    bool Write(WCHAR_T*, V8Variant*) override { return false; }
    bool RegisterProfileAs(WCHAR_T*) override { return false; }
    bool SetEventBufferDepth(long) override { return false; }
    long GetEventBufferDepth() override { return 0; }
    bool ExternalEvent(WCHAR_T*, WCHAR_T*, WCHAR_T*) override { return false; }
    void CleanEventBuffer() override {}
    bool SetStatusLine(WCHAR_T*) override { return false; }
    void ResetStatusLine() override {}
    const void* GetPlatformInfo() override { return nullptr; }
    bool Alert(const WCHAR_T*) override { return false; }

    std::vector<Error> errors;
};

// Host records of parameters; texts live in the test memory, as a host's would.
class HostParams
{
public:
    explicit HostParams(TestMemory& memory) : FMemory(memory) {}
    ~HostParams() { clear(); }

    HostParams& text(const std::string& utf8)
    {
        V8Variant& v = add();
        const std::u16string wide = Utf8ToUtf16(utf8);
        V8AllocWideStr(&FMemory, wide, &v.wstr.pwstrVal);
        v.wstr.wstrLen = static_cast<uint32_t>(wide.size());
        v.vt = V8_VT_PWSTR;
        return *this;
    }
    HostParams& out() { return text("old"); }
    HostParams& integer(int32_t value, uint32_t type = V8_VT_I4)
    {
        V8Variant& v = add();
        v.vt = type;
        v.lVal = value;
        return *this;
    }
    HostParams& boolean(bool value)
    {
        V8Variant& v = add();
        v.vt = V8_VT_BOOL;
        v.ui8Val = value ? 1 : 0;
        return *this;
    }
    HostParams& number(double value)
    {
        V8Variant& v = add();
        v.vt = V8_VT_R8;
        v.dblVal = value;
        return *this;
    }

    // Adding a parameter may move the records, so fetch this pointer after the last one.
    V8Variant* data() { return FValues.empty() ? nullptr : FValues.data(); }
    long count() const { return static_cast<long>(FValues.size()); }
    V8Variant& operator[](size_t i) { return FValues[i]; }
    std::string textAt(size_t i) { return V8GetWideStr(&FValues[i]); }

    void clear()
    {
        for (V8Variant& v : FValues)
            release(v);
        FValues.clear();
    }
    void release(V8Variant& v)
    {
        // Both text types keep their pointer at offset 0 of the union, so reading the wide member
        // serves either.
        if ((V8Type(&v) == V8_VT_PWSTR || V8Type(&v) == V8_VT_PSTR) && v.wstr.pwstrVal) {
            void* p = v.wstr.pwstrVal;
            FMemory.FreeMemory(&p);
        }
        // The zeroed record reads as Empty, so releasing it again frees nothing.
        std::memset(static_cast<void*>(&v), 0, sizeof v);
    }

private:
    V8Variant& add()
    {
        FValues.push_back(V8Variant{});
        return FValues.back();
    }

    // Must outlive this object, whose destructor frees through it.
    TestMemory& FMemory;
    std::vector<V8Variant> FValues;
};
