// A named block of shared memory with its own lock, shared by the program's
// instances of one user: a POSIX shared-memory object of 64 KB whose end
// holds a process-shared robust mutex. The keeper program creates the block
// (owner-only permissions, the mutex made ready, then a ready mark); the
// instances open it, never create it, and accept it only when it belongs to
// their user, nobody else may use it, it has the full size and is marked
// ready. The block is a file in the user's runtime folder ($XDG_RUNTIME_DIR,
// memory-backed and open to the user alone), so no other user can take its
// name first; without a runtime folder, in a folder of the user's own under
// /dev/shm, which is refused when another user made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SharedBlock {
public:
    static constexpr size_t kSize = 65536;
    // The bytes callers may use; the lock and the ready mark lie behind them.
    static constexpr size_t kUsableSize = 65536 - 256;

    // The folder of the blocks: $XDG_RUNTIME_DIR when it is set, else
    // /dev/shm/qorvane-<uid> (made when missing).
    static std::string Folder();
    // The path of a block: Folder() "/" base.
    static std::string NameFor(const std::string& base);

    // Why Open failed: no block yet, a block the keeper is still making
    // (too small, not marked ready), or one refused for good (another user's,
    // open to others, behind a link, in a folder not the user's own) that
    // no wait will change.
    enum class OpenFailure { Missing, NotReady, Refused };

    // Opens the block the keeper made; null with the reason in error when
    // there is none, or it is not fit to use (see above), and its kind in
    // `failure` when one is given.
    static std::unique_ptr<SharedBlock> Open(const std::string& base, std::string& error,
                                             OpenFailure* failure = nullptr);
    // Why Create failed: the name was taken already, the name could not be
    // made, or the block behind a new name could not be sized, mapped or
    // given its lock (the name is then removed again).
    enum class CreateFailure { Exists, Name, Block };

    // The keeper's side: makes the block (zeroed, mode 0600, failing when it
    // exists) and its lock. Null with the reason in error, and its kind in
    // `failure` when one is given.
    static std::unique_ptr<SharedBlock> Create(const std::string& base, std::string& error,
                                               CreateFailure* failure = nullptr);
    // Removes the name; blocks already open stay usable.
    static void Unlink(const std::string& base);

    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    unsigned char* Data() { return base_; }

    // Takes the lock, waiting at most timeoutMs. A lock whose holder died is
    // taken over (the data may be half-written; the callers' records check
    // their own lengths). False on time-out or error.
    bool Lock(int32_t timeoutMs);
    void Unlock();

private:
    explicit SharedBlock(unsigned char* base) : base_(base) {}
    static std::string SafeNameFor(const std::string& base, std::string& error);
    struct Tail;
    Tail* tail();

    unsigned char* base_;
};

}  // namespace platform
