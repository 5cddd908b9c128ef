/*
 * Runs source text through the tokenizer and compares the tokens, rendered as one line of text,
 * and the warnings and errors that the host recorded. Open writes the bytes to a new file, Tokens
 * reads it to its end, Render turns a token into text, and Stream joins these steps for the common
 * case. The fixture's tests work on one compiler, one host and one pair of nested scopes, set up
 * afresh for each test. Reports pile up in the host, so a test that reads several sources has to
 * clear the lists before the next one.
 */
#include "Zeltoks.h"

#include "TempFolder.h"
#include "Zelbuild.h"
#include "Zelsyms.h"
#include "Zeltoks_keywords.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A compiler on a recording host with the root scope and the program's scope,
// reading sources written into a temporary folder.
class tokenfileTest : public ::testing::Test {
protected:
    tokenfileTest() {
        // Host commands are accepted unless a test says otherwise.
        host.KeywordGroups = ZELgroup::Core | ZELgroup::HostConnection;
    }


    // Opens `source` (raw bytes) as a new token file.
    std::unique_ptr<tokenfile> Open(const std::string& source) {
        // Each call gets its own file name (source1.zls, source2.zls), so a second source does not
        // overwrite one that is still being read.
        auto file = std::make_unique<tokenfile>(compiler);
        std::string name = folder.WriteFile("source" + std::to_string(++files) + ".zls", source);
        // The result is stored, not asserted, because an empty source is expected to fail. The
        // token file is returned in both cases, so a test that cares must look at opened before
        // its next Open or Stream.
        opened = file->open(name.c_str());
        return file;
    }

    // One token as "<id>:<text>", a string literal's value in quotes.
    static std::string Render(const token& t) {
        // A string literal keeps its value in secondText, so the general form below would not show
        // it.
        if (t.id == tokenid::StringLiteral) return "702:\"" + std::string(t.secondText.c_str()) + "\"";
        return std::to_string(t.id) + ":" + t.text.c_str();
    }

    // Every token up to and including end of file, looked up in scope 1.
    std::vector<token> Tokens(tokenfile& file) {
        // The limit of 1000 tokens ends the loop if end of file never comes; the test then fails
        // on its comparison and does not hang. Passing true asks for lookup of each word, which is
        // why names come out in capitals in the expected streams.
        std::vector<token> all;
        token t;
        do {
            file.gettoken(t, &program, true);
            all.push_back(t);
        } while (t.id != tokenid::EndOfFile && all.size() < 1000);
        return all;
    }

    // The token file is dropped on return, so this suits tests that need no more than the text and
    // the host's reports. A test that also asks the file for its number, count or scrambled state
    // calls Open itself.
    std::string Stream(const std::string& source) {
        auto file = Open(source);
        std::string out;
        for (const token& t : Tokens(*file)) out += (out.empty() ? "" : " | ") + Render(t);
        return out;
    }

    // Keeps the message texts alone, as copies: file and line take no part in the comparison, and
    // clearing the host's lists later does not change the result.
    std::vector<std::string> Texts(const std::vector<ZelTestHost::CompileReport>& messages) {
        std::vector<std::string> texts;
        for (const ZelTestHost::CompileReport& m : messages) texts.push_back(m.text);
        return texts;
    }

    // The order of these members matters. The compiler is built on the host, the tables are put
    // into the compiler next, and the two scopes come last, program inside root. Destruction runs
    // the other way, so nothing outlives what it refers to.
    TempFolder folder;
    ZelTestHost host;
    ZELc compiler{host, host};
    // The compiler owns its tables; the fixture names them.
    ZELctscopes& scopes = *(compiler.scopes = std::make_unique<ZELctscopes>());
    ZELctlabels& labels = *(compiler.labels = std::make_unique<ZELctlabels>());
    ZELctvars& variables = *(compiler.variables = std::make_unique<ZELctvars>(compiler));
    symboltree root{compiler};
    symboltree program{root};
    bool opened = false;
    int files = 0;
};

