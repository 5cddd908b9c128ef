/*
 * Implements a string of limited length stored inside the object, with conversion, comparison,
 * search and editing. length_ decides what belongs to the text, which may contain zero bytes;
 * methods that change it also put a zero at chars_[length_], because the number parsers read up to
 * that terminator. Setters and appends cut text that does not fit, whereas Insert and Replace
 * refuse the whole change. Substring searches run through FindIn and NextStart, and work on
 * lowered copies of both sides when case is ignored.
 */
#include "Zelcomon_string.h"


#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Only A to Z change, whatever the locale; bytes above 127 pass through, and the length stays the
// same, so positions in a lowered copy are valid in the original.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Line breaks are not blanks here, so Trim, IsInteger and IsHex do not skip them.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int32_t ClampLength(int64_t n) {
    if (n < 0) return 0;
    return n > ZELstring::MaxLength ? ZELstring::MaxLength : int32_t(n);
}

// The first start at or after `from` of the needle (m >= 1 bytes) in hay,
// or -1. Only starts whose first and last bytes match the needle's are
// compared whole; with SSE2, sixteen starts are sifted at once, and the last
// sixteen possible starts are sifted together even where that repeats some,
// so only a text of fewer than sixteen starts is walked byte by byte.
int32_t NextStart(const char* hay, int32_t hayLength, const char* needle, int32_t m, int32_t from) {
    // For 20 bytes of hay and a needle of 3 this is 17. When it lies below from, no loop runs and
    // the result is -1.
    const int32_t lastStart = hayLength - m;
    // The first and last bytes are compared separately, so a needle of 5 leaves 3 bytes to
    // compare, and one of 1 or 2 leaves none.
    const size_t middle = size_t(m > 2 ? m - 2 : 0);
    int32_t p = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    // Bit i set: the start q + i has the needle's first and last bytes.
    auto sift = [&](int32_t q) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + q));
        // This load reaches hay + q + m + 14, so callers must keep q + 15 <= lastStart to stay
        // within the text.
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + q + m - 1));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
    };
    auto firstWhole = [&](int32_t q, unsigned candidates) {
        // Clearing the lowest set bit each round tries the starts in rising order: for bits 1 and
        // 3, q + 1 comes before q + 3. The first whole match is thus the leftmost.
        for (; candidates != 0; candidates &= candidates - 1) {
            const int32_t at = q + __builtin_ctz(candidates);
            if (std::memcmp(hay + at + 1, needle + 1, middle) == 0) return at;
        }
        return int32_t(-1);
    };
    for (; p + 15 <= lastStart; p += 16)
        if (const int32_t at = firstWhole(p, sift(p)); at >= 0) return at;
    if (p <= lastStart && lastStart >= 15) {
        const int32_t q = lastStart - 15;
        // The mask drops starts that were already tried or lie before from. With lastStart 20 and
        // p 16, q is 5 and the shift 11, which leaves bits 11 to 15 for starts 16 to 20. The shift
        // is 1 to 15, as the loop above ended with p + 15 > lastStart.
        return firstWhole(q, sift(q) & (0xFFFFu << (p - q)));
    }
#endif
    for (; p <= lastStart; ++p) {
        if (hay[p] == needle[0] && hay[p + m - 1] == needle[m - 1] &&
            std::memcmp(hay + p + 1, needle + 1, middle) == 0)
            return p;
    }
    return -1;
}

// Start of the n-th (1-based) occurrence of needle in hay, or of the last
// one when n < 1; -1 when there is none. Occurrences may overlap.
int32_t FindIn(const char* hay, int32_t hayLength, const char* needle, int32_t needleLength,
               int32_t n) {
    if (needleLength <= 0 || needleLength > hayLength) return -1;
    int32_t found = 0;
    int32_t last = -1;
    // Going on one byte behind each hit is what lets occurrences overlap: "aa" in "aaaa" is found
    // at 0, 1 and 2, so n = 2 gives 1 and n = 0 gives 2.
    for (int32_t p = 0; (p = NextStart(hay, hayLength, needle, needleLength, p)) >= 0; ++p) {
        ++found;
        last = p;
        if (n >= 1 && found == n) return p;
    }
    return n < 1 ? last : -1;
}

}  // namespace

ZELstring::ZELstring() : length_(0) { chars_[0] = 0; }

