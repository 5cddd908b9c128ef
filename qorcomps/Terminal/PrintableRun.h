// Finding the end of a run of printable host output, shared by the decoder
// and the capture log, both of which treat every byte from 0x20 up alike.
#pragma once

#include <cstdint>
#include <cstring>

namespace terminal {

// The first byte below 0x20 (a control byte or ESC) from p on, or end. Eight
// bytes are looked at in one step: a byte is a control byte exactly when its
// top three bits are clear, and the lowest such byte of a word is the first.
inline const std::uint8_t* EndOfPrintable(const std::uint8_t* p, const std::uint8_t* end) {
    constexpr std::uint64_t kTopBits = 0xE0E0E0E0E0E0E0E0ull, kOnes = 0x0101010101010101ull,
                            kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t top = word & kTopBits;
        const std::uint64_t control = (top - kOnes) & ~top & kHighs;
        if (control != 0) return p + (__builtin_ctzll(control) >> 3);
        p += 8;
    }
    while (p < end && *p >= 0x20) ++p;
    return p;
}

}  // namespace terminal
