/*
 * Keeps script data files on plain POSIX descriptors with no user-space buffer, so the
 * descriptor's own offset is the one current position that reading, writing, seeking and searching
 * share. Operations that read in blocks either seek back over the bytes they did not use or read
 * at explicit offsets that leave the position alone. The table hands out slots by exact name and
 * closes them the same way. The operations on names rather than slots resolve each path and go
 * straight to the file system. Offsets are 64-bit inside and narrowed only when they are returned
 * to the script.
 */
#include "Zelfiles.h"

#include "PathNames.h"
#include "RegularFile.h"
#include "SafeFiles.h"
#include "Zelpats.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int32_t BlockSize = 1024;

// CR is not a line end here, so a CR LF pair counts as one line, not two.
bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\v' || c == '\f'; }

// Positions beyond what a script integer holds stop at the largest one: the
// file did get there, so they are no failure.
int32_t AsResult(int64_t position) {
    // A failed seek arrives as a negative position and stays -1; 3000000000 becomes 2147483647.
    if (position < 0) return -1;
    return position > INT32_MAX ? INT32_MAX : int32_t(position);
}

// A signal can interrupt a read before any byte arrives; that is no failure, so the read is
// repeated. Short counts are passed on, and 0 means end of file.
ssize_t ReadRetrying(int fd, void* buffer, size_t n) {
    ssize_t got;
    do got = ::read(fd, buffer, n);
    while (got < 0 && errno == EINTR);
    return got;
}

// Reads at a given offset without moving the file's position, which lets LineStart and LineNumber
// look backwards while the position stays put.
ssize_t ReadAtRetrying(int fd, void* buffer, size_t n, off_t at) {
    ssize_t got;
    do got = ::pread(fd, buffer, n, at);
    while (got < 0 && errno == EINTR);
    return got;
}

// Writes all n bytes; the count written before a refusal.
int64_t WriteFully(int fd, const char* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd, bytes + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        // A result of 0 also ends the loop, since repeating a write that makes no progress could
        // go on forever.
        if (put <= 0) break;
        done += size_t(put);
    }
    return int64_t(done);
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// answers false.
bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Resolve(const char* name) { return platform::ResolvePath(name); }

}  // namespace

kafile::~kafile() { Close(); }

int32_t kafile::Open(const char* name, int32_t mode) {
    // Copied first: the caller may pass this slot's own name.
    const std::string given = name == nullptr ? std::string() : std::string(name);
    Close();
    // Checked after Close, so even a rejected call leaves the slot closed.
    if (name == nullptr || (mode != ModeRead && mode != ModeReadWrite)) return -1;
    int fd = -1;
    // name_ needs room for the NUL, so 258 characters is the longest name accepted.
    if (given.size() >= size_t(NameCapacity)) {
        errno = ENAMETOOLONG;
    } else {
        // A data file is read and written piece by piece: any size will do,
        // but a FIFO, a device or a folder is no data file (opening a FIFO
        // would wait for a writer, a device never ends).
        const std::string path = platform::ResolvePath(given);
        const int flags = mode == ModeRead ? O_RDONLY : O_RDWR | O_CREAT;
        platform::FileRefusal refusal;
        fd = platform::OpenRegularFile(path, flags, platform::kAnyFileSize, refusal);
        // A refusal for the kind of file is given an error number here, because ZELfiles::Open
        // reports errno to its caller.
        if (refusal == platform::FileRefusal::NotRegular) errno = EINVAL;
    }
    if (fd < 0) return -1;
    // The name is kept as given, not as resolved, because ZELfiles::Find compares it with what the
    // script passes. The fields are set only after the open has succeeded, so a failure leaves the
    // slot closed.
    std::memcpy(name_, given.c_str(), given.size() + 1);
    handle_ = fd;
    mode_ = mode;
    open_ = true;
    return 1;
}

void kafile::Close() {
    // The flag guards the descriptor: a closed slot holds -1, and a second Close only resets the
    // fields again.
    if (open_) ::close(handle_);
    open_ = false;
    name_[0] = 0;
    handle_ = -1;
    mode_ = ModeRead;
}

int64_t kafile::Where() const { return ::lseek(handle_, 0, SEEK_CUR); }

// Asks the system each time, so growth through this or another descriptor is seen.
int64_t kafile::End() const {
    struct stat info;
    return ::fstat(handle_, &info) == 0 ? int64_t(info.st_size) : -1;
}

// True only when the system reports exactly the requested offset; a negative target fails and
// leaves the position as it was.
bool kafile::MoveTo(int64_t position) { return ::lseek(handle_, off_t(position), SEEK_SET) == position; }