ZELstring::ZELstring(const char* s) : length_(0) {
    chars_[0] = 0;
    Assign(s);
}

void ZELstring::Assign(const char* s) {
    if (s == nullptr) {
        length_ = 0;
        chars_[0] = 0;
        return;
    }
    // At most MaxLength bytes are looked at, so a longer string is cut and needs no terminator
    // within that range.
    int32_t n = int32_t(strnlen(s, MaxLength));
    std::memmove(chars_, s, size_t(n));
    length_ = n;
    chars_[n] = 0;
}

void ZELstring::SetBytes(const void* bytes, int32_t n) {
    n = ClampLength(n);
    if (bytes == nullptr) n = 0;
    // memmove allows the source to lie within this string's own characters.
    if (n > 0) std::memmove(chars_, bytes, size_t(n));
    length_ = n;
    chars_[n] = 0;
}

void ZELstring::Clear() {
    length_ = 0;
    std::memset(chars_, 0, sizeof chars_);
}

void ZELstring::SetInteger(int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, v);
    Assign(text);
}

void ZELstring::SetHex(int32_t v, int32_t digits) {
    if (digits < 0) digits = 0;
    if (digits > 8) digits = 8;
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIX32, uint32_t(v));
    // The text has eight digits, and skipping 8 - digits of them keeps the lowest ones: 0x1A2B
    // with 2 digits gives "2B", and -1 with 4 gives "FFFF".
    Assign(text + 8 - digits);
}

void ZELstring::SetLength(int32_t n) {
    n = ClampLength(n);
    // Growing must zero the added part, or characters left from an earlier, longer text would come
    // back.
    if (n > length_) std::memset(chars_ + length_, 0, size_t(n - length_));
    length_ = n;
    chars_[n] = 0;
}

void ZELstring::Truncate(int32_t n) {
    if (n < 0) n = 0;
    if (n >= length_) return;
    length_ = n;
    chars_[n] = 0;
}

void ZELstring::Append(const ZELstring& other) { AppendRaw(other.chars_, other.length_); }

void ZELstring::Append(const char* s) {
    if (s == nullptr) return;
    AppendRaw(s, int32_t(strnlen(s, size_t(MaxLength - length_))));
}

void ZELstring::AppendChar(char c) {
    if (length_ >= MaxLength) return;
    chars_[length_++] = c;
    chars_[length_] = 0;
}

char ZELstring::CharAt(int32_t pos) const {
    return (pos < 0 || pos >= length_) ? 0 : chars_[pos];
}

ZELstring ZELstring::SubString(int32_t start, int32_t count) const {
    ZELstring result;
    if (start < 0 || start >= length_ || count <= 0) return result;
    // Comparing with length_ - start avoids the sum start + count, which could overflow. With
    // length 10, start 7 and count 5, three characters remain.
    if (count > length_ - start) count = length_ - start;
    result.SetBytes(chars_ + start, count);
    return result;
}

int32_t ZELstring::CopyTo(void* buffer, int32_t max) const {
    int32_t n = max < length_ ? max : length_;
    if (n <= 0) return 0;
    std::memcpy(buffer, chars_, size_t(n));
    return n;
}

int32_t ZELstring::ToInteger() const {
    // atol semantics on a 32-bit long: decimal digits accumulate with wrap-around.
    const char* p = chars_;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t value = 0;
    while (IsDigit(*p)) value = value * 10u + uint32_t(*p++ - '0');
    // Negating as unsigned makes "-2147483648" come out as INT32_MIN without signed overflow;
    // "4294967297" wraps to 1, and text without digits gives 0.
    return int32_t(negative ? 0u - value : value);
}