// The expected stream is written with numeric ids, so a changed id value shows up as a failure
// even where the source code uses the constant's name.
struct GoldenCase {
    const char* source;
    const char* tokens;
};

// A line starting with "@" holds statements; other text becomes a host command. Its string pieces
// and embedded names are separated by comma tokens that the source does not contain: A{X}{Y}B
// gives "A" , X , Y , "B". A trailing comma or ampersand, even with blanks after it, joins the
// next line with its leading blanks kept, so "SHOW DATA," and "  MORE " become one string.
TEST_F(tokenfileTest, GoldenTokenStreams) {
    const GoldenCase cases[] = {
        // Blank lines, blanks and comments give nothing; "@@" starts a comment.
        {"\n   \t\n! a comment\n@@ also a comment\n", "0:"},
        {"@set a = 1 + b2\n", "309:SET | 800:A | 1014:= | 700:1 | 1008:+ | 800:B2 | 0:"},
        {"@a<>b<=c>=d<e>f..g\n",
         "800:A | 1015:<> | 800:B | 1012:<= | 800:C | 1013:>= | 800:D | 1010:< | 800:E | 1011:> | "
         "800:F | 1027:.. | 800:G | 0:"},
        {"@x ~*/%-&^|,=()[]{};\n",
         "800:X | 1003:~ | 1005:* | 1006:/ | 1007:% | 1009:- | 1016:& | 1017:^ | 1018:| | 1022:, | "
         "1014:= | 1000:( | 1001:) | 1024:[ | 1025:] | 1028:{ | 1029:} | 1026:; | 0:"},
        {"@a mod b and not c\n", "800:A | 1007:MOD | 800:B | 1019:AND | 1004:NOT | 800:C | 0:"},
        // A backslash continues the statement on the next line.
        {"@set a = 1 \\\n+ 2\n", "309:SET | 800:A | 1014:= | 700:1 | 1008:+ | 700:2 | 0:"},
        // Two statements on one line; a comment after a statement.
        {"@a @b ! not read\n@c\n", "800:A | 800:B | 800:C | 0:"},
        {"@{\n", "1028:{ | 0:"},
        // Character literals; #0 is the empty string.
        {"@x #65 $41 #0\n", "800:X | 702:\"A\" | 702:\"A\" | 702:\"\" | 0:"},
        // Escapes only in back quotes.
        {"@x `A\\tB` \"A\\tB\" 'x`y'\n", "800:X | 702:\"A\tB\" | 702:\"A\\tB\" | 702:\"x`y\" | 0:"},
        {"@x `\\$41\\\\\\`\\n`\n", "800:X | 702:\"A\\`\n\" | 0:"},
        // The old end-of-subroutine marker; the rest of its line is a new line.
        {"!$$$$! @x\n", "134:!$$$$! | 800:X | 0:"},
        // Implicit host command lines.
        {"SHOW DATA\n", "167:HOSTCMD | 1000:implicit host line | 702:\"SHOW DATA\" | 1001:) | 0:"},
        {"SHOW DATA,\n  MORE {X}\n",
         "167:HOSTCMD | 1000:implicit host line | 702:\"SHOW DATA,  MORE \" | 1022:, | 800:X | "
         "1001:) | 0:"},
        {"{X} Y & \n Z\n",
         "167:HOSTCMD | 1000:implicit host line | 800:X | 1022:, | 702:\" Y &  Z\" | 1001:) | 0:"},
        {"A{X}{Y}B\n",
         "167:HOSTCMD | 1000:implicit host line | 702:\"A\" | 1022:, | 800:X | 1022:, | 800:Y | "
         "1022:, | 702:\"B\" | 1001:) | 0:"},
        {"A,{X} \n@b\n",
         "167:HOSTCMD | 1000:implicit host line | 702:\"A,\" | 1022:, | 800:X | 1022:, | 702:\" \" | "
         "1001:) | 800:B | 0:"},
        // A continued line ends at a comment line or a statement line.
        {"A,\n!c\n@b\n", "167:HOSTCMD | 1000:implicit host line | 702:\"A,\" | 1001:) | 800:B | 0:"},
        {"A,\n@b\n", "167:HOSTCMD | 1000:implicit host line | 702:\"A,\" | 1001:) | 800:B | 0:"},
        // CR LF line ends.
        {"A,\r\n  B\r\n@c\r\n",
         "167:HOSTCMD | 1000:implicit host line | 702:\"A,  B\" | 1001:) | 800:C | 0:"},
        {"A\n", "167:HOSTCMD | 1000:implicit host line | 702:\"A\" | 1001:) | 0:"},
    };
    // Tokens alone are compared here; warnings and errors from these sources go unchecked. EXPECT
    // lets the remaining cases run after a failure.
    for (const GoldenCase& c : cases) EXPECT_EQ(Stream(c.source), c.tokens) << c.source;
}

