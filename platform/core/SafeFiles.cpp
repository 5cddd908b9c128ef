#include "SafeFiles.h"

#include "RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace {

// Renames without ever replacing `to`; a file system that cannot refuse by
// itself is asked first.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Flushes the folder's entry of a file just renamed into it, so the new name
// survives a crash. Best effort: the file is in place already, and some file
// systems cannot flush a folder.
void FlushFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file a write of `path` replaces: `path` itself, or the file a link
// points to. False with errno when that is anything but a regular file or
// nothing; `exists` and `info` describe what is there.
bool FindWriteTarget(const std::string& path, std::string& target, bool& exists, struct stat& info) {
    target = path;
    exists = false;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    exists = true;
    if (S_ISLNK(info.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        // A link to nothing is replaced itself, as a missing file is made.
        if (real == nullptr) return errno == ENOENT;
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &info) != 0) return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFileError;
    return false;
}

// Threads of this process that save one file take turns: they would share
// its temporary file, and one would remove the other's half-written one.
class SaveTurn {
public:
    explicit SaveTurn(const std::string& target) : target_(target) {
        std::unique_lock hold(lock_);
        free_.wait(hold, [&] { return !saving_.contains(target_); });
        saving_.insert(target_);
    }
    ~SaveTurn() {
        {
            std::lock_guard hold(lock_);
            saving_.erase(target_);
        }
        free_.notify_all();
    }
    SaveTurn(const SaveTurn&) = delete;
    SaveTurn& operator=(const SaveTurn&) = delete;

private:
    const std::string target_;
    static inline std::mutex lock_;
    static inline std::condition_variable free_;
    static inline std::set<std::string> saving_;
};

}  // namespace

std::string TemporaryFileFor(const std::string& path) { return path + ".qorsave~"; }

bool WriteAllBytes(int fd, const void* bytes, size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t wrote = ::write(fd, next, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        next += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return true;
}

std::string WriteErrorText(int error) {
    return error == kNotRegularFileError ? "Not a regular file" : std::strerror(error);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, bool replace, mode_t newMode) {
    return WriteFileReplacingWith(
        path, [&bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); }, replace, newMode);
}

bool WriteFileReplacingWith(const std::string& path, const std::function<bool(int fd)>& writeContents, bool replace,
                            mode_t newMode) {
    std::string target;
    bool exists = false;
    struct stat old {};
    if (!FindWriteTarget(path, target, exists, old)) return false;
    if (exists && !replace) {
        errno = EEXIST;
        return false;
    }
    const bool replacing = exists && S_ISREG(old.st_mode);
    const SaveTurn turn(target);
    const std::string temporary = TemporaryFileFor(target);
    // A leftover of a killed writer is removed first, so the new file is
    // ours and gets the mode asked for (O_NOFOLLOW: never written through a
    // link planted there). A replacement is owner-only until it takes the
    // old file's permissions.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          replacing ? kOwnerOnlyFile : newMode);
    if (fd < 0) return false;
    bool ok = (!replacing || ::fchmod(fd, old.st_mode & 07777) == 0) && writeContents(fd) &&
              ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok) {
        ok = replace ? ::rename(temporary.c_str(), target.c_str()) == 0 : RenameNoReplace(temporary, target);
        if (ok) {
            FlushFolderOf(target);
            return true;
        }
        savedErrno = errno;
    }
    ::unlink(temporary.c_str());
    errno = savedErrno;
    return false;
}

void RemoveLeftoverTemporary(const std::string& path) { ::unlink(TemporaryFileFor(path).c_str()); }

std::FILE* OpenOwnerOnly(const std::string& path, const char* mode) {
    const bool append = mode[0] == 'a';
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), kOwnerOnlyFile);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int savedErrno = errno;
        ::close(fd);
        errno = savedErrno;
    }
    return file;
}

bool CopyIntoFile(int source, const std::string& target, bool replace, mode_t newMode) {
    return WriteFileReplacingWith(
        target,
        [source](int fd) {
            char block[65536];
            for (;;) {
                const ssize_t got = ::read(source, block, sizeof block);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return got == 0;
                if (!WriteAllBytes(fd, block, size_t(got))) return false;
            }
        },
        replace, newMode);
}

bool CopyFileSafely(const std::string& source, const std::string& target, std::optional<mode_t> mode) {
    FileRefusal refusal;
    const int fd = OpenRegularFile(source, O_RDONLY, kAnyFileSize, refusal);
    if (fd < 0) {
        if (refusal == FileRefusal::NotRegular) errno = kNotRegularFileError;
        return false;
    }
    struct stat info {};
    const bool copied =
        ::fstat(fd, &info) == 0 && CopyIntoFile(fd, target, false, mode.value_or(info.st_mode & 0755));
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return copied;
}

bool MakeFolders(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), kPrivateFolder) == 0) return true;
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace platform
