/*
 * Finds the first position in a byte range that holds either of two values, on its own or with a
 * follower from a set of four. A search goes from the widest vectors available to narrower ones
 * and then to single bytes. The stages share one index, so each resumes where the one before
 * stopped and the earliest hit wins. No hit gives n. Without the vector code the byte loops do all
 * the work with the same results.
 */
#include "Zelbytescan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEL_WIDE_SCAN 1
#endif

namespace bytescan {
namespace {

#if ZEL_WIDE_SCAN

// Every x86-64 processor has the 16-byte vectors; the 32-byte ones are used
// where the processor has them. Decided when the program starts: a search
// made before that takes the 16-byte ones.
bool DetectWideVectors() {
    // Needed because this runs from a static initialiser, possibly before the compiler's runtime
    // has gathered the processor's features.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
const bool wideVectors = DetectWideVectors();

// Each wide step below moves i on by 32 bytes while 32 remain (33 where the
// next byte is looked at too); true with i at the hit when one is found.

[[gnu::target("avx2")]] bool EitherWide(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b, int32_t& i) {
    const __m256i va = _mm256_set1_epi8(char(a)), vb = _mm256_set1_epi8(char(b));
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const unsigned hits = unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb))));
        if (hits != 0) {
            // Bit k of the mask stands for byte i + k, so the lowest set bit is the earliest hit:
            // a mask of binary 101000 adds 3. The count is undefined for zero, hence the test
            // before it.
            i += __builtin_ctz(hits);
            return true;
        }
    }
    return false;
}

[[gnu::target("avx2")]] bool PairWide(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b,
                                      const uint8_t (&follow)[4], int32_t& i) {
    const __m256i va = _mm256_set1_epi8(char(a)), vb = _mm256_set1_epi8(char(b));
    const __m256i f0 = _mm256_set1_epi8(char(follow[0])), f1 = _mm256_set1_epi8(char(follow[1]));
    const __m256i f2 = _mm256_set1_epi8(char(follow[2])), f3 = _mm256_set1_epi8(char(follow[3]));
    // The second load reads up to bytes[i + 32], so 33 bytes must remain although i advances by
    // 32.
    for (; i + 33 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        // The same window shifted by one byte, so lane k holds the follower of lane k in v. The
        // follower of the last lane is included, and no pair is lost between two steps.
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i woken = _mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb));
        const __m256i followed = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(next, f0), _mm256_cmpeq_epi8(next, f1)),
                                                 _mm256_or_si256(_mm256_cmpeq_epi8(next, f2), _mm256_cmpeq_epi8(next, f3)));
        // A lane counts only when its byte is a or b and its follower is in the set.
        const unsigned hits = unsigned(_mm256_movemask_epi8(_mm256_and_si256(woken, followed)));
        if (hits != 0) {
            i += __builtin_ctz(hits);
            return true;
        }
    }
    return false;
}

bool EitherNarrow(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b, int32_t& i) {
    const __m128i va = _mm_set1_epi8(char(a)), vb = _mm_set1_epi8(char(b));
    // After the 32-byte stage at most 31 bytes are left, so this runs once at most; without that
    // stage it covers the bulk of the range.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        if (hits != 0) {
            i += __builtin_ctz(hits);
            return true;
        }
    }
    return false;
}

bool PairNarrow(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b, const uint8_t (&follow)[4], int32_t& i) {
    const __m128i va = _mm_set1_epi8(char(a)), vb = _mm_set1_epi8(char(b));
    const __m128i f0 = _mm_set1_epi8(char(follow[0])), f1 = _mm_set1_epi8(char(follow[1]));
    const __m128i f2 = _mm_set1_epi8(char(follow[2])), f3 = _mm_set1_epi8(char(follow[3]));
    // One byte more than the step is required, for the same look at the follower as in PairWide.
    for (; i + 17 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        const __m128i woken = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
        const __m128i followed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, f0), _mm_cmpeq_epi8(next, f1)),
                                              _mm_or_si128(_mm_cmpeq_epi8(next, f2), _mm_cmpeq_epi8(next, f3)));
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_and_si128(woken, followed)));
        if (hits != 0) {
            i += __builtin_ctz(hits);
            return true;
        }
    }
    return false;
}

#endif

// Must accept exactly the bytes that the followed masks accept, or a result would depend on which
// stage reached the pair.
bool Follows(uint8_t byte, const uint8_t (&follow)[4]) {
    return byte == follow[0] || byte == follow[1] || byte == follow[2] || byte == follow[3];
}

}  // namespace

int32_t FindEither(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b) {
    int32_t i = 0;
#if ZEL_WIDE_SCAN
    // i is passed by reference and keeps its progress when the answer is false, so bytes already
    // searched are not scanned again.
    if (wideVectors && EitherWide(bytes, n, a, b, i)) return i;
    if (EitherNarrow(bytes, n, a, b, i)) return i;
#endif
    while (i < n && bytes[i] != a && bytes[i] != b) ++i;
    return i;
}

int32_t FindPair(const uint8_t* bytes, int32_t n, uint8_t a, uint8_t b, const uint8_t (&follow)[4]) {
    int32_t i = 0;
#if ZEL_WIDE_SCAN
    if (wideVectors && PairWide(bytes, n, a, b, follow, i)) return i;
    if (PairNarrow(bytes, n, a, b, follow, i)) return i;
#endif
    for (; i < n; ++i) {
        // A candidate in the last byte counts as a hit because its follower is not in the range:
        // "xyA" with a = 'A' gives 2. Testing for the end first also keeps bytes[n] from being
        // read. The vector stages stop before the last byte, so this case is decided here alone.
        if ((bytes[i] == a || bytes[i] == b) && (i + 1 == n || Follows(bytes[i + 1], follow))) return i;
    }
    return n;
}

}  // namespace bytescan