TEST_F(tokenfileTest, TokensCarryFileAndLine) {
    auto file = Open("\n@a\nSHOW,\n {X}\n@b \\\n c\n");
    std::vector<token> all = Tokens(*file);
    std::vector<int32_t> lines;
    for (const token& t : all) {
        EXPECT_EQ(t.file, file->fileNumber());
        lines.push_back(t.line);
    }
    // a; the host line and all its pieces on line 3; b; c after the continuation.
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 3, 3, 3, 3, 3, 3, 5, 6, 7}));
    // The count includes the end-of-file token, as the collected list does.
    EXPECT_EQ(file->tokenCount(), int32_t(all.size()));
}

TEST_F(tokenfileTest, ScrambledSourceGivesTheSameTokensAsItsPlainTwin) {
    // Covers an escape, a character literal, a comment, a continued host line and a byte above
    // 127, so that the readers for each of these are run on both forms.
    const std::string plain = "@set a = `x\\t` + #65 ! comment\nSHOW {A},\n  MORE\n@b \xE9\n";
    std::string scrambled = "\xFE\xFF\xFF\xFF";
    // Each byte after the four-byte marker has all its bits inverted: "@" (0x40) is stored as 0xBF
    // and a line feed (0x0A) as 0xF5. The marker itself stays as it is.
    for (char c : plain) scrambled += char(~static_cast<unsigned char>(c));

    std::string plainStream = Stream(plain);
    auto plainWarnings = Texts(host.compileWarnings);
    auto plainErrors = Texts(host.compileErrors);
    // Without clearing, the second run's reports would be added to those of the first and the
    // lists could not match.
    host.compileWarnings.clear();
    host.compileErrors.clear();
    auto file = Open(scrambled);
    EXPECT_TRUE(file->scrambled());
    std::string scrambledStream;
    for (const token& t : Tokens(*file)) scrambledStream += (scrambledStream.empty() ? "" : " | ") + Render(t);

    EXPECT_EQ(scrambledStream, plainStream);
    EXPECT_EQ(Texts(host.compileWarnings), plainWarnings);
    EXPECT_EQ(Texts(host.compileErrors), plainErrors);
}

TEST_F(tokenfileTest, OpenNeedsAtLeastOneByte) {
    // The path is handed to open directly because the Open helper would create the file.
    auto missing = std::make_unique<tokenfile>(compiler);
    EXPECT_FALSE(missing->open((folder / "missing.zls").c_str()));
    Open("");
    EXPECT_FALSE(opened);
    // The marker alone opens and ends at once.
    auto marker = Open("\xFE\xFF\xFF\xFF");
    // opened belongs to the latest Open call, so it has to be checked before another source is
    // read.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(marker->scrambled());
    EXPECT_EQ(Stream("\xFE\xFF\xFF\xFF"), "0:");
    // Fewer than four bytes cannot carry the marker.
    auto shortFile = Open("\xFE\xFF");
    EXPECT_TRUE(opened);
    EXPECT_FALSE(shortFile->scrambled());
}

