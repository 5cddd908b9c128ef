// memblock: a growable byte buffer with a read and write position, whole-file
// load and save, and the CRC-16 that seals compiled images. The tokenizer keeps
// a source in one, the compiler builds segments and images in them, and the
// virtual machine holds a loaded image in one.
#pragma once

#include <climits>
#include <cstdint>

namespace platform {
enum class FileRefusal;
}

class memblock {
public:
    static constexpr int32_t DefaultQuantum = 65536;
    static constexpr int32_t MinimumQuantum = 1024;

    memblock();
    explicit memblock(int32_t quantum);
    virtual ~memblock();
    memblock(const memblock&) = delete;
    memblock& operator=(const memblock&) = delete;

    void clear();
    // Grows the capacity by whole quanta so that at least n more bytes fit,
    // and at least doubles it.
    // False, with the block unchanged, when the capacity would pass 2 GiB or
    // memory runs out.
    bool grow(int32_t n);
    // whence 0: from the start; 1: from the position; else from the end.
    int32_t seek(int32_t offset, int32_t whence);
    int32_t read(void* buffer, int32_t n);
    // Writes at the position; the size becomes the new position. Returns n, or
    // 0 when the block cannot grow (nothing is written then).
    int32_t write(const void* bytes, int32_t n);
    int32_t fill(int32_t n);
    // As write, but the size becomes max(size, new position).
    int32_t put(const void* bytes, int32_t n);

    int32_t size() const { return size_; }
    int32_t position() const { return position_; }
    int32_t capacity() const { return capacity_; }
    int32_t quantum() const { return quantum_; }
    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }

    int32_t savefile(const char* fileName) const;
    // Reads the whole file into the block: a regular file of at most
    // maxBytes bytes only, refused without waiting otherwise (a FIFO, a
    // device, a folder). The size read, or -1 with the reason in `why`.
    int32_t loadfile(const char* fileName, int32_t maxBytes = INT32_MAX, platform::FileRefusal* why = nullptr);

    // Reflected CRC-CCITT (polynomial 0x8408) of bytes 0..size-1 started from
    // seed, without final inversion.
    uint16_t crc16(uint16_t seed) const;
    // Writes the value at the end, low byte first, so that the CRC of the block
    // with its own CRC appended is 0.
    void appendcrc(uint16_t value);

    static uint16_t crc16(const unsigned char* bytes, int32_t n, uint16_t seed);

private:
    // Writes n bytes (zeros when bytes is null) at the position.
    int32_t store(const void* bytes, int32_t n, bool cutSize);

    int32_t size_ = 0;
    int32_t position_ = 0;
    int32_t quantum_ = DefaultQuantum;
    int32_t capacity_ = 0;
    unsigned char* data_ = nullptr;
};
