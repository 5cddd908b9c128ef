// String keywords, the system values beside them and the string-array text
// buffers, as keyword calls run on the virtual machine.
#include "zel_codes.h"
#include "kw_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <chrono>
#include <set>
#include <thread>

namespace {

using kw::I;
using kw::Result;
using kw::S;
using kw::TI;
using kw::TS;

// One row is one keyword call run in a program of its own. The expected value is text even for an
// integer result, because the outcome is read back as strings: LENGTH of "abcd" is compared with
// "4".
struct CallCase {
    const char* name;
    int32_t opcode;
    std::vector<kw::Arg> args;
    // Set for keywords with optional or repeated parameters, which take a word count on top of
    // their arguments; a wrong value here would upset the stack.
    bool counted;
    Result result;
    std::string expected;
    int32_t error;  // the last error code, 0 for none
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

// Some rows worked through: the cut at 255 keeps 1 "a", 100 "b" and 154 of the remaining 199 "a".
// DECIMAL reads hexadecimal, so " -1fz" skips the blank, takes 1f as 31 and stops at z. COPY
// starting below 1 is empty, while STRREPLACE there works from the front. INSET answers -1 for
// found and 0 for not found; booleans match by truth, so -1 equals 5.
const CallCase kCalls[] = {
    // positions are 1-based; the last occurrence for LAST and anything below 1
    {"POS finds the first", OP_STRPOS, {S("b"), S("abcb")}, true, Result::Integer, "2", 0},
    {"POS LAST finds the last", OP_STRPOS, {S("b"), S("abcb"), I(-1)}, true, Result::Integer, "4", 0},
    {"POS 0 finds the last", OP_STRPOS, {S("b"), S("abcb"), I(0)}, true, Result::Integer, "4", 0},
    {"POS second occurrence", OP_STRPOS, {S("b"), S("abcbb"), I(2)}, true, Result::Integer, "4", 0},
    {"POS none", OP_STRPOS, {S("x"), S("abc")}, true, Result::Integer, "0", 0},
    {"POS is case-sensitive by default", OP_STRPOS, {S("B"), S("abc")}, true, Result::Integer, "0", 0},
    {"COPY", OP_STRCOPY, {S("abcdef"), I(2), I(3)}, false, Result::String, "bcd", 0},
    {"COPY past the end is empty", OP_STRCOPY, {S("abc"), I(5), I(1)}, false, Result::String, "", 0},
    {"COPY from 0 is empty", OP_STRCOPY, {S("abc"), I(0), I(2)}, false, Result::String, "", 0},
    {"COPY from INT_MIN is empty", OP_STRCOPY, {S("abc"), I(INT_MIN), I(2)}, false, Result::String, "", 0},
    {"COPY cut at the end", OP_STRCOPY, {S("abc"), I(2), I(INT_MAX)}, false, Result::String, "bc", 0},
    {"STRREPLACE", OP_STRREPLACE, {S("abcdef"), I(2), I(3), S("XY")}, false, Result::String, "aXYef", 0},
    {"STRREPLACE beyond the end appends", OP_STRREPLACE, {S("abc"), I(10), I(1), S("Z")}, false,
     Result::String, "abcZ", 0},
    {"STRREPLACE from 0 inserts in front", OP_STRREPLACE, {S("abc"), I(0), I(0), S("Z")}, false,
     Result::String, "Zabc", 0},
    {"STRREPLACE negative count replaces none", OP_STRREPLACE, {S("abc"), I(2), I(-5), S("Z")}, false,
     Result::String, "aZbc", 0},
    {"STRREPLACE count cut to the rest", OP_STRREPLACE, {S("abc"), I(2), I(INT_MAX), S("Z")}, false,
     Result::String, "aZ", 0},
    {"STRREPLACE extreme start", OP_STRREPLACE, {S("abc"), I(INT_MIN), I(INT_MAX), S("")}, false,
     Result::String, "", 0},
    {"STRREPLACE cut at 255", OP_STRREPLACE, {S(std::string(200, 'a')), I(2), I(0), S(std::string(100, 'b'))},
     false, Result::String, "a" + std::string(100, 'b') + std::string(154, 'a'), 0},
    // ASCII letters only change case
    {"UPCASE", OP_STRUPR, {S("abZ9\xe4")}, false, Result::String, "ABZ9\xe4", 0},
    {"LOWCASE", OP_STRLWR, {S("ABz9\xc4")}, false, Result::String, "abz9\xc4", 0},
    {"TRIM blanks and tabs", OP_STRTRIM, {S(" \t a b\t ")}, false, Result::String, "a b", 0},
    {"STRSTRIP", OP_STRSTRIP, {S("a-b.c-d"), S(".-")}, false, Result::String, "abcd", 0},
    {"LENGTH", OP_STRLEN, {S("abcd")}, false, Result::Integer, "4", 0},
    {"ORD", OP_ORD, {S("\xff")}, false, Result::Integer, "255", 0},
    {"ORD of empty", OP_ORD, {S("")}, false, Result::Integer, "0", 0},
    {"INT", OP_STRTOINT, {S("  -42abc")}, false, Result::Integer, "-42", 0},
    {"INT without digits", OP_STRTOINT, {S("x1")}, false, Result::Integer, "0", 0},
    {"DECIMAL", OP_DECIMAL, {S("FF")}, false, Result::Integer, "255", 0},
    {"DECIMAL stops at other characters", OP_DECIMAL, {S(" -1fz")}, false, Result::Integer, "-31", 0},
    {"DECIMAL without digits", OP_DECIMAL, {S("xyz")}, false, Result::Integer, "0", 0},
    {"DECIMAL saturates", OP_DECIMAL, {S("FFFFFFFF")}, false, Result::Integer, "2147483647", 0},
    {"DECIMAL saturates below", OP_DECIMAL, {S("-FFFFFFFFF")}, false, Result::Integer, "-2147483648", 0},
    // sets of values
    {"INSET integers", OP_INSET, {TI(3), I(1), I(2), I(3)}, true, Result::Integer, "-1", 0},
    {"INSET integers none", OP_INSET, {TI(4), I(1), I(2), I(3)}, true, Result::Integer, "0", 0},
    {"INSET strings exact", OP_INSET, {TS("a"), S("A"), S("b")}, true, Result::Integer, "0", 0},
    {"INSET strings", OP_INSET, {TS("ab"), S("A"), S("ab")}, true, Result::Integer, "-1", 0},
    {"INSET booleans by truth", OP_INSET, {kw::TB(-1), I(5)}, true, Result::Integer, "-1", 0},
    {"INSET booleans both false", OP_INSET, {kw::TB(0), I(5), I(0)}, true, Result::Integer, "-1", 0},
    {"INSET booleans none", OP_INSET, {kw::TB(0), I(5)}, true, Result::Integer, "0", 0},
    // system values
    {"GETENV of a missing name", OP_GETENV, {S("KW_TEST_SURELY_NOT_SET")}, false, Result::String, "", 506},
    {"GETENV", OP_GETENV, {S("KW_TEST_SET")}, false, Result::String, "value", 0},
    {"ZELVERSION", OP_ZELVERSION, {}, false, Result::Integer, "898", 0},
    {"CHECKSTATE", OP_CHECKSTATE, {}, false, Result::Integer, "1", 0},
    {"RANDOM(1)", OP_RANDOM, {I(1)}, false, Result::Integer, "1", 0},
    {"RANDOM(0)", OP_RANDOM, {I(0)}, false, Result::Integer, "1", 0},
    {"RANDOM(-1)", OP_RANDOM, {I(-1)}, false, Result::Integer, "1", 0},
};

class ZELrtengStringKeywords : public ::testing::TestWithParam<CallCase> {};

// Each row gets a fresh host and script, so an error or a stack fault in one does not carry over
// to the next. The setenv call supplies what the GETENV row reads; the other name must stay unset
// in the environment, as its row expects error 506.
TEST_P(ZELrtengStringKeywords, GiveTheirResultAndLeaveTheStackBalanced) {
    ::setenv("KW_TEST_SET", "value", 1);
    const CallCase& c = GetParam();
    ZelTestHost host;
    kw::Script script;
    script.Call(c.opcode, c.args, c.counted, c.result);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced()) << outcome.status;
    EXPECT_EQ(outcome["result"], c.expected);
    EXPECT_EQ(outcome.lastError, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, ZELrtengStringKeywords, ::testing::ValuesIn(kCalls),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "RANDOM(-1)" becomes "RANDOM__1_". Two rows must not turn into
                             // the same name. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The count 4 covers the three values plus the tag above them. INSET has to pop them all although
// it cannot compare the type; a value left behind would fail the balance check.
TEST(ZELrtengInset, UnknownTypeRaises504AndDropsTheValues) {
    ZelTestHost host;
    kw::Script script;
    // values 2, 1 and 7 under the tag 3 and the count 4
    script.a.Int(2).Int(1).Int(7).Int(3).Int(4).Op(OP_INSET).Op(OP_INTTOSTR);
    script.a.Op(OP_sPUSHVALd, {script.a.String("result")}).Op(OP_dsPOP);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["result"], "0");
    EXPECT_EQ(outcome.lastError, ZELerror::BadInsetType);
}

// Each engine draws from a generator of its own: running a script leaves the
// process-wide C generator, which other code may use, where it was.
TEST(ZELrtengRandom, LeavesTheProcessWideGeneratorAlone) {
    // The first draw after seeding with 7 is noted, then the same seed rewinds the generator. If
    // RANDOM drew from rand, the last line would see the second number of the sequence and not the
    // first.
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    ZelTestHost host;
    kw::Script script;
    script.Call(OP_RANDOM, {I(6)}, false, Result::Integer, "r");
    ASSERT_TRUE(script.Run(host).Balanced());
    EXPECT_EQ(std::rand(), expected);
}

TEST(ZELrtengRandom, StaysWithinItsRange) {
    ZelTestHost host;
    kw::Script script;
    // All 400 draws are made in one run. A negative limit is expected to give the same range, 1 to
    // 6, as the positive one.
    for (int i = 0; i < 200; ++i) {
        script.Call(OP_RANDOM, {I(6)}, false, Result::Integer, "p" + std::to_string(i));
        script.Call(OP_RANDOM, {I(-6)}, false, Result::Integer, "n" + std::to_string(i));
    }
    const kw::Outcome outcome = script.Run(host);
    ASSERT_TRUE(outcome.Balanced());
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        for (const char* sign : {"p", "n"}) {
            const int32_t r = outcome.Int(sign + std::to_string(i));
            EXPECT_GE(r, 1);
            EXPECT_LE(r, 6);
            seen.insert(r);
        }
    }
    // With even draws, the chance of a value missing from 400 is below one in 10^30, so a failure
    // here points at the range or the generator and not at bad luck.
    EXPECT_EQ(seen.size(), 6u) << "400 draws reach every value";
}

TEST(ZELrtengErrorFlag, SetAndReadBack) {
    ZelTestHost host;
    kw::Script script;
    const int32_t code = script.IntVar("code", 99);
    const int32_t text = script.StrVar("text", "old");
    script.Call(OP_SETERRORFLAG, {I(-1)}, true);
    script.Call(OP_GETERRORFLAG, {kw::Ref(code), kw::Ref(text)}, true, Result::Integer, "on");
    // Lowers the flag yet stores 506 as the code, so the next read returns 0 while the variable
    // becomes 506.
    script.Call(OP_SETERRORFLAG, {I(0), I(506)}, true);
    script.Call(OP_GETERRORFLAG, {kw::Ref(code)}, true, Result::Integer, "off");
    script.Call(OP_GETERRORFLAG, {}, true, Result::Integer, "bare");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["on"], "-1");
    EXPECT_EQ(outcome["off"], "0");
    EXPECT_EQ(outcome["bare"], "0");
    EXPECT_EQ(outcome["code"], "506");
    EXPECT_EQ(outcome["text"], host.GetMessageText(0).c_str()) << "the text of code 0 at the first read";
    EXPECT_TRUE(outcome.errors.empty()) << "setting the flag asks for no run-time check";
}

