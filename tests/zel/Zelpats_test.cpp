/*
 * Checks the text search from the bottom up: an engine that is fed bytes, a pattern that runs
 * several engines as numbered alternatives, and a table that hands out patterns by handle. Fixed
 * cases state positions worked out by hand; random ones compare with a slow direct search or with
 * plain byte-by-byte feeding. Positions count from 1 and the end is inclusive, so "abc" in
 * "xxabcxx" is 3 to 5, and an alternative of 0 means no match. Engines keep partial matches
 * between calls, so a clean start takes a new object or a Reset.
 */
#include "Zelpats.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Found {
    int32_t alternative;
    int32_t start;
    int32_t end;
};

// Scans data with a fresh pattern of the given alternatives.
Found ScanOnce(int32_t level, bool caseSensitive, std::vector<ZELstring> texts, const std::string& data) {
    ZELpattern pattern(level, caseSensitive, int32_t(texts.size()), texts.data());
    EXPECT_FALSE(pattern.Error());
    Found found{0, 0, 0};
    found.alternative = pattern.Scan(data.data(), int32_t(data.size()), found.start, found.end);
    return found;
}

bool Compiles(int32_t level, const char* text) {
    ZELpatternengine engine;
    return engine.Compile(level, true, ZELstring(text));
}

struct MatchCase {
    int32_t level;
    bool caseSensitive;
    const char* pattern;
    std::string data;
    int32_t start;  // 0: no match expected
    int32_t end;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. A failing case is then printed readably and not as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << "level " << c.level << (c.caseSensitive ? " case-sensitive '" : " '") << c.pattern << "'";
}

class ZELpatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(ZELpatternMatch, FindsTheFirstMatchOrNone) {
    const MatchCase& c = GetParam();
    Found found = ScanOnce(c.level, c.caseSensitive, {ZELstring(c.pattern)}, c.data);
    if (c.start == 0) {
        EXPECT_EQ(found.alternative, 0);
    } else {
        ASSERT_EQ(found.alternative, 1);
        EXPECT_EQ(found.start, c.start);
        EXPECT_EQ(found.end, c.end);
    }
}

// The overlap cases show the fallback: for "abac" in "ababac" the candidate from byte 1 fails at
// byte 4, but bytes 3 and 4 already begin another, which ends at 6. In "a b\rc b1c" the first b is
// followed by a CR, which ? refuses, yet the star stays open and takes the text up to the second
// b. The lambda names the cases by index, as test names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZELpatternMatch,
    testing::Values(
        // Plain text, with and without case.
        MatchCase{0, false, "ERROR", "an error here", 4, 8},
        MatchCase{0, false, "ERROR", "Error", 1, 5},
        MatchCase{0, true, "ERROR", "error Error", 0, 0},
        MatchCase{0, true, "ERROR", "error ERROR", 7, 11},
        MatchCase{0, true, "abc", "xxabcxx", 3, 5},
        // Wild cards mean nothing at level 0.
        MatchCase{0, true, "a*c", "abc", 0, 0},
        MatchCase{0, true, "a*c", "xa*c", 2, 4},
        // A partial match that overlaps the real one must not hide it.
        MatchCase{0, true, "-->", "--->", 2, 4},
        MatchCase{0, true, "aab", "aaab", 2, 4},
        MatchCase{0, true, "abac", "ababac", 3, 6},
        MatchCase{0, false, "<<x", "<<<<X", 3, 5},
        // Level 1 wild cards.
        MatchCase{1, true, "a*c", "abbbc", 1, 5},
        MatchCase{1, true, "a*c", "ac", 1, 2},
        MatchCase{1, true, "a?c", "abc", 1, 3},
        MatchCase{1, true, "a?c", "a!c", 0, 0},
        MatchCase{1, true, "a?c", "a\rc", 0, 0},
        MatchCase{1, true, "a?c", "a\ac", 0, 0},
        MatchCase{1, true, "a\\*b", "a*b", 1, 3},
        MatchCase{1, true, "a\\*b", "axb", 0, 0},
        MatchCase{1, true, "a\\?\\\\", "xa?\\", 2, 4},
        MatchCase{1, false, "Login*:", "LOGIN please:", 1, 13},
        MatchCase{1, true, "a*b*c", "xxaxxbxxc", 3, 9},
        // Overlaps at level 1: before and after a star, and around a `?`.
        MatchCase{1, true, "-->", "--->", 2, 4},
        MatchCase{1, true, "a?c", "aabc", 2, 4},
        MatchCase{1, true, "aab*x", "aaabx", 2, 5},
        MatchCase{1, true, "ab*aab", "ab aaab", 1, 7},
        // A `?` that meets CR fails only the candidate that needed it.
        MatchCase{1, true, "a*b?c", "a b\rc b1c", 1, 9}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::to_string(info.index); });