int32_t ZELstring::HexToInteger() const {
    long long v = std::strtoll(chars_, nullptr, 16);
    // Large values are held at the limit instead of wrapping, so "FFFFFFFF" gives 2147483647 and
    // not -1.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

bool ZELstring::IsInteger() const {
    int32_t p = 0;
    while (p < length_ && IsBlank(chars_[p])) ++p;
    if (p < length_ && (chars_[p] == '+' || chars_[p] == '-')) ++p;
    int32_t digitsStart = p;
    while (p < length_ && IsDigit(chars_[p])) ++p;
    // A sign alone is refused. The number of digits is not limited, so a true result does not mean
    // that the value fits 32 bits.
    if (p == digitsStart) return false;
    while (p < length_ && IsBlank(chars_[p])) ++p;
    return p == length_;
}

bool ZELstring::IsHex() const {
    int32_t p = 0;
    while (p < length_ && IsBlank(chars_[p])) ++p;
    int32_t digitsStart = p;
    while (p < length_ && IsHexDigit(chars_[p])) ++p;
    if (p == digitsStart) return false;
    while (p < length_ && IsBlank(chars_[p])) ++p;
    // Neither a sign nor a prefix is accepted: "0x1F" stops at the x and fails, although
    // HexToInteger would read it.
    return p == length_;
}

// Stores the value as four raw bytes, lowest first, not as digits: 258 becomes 2, 1, 0, 0, with
// length 4 despite the zeros.
void ZELstring::SetIntegerBytes(int32_t v) {
    uint32_t u = uint32_t(v);
    char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                     char((u >> 24) & 0xFF)};
    SetBytes(bytes, 4);
}

int32_t ZELstring::IntegerBytes() const {
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(chars_);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}

ZELstring& ZELstring::ToUpper() {
    for (int32_t i = 0; i < length_; ++i) chars_[i] = UpperAscii(chars_[i]);
    return *this;
}

ZELstring& ZELstring::ToLower() {
    for (int32_t i = 0; i < length_; ++i) chars_[i] = LowerAscii(chars_[i]);
    return *this;
}

ZELstring ZELstring::Upper() const {
    ZELstring copy(*this);
    return copy.ToUpper();
}

ZELstring ZELstring::Lower() const {
    ZELstring copy(*this);
    return copy.ToLower();
}

bool ZELstring::Equals(const char* s) const {
    if (s == nullptr) return length_ == 0;
    size_t n = std::strlen(s);
    // strlen ends at the first zero byte, so a text that contains one never equals a C string.
    return n == size_t(length_) && std::memcmp(chars_, s, n) == 0;
}

int ZELstring::Compare(const ZELstring& other) const {
    int32_t common = length_ < other.length_ ? length_ : other.length_;
    int c = std::memcmp(chars_, other.chars_, size_t(common));  // memcmp compares unsigned
    if (c != 0) return c;
    // With an equal common part the shorter text sorts first, so "ab" comes before "abc".
    return length_ == other.length_ ? 0 : (length_ < other.length_ ? -1 : 1);
}

void ZELstring::Trim() {
    // Trimming the right end first empties an all-blank text at once and leaves fewer characters
    // to move.
    TrimRight();
    int32_t start = 0;
    while (start < length_ && IsBlank(chars_[start])) ++start;
    if (start == 0) return;
    std::memmove(chars_, chars_ + start, size_t(length_ - start));
    length_ -= start;
    chars_[length_] = 0;
}

void ZELstring::TrimRight() {
    while (length_ > 0 && IsBlank(chars_[length_ - 1])) --length_;
    chars_[length_] = 0;
}

void ZELstring::RemoveChars(const ZELstring& set) {
    bool member[256] = {};
    // The table is complete before anything is removed, so set may be this string itself. The cast
    // keeps negative char values from indexing below the table.
    for (int32_t i = 0; i < set.length_; ++i) member[static_cast<unsigned char>(set.chars_[i])] = true;
    int32_t kept = 0;
    for (int32_t i = 0; i < length_; ++i) {
        if (!member[static_cast<unsigned char>(chars_[i])]) chars_[kept++] = chars_[i];
    }
    length_ = kept;
    chars_[length_] = 0;
}

bool ZELstring::Delete(int32_t pos, int32_t count) {
    if (pos < 0 || pos >= length_ || count < 1) return false;
    if (count > length_ - pos) count = length_ - pos;
    std::memmove(chars_ + pos, chars_ + pos + count, size_t(length_ - pos - count));
    length_ -= count;
    chars_[length_] = 0;
    return true;
}

bool ZELstring::Insert(int32_t pos, const ZELstring& text) {
    // A pos equal to length_ is allowed and appends.
    if (pos < 0 || pos > length_ || text.length_ > MaxLength - length_) return false;
    ZELstring inserted(text);  // text may be *this
    // The tail moves out of the way before the gap is filled; in the other order the inserted text
    // would overwrite it.
    std::memmove(chars_ + pos + inserted.length_, chars_ + pos, size_t(length_ - pos));
    std::memcpy(chars_ + pos, inserted.chars_, size_t(inserted.length_));
    length_ += inserted.length_;
    chars_[length_] = 0;
    return true;
}