// Code 0 with the flag down means the last keyword succeeded: no text. A
// code kept after the flag was lowered keeps its text.
TEST(ZELrtengErrorFlag, NoErrorReadsAnEmptyText) {
    ZelTestHost host;
    kw::Script script;
    const int32_t code = script.IntVar("code", 99);
    const int32_t text = script.StrVar("text", "old");
    const int32_t kept = script.StrVar("kept", "old");
    script.Call(OP_SETERRORFLAG, {I(0)}, true);
    // With the flag down and code 0, the read overwrites "old" with an empty text. The test above
    // reads code 0 with the flag up and gets the message of code 0 instead.
    script.Call(OP_GETERRORFLAG, {kw::Ref(code), kw::Ref(text)}, true, Result::Integer, "none");
    // The flag stays down but the code is now 506, which is enough for the next read to give a
    // text.
    script.Call(OP_SETERRORFLAG, {I(0), I(506)}, true);
    script.Call(OP_GETERRORFLAG, {kw::Ref(code), kw::Ref(kept)}, true, Result::Integer, "lowered");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_EQ(outcome["none"], "0");
    EXPECT_EQ(outcome["text"], "");
    EXPECT_EQ(outcome["lowered"], "0");
    EXPECT_EQ(outcome["code"], "506");
    EXPECT_EQ(outcome["kept"], host.GetMessageText(506).c_str());
}