// Does the level-1 text match all of data[0..n)? Plain recursion, no tables.
bool GlobMatches(const char* p, const char* data, size_t n) {
    if (*p == 0) return n == 0;
    if (*p == '*') {
        // Tries each length for the star, from nothing to all that is left. This grows fast, which
        // is bearable for patterns of at most 6 characters and data of at most 23 bytes.
        for (size_t k = 0; k <= n; ++k)
            if (GlobMatches(p + 1, data + k, n - k)) return true;
        return false;
    }
    // Comes after the star, which may match nothing at the end of the data; each other element
    // needs a byte. Escapes are not handled here, so the random patterns below contain no
    // backslash.
    if (n == 0) return false;
    if (*p == '?') return data[0] != '\r' && data[0] != '\a' && data[0] != '!' && GlobMatches(p + 1, data + 1, n - 1);
    return *p == data[0] && GlobMatches(p + 1, data + 1, n - 1);
}

TEST(ZELpatternengine, AgreesWithDirectSearchOnRandomText) {
    // Small alphabets make overlapping partial matches common.
    std::mt19937 random(20261217);
    // The doubled ? makes up two in five pattern characters on average, and the doubled a half of
    // the data. The ! is there as a byte that ? refuses.
    const std::string patternAlphabet = "ab??*";
    const std::string dataAlphabet = "aab!";
    for (int round = 0; round < 3000; ++round) {
        std::string text(1 + random() % 6, 'a');
        for (char& c : text) c = patternAlphabet[random() % patternAlphabet.size()];
        std::string data(random() % 24, 'a');
        for (char& c : data) c = dataAlphabet[random() % dataAlphabet.size()];
        ZELstring compiled(text.c_str());
        ZELpattern pattern(1, true, 1, &compiled);
        if (pattern.Error()) continue;

        size_t expectedEnd = 0;
        // The outer loop runs over the end, so the first hit is the match that completes earliest,
        // whichever start it has. For "ab" in "aab" it stops at end 3 with begin 1; this exclusive
        // 0-based end equals the inclusive 1-based end that Scan gives.
        for (size_t end = 1; end <= data.size() && expectedEnd == 0; ++end)
            for (size_t begin = 0; begin < end && expectedEnd == 0; ++begin)
                if (GlobMatches(text.c_str(), data.data() + begin, end - begin)) expectedEnd = end;

        int32_t start = 0, end = 0;
        const int32_t result = pattern.Scan(data.data(), int32_t(data.size()), start, end);
        ASSERT_EQ(result, expectedEnd != 0 ? 1 : 0) << text << " in " << data;
        if (result == 0) continue;
        ASSERT_EQ(end, int32_t(expectedEnd)) << text << " in " << data;
        // With a star several starts can share one end, as "a*b" in "aab" fits from byte 1 and
        // from byte 2, so the start is left unchecked. Without one each character takes exactly
        // one byte, and the length fixes the start.
        if (text.find('*') == std::string::npos) {
            ASSERT_EQ(end - start + 1, int32_t(text.size())) << text << " in " << data;
        }
    }
}

