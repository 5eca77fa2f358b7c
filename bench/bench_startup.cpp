// Start-up of the test program on the offscreen platform, to the first shown page with all
// pages created and settings restored, against a bare Qt window started the same way.
// Runs itself as a child process per sample, timed from the fork to the child's word that its
// first window is shown (process loading included, tear-down not); prints the medians, their
// ratio and peak memory.
//   bench_startup [samples]
#include "fmuMain.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Tells the parent (a line on stdout) when the first window is shown and painted.
int runChild(const char* mode, int argc, char** argv)
{
    QApplication app(argc, argv);
    auto shown = [] {
        QApplication::processEvents();
        std::printf("shown\n");
        std::fflush(stdout);
    };
    if (std::strcmp(mode, "main") == 0) {
        TfmMain window;
        window.show();
        shown();
    } else {
        QWidget window;
        window.resize(745, 510);
        window.show();
        shown();
    }
    return 0;
}

struct Sample
{
    double ms;
    long maxRssKb;
};

Sample spawn(const char* self, const char* mode)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--child", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    const auto shownAt = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", mode);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(shownAt - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argc, argv);

    char tmpl[] = "/tmp/bench_startup_XXXXXX";
    const char* home = mkdtemp(tmpl);
    ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    ::setenv("TALLYX_DRIVER", "sim", 1);
    ::setenv("XDG_RUNTIME_DIR", home, 1); // mkdtemp made it 0700

    const int samples = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';

    spawn(self, "main"); // first run writes the settings; later runs restore them
    std::vector<double> mainMs, bareMs;
    long mainRss = 0, bareRss = 0;
    for (int i = 0; i < samples; ++i) {
        const Sample m = spawn(self, "main");
        const Sample b = spawn(self, "bare");
        mainMs.push_back(m.ms);
        bareMs.push_back(b.ms);
        mainRss = std::max(mainRss, m.maxRssKb);
        bareRss = std::max(bareRss, b.maxRssKb);
    }
    const double mainMedian = median(mainMs), bareMedian = median(bareMs);
    std::printf("samples: %d\n", samples);
    std::printf("TallyxTst start-up median: %.1f ms, peak memory %ld KiB\n", mainMedian, mainRss);
    std::printf("bare Qt window median:     %.1f ms, peak memory %ld KiB\n", bareMedian, bareRss);
    std::printf("ratio: %.2f (aim: at most 3)\n", mainMedian / bareMedian);
    return 0;
}
