#include "Shared/FileBytes.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (failed) error = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

FileRefusal ReadRegularFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return FileRefusal::CannotOpen;
    }
    struct stat info {};
    FileRefusal refusal = FileRefusal::None;
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        refusal = FileRefusal::CannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = FileRefusal::NotRegular;
    } else if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
        refusal = FileRefusal::TooLarge;
    }
    bytes.clear();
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

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error, mode_t newMode) {
    if (platform::WriteFileReplacing(path, bytes, true, newMode)) return true;
    error = platform::WriteErrorText(errno);
    return false;
}
