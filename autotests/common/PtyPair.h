#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include <stdlib.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal pair standing for a serial line: the program under test opens the
// device path (a link to the slave, as a device node of its own) as its port; the test (or a
// fake device) talks on the master side. A second descriptor of the slave is held open, so
// the master sees no hang-up while the port is closed; Hangup() closes both and removes the
// link, which is what pulling a USB adapter looks like (pseudo-terminal numbers are reused
// at once by other processes, the link's name is not).
class TPtyPair
{
public:
    TPtyPair()
    {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            return;
        char name[128];
        if (ptsname_r(FMaster, name, sizeof name) != 0)
            return;
        FSlavePath = name;
        char dir[] = "/tmp/vmpty-XXXXXX";
        if (mkdtemp(dir)) {
            FDir = dir;
            FDevicePath = FDir + "/tty";
            if (symlink(name, FDevicePath.c_str()) != 0)
                FDevicePath.clear();
        }
        FHolder = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (FHolder >= 0 && tcgetattr(FHolder, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(FHolder, TCSANOW, &tio);
        }
    }
    ~TPtyPair() { Hangup(); }
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Valid() const { return FMaster >= 0 && FHolder >= 0 && !FDevicePath.empty(); }
    int Master() const { return FMaster; }
    const std::string& SlavePath() const { return FSlavePath; }
    const std::string& DevicePath() const { return FDevicePath; }

    // Line speed in bit/s as the port set it.
    int Speed() const
    {
        termios tio{};
        if (tcgetattr(FHolder, &tio) != 0)
            return -1;
        switch (cfgetospeed(&tio)) {
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B115200: return 115200;
        default: return 0;
        }
    }

    void Hangup()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        if (FHolder >= 0)
            ::close(FHolder);
        FMaster = FHolder = -1;
        if (!FDevicePath.empty())
            unlink(FDevicePath.c_str());
        if (!FDir.empty())
            rmdir(FDir.c_str());
        FDir.clear();
    }

    // Writes all of Data to the line (bounded by a second).
    bool Write(const std::string& Data)
    {
        size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (done < Data.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::write(FMaster, Data.data() + done, Data.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd pfd{FMaster, POLLOUT, 0};
                poll(&pfd, 1, 10);
            }
        }
        return done == Data.size();
    }

    // What the port wrote: reads until Count bytes came or TimeoutMs passed.
    std::string Read(size_t Count, int TimeoutMs)
    {
        std::string result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        char buf[4096];
        while (result.size() < Count) {
            const ssize_t n = ::read(FMaster, buf, std::min(sizeof buf, Count - result.size()));
            if (n > 0) {
                result.append(buf, static_cast<size_t>(n));
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0)
                break;
            pollfd pfd{FMaster, POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(left));
        }
        return result;
    }

private:
    int FMaster = -1;
    int FHolder = -1;
    std::string FSlavePath;
    std::string FDir;
    std::string FDevicePath;
};