int32_t kafile::Read(char* buffer, int32_t n) {
    if (!open_ || buffer == nullptr || n < 0) return -1;
    const ssize_t got = ReadRetrying(handle_, buffer, size_t(n));
    return got < 0 ? -1 : int32_t(got);
}

int32_t kafile::ReadChar() {
    if (!open_) return -1;
    uint8_t c;
    return ReadRetrying(handle_, &c, 1) == 1 ? int32_t(c) : -1;
}

int32_t kafile::WriteChar(int32_t value) {
    if (!open_ || value < 0 || value > 255) return -1;
    const char c = char(value);
    return WriteFully(handle_, &c, 1) == 1 ? 1 : -1;
}

int32_t kafile::Write(const char* bytes, int32_t n) {
    if (!open_ || mode_ != ModeReadWrite || bytes == nullptr || n < 0) return -1;
    const int64_t put = WriteFully(handle_, bytes, size_t(n));
    // A write that stops partway answers the shorter count; -1 means that nothing at all was
    // written. Writing 0 bytes answers 0.
    return put == 0 && n > 0 ? -1 : int32_t(put);
}

// Reads a block at a time and puts back what lies past the line, so a line
// costs two system calls, not one per byte.
int32_t kafile::ReadLine(char* buffer, int32_t max) {
    if (!open_ || buffer == nullptr || max < 1) return -1;
    int32_t stored = 0;
    bool ended = false;
    uint8_t block[BlockSize];
    // With "ab", CR, LF, "cd" and max 10, one read gets 6 bytes, 4 are used and "ab" is stored;
    // seeking by 4 - 6 = -2 puts the position on "c".
    while (!ended && stored < max) {
        const ssize_t got = ReadRetrying(handle_, block, sizeof block);
        if (got <= 0) break;
        ssize_t used = 0;
        while (used < got && stored < max) {
            const uint8_t c = block[used++];
            if (IsLineEnd(c)) {
                ended = true;
                break;
            }
            if (c != '\r') buffer[stored++] = char(c);
        }
        ::lseek(handle_, off_t(used - got), SEEK_CUR);
    }
    // The buffer filled before a terminator was seen. This also covers a line of exactly max
    // bytes, whose terminator is still unread and would otherwise show up as an empty line on the
    // next call.
    if (!ended && stored == max) SkipLine();
    buffer[stored] = 0;
    // Nothing stored and no terminator means the end of the file or a failed read; an empty line
    // has ended set and answers 0. A last line without a terminator is still returned.
    if (stored == 0 && !ended) return -1;
    return stored;
}

// At the end of the file the position does not change, which is how MoveLines notices that no line
// is left.
int32_t kafile::SkipLine() {
    if (!open_) return -1;
    uint8_t block[BlockSize];
    for (;;) {
        const ssize_t got = ReadRetrying(handle_, block, sizeof block);
        if (got <= 0) break;
        ssize_t used = 0;
        while (used < got && !IsLineEnd(block[used])) ++used;
        // The seek lands one past the terminator: found at index 9 of a 1024-byte block, it moves
        // by 10 - 1024 = -1014.
        if (used < got) {
            ::lseek(handle_, off_t(used + 1 - got), SEEK_CUR);
            break;
        }
    }
    return AsResult(Where());
}

// Searches backwards block by block for the nearest terminator before the position. A position
// already at a line's first byte stays there, because the byte before it is a terminator.
int32_t kafile::LineStart() {
    if (!open_) return -1;
    int64_t position = Where();
    uint8_t block[BlockSize];
    while (position > 0) {
        const int64_t chunk = position < BlockSize ? position : BlockSize;
        const ssize_t got = ReadAtRetrying(handle_, block, size_t(chunk), off_t(position - chunk));
        if (got != chunk) break;
        int64_t i = chunk;
        while (i > 0 && !IsLineEnd(block[i - 1])) --i;
        if (i > 0) {
            // i is the index just past the terminator. From position 10 with a terminator at byte
            // 6, chunk is 10, i stops at 7 and the result is 10 - 10 + 7 = 7.
            position = position - chunk + i;
            break;
        }
        position -= chunk;
    }
    MoveTo(position);
    return AsResult(position);
}

