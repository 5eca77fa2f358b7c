// Calls per second of one cheap add-in method (Close) through the component's tables with the
// scripted driver, with the log off and on, against calling the driver object directly.
#include "Extention30.h"
#include "LogFile.h"
#include "TVmTallyx1C30.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Blocks come from malloc and go back through free, so the component and this manager agree on one
// heap. It must outlive the component that is given its address.
class BenchMemory : public TV8MemoryManager
{
public:
    // A zero size becomes one byte, because malloc(0) may return null, which would read as a
    // failed allocation.
    bool AllocMemory(void** p, unsigned long size) override
    {
        *p = std::malloc(size ? size : 1);
        return *p != nullptr;
    }
    void FreeMemory(void** p) override
    {
        std::free(*p);
        *p = nullptr;
    }
};

// Takes one reading before and one after the whole loop, so the clock's own cost is spread over
// all the calls.
template <typename Fn> double callsPerSecond(long calls, Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        fn();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return calls / elapsed.count();
}

} // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 ? std::atol(argv[1]) : 200000;
    auto fake = std::make_shared<TFakeTallyx1C30>();
    // A long run must not grow the fake's trace without end: answer by script.
    fake->onCall(Tallyx1CMethod::Close, [](const auto&, auto&) { return 1; });
    // The factory hands out the same fake that direct wraps below, so both timed paths end in the
    // same scripted Close.
    SetTallyx1C30Factory([fake] { return fake; });
    RegisterExtention30();

    BenchMemory memory;
    TV8ComponentBase* component = nullptr;
    if (GetClassObject(u"VqTallyx1C4", &component) != 1)
        return 1;
    component->setMemManager(&memory);
    const long index = component->FindMethod(u"Close");

    std::u16string deviceId = u"1";
    V8Variant param{};
    param.vt = V8_VT_PWSTR;
    param.wstr.pwstrVal = deviceId.data();
    // The length counts characters without the terminator, hence 1 for "1".
    param.wstr.wstrLen = 1;
    V8Variant ret{};
    auto throughTables = [&] {
        component->CallAsFunc(index, &ret, &param, 1);
        fake->takeTrace();
    };

    TVmTallyx1C30 direct(fake);
    // Empties the trace inside the timed body just as throughTables does, so that cost cancels out
    // when the two times are subtracted.
    auto directCall = [&] {
        direct.Close("1");
        fake->takeTrace();
    };

    const double directRate = callsPerSecond(calls, directCall);
    const double logOffRate = callsPerSecond(calls, throughTables);

    const auto logFile = std::filesystem::temp_directory_path() / "bench_addin1c.log";
    GetLogFile()->SetFileName(logFile.string());
    GetLogFile()->SetEnabled(true);
    const double logOnRate = callsPerSecond(calls, throughTables);
    GetLogFile()->SetEnabled(false);
    std::filesystem::remove(logFile);

    std::printf("calls: %ld\n", calls);
    std::printf("driver object directly : %12.0f calls/s\n", directRate);
    // Overhead is the difference of the times per call: 500000 calls/s against 1000000 direct
    // gives 2 us - 1 us = 1 us.
    std::printf("through tables, log off: %12.0f calls/s (%.3f us overhead per call)\n", logOffRate,
                1e6 / logOffRate - 1e6 / directRate);
    std::printf("through tables, log on : %12.0f calls/s (%.3f us overhead per call)\n", logOnRate,
                1e6 / logOnRate - 1e6 / directRate);

    DestroyObject(&component);
    // The stored lambda holds a reference to the fake, so the factory is cleared once the
    // component is gone.
    SetTallyx1C30Factory(nullptr);
    return 0;
}