// Fed in blocks of any size, an engine completes on the same bytes with the
// same starts as fed byte by byte, also when long runs that cannot begin a
// match lie between the candidates.
TEST(ZELpatternengine, BlocksMatchAsSingleBytesDo) {
    std::mt19937 random(20261218);
    const std::string patternAlphabet = "aAb??*";
    const std::string dataAlphabet = "aAbB!";
    for (int round = 0; round < 2000; ++round) {
        std::string text(1 + random() % 5, 'a');
        for (char& c : text) c = patternAlphabet[random() % patternAlphabet.size()];
        const int32_t level = int32_t(random() % 2);
        const bool caseSensitive = random() % 2 == 0;
        std::string data;
        while (data.size() < 200) {
            // Runs of up to 39 x: no pattern contains that letter and level 1 refuses a leading
            // wild card, so a match cannot begin in them.
            if (random() % 3 == 0) data.append(random() % 40, 'x');
            data += dataAlphabet[random() % dataAlphabet.size()];
        }
        ZELpatternengine single, blocks;
        if (!single.Compile(level, caseSensitive, ZELstring(text.c_str()))) continue;
        ASSERT_TRUE(blocks.Compile(level, caseSensitive, ZELstring(text.c_str())));

        std::vector<std::pair<int32_t, int32_t>> expected, found;  // (end, start)
        int32_t start = 0;
        for (size_t i = 0; i < data.size(); ++i)
            if (single.Feed(uint8_t(data[i]), start)) expected.emplace_back(int32_t(i + 1), start);
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        for (int32_t at = 0, n = int32_t(data.size()); at < n;) {
            const int32_t piece = std::min(n - at, 1 + int32_t(random() % 80));
            // 0 means the whole piece was taken without a match. Otherwise it is the number of
            // bytes taken up to the match, and the rest has not been fed: with at = 50 and 3
            // returned, the end is 53 and the next piece begins at offset 53. Moving on by the
            // full piece would lose the bytes behind the match.
            const int32_t completed = blocks.FeedBlock(bytes + at, piece, start);
            if (completed == 0) {
                at += piece;
                continue;
            }
            found.emplace_back(at + completed, start);
            at += completed;
        }
        ASSERT_EQ(found, expected) << text << " (level " << level << ", case " << caseSensitive << ") in " << data;
    }
}

TEST(ZELpatternengine, RejectsBadTexts) {
    // A wild card may not come first, a star may not come last, double up or stand before a ?, and
    // a backslash needs a character after it.
    for (const char* text : {"*abc", "?abc", "ab*", "ab\\", "a**b", "a*?b", "", "a*\\"}) {
        EXPECT_FALSE(Compiles(1, text)) << text;
    }
    EXPECT_FALSE(Compiles(0, ""));
    EXPECT_FALSE(Compiles(2, "abc"));
    EXPECT_FALSE(Compiles(-1, "abc"));
    // What level 1 refuses is plain text at level 0.
    EXPECT_TRUE(Compiles(0, "*abc"));
    EXPECT_TRUE(Compiles(1, "a*\\*"));
}

TEST(ZELpatternengine, LongestTextsCompileAtBothLevels) {
    const std::string text(255, 'q');
    for (int32_t level : {0, 1}) {
        Found found = ScanOnce(level, true, {ZELstring(text.c_str())}, "x" + text + "x");
        EXPECT_EQ(found.alternative, 1) << level;
        EXPECT_EQ(found.start, 2);
        EXPECT_EQ(found.end, 256);
    }
    // The longest text with a star, and a long run of `?`.
    std::string starred = std::string(127, 'a') + "*" + std::string(127, 'b');
    Found found = ScanOnce(1, true, {ZELstring(starred.c_str())},
                           "z" + std::string(127, 'a') + "zz" + std::string(127, 'b'));
    EXPECT_EQ(found.alternative, 1);
    EXPECT_EQ(found.start, 2);
    EXPECT_EQ(found.end, 257);
}

TEST(ZELpatternengine, ManyQuestionMarksStillMatch) {
    // Too many overlapping candidates for a full table: the engine falls back
    // to one state per element and still finds the plain occurrences.
    const char* text = "a?????????b";
    ASSERT_TRUE(Compiles(1, text));
    Found found = ScanOnce(1, true, {ZELstring(text)}, "xxa123456789bxx");
    EXPECT_EQ(found.alternative, 1);
    EXPECT_EQ(found.start, 3);
    EXPECT_EQ(found.end, 13);
    EXPECT_EQ(ScanOnce(1, true, {ZELstring(text)}, "a12345678\rb").alternative, 0);
    EXPECT_EQ(ScanOnce(1, true, {ZELstring("a?*b")}, "xa12345b").start, 2);
}