TEST(ZELrtengSystem, HostStringsAndVersion) {
    ZelTestHost host;
    // The keywords pick these by index: VERSION joins 0 and 1 with a space, SAVEDIR stores 2
    // through its reference, USERDIR gives 3, and SESSION gives 7 as text, which keeps the leading
    // zeros of "007".
    host.HostStrings[0] = "qorvane";
    host.HostStrings[1] = "1.2";
    host.HostStrings[2] = "session text";
    host.HostStrings[3] = "/users/roaming";
    host.HostStrings[7] = "007";
    kw::Script script;
    const int32_t saved = script.StrVar("saved");
    script.Call(OP_VERSION, {}, false, Result::String, "version");
    script.Call(OP_SAVEDIR, {kw::Ref(saved)}, false);
    script.Call(OP_USERDIR, {}, false, Result::String, "user");
    script.Call(OP_SESSION, {}, false, Result::String, "session");
    script.Call(OP_DEBUGLEVEL, {I(-3)}, false);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["version"], "qorvane 1.2");
    EXPECT_EQ(outcome["saved"], "session text");
    EXPECT_EQ(outcome["user"], "/users/roaming");
    EXPECT_EQ(outcome["session"], "007");
    EXPECT_EQ(host.Verbosity, 0) << "a negative level counts as 0";
}