// An error takes the place of the warning: with both options on, there is one error and no
// warning. With both off, the line is accepted without a report.
TEST_F(tokenfileTest, ImplicitHostCommandLinesFollowTheHostOptions) {
    struct Case {
        bool warn, error;
        size_t warnings, errors;
    };
    const Case cases[] = {{true, false, 1, 0}, {false, false, 0, 0}, {true, true, 0, 1}, {false, true, 0, 1}};
    for (const Case& c : cases) {
        host.compileWarnings.clear();
        host.compileErrors.clear();
        host.WarnImplicitHostCommands = c.warn;
        host.ErrorImplicitHostCommands = c.error;
        Stream("@a\n\n  DISPLAY X\n");
        const auto& reports = c.error ? host.compileErrors : host.compileWarnings;
        ASSERT_EQ(host.compileWarnings.size(), c.warnings);
        ASSERT_EQ(host.compileErrors.size(), c.errors);
        if (!reports.empty()) {
            EXPECT_EQ(reports[0].text, host.Text(64));
            EXPECT_EQ(reports[0].line, 3);
        }
    }
}

TEST_F(tokenfileTest, HostCommandOutsideTheKeywordGroupsIsAnError) {
    // With the host connection group missing, the HOSTCMD keyword that the tokenizer supplies for
    // a plain line is refused. The error therefore names HOSTCMD, a word that does not occur in
    // the source.
    host.KeywordGroups = ZELgroup::Core;
    host.WarnImplicitHostCommands = false;
    Stream("SHOW\n");
    ASSERT_EQ(host.compileErrors.size(), 1u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(97) + " - 'HOSTCMD'");
}

// The large values are chosen so that wrapping would give a believable result: 4294967361 is 2^32
// + 65 and would become "A", and 4294967297 is 2^32 + 1 and would become 1. A refused character
// literal yields no token at all, whereas a refused integer yields the value 0. The limits are 255
// for a character and 2147483647 for an integer.
TEST_F(tokenfileTest, NumbersTooLargeFor32BitsAreReportedNotWrapped) {
    struct Case {
        const char* source;
        const char* tokens;
        std::string error;  // the text after the message
    };
    const Case cases[] = {
        {"@x #4294967361\n", "800:X | 0:", host.Text(101) + " - '#4294967361'"},
        {"@x $100000041\n", "800:X | 0:", host.Text(101) + " - '$100000041'"},
        {"@x #256\n", "800:X | 0:", host.Text(101) + " - '#256'"},
        {"@x $100\n", "800:X | 0:", host.Text(101) + " - '$256'"},
        {"@x #255 $ff\n", "800:X | 702:\"\xFF\" | 702:\"\xFF\" | 0:", ""},
        {"@x 4294967297\n", "800:X | 700:0 | 0:", "Integer literal too large - '4294967297'"},
        {"@x 2147483648\n", "800:X | 700:0 | 0:", "Integer literal too large - '2147483648'"},
        {"@x 2147483647\n", "800:X | 700:2147483647 | 0:", ""},
        {"@x #x\n", "800:X | 800:X | 0:", host.Text(69)},
        {"@x $g\n", "800:X | 800:G | 0:", host.Text(70)},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        EXPECT_EQ(Stream(c.source), c.tokens) << c.source;
        // An empty text in the table means that no error may be reported.
        if (c.error.empty()) {
            EXPECT_TRUE(host.compileErrors.empty()) << c.source;
        } else {
            ASSERT_EQ(host.compileErrors.size(), 1u) << c.source;
            EXPECT_EQ(host.compileErrors[0].text, c.error);
        }
    }
}

