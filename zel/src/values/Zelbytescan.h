// Searches over runs of bytes, a vector of bytes a step: what the pattern
// waits and the line buffers use to pass over host output that holds nothing
// of interest. Each answers exactly as the plain byte-by-byte loop would;
// the searches take 32-byte vectors where the processor has them (looked at
// once, when the program starts).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

// One bit per byte of bytes[0..n-1] (n at most 64), bit k set when bytes[k]
// lies in low..high: a run of 64 bytes is looked at in four 16-byte steps.
inline uint64_t InRangeMask(const uint8_t* bytes, int32_t n, uint8_t low, uint8_t high) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i first = _mm_set1_epi8(char(low)), span = _mm_set1_epi8(char(high - low));
        for (int k = 0; k < 4; ++k) {
            const __m128i offset = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k)), first);
            const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset)));
            mask |= uint64_t(hits) << (16 * k);
        }
        return mask;
    }
#endif
    for (int32_t k = 0; k < n; ++k) {
        if (uint8_t(bytes[k] - low) <= uint8_t(high - low)) mask |= uint64_t(1) << k;
    }
    return mask;
}

// The index of the first byte that is a or b, or n.
int32_t FindEither(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b);

// The index of the first byte that is a or b and is followed by one of the
// four follow bytes, or is the last byte; n when there is none.
int32_t FindPair(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b, const uint8_t (&follow)[4]);

}  // namespace bytescan
