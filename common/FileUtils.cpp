/*
 * Reads a whole file into memory with POSIX calls and raises EFOpenError when opening or reading
 * fails.
 */
#include "FileUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::string ReadFileData(const std::string& AFileName)
{
    int fd = open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + AFileName + "\". " + strerror(errno));
    std::string data;
    char buf[65536];
    for (;;) {
        // May return less than asked for; only 0 means the end of the file.
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved because close may change errno.
            int err = errno;
            close(fd);
            throw EFOpenError("Cannot read file \"" + AFileName + "\". " + strerror(err));
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return data;
}