bool ZELstring::Replace(int32_t from, int32_t to, const ZELstring& find,
                        const ZELstring& replacement, bool caseSensitive) {
    if (find.length_ == 0) return false;
    const ZELstring hay = caseSensitive ? *this : Lower();
    const ZELstring pattern = caseSensitive ? find : find.Lower();
    const int32_t growth = replacement.length_ - find.length_;

    // First find exactly the occurrences that the replacement pass will take:
    // those starting in [from, to], positions counted in the text as modified so
    // far; the search resumes behind each replacement, so a replacement's own text
    // is never searched again.
    int32_t starts[MaxLength];
    // Hits do not overlap and take at least one character each, so count can't pass MaxLength.
    int32_t count = 0;
    int32_t shift = 0;  // position in the modified text = original position + shift
    for (int32_t p = 0;;) {
        int32_t rel = FindIn(hay.chars_ + p, hay.length_ - p, pattern.chars_, pattern.length_, 1);
        if (rel < 0) break;
        int32_t start = p + rel;
        // Replacing "X" by "YY" in "aXaXa" with to = 3 takes the hit at 1; the next, originally at
        // 3, now counts as 4 and ends the search.
        if (start + shift > to) break;
        if (start + shift < from) {
            // A hit before from is not consumed, so the search resumes one character on and may
            // find one that overlaps it.
            p = start + 1;
            continue;
        }
        starts[count++] = start;
        shift += growth;
        p = start + find.length_;
    }
    if (count == 0) return false;

    // The final length is known before anything is built, so a refusal leaves the text unchanged
    // and the appends below are never cut.
    if (int64_t(length_) + shift > MaxLength) return false;

    ZELstring result;
    int32_t copied = 0;
    for (int32_t i = 0; i < count; ++i) {
        result.AppendRaw(chars_ + copied, starts[i] - copied);
        result.AppendRaw(replacement.chars_, replacement.length_);
        copied = starts[i] + find.length_;
    }
    result.AppendRaw(chars_ + copied, length_ - copied);
    *this = result;
    return true;
}

// Drops what does not fit without telling the caller. The bytes may be this string's own, as when
// a text is appended to itself.
void ZELstring::AppendRaw(const char* bytes, int32_t n) {
    if (n > MaxLength - length_) n = MaxLength - length_;
    if (n <= 0) return;
    std::memmove(chars_ + length_, bytes, size_t(n));
    length_ += n;
    chars_[length_] = 0;
}

int32_t ZELstring::Find(const ZELstring& needle, int32_t n, bool caseSensitive) const {
    if (caseSensitive) return FindIn(chars_, length_, needle.chars_, needle.length_, n);
    ZELstring hay = Lower();
    ZELstring lowNeedle = needle.Lower();
    return FindIn(hay.chars_, hay.length_, lowNeedle.chars_, lowNeedle.length_, n);
}

int32_t ZELstring::FindChar(const char* c, int32_t n, bool caseSensitive) const {
    if (c == nullptr) return -1;
    char wanted = caseSensitive ? c[0] : LowerAscii(c[0]);
    // The scan ends at the first zero byte, even if length_ goes further; Find does search beyond
    // it.
    int32_t scanned = int32_t(strnlen(chars_, size_t(length_)));
    int32_t found = 0;
    int32_t last = -1;
    for (int32_t p = 0; p < scanned; ++p) {
        char ch = caseSensitive ? chars_[p] : LowerAscii(chars_[p]);
        if (ch != wanted) continue;
        ++found;
        last = p;
        if (n >= 1 && found == n) return p;
    }
    return n < 1 ? last : -1;
}

ZELstring operator+(const ZELstring& a, const ZELstring& b) {
    ZELstring result(a);
    result.Append(b);
    return result;
}

// A null b gives a plain copy of a, and a sum that is too long is cut at MaxLength.
ZELstring operator+(const ZELstring& a, const char* b) {
    ZELstring result(a);
    result.Append(b);
    return result;
}
