/*
 * Implements a byte buffer in which one position serves both reading and writing. Writing and
 * filling go through store, which calls grow when the end would pass the capacity and then
 * advances the position. Between calls 0 <= position <= size <= capacity holds. Growing may move
 * the storage, so a pointer taken from data() must be fetched again after a call that can grow the
 * block.
 */
#include "Memblock.h"

#include "PathNames.h"
#include "RegularFile.h"
#include "SafeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

memblock::memblock() = default;

// The lower bound also keeps grow from dividing by zero.
memblock::memblock(int32_t quantum) : quantum_(quantum < MinimumQuantum ? MinimumQuantum : quantum) {}

memblock::~memblock() { clear(); }

void memblock::clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = position_ = capacity_ = 0;
}

bool memblock::grow(int32_t n) {
    int64_t wanted = n < 1 ? 1 : n;
    // The division is rounded up by adding one, so an exact multiple gains a spare quantum: with a
    // quantum of 1024, n = 100 adds 1024 and n = 1024 adds 2048.
    int64_t added = int64_t(quantum_) * (wanted / quantum_ + 1);
    // At least doubling: a block written to its end a few bytes at a time
    // (the compiler's segments, an image being laid out) is moved only a
    // logarithmic number of times, not once per quantum.
    int64_t minimum = added;
    if (added < capacity_) added = capacity_;
    // Near the 2 GiB limit only what is needed is added.
    if (int64_t(capacity_) + added > INT32_MAX) added = minimum;
    int64_t newCapacity = int64_t(capacity_) + added;
    if (newCapacity > INT32_MAX) return false;
    // The result goes into a separate pointer because a failed realloc leaves the old storage
    // allocated and still owned by data_.
    void* bigger = std::realloc(data_, size_t(newCapacity));
    if (bigger == nullptr) return false;
    data_ = static_cast<unsigned char*>(bigger);
    capacity_ = int32_t(newCapacity);
    return true;
}

int32_t memblock::seek(int32_t offset, int32_t whence) {
    int64_t base = whence == 0 ? 0 : (whence == 1 ? position_ : size_);
    // The sum is made in 64 bits so that it cannot overflow before being clamped to 0..size.
    // Seeking past the end stops at the end, so no write can leave a gap.
    int64_t target = base + offset;
    if (target < 0) target = 0;
    if (target > size_) target = size_;
    position_ = int32_t(target);
    return position_;
}

int32_t memblock::read(void* buffer, int32_t n) {
    int32_t count = n < size_ - position_ ? n : size_ - position_;
    // Covers the end of the block and a negative n, and keeps the null data_ of an empty block
    // away from memcpy.
    if (count <= 0) return 0;
    std::memcpy(buffer, data_ + position_, size_t(count));
    position_ += count;
    return count;
}

int32_t memblock::store(const void* bytes, int32_t n, bool cutSize) {
    if (n <= 0) {
        // A zero-length write or fill still cuts the block at the position; a zero-length put
        // changes nothing.
        if (cutSize && n == 0) size_ = position_;
        return 0;
    }
    int64_t end = int64_t(position_) + n;
    if (end > INT32_MAX) return 0;
    if (end > capacity_ && !grow(int32_t(end - capacity_))) return 0;
    if (bytes != nullptr) {
        // The source may overlap the target, but it must not lie in this block when the write
        // makes it grow, since the storage may have moved.
        std::memmove(data_ + position_, bytes, size_t(n));
    } else {
        std::memset(data_ + position_, 0, size_t(n));
    }
    position_ = int32_t(end);
    // With size 10, two bytes stored at position 2 end at 4: write makes the size 4, put leaves it
    // at 10.
    size_ = cutSize ? position_ : (size_ > position_ ? size_ : position_);
    return n;
}

int32_t memblock::write(const void* bytes, int32_t n) {
    // Null is turned away here because store would take it as a request for zeros.
    if (bytes == nullptr) return 0;
    return store(bytes, n, true);
}

int32_t memblock::fill(int32_t n) { return store(nullptr, n, true); }

