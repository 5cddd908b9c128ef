// Tokens of one command line and the ring that holds them between the
// tokenizer and the parser.
#pragma once

#include <cstdint>
#include <string_view>

namespace kasyntax {

struct token {
    static constexpr int kTextSize = 128;

    std::uint8_t kind = 0;
    std::int16_t id = 0;
    char text[kTextSize] = {};  // NUL-terminated; longer texts are cut
    std::int32_t value = 0;     // keyword row, string length, number value, else -1

    void settext(std::string_view t);
};

class tokenfifo {
public:
    static constexpr int kCapacity = 200;

    // The new count, or 0 when the ring is full and the token is dropped
    // (the caller reports the overflow).
    int pushtoken(const token& t);
    // Take or look at the oldest token; false with the empty token when
    // there is none.
    bool gettoken(token& out);
    bool peektoken(token& out) const;
    void cleartokens() { count_ = readindex_ = writeindex_ = 0; }
    int tokencount() const { return count_; }

private:
    token ring_[kCapacity];
    int count_ = 0;
    int readindex_ = 0;
    int writeindex_ = 0;
};

}  // namespace kasyntax
