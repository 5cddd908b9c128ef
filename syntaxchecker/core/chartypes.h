// Character classes of the checker, in the "C" locale whatever the byte:
// bytes above 127 are no letters or digits.
#pragma once

#include <cstring>

namespace kasyntax {

inline bool isblank(char c) { return c == ' ' || c == '\t'; }
inline bool isdigit(char c) { return c >= '0' && c <= '9'; }
inline bool isalpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isalnum(char c) { return isalpha(c) || isdigit(c); }
inline bool isxdigit(char c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline char tolower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char toupper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool equalnocase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (tolower(*a) != tolower(*b)) return false;
    return *a == *b;
}

}  // namespace kasyntax
