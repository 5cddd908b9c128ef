// The checker's read-only source file: bytes come through a 1024-byte
// buffer that is refilled whenever it runs dry.
#pragma once

#include <cstddef>
#include <string>

namespace kasyntax {

class mybuffile {
public:
    mybuffile() = default;
    ~mybuffile() { close(); }
    mybuffile(const mybuffile&) = delete;
    mybuffile& operator=(const mybuffile&) = delete;

    // False when the file cannot be opened; it then reads as empty.
    bool open(const std::string& name);
    void close();
    bool isopen() const { return handle_ >= 0; }

    // Up to n bytes into buffer; fewer (0 at the end) when the file ends.
    int read(char* buffer, int n);
    // One byte as 0..255, or -1 at the end of the file or on a read error.
    int getbyte() {
        if (position_ >= count_ && fill() <= 0) return -1;
        return static_cast<unsigned char>(buffer_[position_++]);
    }
    // Loads the next block into the buffer; 0 or less at the end of the file
    // or on a read error.
    int fill();

private:
    static constexpr int kBufferSize = 1024;
    int handle_ = -1;
    int count_ = 0;
    int position_ = 0;
    char buffer_[kBufferSize] = {};
};

}  // namespace kasyntax
