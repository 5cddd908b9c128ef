#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// The refusal of an open file that is not regular, or None.
FileRefusal CheckRegular(int fd, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        return FileRefusal::CannotOpen;
    }
    return S_ISREG(info.st_mode) ? FileRefusal::None : FileRefusal::NotRegular;
}

}  // namespace

FileRefusal ReadRegularFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return FileRefusal::CannotOpen;
    }
    FileRefusal refusal = CheckRegular(fd, error);
    struct stat info {};
    if (refusal == FileRefusal::None && ::fstat(fd, &info) == 0 && static_cast<uintmax_t>(info.st_size) > maxBytes)
        refusal = FileRefusal::TooLarge;
    // A file that grows while it is read is cut at one byte over the limit,
    // which still counts as too large.
    char buffer[65536];
    while (refusal == FileRefusal::None) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, maxBytes + 1 - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            refusal = FileRefusal::CannotOpen;
        } else if (got == 0) {
            break;
        } else {
            bytes.append(buffer, static_cast<size_t>(got));
            if (bytes.size() > maxBytes) refusal = FileRefusal::TooLarge;
        }
    }
    ::close(fd);
    if (refusal != FileRefusal::None) bytes.clear();
    return refusal;
}

FileRefusal AppendToRegularFile(const std::string& path, const std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        // A FIFO that no one reads (or a device that is not there) cannot
        // be opened without waiting.
        return errno == ENXIO ? FileRefusal::NotRegular : FileRefusal::CannotOpen;
    }
    FileRefusal refusal = CheckRegular(fd, error);
    size_t written = 0;
    while (refusal == FileRefusal::None && written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = std::strerror(errno);
            refusal = FileRefusal::CannotOpen;
        } else {
            written += static_cast<size_t>(put);
        }
    }
    ::close(fd);
    return refusal;
}

}  // namespace platform