TEST_F(tokenfileTest, StringLimitsAndBadEscapes) {
    struct Case {
        std::string source;
        std::string tokens;
        std::vector<int32_t> errors;
    };
    // 255 characters is the longest value a string literal takes.
    const std::string s255(255, 'x');
    // In the second case the string stops after 255 x's with error 91, y is read as a name, and
    // the quote that was meant to close the string opens a new one, empty and unclosed, hence the
    // second 91. In the fourth, 254 x's and one line feed fill the value and the second line feed
    // is dropped. A bad escape is left out and reading goes on behind it: `a\$4g` keeps "ag".
    const Case cases[] = {
        {"@x \"" + s255 + "\"\n", "800:X | 702:\"" + s255 + "\" | 0:", {}},
        // One character too many: the string ends, the rest is read as statement text.
        {"@x \"" + s255 + "y\"\n", "800:X | 702:\"" + s255 + "\" | 800:Y | 702:\"\" | 0:", {91, 91}},
        // A missing closing quote leaves the next line alone.
        {"@x \"abc\nSHOW\n", "800:X | 702:\"abc\" | 167:HOSTCMD | 1000:implicit host line | 702:\"SHOW\" | 1001:) | 0:", {91}},
        // Escapes that are not counted still cannot make the value longer than it holds.
        {"@x `" + std::string(254, 'x') + "\\n\\n`\n", "800:X | 702:\"" + std::string(254, 'x') + "\n\" | 0:", {91}},
        {"@x `a\\$4g`\n", "800:X | 702:\"ag\" | 0:", {34}},
        {"@x `a\\qb`\n", "800:X | 702:\"ab\" | 0:", {67}},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        std::string stream = Stream(c.source);
        EXPECT_EQ(stream, c.tokens);
        std::vector<std::string> expected;
        for (int32_t code : c.errors) expected.push_back(host.Text(code));
        // The printed source is cut to ten characters because some of these are over 255 long.
        EXPECT_EQ(Texts(host.compileErrors), expected) << c.source.substr(0, 10);
    }
}

TEST_F(tokenfileTest, IllegalCharactersAreReportedAndSkipped) {
    // A control character is a warning, shown by its code, while "?" and a single dot are errors.
    // None of them gives a token, and reading goes on to b.
    EXPECT_EQ(Stream("@a \x01? . b\n"), "800:A | 800:B | 0:");
    EXPECT_EQ(Texts(host.compileWarnings), (std::vector<std::string>{host.Text(63) + " '0x1' discarded"}));
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(63) + " '?'", host.Text(94)}));
}

TEST_F(tokenfileTest, EosubMarkerWarns) {
    // Other text after "!" is an ordinary comment and says nothing; this exact sequence is
    // recognized and reported.
    Stream("!$$$$!\n");
    EXPECT_EQ(Texts(host.compileWarnings), (std::vector<std::string>{host.Text(313)}));
}

TEST_F(tokenfileTest, EmbeddedNameNeedsItsClosingBrace) {
    // After the error X is still delivered and the host command still gets its closing
    // parenthesis, so the statement on the next line is read as usual.
    EXPECT_EQ(Stream("A {X\n@b\n"),
              "167:HOSTCMD | 1000:implicit host line | 702:\"A \" | 1022:, | 800:X | 1001:) | 800:B | 0:");
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(30)}));
}

TEST_F(tokenfileTest, LongHostLinesAreNotCutSilently) {
    // 300 characters are more than the 255 one string can hold; a single error is expected for the
    // whole line.
    std::string line(300, 'x');
    Stream(line + "\n");
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(74)}));
}

TEST_F(tokenfileTest, LongNamesAreCutWhenLookedUp) {
    // 31 letters is one more than a name may have. The token holds the 30 kept letters in
    // capitals, but the warning quotes the name as it was typed.
    std::string name(31, 'n');
    EXPECT_EQ(Stream("@" + name + "\n"), "800:" + std::string(30, 'N') + " | 0:");
    EXPECT_EQ(Texts(host.compileWarnings),
              (std::vector<std::string>{host.Text(312) + " - '" + name + "' to '" + std::string(30, 'n') + "'"}));
}