// TRACE asks the host; a refusal raises the error flag with the host's code.
class TraceHost : public ZelTestHost {
public:
    // Records the first two registers during the request, when they hold the keyword's arguments.
    // LastError is set before false is returned, so that the engine finds the code to report.
    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override {
        asked.push_back(std::to_string(group) + " " + keyword.c_str() + " " + std::to_string(count) + " " +
                        Registers[0].c_str() + " " + Registers[1].c_str());
        LastError = 1234;
        return false;
    }
    std::vector<std::string> asked;
};

TEST(ZELrtengSystem, TraceAndScriptName) {
    TraceHost host;
    kw::Script script;
    // The -1 reaches the host as the word ON, and the 2 in the recorded text is the argument
    // count.
    script.Call(OP_TRACE, {I(-1), S("trace.log")}, true);
    script.Call(OP_GETNAME, {}, false, Result::String, "name");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(host.asked, std::vector<std::string>{"128 TRACE 2 ON trace.log"});
    // Trace is on even though the host refused the request; the refusal shows in the error code
    // 1234.
    EXPECT_TRUE(host.Trace);
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{1234});
    EXPECT_EQ(outcome["name"], script.folder / "prog.zel");
}

// A minute-long delay ends soon after a pause or a break from another thread.
TEST(ZELrtengSleep, EndsOnPauseAndBreak) {
    for (bool viaBreak : {false, true}) {
        ZelTestHost host;
        kw::Script script;
        script.Call(OP_SLEEP60000, {I(1)}, false);
        // Comes after the delay, so the missing text below proves that the script did not go on.
        script.KeepText("after", "slept");
        // The thread holds back until the engine reports that it is waiting, so the pause or break
        // meets a delay in progress and not a program still starting.
        std::thread other([&host, viaBreak] {
            while (!host.GetEngine()->waiting) std::this_thread::yield();
            if (viaBreak)
                host.Break();
            else
                host.Pause();
        });
        const auto started = std::chrono::steady_clock::now();
        const kw::Outcome outcome = script.Run(host);
        const auto took = std::chrono::steady_clock::now() - started;
        // Joined before host leaves scope, because the thread holds a reference to it.
        other.join();
        // Thirty seconds is half the delay: enough slack for a slow machine, but exceeded if the
        // delay ran its full minute.
        EXPECT_LT(took, std::chrono::seconds(30)) << (viaBreak ? "break" : "pause");
        EXPECT_EQ(outcome["after"], "<missing>") << "the script stays paused after the delay";
    }
}