int32_t memblock::put(const void* bytes, int32_t n) {
    if (bytes == nullptr) return 0;
    return store(bytes, n, false);
}

int32_t memblock::savefile(const char* fileName) const {
    if (fileName == nullptr) return -1;
    // Through the one writer of whole files: a failed save leaves the old
    // file, and a device or FIFO under the name is refused.
    const size_t bytes = size_ > 0 ? size_t(size_) : 0;
    const bool saved = platform::WriteFileReplacingWith(
        platform::ResolvePath(fileName), [&](int fd) { return platform::WriteAllBytes(fd, data_, bytes); }, true,
        platform::kDocumentFile);
    return saved ? int32_t(bytes) : -1;
}

int32_t memblock::loadfile(const char* fileName, int32_t maxBytes, platform::FileRefusal* why) {
    // The old contents are given up even if loading fails, while the capacity is kept for reuse.
    size_ = position_ = 0;
    platform::FileRefusal refusal = platform::FileRefusal::CannotOpen;
    if (why != nullptr) *why = refusal;
    if (fileName == nullptr) return -1;
    // A folder or a device has no contents of its size: it would load as
    // an empty file (a script that does nothing and reports success).
    const int fd = platform::OpenRegularFile(platform::ResolvePath(fileName), O_RDONLY,
                                             uint64_t(std::max(maxBytes, int32_t(0))), refusal);
    if (why != nullptr) *why = refusal;
    if (fd < 0) return -1;
    std::FILE* file = ::fdopen(fd, "rb");
    // Once fdopen succeeds, fclose closes the descriptor too; only when it fails must the
    // descriptor be closed directly.
    if (file == nullptr) ::close(fd);
    struct stat info;
    if (file == nullptr || ::fstat(fd, &info) != 0) {
        if (file != nullptr) std::fclose(file);
        if (why != nullptr) *why = platform::FileRefusal::CannotOpen;
        return -1;
    }
    int32_t fileSize = int32_t(info.st_size);
    if (fileSize > capacity_) {
        int32_t kept = quantum_;
        // The smallest quantum is used for this one growth so that a small file does not take a
        // large block: 3000 bytes in an empty block reserve 3072, not 65536.
        quantum_ = MinimumQuantum;
        bool grown = grow(fileSize - capacity_);
        quantum_ = kept;
        if (!grown) {
            std::fclose(file);
            return -1;
        }
    }
    size_t got = fileSize > 0 ? std::fread(data_, 1, size_t(fileSize), file) : 0;
    std::fclose(file);
    // The size is what was actually read, which can be less than the file's stated size.
    size_ = int32_t(got);
    return size_;
}

namespace {

std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t reg = uint16_t(byte);
        // Bits are taken lowest first. Byte 1 passes through 0x8408, 0x4204, 0x2102, 0x1081,
        // 0x8C48, 0x4624 and 0x2312 to the entry 0x1189.
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? uint16_t((reg >> 1) ^ 0x8408) : uint16_t(reg >> 1);
        table[byte] = reg;
    }
    return table;
}

// May be filled during start-up, so static initialisers in other source files must not rely on
// crc16.
const std::array<uint16_t, 256> CrcTable = MakeCrcTable();

}  // namespace

uint16_t memblock::crc16(const unsigned char* bytes, int32_t n, uint16_t seed) {
    uint16_t reg = seed;
    // Passing one call's result as the next call's seed gives the CRC of the joined bytes; n = 0
    // returns the seed.
    for (int32_t i = 0; i < n; ++i) reg = uint16_t((reg >> 8) ^ CrcTable[(reg ^ bytes[i]) & 0xFF]);
    return reg;
}

uint16_t memblock::crc16(uint16_t seed) const { return crc16(data_, size_, seed); }

void memblock::appendcrc(uint16_t value) {
    seek(0, 2);
    // Low byte first makes each byte cancel the register's low half: 0x1189 followed by 0x89
    // leaves 0x11, and 0x11 then leaves 0. This needs the value to be the block's own CRC, checked
    // with the same seed.
    unsigned char bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    write(bytes, 2);
}
