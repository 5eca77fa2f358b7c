// Log-file throughput: short lines with rotation at 1 MiB, from one thread and from two.
#include "LogFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Split between the threads of a case rather than given to each one, so the one-thread and
// two-thread cases write the same number of lines.
constexpr int kTotalLines = 1000000;

double run(const std::string& fileName, int threads, int maxFileSize, int maxFileCount)
{
    // Declared before the workers because they hold a reference to it; they are joined before it
    // goes out of scope.
    TLogFile log;
    log.SetFileName(fileName);
    log.SetMaxFileSize(maxFileSize);
    log.SetMaxFileCount(maxFileCount);
    log.SetEnabled(true);
    const int perThread = kTotalLines / threads;
    // The measured time includes creating and joining the threads, but not setting up the log or
    // destroying it.
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, perThread, t] {
            for (int i = 0; i < perThread; ++i)
                log.Info("Short line " + std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& w : workers)
        w.join();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Counts the lines really issued: an uneven division above drops the remainder, while 1000000
    // / 2 gives 500000 per thread and loses nothing.
    return perThread * threads / elapsed.count();
}

size_t countFiles(const std::string& folder)
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

int main()
{
    std::string templ = (fs::temp_directory_path() / "vmbench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
    if (!mkdtemp(templ.data())) {
        perror("mkdtemp");
        return 1;
    }
    struct Case
    {
        const char* name;
        int threads, maxFileSize, maxFileCount;
    } cases[] = {
        {"1 thread, rotation at 1 MiB, 5 files", 1, 1, 5},
        {"2 threads, rotation at 1 MiB, 5 files", 2, 1, 5},
        {"1 thread, no rotation", 1, 0, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, so countFiles sees only the files of that case.
        const std::string folder = templ + "/" + std::to_string(index++);
        fs::create_directory(folder);
        const double rate = run(folder + "/bench.log", c.threads, c.maxFileSize, c.maxFileCount);
        std::printf("%-40s %10.0f lines/s  (%zu files)\n", c.name, rate, countFiles(folder));
    }
    fs::remove_all(templ);
    return 0;
}
