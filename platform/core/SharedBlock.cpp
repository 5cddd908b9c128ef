/*
 * Makes, opens and locks a fixed-size shared mapping that sits behind a file in a per-user folder.
 * Create sizes a new file, maps it, builds the mutex in the tail and stores the ready mark last.
 * Open checks folder, owner, mode and size before mapping, then accepts the block only if it sees
 * that mark. Both close the descriptor early, because the mapping lives on without it. Lock and
 * Unlock then work on the mutex inside the mapping, so they exclude threads of every process that
 * has it mapped.
 */
#include "SharedBlock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

// The last 256 bytes of the block.
struct SharedBlock::Tail {
    pthread_mutex_t mutex;
    std::atomic<uint32_t> ready;
};

namespace {

constexpr uint32_t kReadyMark = 0x51525348;  // set once the lock is made

// Reads errno, so call it before anything else can change that.
std::string SystemText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

unsigned char* MapWhole(int fd) {
    void* view = ::mmap(nullptr, SharedBlock::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<unsigned char*>(view);
}

}  // namespace

namespace {

// True when the folder is the user's own and nobody else may create or
// remove names in it.
bool IsPrivateFolder(const std::string& folder) {
    // lstat does not follow a link, so a folder name that is a symbolic link fails the directory
    // test.
    struct stat info {};
    // Mode 0755 passes, while 0775 fails because the group could write.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 022) == 0;
}

}  // namespace

std::string SharedBlock::Folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    const std::string fallback = "/dev/shm/qorvane-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    return fallback;
}

std::string SharedBlock::NameFor(const std::string& base) { return Folder() + "/" + base; }

// The block's name when its folder is safe to use: another user who could
// make or replace names there could hand us a block of theirs. Else empty,
// with the reason in error.
std::string SharedBlock::SafeNameFor(const std::string& base, std::string& error) {
    const std::string folder = Folder();
    if (IsPrivateFolder(folder)) return folder + "/" + base;
    error = "the folder " + folder + " is not the user's own";
    return {};
}

SharedBlock::Tail* SharedBlock::tail() {
    // The tail has 65536 - 65280 = 256 bytes; a larger Tail would run past the mapping.
    static_assert(sizeof(Tail) <= kSize - kUsableSize);
    return reinterpret_cast<Tail*>(base_ + kUsableSize);
}

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& base, std::string& error, OpenFailure* failure) {
    OpenFailure ignored;
    OpenFailure& why = failure != nullptr ? *failure : ignored;
    // Preset for the early returns below: a bad folder, or an open error that waiting does not
    // cure.
    why = OpenFailure::Refused;
    const std::string name = SafeNameFor(base, error);
    if (name.empty()) return nullptr;
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A name that is not there yet, or no descriptor to be had now, may
        // change; a link, a folder or a name we may not open will not.
        if (errno == ENOENT || errno == EMFILE || errno == ENFILE || errno == EINTR) why = OpenFailure::Missing;
        error = SystemText("open");
        return nullptr;
    }
    struct stat info {};
    unsigned char* view = nullptr;
    // From here a failure counts as passing, unless the owner or mode check sets Refused again.
    why = OpenFailure::NotReady;
    if (::fstat(fd, &info) != 0) {
        error = SystemText("stat");
    } else if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        why = OpenFailure::Refused;
        error = "the block belongs to another user or others may use it";
    } else if (info.st_size < static_cast<off_t>(kSize)) {
        error = "the block is too small";
    } else if ((view = MapWhole(fd)) == nullptr) {
        error = SystemText("map");
    }
    ::close(fd);
    if (view == nullptr) return nullptr;
    std::unique_ptr<SharedBlock> block(new SharedBlock(view));
    // The acquire load pairs with the release store in Create, so whoever sees the mark also sees
    // the finished mutex.
    if (block->tail()->ready.load(std::memory_order_acquire) != kReadyMark) {
        error = "the block is not ready";
        return nullptr;
    }
    return block;
}

std::unique_ptr<SharedBlock> SharedBlock::Create(const std::string& base, std::string& error,
                                                 CreateFailure* failure) {
    CreateFailure ignored;
    CreateFailure& why = failure != nullptr ? *failure : ignored;
    const std::string name = SafeNameFor(base, error);
    if (name.empty()) {
        why = CreateFailure::Name;
        return nullptr;
    }
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is tested before SystemText builds its string, which might change it.
        why = errno == EEXIST ? CreateFailure::Exists : CreateFailure::Name;
        error = SystemText("create");
        return nullptr;
    }
    why = CreateFailure::Block;
    unsigned char* view = nullptr;
    // The umask can strip bits from the mode given to open, so fchmod sets it exactly. ftruncate
    // fills the file with zeros, so the mark is unset until the end.
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, kSize) != 0) {
        error = SystemText("size");
    } else if ((view = MapWhole(fd)) == nullptr) {
        error = SystemText("map");
    }
    ::close(fd);
    // O_EXCL made this name ours, so removing it takes away nobody else's block.
    if (view == nullptr) {
        ::unlink(name.c_str());
        return nullptr;
    }
    std::unique_ptr<SharedBlock> block(new SharedBlock(view));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    // Robust lets the next locker learn that a holder died, instead of waiting until its time-out.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int made = pthread_mutex_init(&block->tail()->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (made != 0) {
        // pthread calls return their error rather than set errno, which SystemText reads.
        errno = made;
        error = SystemText("lock");
        ::unlink(name.c_str());
        return nullptr;
    }
    block->tail()->ready.store(kReadyMark, std::memory_order_release);
    return block;
}

void SharedBlock::Unlink(const std::string& base) { ::unlink(NameFor(base).c_str()); }

// Only this mapping goes; the mutex is not destroyed, since other processes may still use it.
SharedBlock::~SharedBlock() { ::munmap(base_, kSize); }

bool SharedBlock::Lock(int32_t timeoutMs) {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    // With 2500 ms and a clock at 10 s 700000000 ns, the sum is 12 s 1200000000 ns; the carry
    // below makes it 13 s 200000000 ns, as nanoseconds must stay under a full second.
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    const int result = pthread_mutex_clocklock(&tail()->mutex, CLOCK_MONOTONIC, &deadline);
    // EOWNERDEAD means the lock is now held. Without pthread_mutex_consistent, the next unlock
    // would leave the mutex unusable for good.
    if (result == EOWNERDEAD) {
        pthread_mutex_consistent(&tail()->mutex);
        return true;
    }
    return result == 0;
}

// Call only from the thread whose Lock returned true.
void SharedBlock::Unlock() { pthread_mutex_unlock(&tail()->mutex); }

}  // namespace platform