TEST(ZELpatternengine, FeedRestartsAfterAMatch) {
    ZELpatternengine engine;
    ASSERT_TRUE(engine.Compile(0, true, ZELstring("aa")));
    std::vector<int32_t> matchesAt;
    int32_t start = 0;
    const std::string data = "aaaaa";
    for (size_t i = 0; i < data.size(); ++i) {
        if (engine.Feed(uint8_t(data[i]), start)) matchesAt.push_back(start);
    }
    // Each match starts a new candidate from the next byte: no overlap with the last match.
    EXPECT_EQ(matchesAt, (std::vector<int32_t>{1, 3}));

    // The fifth a left half a match open. Without Reset the next a would complete it at once with
    // start 5; after it, two bytes are needed and counting begins at 1 again.
    engine.Reset();
    EXPECT_FALSE(engine.Feed('a', start));
    EXPECT_TRUE(engine.Feed('a', start));
    EXPECT_EQ(start, 1);
}

TEST(ZELpatternengine, UncompiledEngineNeverMatches) {
    ZELpatternengine engine;
    int32_t start = 0;
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(engine.Feed(uint8_t(b), start));
    EXPECT_FALSE(engine.Compile(1, true, ZELstring("*x")));
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(engine.Feed(uint8_t(b), start));
}

TEST(ZELpattern, LowerAlternativeWinsEvenWhenItCompletesLater) {
    // The semicolon completes at byte 2, but the scan goes on because a lower alternative could
    // still complete; END does so at byte 5 and replaces it. In "x;x" nothing lower completes, so
    // the remembered alternative 2 stands.
    Found found = ScanOnce(0, true, {ZELstring("END"), ZELstring(";")}, "x;END");
    EXPECT_EQ(found.alternative, 1);
    EXPECT_EQ(found.start, 3);
    EXPECT_EQ(found.end, 5);

    found = ScanOnce(0, true, {ZELstring("END"), ZELstring(";")}, "x;x");
    EXPECT_EQ(found.alternative, 2);
    EXPECT_EQ(found.start, 2);
    EXPECT_EQ(found.end, 2);
}

TEST(ZELpattern, FirstAlternativeEndsTheScan) {
    Found found = ScanOnce(0, true, {ZELstring("abc")}, "abcabc");
    EXPECT_EQ(found.alternative, 1);
    EXPECT_EQ(found.end, 3);
}

TEST(ZELpattern, MatchSpansSeveralScans) {
    // Start runs on from the last reset, end counts from this call's first byte.
    struct Split {
        int32_t level;
        const char* pattern;
        std::vector<std::string> pieces;
        int32_t start;
        int32_t end;
    };
    // In the first case the joined text begins "xx--->", so the match starts at byte 4 overall,
    // while its > is byte 1 of the last piece. In the last case the candidate from the first a
    // fails at the b, and the one from the second a completes. An empty piece changes nothing.
    const Split splits[] = {
        {0, "-->", {"xx-", "--", ">yy"}, 4, 1},
        {0, "prompt>", {"pro", "", "mpt", ">"}, 1, 1},
        {1, "a*c", {"ab", "bb", "bc"}, 1, 2},
        {1, "a?c", {"a", "a", "bc"}, 2, 2},
    };
    for (const Split& s : splits) {
        ZELstring text(s.pattern);
        ZELpattern pattern(s.level, true, 1, &text);
        int32_t result = 0, start = 0, end = 0;
        for (const std::string& piece : s.pieces) {
            result = pattern.Scan(ZELstring(piece.c_str()), start, end);
        }
        EXPECT_EQ(result, 1) << s.pattern;
        EXPECT_EQ(start, s.start) << s.pattern;
        EXPECT_EQ(end, s.end) << s.pattern;
    }
}

