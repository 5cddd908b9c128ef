#include "Zelpats.h"

#include "Zelbytescan.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <span>
#include <unordered_map>

namespace {

constexpr uint32_t Bytes = 256;
// A state number must fit one table byte.
constexpr size_t MaxTableStates = 256;

// `?` matches any byte but these: a candidate never runs across them.
constexpr uint8_t ExcludedByAny[] = {13, 7, 33};

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Positions 0..255 of a partially matched text, one bit each.
using Positions = std::bitset<256>;

}  // namespace

// One literal byte or `?`; starBefore marks a `*` just before it.
struct ZELpatternengine::Element {
    bool any;
    uint8_t byte;
    bool starBefore;
};

struct ZELpatternengine::Program {
    std::vector<Element> elements;
    // The number of elements before the first `*`; all of them when none.
    size_t firstStar = 0;
    bool hasStar = false;
};

ZELpatternengine::ZELpatternengine() { Clear(); }

void ZELpatternengine::Clear() {
    table_.assign(Bytes, 0);
    depth_.assign(1, 0);
    accept_ = NoState;
    wakeCount_ = 0;
    followCount_ = 0;
    Reset();
}

bool ZELpatternengine::Compile(int32_t level, bool caseSensitive, const ZELstring& text) {
    Clear();
    Program program;
    if (!Parse(level, text, program)) return false;
    if (!BuildDeterministic(program, caseSensitive)) BuildPositional(program, caseSensitive);
    FindWakeBytes();
    return true;
}

void ZELpatternengine::FindWakeBytes() {
    wakeCount_ = 0;
    for (uint32_t b = 0; b < Bytes; ++b) {
        if (table_[b] == 0) continue;
        if (wakeCount_ == 2) {
            wakeCount_ = 0;  // too many to compare against: the table decides
            return;
        }
        wake_[wakeCount_++] = uint8_t(b);
    }
    FindFollowBytes();
}

void ZELpatternengine::FindFollowBytes() {
    followCount_ = 0;
    if (wakeCount_ == 0) return;
    std::bitset<Bytes> follow;
    for (int32_t k = 0; k < wakeCount_; ++k) {
        const uint32_t woken = table_[wake_[k]];
        // A one-byte pattern completes on its wake byte.
        if (woken == accept_) return;
        for (uint32_t b = 0; b < Bytes; ++b) {
            if (table_[woken * 256u + b] != 0) follow.set(b);
        }
        // A wake byte never counts as passed over: it may begin a candidate.
        follow.set(wake_[k]);
    }
    if (follow.count() > std::size(follow_)) return;
    for (uint32_t b = 0; b < Bytes; ++b) {
        if (follow.test(b)) follow_[followCount_++] = uint8_t(b);
    }
    // Unused places repeat a follow byte, so the block test compares all four.
    for (int32_t k = followCount_; k < int32_t(std::size(follow_)); ++k) follow_[k] = follow_[0];
}

// The start state keeps no count but fed_ and takes no start (its depth is
// 0), so a run that stays in it needs only to be counted.
int32_t ZELpatternengine::FeedBlock(const uint8_t* bytes, int32_t n, int32_t& start) {
    int32_t i = 0;
    while (i < n) {
        if (state_ == 0) {
            const int32_t idle = IdleRun(bytes + i, n - i);
            fed_ += idle;
            i += idle;
            if (i == n) break;
        }
        if (Feed(bytes[i++], start)) return i;
    }
    return 0;
}

int32_t ZELpatternengine::IdleRun(const uint8_t* bytes, int32_t n) const {
    if (wakeCount_ == 0) {
        int32_t i = 0;
        while (i < n && table_[bytes[i]] == 0) ++i;
        return i;
    }
    const uint8_t first = wake_[0], second = wake_[wakeCount_ - 1];
    // A wake byte starts a candidate only when a follow byte comes next; the
    // last byte of the block cannot be judged and wakes.
    if (followCount_ > 0) return bytescan::FindPair(bytes, n, first, second, follow_);
    return bytescan::FindEither(bytes, n, first, second);
}

// Level 0 takes every byte as a literal. Level 1: `\` makes the next byte a
// literal, `?` is any byte, `*` must stand between a literal or `?` and a
// literal (so not first, not last, not before `*` or `?`).
bool ZELpatternengine::Parse(int32_t level, const ZELstring& text, Program& program) {
    if (level != 0 && level != 1) return false;
    const int32_t n = text.Length();
    if (n == 0) return false;
    const auto at = [&](int32_t i) { return uint8_t(text.CharAt(i)); };

    bool starPending = false;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t c = at(i);
        Element element{false, c, starPending};
        if (level == 1) {
            if (c == '*') {
                const bool followedByLiteral = i + 1 < n && at(i + 1) != '*' && at(i + 1) != '?';
                if (program.elements.empty() || !followedByLiteral) return false;
                if (!program.hasStar) program.firstStar = program.elements.size();
                program.hasStar = true;
                starPending = true;
                continue;
            }
            if (c == '?') {
                if (program.elements.empty()) return false;
                element.any = true;
            } else if (c == '\\') {
                if (++i == n) return false;
                element.byte = at(i);
            }
        }
        starPending = false;
        program.elements.push_back(element);
    }
    if (program.elements.size() > size_t(MaxStates)) return false;
    if (!program.hasStar) program.firstStar = program.elements.size();
    return true;
}

