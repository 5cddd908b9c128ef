/*
 * Pins down how a ZELstring, a text of at most 255 characters with an explicit length, behaves at
 * its limits. Text() copies by length, so embedded NULs take part in the comparisons. Growth
 * follows two policies: construction and appending cut what does not fit, whereas Insert and
 * Replace refuse and leave the value as it was. Other tests cover number conversion, ordering and
 * searching, where a table of small cases is backed by a plain scan over random texts.
 */
#include "Zelcomon_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(const ZELstring& s) { return std::string(s.c_str(), size_t(s.Length())); }

TEST(ZELstring, CutsAtTheCapacity) {
    ZELstring s(std::string(300, 'x').c_str());
    EXPECT_EQ(s.Length(), 255);

    // 250 characters leave room for 5 of the 10 appended, so the text ends in 01234 and a further
    // AppendChar changes nothing.
    ZELstring near(std::string(250, 'a').c_str());
    near.Append("0123456789");
    EXPECT_EQ(near.Length(), 255);
    EXPECT_EQ(Text(near).substr(250), "01234");

    near.AppendChar('z');
    EXPECT_EQ(near.Length(), 255);
    EXPECT_EQ(near.CharAt(254), '4');

    ZELstring self("abc");
    // Source and destination are the same object, so Append must settle how much to copy before
    // its own length grows.
    self.Append(self);
    EXPECT_EQ(Text(self), "abcabc");

    ZELstring bytes;
    bytes.SetBytes("a\0b", 3);
    EXPECT_EQ(bytes.Length(), 3);
    EXPECT_EQ(bytes.CharAt(1), '\0');
    EXPECT_EQ(ZELstring(nullptr).Length(), 0);
}

TEST(ZELstring, SetHexAndSetLength) {
    struct Case { int32_t value; int32_t digits; const char* text; };
    // The digits are the low ones of the 32-bit pattern, padded with zeros: 255 in 4 digits is
    // 00FF, 0xABC in 2 loses its A. More than 8 digits are not produced, and a width of zero or
    // less gives an empty text.
    const Case cases[] = {{255, 4, "00FF"}, {-1, 8, "FFFFFFFF"}, {0x1234ABCD, 12, "1234ABCD"},
                          {77, 0, ""},      {-2, -3, ""},        {0xABC, 2, "BC"}};
    for (const auto& c : cases) {
        ZELstring s;
        s.SetHex(c.value, c.digits);
        EXPECT_EQ(Text(s), c.text) << c.value << " " << c.digits;
    }
    ZELstring a("a");
    a.SetLength(3);
    EXPECT_EQ(a.Length(), 3);
    EXPECT_EQ(Text(a), std::string("a\0\0", 3));
    // Written as a difference because 2147483648 does not fit an int before the minus applies. Its
    // negation overflows too, so a conversion that simply negates would fail here.
    a.SetInteger(-2147483647 - 1);
    EXPECT_EQ(Text(a), "-2147483648");
}

TEST(ZELstring, RecognisesIntegersAndHex) {
    struct Case { const char* text; bool integer; bool hex; };
    // Blanks and tabs are ignored around a number but not inside it, and a sign needs a digit
    // after it. IsHex takes neither a sign nor a 0x prefix; plain digits such as 12 satisfy both
    // tests.
    const Case cases[] = {{" -42 ", true, false}, {"+7", true, false},    {"", false, false},
                          {"-", false, false},    {"4 2", false, false},  {"1.5", false, false},
                          {" 1aF ", false, true}, {"0x1F", false, false}, {"-1", true, false},
                          {"\t12\t", true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZELstring(c.text).IsInteger(), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ZELstring(c.text).IsHex(), c.hex) << '"' << c.text << '"';
    }
    EXPECT_EQ(ZELstring(" 0x1F").HexToInteger(), 31);
    // Too large a hex value is held at the maximum, whereas ToInteger below wraps: 4294967297 is
    // 2^32 + 1 and gives 1.
    EXPECT_EQ(ZELstring("FFFFFFFFFF").HexToInteger(), 2147483647);
    // Conversion stops at the first character that is not a digit, so the text need not pass
    // IsInteger.
    EXPECT_EQ(ZELstring("-12abc").ToInteger(), -12);
    EXPECT_EQ(ZELstring("4294967297").ToInteger(), 1);  // a 32-bit long wraps
}