int32_t kafile::Seek(int32_t position, int32_t whence) {
    if (!open_) return -1;
    switch (whence) {
    // Only the start is a limit here; a position past the end is accepted, as lseek allows it.
    case 0:
        if (position < 0) {
            MoveTo(0);
            return -1;
        }
        return MoveTo(position) ? position : -1;
    case 1: {
        const int64_t end = End();
        const int64_t target = end + position;
        // From the end, the offset must be zero or negative: in a 100-byte file -10 gives 90. A
        // positive one stops at the end and one that reaches before byte 0 stops at the start,
        // both answering -1.
        if (position > 0 || target < 0) {
            MoveTo(position > 0 ? end : 0);
            return -1;
        }
        return MoveTo(target) ? AsResult(target) : -1;
    }
    case 2:
        return SeekRelative(position);
    default:
        return Tell();
    }
}

int32_t kafile::SeekRelative(int32_t n) {
    if (!open_) return -1;
    const int64_t target = Where() + n;
    int64_t reached = target;
    if (n <= 0) {
        if (reached < 0) reached = 0;
    } else {
        const int64_t end = End();
        if (reached > end) reached = end;
    }
    MoveTo(reached);
    // The file moves even when the answer is -1: from 95 in a 100-byte file, n = 10 leaves it at
    // 100 but reports failure.
    return reached == target ? AsResult(target) : -1;
}

int32_t kafile::Tell() {
    if (!open_) return -1;
    return AsResult(Where());
}

// One plus the number of terminators before the position. It reads from the start of the file on
// each call, so its cost grows with the position.
int32_t kafile::LineNumber() {
    if (!open_) return -1;
    const int64_t position = Where();
    int64_t lines = 1;
    uint8_t block[BlockSize];
    for (int64_t at = 0; at < position;) {
        const int64_t chunk = position - at < BlockSize ? position - at : BlockSize;
        const ssize_t got = ReadAtRetrying(handle_, block, size_t(chunk), off_t(at));
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) lines += IsLineEnd(block[i]);
        // Advances by what was really read, so a short read loses no bytes.
        at += got;
    }
    return AsResult(lines);
}

int32_t kafile::MoveLines(int32_t n) {
    if (!open_) return -1;
    const int32_t before = LineNumber();
    // Stop early once the end (or start) is reached: no further line can be passed.
    for (int64_t i = 0; i < n; ++i) {
        const int64_t from = Where();
        if (SkipLine() == from) break;
    }
    // Each round goes to the start of this line, steps back over the previous line's terminator
    // and goes to the start of that line. The count is negated in 64 bits because the negative of
    // the smallest int32_t does not fit in 32.
    for (int64_t i = 0; i < -int64_t(n) && Where() > 0; ++i) {
        LineStart();
        SeekRelative(-1);
        LineStart();
    }
    const int32_t after = LineNumber();
    return int64_t(after) - before == n ? after : -1;
}

int32_t kafile::Scan(int32_t level, bool caseSensitive, const ZELstring& text) {
    if (!open_) return -1;
    ZELpattern pattern(level, caseSensitive, 1, &text);
    // Tested before any read, so a text that does not compile leaves the position alone.
    if (pattern.Error()) return -1;
    const int64_t from = Where();
    char block[BlockSize];
    for (;;) {
        const ssize_t got = ReadRetrying(handle_, block, sizeof block);
        if (got <= 0) return -1;
        int32_t start = 0, end = 0;
        // The same pattern object is given block after block until it reports a match.
        if (pattern.Scan(block, int32_t(got), start, end) == 0) continue;
        // start is taken as 1-based and counted from where the search began, not from the current
        // block: from 100 with start 1 gives 100. The seek that follows is needed because the
        // block read went past the match.
        const int64_t match = from + start - 1;
        MoveTo(match);
        return AsResult(match);
    }
}

kafile* ZELfiles::Open(const char* name, const char* mode, int* systemError) {
    if (systemError != nullptr) *systemError = 0;
    if (name == nullptr || mode == nullptr || mode[0] == 0) return nullptr;
    // The cast to uint8_t matters: toupper is undefined for negative values other than EOF, and
    // char may be signed.
    const char first = char(std::toupper(uint8_t(mode[0])));
    const char second = mode[1] == 0 ? 0 : char(std::toupper(uint8_t(mode[1])));
    int32_t openMode;
    if (first == 'R' && second == 0) {
        openMode = kafile::ModeRead;
    } else if (first == 'R' && second == 'W') {
        openMode = kafile::ModeReadWrite;
    } else {
        return nullptr;
    }
    kafile* existing;
    // Names compare as exact text, so two spellings of one path are not recognised as the same
    // file here.
    if (Find(name, existing)) return nullptr;
    for (kafile& slot : slots_) {
        if (slot.IsOpen()) continue;
        // Only the first free slot is tried; a refusal would be the same in any other. errno is
        // read straight after the failed open, before another call can change it.
        if (slot.Open(name, openMode) == 1) return &slot;
        if (systemError != nullptr) *systemError = errno;
        return nullptr;
    }
    return nullptr;
}