// The table is the deterministic automaton of all candidates in flight: a
// state is the set of element positions reached by some candidate (position
// 0 and every position after a `*` keep themselves alive). Once a candidate
// has passed a `*`, nothing before it matters any more, which keeps the sets
// few. False when the automaton needs more states than a byte can number.
bool ZELpatternengine::BuildDeterministic(const Program& program, bool caseSensitive) {
    const size_t m = program.elements.size();
    Positions waits;  // positions that wait on themselves
    waits.set(0);
    std::vector<Positions> advances(Bytes);  // positions that a byte moves on
    for (size_t p = 0; p < m; ++p) {
        const Element& e = program.elements[p];
        if (e.starBefore) waits.set(p);
        if (e.any) {
            for (uint32_t b = 0; b < Bytes; ++b) advances[b].set(p);
            for (uint8_t b : ExcludedByAny) advances[b].reset(p);
        } else {
            advances[e.byte].set(p);
            if (!caseSensitive && IsAsciiLetter(e.byte)) advances[e.byte ^ 0x20].set(p);
        }
    }
    const auto lastWaiting = [&](const Positions& s) {
        size_t top = 0;
        for (size_t p = 1; p < m; ++p)
            if (s.test(p) && waits.test(p)) top = p;
        return top;
    };

    // The first step past the first `*` gets a state of its own, so that the
    // match start is taken there once and kept while the `*` waits.
    struct Key {
        Positions set;
        bool entering;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<Positions>()(k.set) ^ size_t(k.entering); }
    };
    std::unordered_map<Key, uint32_t, KeyHash> ids;
    std::vector<Key> keys;
    std::vector<uint8_t> table;
    std::vector<uint8_t> depth;
    uint32_t accept = NoState;

    const auto idOf = [&](const Key& key) -> uint32_t {
        auto found = ids.find(key);
        if (found != ids.end()) return found->second;
        const uint32_t id = uint32_t(keys.size());
        ids.emplace(key, id);
        keys.push_back(key);
        uint8_t d = 0;
        if (key.entering) {
            d = uint8_t(program.firstStar);
        } else if (lastWaiting(key.set) == 0 && key.set.count() > 1) {
            // Before the first `*`: the oldest candidate began this many bytes ago.
            for (size_t p = m; p > 0; --p)
                if (key.set.test(p)) { d = uint8_t(p); break; }
        }
        depth.push_back(d);
        table.resize(keys.size() * Bytes, 0);
        return id;
    };

    Positions initial;
    initial.set(0);
    idOf(Key{initial, false});
    for (size_t next = 0; next < keys.size(); ++next) {
        if (next == accept) continue;  // a match returns to state 0
        if (keys.size() > MaxTableStates) return false;
        const Positions from = keys[next].set;
        const bool beforeFirstStar = lastWaiting(from) == 0;
        for (uint32_t b = 0; b < Bytes; ++b) {
            Positions to = ((from & advances[b]) << 1) | (from & waits);
            uint32_t target;
            if (to.test(m)) {
                if (accept == NoState) {
                    accept = idOf(Key{Positions().set(m), false});
                    depth[accept] = program.hasStar ? 0 : uint8_t(m);
                }
                target = accept;
            } else {
                const size_t top = lastWaiting(to);
                to &= ~Positions() << top;
                target = idOf(Key{to, beforeFirstStar && top != 0});
            }
            table[next * Bytes + b] = uint8_t(target);  // checked below
        }
    }
    if (keys.size() > MaxTableStates) return false;
    table_ = std::move(table);
    depth_ = std::move(depth);
    accept_ = accept;
    return true;
}

