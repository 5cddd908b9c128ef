// Finding the end of a run of printable host output, shared by the decoder
// and the capture log. The log keeps every byte from 0x20 up; the decoder
// also stops at DEL, which a VT100 ignores.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terminal {

namespace detail {
// The bytes of the word that are zero mark the high bit of their byte; the
// lowest mark is exact (higher ones may be false), which is all the callers
// need, since they want the first such byte.
inline std::uint64_t ZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    return (word - kOnes) & ~word & kHighs;
}
}  // namespace detail

// The first byte below 0x20 (a control byte or ESC) from p on, or end; with
// stopAtDel, the first such byte or DEL (0x7F). Sixteen bytes are looked at
// in one step where the processor has SSE2, eight otherwise: a byte is a
// control byte exactly when its top three bits are clear, and the lowest
// such byte of a word is the first.
template <bool stopAtDel = false>
inline const std::uint8_t* EndOfPrintable(const std::uint8_t* p, const std::uint8_t* end) {
    constexpr std::uint64_t kTopBits = 0xE0E0E0E0E0E0E0E0ull, kDels = 0x7F7F7F7F7F7F7F7Full;
#if defined(__SSE2__)
    const __m128i lastControl = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);  // bytes <= 0x1F
        if constexpr (stopAtDel) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, del));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        std::uint64_t stop = detail::ZeroBytes(word & kTopBits);
        if constexpr (stopAtDel) stop |= detail::ZeroBytes(word ^ kDels);
        if (stop != 0) return p + (__builtin_ctzll(stop) >> 3);
        p += 8;
    }
    while (p < end && *p >= 0x20 && !(stopAtDel && *p == 0x7F)) ++p;
    return p;
}

}  // namespace terminal