bool ZELfiles::Find(const char* name, kafile*& out) {
    if (name == nullptr) return false;
    for (kafile& slot : slots_) {
        // Closed slots are skipped because their name is empty and would match an empty request.
        // out is left untouched when nothing is found.
        if (slot.IsOpen() && std::strcmp(slot.Name(), name) == 0) {
            out = &slot;
            return true;
        }
    }
    return false;
}

void ZELfiles::Close(const char* name) {
    kafile* slot;
    if (Find(name, slot)) slot->Close();
}

void ZELfiles::CloseAll() {
    for (kafile& slot : slots_) slot.Close();
}

bool ZELfiles::Erase(const char* name, int* errorNumber) {
    if (name == nullptr) return false;
    // The slot is closed first and stays closed even when the deletion then fails.
    Close(name);
    if (::unlink(Resolve(name).c_str()) == 0) return true;
    if (errorNumber != nullptr) *errorNumber = errno;
    return false;
}

bool ZELfiles::Copy(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);

    // Only a regular file is copied: a FIFO would hold the script up, a
    // device would fill the disk.
    platform::FileRefusal refusal;
    const int in = platform::OpenRegularFile(source, O_RDONLY, platform::kAnyFileSize, refusal);
    if (in < 0) return false;
    struct stat sourceInfo, targetInfo;
    // The source is examined through its open descriptor, so the checks concern the very file that
    // will be copied. A target that does not exist skips the second test and is not refused.
    bool refused = ::fstat(in, &sourceInfo) != 0;
    if (!refused && ::stat(target.c_str(), &targetInfo) == 0) {
        // A file is not copied onto itself.
        const bool sameFile = targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino;
        // A file without its owner's write permission counts as read-only,
        // also for a caller whom the system would let write it anyway.
        refused = sameFile || (targetInfo.st_mode & S_IWUSR) == 0;
    }
    // The copy is written beside the target and renamed over it, so a failed
    // copy leaves the target as it was; a device, FIFO or folder there is
    // refused, not written into.
    const bool copied = !refused && platform::CopyIntoFile(in, target, true, platform::kDocumentFile);
    ::close(in);
    return copied;
}

bool ZELfiles::Rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    // The check for an existing target and the rename are one step in the kernel; an existing
    // target fails here with EEXIST and never reaches the fallback.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot refuse by itself: look first.
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link at the target also counts as
    // existing.
    if (::lstat(target.c_str(), &info) == 0) return false;
    return ::rename(source.c_str(), target.c_str()) == 0;
}

int32_t ZELfiles::Size(const char* name) {
    struct stat info;
    if (name == nullptr || ::stat(Resolve(name).c_str(), &info) != 0) return -1;
    // Sizes above the script integer's range are reported as 2147483647.
    return info.st_size > INT32_MAX ? INT32_MAX : int32_t(info.st_size);
}

// Walks the path folder by folder from its start, taking each existing
// folder in whatever letter case it has on disk and making the missing ones.
bool ZELfiles::CreatePath(const char* path) {
    if (path == nullptr) return false;
    const std::string normalized = platform::NormalizeSeparators(path);
    if (normalized.empty()) return false;
    std::string built = normalized[0] == '/' ? "/" : "";
    size_t pos = built.size();
    while (pos < normalized.size()) {
        size_t slash = normalized.find('/', pos);
        if (slash == std::string::npos) slash = normalized.size();
        const std::string part = normalized.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled and trailing slashes give empty parts, which name no folder.
        if (part.empty()) continue;
        const std::string candidate = built.empty() || built.back() == '/' ? built + part : built + "/" + part;
        const std::string existing = platform::ResolvePath(candidate);
        if (IsFolder(existing)) {
            // Later parts are added to the spelling found on disk, so new folders go inside the
            // existing one rather than a twin that differs in letter case.
            built = existing;
            continue;
        }
        // EEXIST is accepted when a folder is there, since another thread or process may have made
        // it after the check above. Folders made before a failure are left in place.
        if (::mkdir(candidate.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(candidate))) return false;
        built = candidate;
    }
    return true;
}

bool ZELfiles::RemoveDir(const char* path) {
    return path != nullptr && ::rmdir(Resolve(path).c_str()) == 0;
}

int64_t ZELfiles::DiskFree(const char* path) {
    const std::string where = path == nullptr || path[0] == 0 ? "." : Resolve(path);
    struct statvfs info;
    if (::statvfs(where.c_str(), &info) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4000.
    return int64_t(info.f_bavail) * int64_t(info.f_frsize) / 1024;
}