// The table of element positions: state j means j elements matched. A
// mismatch falls back to the last `*` (or the start), restarting there when
// the byte is the first literal after it. It misses candidates that overlap
// a failed one, but needs only one state per element, so it serves the rare
// wild-card texts whose full automaton would not fit.
void ZELpatternengine::BuildPositional(const Program& program, bool caseSensitive) {
    const size_t m = program.elements.size();
    const size_t waitState = program.firstStar;
    const size_t states = m + 1 + (program.hasStar ? 1 : 0);
    table_.assign(states * Bytes, 0);
    depth_.assign(states, 0);
    const auto row = [&](size_t j) { return &table_[j * Bytes]; };
    const auto set = [&](size_t j, uint8_t b, size_t to) {
        row(j)[b] = uint8_t(to);
        if (!caseSensitive && IsAsciiLetter(b)) row(j)[b ^ 0x20] = uint8_t(to);
    };

    size_t restart = 0;
    bool anchored = false;
    uint8_t anchor = 0;
    for (size_t j = 0; j < m; ++j) {
        const Element& e = program.elements[j];
        if (e.starBefore) {
            restart = j;
            anchored = false;
        } else {
            std::fill_n(row(j), Bytes, uint8_t(e.any ? j + 1 : restart));
        }
        if (e.any) {
            for (uint8_t b : ExcludedByAny) row(j)[b] = 0;
            continue;
        }
        if (e.starBefore) std::fill_n(row(j), Bytes, uint8_t(j));
        if (!anchored) {
            anchor = e.byte;
            anchored = true;
        }
        set(j, anchor, restart + 1);
        set(j, e.byte, j + 1);
    }
    for (size_t j = 1; j < waitState; ++j) depth_[j] = uint8_t(j);
    if (program.hasStar) {
        // Reaching the first `*` takes the start once; waiting there keeps it.
        const size_t entering = m + 1;
        std::copy_n(row(waitState), Bytes, row(entering));
        for (uint8_t& to : std::span(row(waitState - 1), Bytes))
            if (to == waitState) to = uint8_t(entering);
        depth_[entering] = uint8_t(waitState);
    } else {
        depth_[m] = uint8_t(m);
    }
    accept_ = uint32_t(m);
    std::fill_n(row(m), Bytes, uint8_t(0));
}

ZELpattern::ZELpattern(int32_t level, bool caseSensitive, int32_t count, const ZELstring* texts) {
    if (count < 1 || texts == nullptr) {
        error_ = true;
        return;
    }
    engines_.resize(size_t(count));
    for (int32_t i = 0; i < count && !error_; ++i)
        error_ = !engines_[size_t(i)].Compile(level, caseSensitive, texts[i]);
}

void ZELpattern::Reset() {
    for (ZELpatternengine& engine : engines_) engine.Reset();
}

int32_t ZELpattern::Feed(uint8_t byte, int32_t& start) {
    int32_t winner = 0;
    for (size_t k = 0; k < engines_.size(); ++k) {
        int32_t engineStart;
        if (engines_[k].Feed(byte, engineStart) && winner == 0) {
            winner = int32_t(k) + 1;
            start = engineStart;
        }
    }
    return winner;
}

int32_t ZELpattern::Feed(const uint8_t* bytes, int32_t n, int32_t& used, int32_t& start) {
    used = n;
    if (engines_.size() == 1) {
        const int32_t completed = engines_[0].FeedBlock(bytes, n, start);
        if (completed == 0) return 0;
        used = completed;
        return 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t winner = Feed(bytes[i], start);
        if (winner == 0) continue;
        used = i + 1;
        return winner;
    }
    return 0;
}

// The alternatives do not touch each other's state, so each is run over the
// bytes on its own, in blocks that pass over what cannot begin a match. An
// alternative stops on its completion, and every higher one is then fed
// only the bytes before it: alternative k runs up to the earliest completion
// of the alternatives below it, exactly as far as a byte-by-byte feed of all
// of them would take it.
int32_t ZELpattern::Scan(const void* bytes, int32_t length, int32_t& start, int32_t& end) {
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    int32_t limit = length < 0 ? 0 : length;
    int32_t result = 0;
    for (size_t k = 0; k < engines_.size() && limit > 0; ++k) {
        int32_t engineStart = 0;
        const int32_t completed = engines_[k].FeedBlock(data, limit, engineStart);
        if (completed == 0) continue;
        limit = completed - 1;
        if (result == 0) {
            result = int32_t(k) + 1;
            start = engineStart;
            end = completed;
        }
    }
    return result;
}

int32_t ZELpatterns::Create(int32_t level, bool caseSensitive, int32_t count, const ZELstring* texts) {
    for (int32_t i = 0; i < Capacity; ++i) {
        if (slots_[i]) continue;
        slots_[i] = std::make_unique<ZELpattern>(level, caseSensitive, count, texts);
        return i + 1;
    }
    return 0;
}

ZELpattern* ZELpatterns::Get(int32_t handle) {
    if (handle < 1 || handle > Capacity) return nullptr;
    return slots_[handle - 1].get();
}

int32_t ZELpatterns::Delete(int32_t handle) {
    if (handle < 1 || handle > Capacity) return -1;
    slots_[handle - 1].reset();
    return handle;
}

void ZELpatterns::Clear() {
    for (auto& slot : slots_) slot.reset();
}