// ---------------------------------------------------------------- string arrays

TEST(ZELrtengStringArrays, TextBufferOperations) {
    ZelTestHost host;
    kw::Script script;
    const std::string long300(300, 'x');
    // An array is treated as one text running across its elements: the full first element of 255
    // and "bcd" make 258 characters.
    const int32_t a = script.StrArray("a", 3, {std::string(255, 'a'), "bcd"});
    const int32_t b = script.StrArray("b", 3);
    const int32_t c = script.StrArray("c", 2, {"..xy..", ""});
    const int32_t d = script.StrArray("d", 2, {"  pad  "});
    script.Call(OP_STRARRCHARS, {kw::Ref(a)}, false, Result::Integer, "chars");
    // Positions 254 to 257 span the element border: two "a" from the first element and "bc" from
    // the second, giving "aabc".
    script.Call(OP_STRARRCOPY, {kw::Ref(b), kw::Ref(a), I(254), I(4)}, false, Result::Integer, "copied");
    // Appends all six characters of c to "aabc", so it must come before c is trimmed.
    script.Call(OP_STRARRPUSH, {kw::Ref(b), kw::Ref(c)}, false, Result::Integer, "pushed");
    script.Call(OP_STRARRTRIM, {kw::Ref(c), I(1), I('.')}, true);
    script.Call(OP_STRARRTRIM, {kw::Ref(d)}, true);
    script.Call(OP_STRARRTRIM, {kw::Ref(d), I(3)}, true);
    // Moves 250 characters from the front of a into d, leaving five "a" and "bcd". The cut to 3
    // then keeps "aaa" and empties the second element.
    script.Call(OP_STRARRPOP, {kw::Ref(d), kw::Ref(a), I(250)}, false, Result::Integer, "popped");
    script.Call(OP_STRARRTRUNC, {kw::Ref(a), I(3)}, false);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["chars"], "258");
    EXPECT_EQ(outcome["copied"], "4");
    EXPECT_EQ(outcome["pushed"], "6");
    EXPECT_EQ(outcome["b.1"], "aabc..xy..");
    EXPECT_EQ(outcome["c.1"], "..xy") << "STRRIGHT with a dot trims trailing dots only";
    EXPECT_EQ(outcome["d.1"], std::string(250, 'a'));
    EXPECT_EQ(outcome["a.1"], "aaa");
    EXPECT_EQ(outcome["a.2"], "");
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{ZELerror::ArgumentOutOfRange}) << "mode 3 is refused";
}

TEST(ZELrtengStringArrays, FlushEmptiesEveryElement) {
    ZelTestHost host;
    kw::Script script;
    const int32_t a = script.StrArray("a", 2, {"one", "two"});
    script.Call(OP_STRARRFLUSH, {kw::Ref(a)}, false);
    script.Call(OP_STRARRCHARS, {kw::Ref(a)}, false, Result::Integer, "chars");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["chars"], "0");
    EXPECT_EQ(outcome["a.1"], "");
    EXPECT_EQ(outcome["a.2"], "");
}

}  // namespace
