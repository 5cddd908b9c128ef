// ZELstring: the one string value of the script system.
//
// A fixed-capacity inline value of at most 255 bytes that is copied by value and
// never allocates. Its layout is the one stored in value stacks, script arrays
// and compiled images: a 32-bit little-endian length followed by 256 bytes, the
// byte at index length always NUL. Positions are 0-based; bytes compare
// unsigned; case operations touch the ASCII letters only.
#pragma once

#include <cstddef>
#include <cstdint>

class ZELstring {
public:
    static constexpr int32_t MaxLength = 255;

    ZELstring();
    ZELstring(const char* s);
    ZELstring(const ZELstring& other) = default;
    ZELstring& operator=(const ZELstring& other) = default;
    ZELstring& operator=(const char* s) { Assign(s); return *this; }

    void Assign(const ZELstring& other) { *this = other; }
    void Assign(const char* s);
    // Exactly n raw bytes, NULs included; n is clamped to 0..255.
    void SetBytes(const void* bytes, int32_t n);
    // Length 0 and all 256 character bytes zeroed.
    void Clear();
    void SetInteger(int32_t v);
    // The last `digits` characters of v printed as "%08X"; digits clamped to 0..8.
    void SetHex(int32_t v, int32_t digits);
    // New length n (cut to 255); bytes added by growing are NUL.
    void SetLength(int32_t n);
    void Truncate(int32_t n);

    void Append(const ZELstring& other);
    void Append(const char* s);
    void AppendChar(char c);
    // Appends as many of the n raw bytes as fit, NULs included.
    void AppendBytes(const void* bytes, int32_t n) { AppendRaw(static_cast<const char*>(bytes), n); }

    int32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    const char* c_str() const { return chars_; }
    char* Data() { return chars_; }
    const char* Data() const { return chars_; }
    char CharAt(int32_t pos) const;
    ZELstring SubString(int32_t start, int32_t count) const;
    int32_t CopyTo(void* buffer, int32_t max) const;
    int32_t ToInteger() const;
    int32_t HexToInteger() const;
    bool IsInteger() const;
    bool IsHex() const;

    // The 4-byte register and message-cell form of an integer: its bytes,
    // least significant first, length 4.
    void SetIntegerBytes(int32_t v);
    // The integer in the first four bytes, whatever the length.
    int32_t IntegerBytes() const;

    ZELstring& ToUpper();
    ZELstring& ToLower();
    ZELstring Upper() const;
    ZELstring Lower() const;

    bool Equals(const char* s) const;
    bool Differs(const char* s) const { return !Equals(s); }
    // <0, 0 or >0 by unsigned bytes; a proper prefix is the smaller.
    int Compare(const ZELstring& other) const;

    void Trim();
    void TrimRight();
    void RemoveChars(const ZELstring& set);
    bool Delete(int32_t pos, int32_t count);
    bool Insert(int32_t pos, const ZELstring& text);
    bool Replace(int32_t from, int32_t to, const ZELstring& find, const ZELstring& replacement,
                 bool caseSensitive);

    int32_t Find(const ZELstring& needle, int32_t n, bool caseSensitive) const;
    int32_t FindChar(const char* c, int32_t n, bool caseSensitive) const;

private:
    // Appends as many of the n bytes as fit (memmove: the bytes may lie in *this).
    void AppendRaw(const char* bytes, int32_t n);

    int32_t length_;
    char chars_[MaxLength + 1];
};

static_assert(sizeof(ZELstring) == 260, "a ZELstring is 260 bytes in every stored layout");

ZELstring operator+(const ZELstring& a, const ZELstring& b);
ZELstring operator+(const ZELstring& a, const char* b);
inline bool operator==(const ZELstring& a, const ZELstring& b) { return a.Compare(b) == 0; }
inline bool operator!=(const ZELstring& a, const ZELstring& b) { return a.Compare(b) != 0; }
inline bool operator<(const ZELstring& a, const ZELstring& b) { return a.Compare(b) < 0; }
inline bool operator>(const ZELstring& a, const ZELstring& b) { return a.Compare(b) > 0; }
inline bool operator<=(const ZELstring& a, const ZELstring& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const ZELstring& a, const ZELstring& b) { return a.Compare(b) >= 0; }
