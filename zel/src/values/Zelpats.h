// Text patterns that scripts match against host output, files and strings.
//
// A pattern is compiled into a byte-driven state table and then fed one byte
// at a time as data arrives: one table step per byte, no allocation, nothing
// of the input kept or looked at again. Pattern level 0 matches the text as
// it stands; level 1 knows the wild cards `*` (any run of bytes, also none),
// `?` (one byte other than CR, BEL and '!') and the escape `\`.
//
// The table is a deterministic automaton over all partial matches at once, so
// a partial match that overlaps the real one ("--" before "-->" in "--->")
// never hides it.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>
#include <memory>
#include <vector>

// One compiled pattern text.
class ZELpatternengine {
public:
    static constexpr int32_t MaxStates = 255;  // literals and `?` in one text

    ZELpatternengine();

    // Compiles text at level 0 (plain) or 1 (wild cards); any other level,
    // an empty text or bad wild-card syntax fails. Replaces an earlier table
    // and resets the engine. A failed compile leaves an engine that never
    // matches.
    bool Compile(int32_t level, bool caseSensitive, const ZELstring& text);

    // Advances over one byte. True when the pattern completed on it; start
    // receives the 1-based position (counted since the last Reset) of the
    // first byte of the current candidate, of the match on a completion.
    bool Feed(uint8_t byte, int32_t& start) {
        state_ = table_[state_ * 256u + byte];
        ++fed_;
        const uint8_t depth = depth_[state_];
        if (depth != 0) start_ = fed_ - int32_t(depth) + 1;
        start = start_;
        if (state_ != accept_) return false;
        state_ = 0;
        start_ = 0;
        return true;
    }

    void Reset() {
        state_ = 0;
        fed_ = 0;
        start_ = 0;
    }

    // As Feed over the bytes in order, up to the one on which the pattern
    // completes: its index + 1, or 0 when none completed. The runs on which
    // the engine would stay in its start state are passed over at once.
    int32_t FeedBlock(const uint8_t* bytes, int32_t n, int32_t& start);

private:
    struct Element;
    struct Program;

    static bool Parse(int32_t level, const ZELstring& text, Program& program);
    bool BuildDeterministic(const Program& program, bool caseSensitive);
    void BuildPositional(const Program& program, bool caseSensitive);
    void Clear();
    // Notes the bytes that take the engine out of its start state, and the
    // bytes after them that keep it out.
    void FindWakeBytes();
    void FindFollowBytes();
    // The number of bytes at the front on which the start state stays.
    int32_t IdleRun(const uint8_t* bytes, int32_t n) const;

    // A state number no table reaches: the accept state of an engine that
    // has nothing compiled.
    static constexpr uint32_t NoState = 256;

    uint32_t state_ = 0;
    int32_t fed_ = 0;
    int32_t start_ = 0;
    uint32_t accept_ = NoState;
    // Row s holds the next state for each of the 256 bytes. Without a
    // compiled text it is one row that stays in state 0.
    std::vector<uint8_t> table_;
    // Per state: 0 keeps start; d > 0 means the candidate began d bytes ago.
    std::vector<uint8_t> depth_;
    // The bytes that leave the start state when there are one or two of
    // them (wakeCount_), else 0 and the table is asked byte by byte.
    uint8_t wake_[2] = {};
    int32_t wakeCount_ = 0;
    // The bytes that, after a wake byte, keep the engine out of its start
    // state, when there are at most four of them (followCount_; 0 when the
    // pair test is not used). A wake byte followed by any other byte leaves
    // the engine in its start state, so the pair can be passed over. Host
    // output is full of a pattern's first letter ("E" of "END" in every
    // "STATE"); its first two letters together are rare.
    uint8_t follow_[4] = {};
    int32_t followCount_ = 0;
};

// A set of alternative patterns matched together; alternatives are numbered
// from 1 in the order given.
class ZELpattern {
public:
    // Compiles texts[0..count-1]; after the first one that fails the rest are
    // left uncompiled and Error() is true. A count below 1 is an error too.
    ZELpattern(int32_t level, bool caseSensitive, int32_t count, const ZELstring* texts);

    bool Error() const { return error_; }
    int32_t Count() const { return int32_t(engines_.size()); }

    void Reset();

    // Feeds one byte to every alternative; the number of the lowest-numbered
    // alternative that completed on it (its start in start), else 0.
    int32_t Feed(uint8_t byte, int32_t& start);
    // Feeds bytes in order up to the first one on which an alternative
    // completes, as Feed byte by byte would; used receives the number of
    // bytes taken (all of them when none completed).
    int32_t Feed(const uint8_t* bytes, int32_t n, int32_t& used, int32_t& start);

    // Feeds the bytes in order. Alternative 1 completing ends the scan; a
    // higher one completing is remembered and from then on only the
    // alternatives below it are fed. Returns the winning alternative or 0;
    // start is counted from the alternative's last reset, end (1-based, its
    // last byte) from the first byte of this call.
    int32_t Scan(const void* bytes, int32_t length, int32_t& start, int32_t& end);
    int32_t Scan(const ZELstring& text, int32_t& start, int32_t& end) {
        return Scan(text.Data(), text.Length(), start, end);
    }

private:
    bool error_ = false;
    std::vector<ZELpatternengine> engines_;
};

// The 200 pattern handles of a script (1..200).
class ZELpatterns {
public:
    static constexpr int32_t Capacity = 200;

    // Compiles a pattern into the first free slot and returns its handle,
    // also when the pattern's error flag is set; 0 when every slot is used.
    int32_t Create(int32_t level, bool caseSensitive, int32_t count, const ZELstring* texts);
    // The pattern of a handle, or null for a free slot or a handle outside 1..200.
    ZELpattern* Get(int32_t handle);
    // Frees the slot (a free one is fine) and returns the handle; -1 outside 1..200.
    int32_t Delete(int32_t handle);
    void Clear();

private:
    std::unique_ptr<ZELpattern> slots_[Capacity];
};