TEST(ZELstring, OrdersByUnsignedBytes) {
    EXPECT_LT(ZELstring("abc"), ZELstring("abd"));
    EXPECT_LT(ZELstring("ab"), ZELstring("abc"));
    EXPECT_EQ(ZELstring("ab"), ZELstring("ab"));
    // Compared as a signed char, 0xE9 would be negative and sort before z. Unsigned, it is 233
    // against 122.
    EXPECT_GT(ZELstring("\xE9"), ZELstring("z"));
    EXPECT_TRUE(ZELstring("ab").Equals("ab"));
    EXPECT_TRUE(ZELstring("ab").Differs("abc"));
}

TEST(ZELstring, FindsOccurrences) {
    struct Case { const char* hay; const char* needle; int32_t n; bool caseSensitive; int32_t at; };
    // n counts occurrences from 1, while positions count from 0. In aaaa the needle aa starts at
    // 0, 1 and 2, so the third is at 2 and a fourth gives -1. An n of 0 asks for the last one, and
    // an empty needle is not found.
    const Case cases[] = {
        {"aaaa", "aa", 1, true, 0}, {"aaaa", "aa", 3, true, 2}, {"aaaa", "aa", 4, true, -1},
        {"aaaa", "aa", 0, true, 2}, {"abB", "B", 2, false, 2},  {"abB", "B", 2, true, -1},
        {"ab", "", 1, true, -1},    {"ab", "abc", 1, true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZELstring(c.hay).Find(c.needle, c.n, c.caseSensitive), c.at)
            << c.hay << " / " << c.needle << " n=" << c.n;
    }
    EXPECT_EQ(ZELstring("a.b.c").FindChar(".", 2, true), 3);
    EXPECT_EQ(ZELstring("a.b.c").FindChar(".", 0, true), 3);
    EXPECT_EQ(ZELstring("xAya").FindChar("a", 1, false), 1);
}

// The search sifts many starts at once on long texts: every occurrence
// counted, overlapping ones and those in the last bytes included, exactly as
// a start-by-start comparison finds them.
TEST(ZELstring, FindAgreesWithAPlainScanOnLongTexts) {
    auto plain = [](const std::string& hay, const std::string& needle, int32_t n) {
        int32_t found = 0, last = -1;
        // Adding to p, rather than subtracting the needle's size from the text's, avoids unsigned
        // wrap-around when the needle is longer. Steps of one count overlapping hits.
        for (size_t p = 0; p + needle.size() <= hay.size(); ++p) {
            if (hay.compare(p, needle.size(), needle) != 0) continue;
            ++found;
            last = int32_t(p);
            if (n >= 1 && found == n) return last;
        }
        return n < 1 ? last : -1;
    };
    // A fixed seed gives the same texts in each run, so a failure can be repeated. The high bits
    // are used because the low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 2000; ++round) {
        // Texts are 0 to 255 long and needles 1 to 5. With three letters, hits and near misses are
        // frequent.
        std::string hay(next() % 256, 'a'), needle(1 + next() % 5, 'a');
        for (char& c : hay) c = char('a' + next() % 3);
        for (char& c : needle) c = char('a' + next() % 3);
        const int32_t n = int32_t(next() % 5) - 1;
        ZELstring h, w;
        h.SetBytes(hay.data(), int32_t(hay.size()));
        w.SetBytes(needle.data(), int32_t(needle.size()));
        ASSERT_EQ(h.Find(w, n, true), plain(hay, needle, n)) << hay << " / " << needle << " n=" << n;
    }
}

