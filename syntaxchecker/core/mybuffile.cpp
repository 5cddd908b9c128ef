#include "mybuffile.h"

#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kasyntax {

bool mybuffile::open(const std::string& name) {
    close();
    // Read piece by piece, so any size will do; but a FIFO would hold the
    // check up and a device would never end.
    platform::FileRefusal refusal;
    handle_ = platform::OpenRegularFile(name, O_RDONLY, platform::kAnyFileSize, refusal);
    return handle_ >= 0;
}

void mybuffile::close() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    count_ = 0;
    position_ = 0;
}

int mybuffile::fill() {
    count_ = 0;
    position_ = 0;
    if (handle_ < 0) return -1;
    ssize_t got;
    do {
        got = ::read(handle_, buffer_, kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got > 0) count_ = static_cast<int>(got);
    return static_cast<int>(got);
}

int mybuffile::read(char* buffer, int n) {
    int delivered = 0;
    while (delivered < n) {
        if (position_ >= count_ && fill() <= 0) break;
        buffer[delivered++] = buffer_[position_++];
    }
    return delivered;
}

}  // namespace kasyntax