TEST_F(tokenfileTest, PeekExpectRelookupAndSkipline) {
    // The first line is used up token by token, and the tests below depend on that order.
    auto file = Open("@integer count count 7\n@x y\n@z\n");
    token t;
    EXPECT_EQ(file->gettoken(t, &program, true), 302);  // INTEGER
    // Peeking leaves the token to be read again. The name is not declared yet, so it comes back as
    // a plain Name with value -1.
    EXPECT_EQ(file->peektoken(t, &program), tokenid::Name);
    EXPECT_EQ(t.value, -1);
    token declared;
    declared.set("count", tokenkind::Name, tokenid::IntegerVariable, file->fileNumber(), 1, 0, "", returntype::Integer);
    ASSERT_NE(program.Add(declared, false, 0), nullptr);
    // The pushed-back "count" was looked up before the declaration, so it must be looked up again
    // to become an integer variable. The second "count" has not been read yet and finds the
    // declaration by itself.
    file->relookup(&program);
    EXPECT_EQ(file->gettoken(t, &program, true), tokenid::IntegerVariable);
    EXPECT_EQ(file->expect(&t, tokenid::IntegerVariable, "a variable name", &program), tokenid::IntegerVariable);
    // A pushed-back literal is no word and stays what it is.
    EXPECT_EQ(file->peektoken(t, &program), tokenid::IntegerLiteral);
    file->relookup(&program);
    // On a mismatch expect reports the error and returns the id it really met, not the one asked
    // for.
    EXPECT_EQ(file->expect(&t, tokenid::StringLiteral, "a string", &program), tokenid::IntegerLiteral);
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(95) + " - '7' expected a string"}));
    // After an error the rest of the line is skipped.
    EXPECT_EQ(file->gettoken(t, &program, true), tokenid::Name);
    EXPECT_STREQ(t.text.c_str(), "X");
    // Drops y, so the next token comes from the third line.
    file->skipline();
    EXPECT_EQ(file->gettoken(t, &program, true), tokenid::Name);
    EXPECT_STREQ(t.text.c_str(), "Z");
    EXPECT_EQ(file->gettoken(t, &program, true), tokenid::EndOfFile);
    // Reading past the end is allowed and gives end of file again.
    EXPECT_EQ(file->gettoken(t, &program, true), tokenid::EndOfFile);
}

TEST_F(tokenfileTest, WordsAreLookedUpOnlyWhenAsked) {
    auto file = Open("@set set\n");
    token t;
    file->gettoken(t, &program, true);  // the first word of a statement is always looked up
    EXPECT_EQ(t.id, 309);
    // The same word as before, but without lookup: it stays a Name and keeps its small letters,
    // where the first one became keyword 309 in capitals.
    file->gettoken(t, &program, false);
    EXPECT_EQ(t.id, tokenid::Name);
    EXPECT_STREQ(t.text.c_str(), "set");
}

TEST(tokenfile, FileNumbersAreUniqueAcrossThreads) {
    ZelTestHost host;
    ZELc compiler{host, host};
    constexpr int Threads = 8;
    constexpr int PerThread = 200;
    // Sized before the threads start, so each can append to its own list without a lock and no
    // list is moved meanwhile.
    std::vector<std::vector<int32_t>> numbers(Threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < Threads; ++i) {
        workers.emplace_back([&compiler, &numbers, i] {
            for (int n = 0; n < PerThread; ++n) numbers[i].push_back(tokenfile(compiler).fileNumber());
        });
    }
    // The lists may be read once all threads have ended.
    for (std::thread& w : workers) w.join();
    std::set<int32_t> all;
    for (const auto& list : numbers) {
        // Numbers rise within one thread but may have gaps, since other threads draw from the same
        // sequence. The set then shows that all 8 * 200 = 1600 are different.
        for (size_t n = 1; n < list.size(); ++n) EXPECT_GT(list[n], list[n - 1]);
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), size_t(Threads * PerThread));
    // A library's token file takes the next number too.
    auto main = std::make_unique<tokenfile>(compiler);
    // Kept as a plain pointer because ownership moves to the library below.
    tokenfile* mainFile = main.get();
    tokenfile library(compiler);
    library.setParent(std::move(main));
    // The difference is exactly 1 because the worker threads have ended and nothing else draws a
    // number in between.
    EXPECT_EQ(library.fileNumber(), mainFile->fileNumber() + 1);
    EXPECT_EQ(library.parent(), mainFile);
    // releaseParent hands ownership back; the main file is deleted at the end of this statement,
    // so mainFile must not be used afterwards.
    EXPECT_EQ(library.releaseParent().get(), mainFile);
    EXPECT_EQ(library.parent(), nullptr);
}

}  // namespace