// A set of alternatives scanned piece by piece ends as the byte-by-byte
// rule says: every byte goes to each alternative in turn; the first to
// complete wins at once, a higher one completing is remembered and from then
// on only the ones below it are fed; what each was fed carries over to the
// next scan.
TEST(ZELpattern, ScanOfSeveralAlternativesFollowsTheByteRule) {
    std::mt19937 random(20261219);
    const std::string patternAlphabet = "abE??*";
    const std::string dataAlphabet = "aabEN!";
    for (int round = 0; round < 1500; ++round) {
        std::vector<ZELstring> texts;
        std::vector<ZELpatternengine> reference(1 + random() % 4);
        const int32_t level = int32_t(random() % 2);
        for (ZELpatternengine& engine : reference) {
            std::string text;
            do {
                text.assign(1 + random() % 4, 'a');
                for (char& c : text) c = patternAlphabet[random() % patternAlphabet.size()];
            } while (!engine.Compile(level, true, ZELstring(text.c_str())));
            texts.emplace_back(text.c_str());
        }
        ZELpattern pattern(level, true, int32_t(texts.size()), texts.data());
        ASSERT_FALSE(pattern.Error());
        for (int scan = 0; scan < 4; ++scan) {
            std::string data;
            while (data.size() < size_t(random() % 60)) {
                if (random() % 4 == 0) data.append(random() % 30, 'x');
                data += dataAlphabet[random() % dataAlphabet.size()];
            }
            Found expected{0, 0, 0};
            // Counts the alternatives still fed. If the second of three completes at byte 5,
            // active becomes 1: the third never sees byte 5, and from byte 6 on only the first is
            // fed. At 0 the scan is over. Neither these engines nor the pattern are reset between
            // the four scans, so what an alternative was not fed matters in the later ones too.
            size_t active = reference.size();
            for (size_t p = 0; p < data.size() && active > 0; ++p) {
                for (size_t k = 0; k < active; ++k) {
                    int32_t start = 0;
                    if (!reference[k].Feed(uint8_t(data[p]), start)) continue;
                    expected = {int32_t(k + 1), start, int32_t(p + 1)};
                    active = k;
                    break;
                }
            }
            Found found{0, 0, 0};
            found.alternative = pattern.Scan(data.data(), int32_t(data.size()), found.start, found.end);
            ASSERT_EQ(found.alternative, expected.alternative) << "round " << round << " scan " << scan;
            if (expected.alternative == 0) continue;
            ASSERT_EQ(found.start, expected.start) << "round " << round << " scan " << scan;
            ASSERT_EQ(found.end, expected.end) << "round " << round << " scan " << scan;
        }
    }
}

TEST(ZELpattern, FeedReportsLowestCompletingAlternative) {
    ZELstring texts[] = {ZELstring("xb"), ZELstring("b"), ZELstring("ab")};
    ZELpattern pattern(0, true, 3, texts);
    int32_t start = 0;
    EXPECT_EQ(pattern.Feed('a', start), 0);
    // Both "b" and "ab" complete on this byte. The lower number is reported with its own start, 2,
    // and not with the 1 of "ab".
    EXPECT_EQ(pattern.Feed('b', start), 2);
    EXPECT_EQ(start, 2);
    pattern.Reset();
    EXPECT_EQ(pattern.Feed('b', start), 2);
    EXPECT_EQ(start, 1);
}

TEST(ZELpattern, FailedAlternativeStopsTheCompile) {
    ZELstring texts[] = {ZELstring("ok"), ZELstring("*bad"), ZELstring("fine")};
    ZELpattern pattern(1, true, 3, texts);
    EXPECT_TRUE(pattern.Error());
    int32_t start = 0, end = 0;
    // The alternative before the bad one stays usable, although Error() is set for the whole
    // pattern.
    EXPECT_EQ(pattern.Scan(ZELstring("fine ok"), start, end), 1);
    EXPECT_TRUE(ZELpattern(1, true, 0, texts).Error());
}

TEST(ZELpatterns, HandlesRunFromOneToTwoHundred) {
    ZELpatterns patterns;
    ZELstring text("x");
    for (int32_t i = 1; i <= ZELpatterns::Capacity; ++i) {
        ASSERT_EQ(patterns.Create(0, true, 1, &text), i);
    }
    // Handles begin at 1, so 0 is free to say that the table is full.
    EXPECT_EQ(patterns.Create(0, true, 1, &text), 0);

    EXPECT_EQ(patterns.Delete(57), 57);
    EXPECT_EQ(patterns.Get(57), nullptr);
    EXPECT_EQ(patterns.Delete(57), 57);  // a free slot is no error
    ZELstring bad("*");
    EXPECT_EQ(patterns.Create(1, true, 1, &bad), 57);  // a failed compile still takes a handle
    EXPECT_TRUE(patterns.Get(57)->Error());

    // Outside 1 to 200 Delete answers -1, which cannot be mistaken for a handle.
    for (int32_t handle : {0, -1, 201}) {
        EXPECT_EQ(patterns.Get(handle), nullptr);
        EXPECT_EQ(patterns.Delete(handle), -1);
    }
    patterns.Clear();
    EXPECT_EQ(patterns.Get(1), nullptr);
    EXPECT_EQ(patterns.Create(0, true, 1, &text), 1);
}

}  // namespace
