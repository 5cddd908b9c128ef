/*
 * Converts texts to and from their coded form byte by byte; decoding an encoded text gives the
 * same text back.
 */
#include "UrlCoding.h"

namespace qorhelp {

namespace {

bool KeptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string coded;
    coded.reserve(text.size() * 3);
    for (const char ch : text) {
        // A char may be signed: the byte 0xE4 would then be negative and index kHex out of range.
        // Unsigned, it splits into 14 and 4, giving "%E4".
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            coded += ch;
        } else if (c == ' ') {
            coded += '+';
        } else {
            coded += '%';
            coded += kHex[c >> 4];
            coded += kHex[c & 15];
        }
    }
    return coded;
}

std::string UrlDecode(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            plain += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, an "A". The byte goes straight to the result, so "%2B"
            // ends as "+" and not as a blank.
            plain += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

}  // namespace qorhelp
