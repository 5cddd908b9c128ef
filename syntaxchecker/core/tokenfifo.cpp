/*
 * Keeps tokens in arrival order in a fixed ring; a separate count tells full from empty, since the
 * two indices are equal in both cases.
 */
#include "tokenfifo.h"

#include <algorithm>
#include <cstring>

namespace kasyntax {

void token::settext(std::string_view t) {
    const size_t n = std::min(t.size(), size_t(kTextSize - 1));
    std::memcpy(text, t.data(), n);
    // A text of 128 or more characters keeps its first 127, which leaves room for the NUL.
    text[n] = '\0';
}

int tokenfifo::pushtoken(const token& t) {
    if (count_ >= kCapacity) return 0;
    ring_[writeindex_] = t;
    writeindex_ = (writeindex_ + 1) % kCapacity;
    return ++count_;
}

bool tokenfifo::gettoken(token& out) {
    if (!peektoken(out)) return false;
    readindex_ = (readindex_ + 1) % kCapacity;
    --count_;
    return true;
}

bool tokenfifo::peektoken(token& out) const {
    if (count_ == 0) {
        out = token{};
        return false;
    }
    out = ring_[readindex_];
    return true;
}

}  // namespace kasyntax
