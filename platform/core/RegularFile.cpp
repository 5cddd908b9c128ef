/*
 * Opens files without blocking and turns down what is not a regular file or is too large.
 * OpenWithoutWaiting gets the descriptor, OpenRegularFile passes it to Check and closes it on a
 * refusal, and the read and append functions build on that. The checks use the open descriptor,
 * not the path, so they describe the very file that is then read or written. Errno is carried past
 * each close on the failure paths, because callers turn it into a message.
 */
#include "RegularFile.h"

#include "SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr uint64_t kKilobyte = 1024;

// The type is tested before the size, since st_size tells nothing useful about a device or FIFO. A
// file of exactly maxBytes passes.
FileRefusal Check(int fd, uint64_t maxBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileRefusal::CannotOpen;
    if (!S_ISREG(info.st_mode)) return FileRefusal::NotRegular;
    if (uint64_t(info.st_size) > maxBytes) return FileRefusal::TooLarge;
    return FileRefusal::None;
}

}  // namespace

int OpenWithoutWaiting(const std::string& path, int flags, mode_t createMode) {
    int fd;
    // O_NONBLOCK lets a FIFO without a writer open for reading at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, createMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // Only the open must not wait: clearing the flag keeps the caller's reads
    // and writes exactly as without it.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

int OpenRegularFile(const std::string& path, int flags, uint64_t maxBytes, FileRefusal& refusal,
                    mode_t createMode) {
    const int fd = OpenWithoutWaiting(path, flags, createMode);
    if (fd < 0) {
        refusal = FileRefusal::CannotOpen;
        return -1;
    }
    refusal = Check(fd, maxBytes);
    // From here the caller owns the descriptor and must close it.
    if (refusal == FileRefusal::None) return fd;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

FileRefusal ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error) {
    bytes.clear();
    FileRefusal refusal = FileRefusal::None;
    const int fd = OpenRegularFile(path, O_RDONLY, maxBytes, refusal);
    if (fd < 0) {
        if (refusal == FileRefusal::CannotOpen) error = std::strerror(errno);
        return refusal;
    }
    char buffer[65536];
    // The size seen at opening is only a first check, so the bytes are counted again here. With a
    // limit of 10 and a file that has grown to 12, the read asks for 11 bytes, and getting 11 ends
    // the loop as TooLarge.
    while (refusal == FileRefusal::None) {
        // One byte over the limit is enough to know a growing file is too large.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, maxBytes + 1 - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            // A failed read shares CannotOpen with a failed open; the text in error tells them
            // apart.
            refusal = FileRefusal::CannotOpen;
        } else if (got == 0) {
            break;
        } else {
            bytes.append(buffer, size_t(got));
            if (bytes.size() > maxBytes) refusal = FileRefusal::TooLarge;
        }
    }
    ::close(fd);
    // What was read before a failure is dropped, so a caller never sees part of a file.
    if (refusal != FileRefusal::None) bytes.clear();
    return refusal;
}

FileRefusal AppendToRegularFile(const std::string& path, const std::string& bytes, std::string& error) {
    FileRefusal refusal = FileRefusal::None;
    // kAnyFileSize makes the size test pass for every file, leaving the type as the only ground
    // for refusal by Check. O_APPEND puts each write at the current end, even when another process
    // has added to the file.
    const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, kAnyFileSize, refusal, 0600);
    if (fd < 0) {
        // A FIFO that no one reads cannot be opened for writing without
        // waiting: it is no regular file either.
        if (refusal == FileRefusal::CannotOpen && errno == ENXIO) return FileRefusal::NotRegular;
        if (refusal == FileRefusal::CannotOpen) error = std::strerror(errno);
        return refusal;
    }
    if (!WriteAllBytes(fd, bytes.data(), bytes.size())) {
        error = std::strerror(errno);
        refusal = FileRefusal::CannotOpen;
    }
    ::close(fd);
    return refusal;
}

std::string RefusalText(FileRefusal refusal, uint64_t maxBytes) {
    switch (refusal) {
    case FileRefusal::None: return std::string();
    case FileRefusal::NotRegular: return "is not a regular file";
    case FileRefusal::TooLarge:
        // Whole kilobytes are shown as such: 4194304 becomes 4096 KB, while 1500 stays 1500 bytes.
        if (maxBytes % kKilobyte == 0) return "is larger than the limit of " + std::to_string(maxBytes / kKilobyte) + " KB";
        return "is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    case FileRefusal::CannotOpen: break;
    }
    return "could not be opened";
}

}  // namespace platform