TEST(ZELstring, EditsOrRefusesUnchanged) {
    EXPECT_EQ(Text(ZELstring("hello").SubString(2, 100)), "llo");
    EXPECT_EQ(Text(ZELstring("hello").SubString(5, 1)), "");

    ZELstring s("hello");
    EXPECT_TRUE(s.Delete(1, 100));
    EXPECT_EQ(Text(s), "h");
    s = "hello";
    // Position 5 of hello is past the last character for Delete, yet Insert accepts it as the end
    // and refuses only from 6 on, or 7 once the text has grown.
    EXPECT_FALSE(s.Delete(5, 1));
    EXPECT_TRUE(s.Insert(5, "!"));
    EXPECT_EQ(Text(s), "hello!");
    EXPECT_FALSE(s.Insert(7, "!"));
    ZELstring full(std::string(250, 'x').c_str());
    EXPECT_FALSE(full.Insert(0, "123456"));
    EXPECT_EQ(full.Length(), 250);

    ZELstring blanks(" \t a b \t");
    blanks.Trim();
    EXPECT_EQ(Text(blanks), "a b");
    ZELstring only(" \t ");
    only.Trim();
    EXPECT_EQ(Text(only), "");
    ZELstring set("abc");
    // The set is the string being edited, so it must stay readable as a set while its characters
    // are removed.
    set.RemoveChars(set);
    EXPECT_EQ(Text(set), "");
    ZELstring mixed("a-b_c");
    mixed.RemoveChars("-_");
    EXPECT_EQ(Text(mixed), "abc");
    ZELstring word("MiXed1");
    EXPECT_EQ(Text(word.Upper()), "MIXED1");
    EXPECT_EQ(Text(word), "MiXed1");
    EXPECT_EQ(Text(word.ToLower()), "mixed1");
}

// changed is the expected return value, result the text afterwards; where changed is false the
// text must be untouched.
struct ReplaceCase {
    const char* value;
    int32_t from, to;
    const char* find;
    const char* replacement;
    bool caseSensitive;
    bool changed;
    const char* result;
};

TEST(ZELstring, ReplacesWithinTheRange) {
    const ReplaceCase cases[] = {
        {"a-a", 0, 255, "a", "ab", true, true, "ab-ab"},
        {"a-a", 0, 255, "x", "ab", true, false, "a-a"},
        {"aXa", 0, 255, "x", "-", false, true, "a-a"},
        {"aXa", 0, 255, "x", "-", true, false, "aXa"},
        {"aaaa", 1, 2, "a", "b", true, true, "abba"},
        {"aaa", 0, 255, "a", "aa", true, true, "aaaaaa"},  // replacements are not searched again
        {"abcabc", 0, 255, "abc", "", true, true, ""},
        // An occurrence starting exactly at `to` is replaced.
        {"xxax", 0, 2, "a", "bb", true, true, "xxbbx"},
    };
    for (const auto& c : cases) {
        ZELstring s(c.value);
        EXPECT_EQ(s.Replace(c.from, c.to, c.find, c.replacement, c.caseSensitive), c.changed)
            << c.value << " " << c.find;
        EXPECT_EQ(Text(s), c.result) << c.value << " " << c.find;
    }
}

TEST(ZELstring, ReplaceThatWouldPassTheCapacityIsRefused) {
    const std::string original = "a" + std::string(50, '.') + "a";
    ZELstring s(original.c_str());
    ZELstring longReplacement(std::string(200, 'r').c_str());
    // The first replacement alone would fit, at 251 characters; both would make 450. The total
    // must therefore be known before the text is touched.
    EXPECT_FALSE(s.Replace(0, 255, "a", longReplacement, true));
    EXPECT_EQ(Text(s), original);

    // Counted exactly as replaced: the second occurrence moves to 254 and is
    // still in range, so 254 + 2 would not fit.
    const std::string edge = "a" + std::string(252, '.') + "a";
    ZELstring e(edge.c_str());
    EXPECT_FALSE(e.Replace(0, 254, "a", "aa", true));
    EXPECT_EQ(Text(e), edge);
}

TEST(ZELstring, IntegerBytesRoundTrip) {
    ZELstring reg;
    reg.SetIntegerBytes(-2);
    EXPECT_EQ(reg.Length(), 4);
    // -2 is FFFFFFFE, stored low byte first. The cast is needed because a plain char may be signed
    // and would then not equal 0xFE.
    EXPECT_EQ(static_cast<unsigned char>(reg.CharAt(0)), 0xFE);
    EXPECT_EQ(reg.IntegerBytes(), -2);
}

}  // namespace
