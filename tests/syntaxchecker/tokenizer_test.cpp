// The tokenizer, its scanners, the token ring and the keyword table.
#include <gtest/gtest.h>

#include <cstring>

#include "CheckerRig.h"

using namespace kasyntax;

namespace {

// Checks how one line of a command file is cut into tokens and which messages that shows. Tokenise
// runs a line through a new checker, collects the message texts while it scans and then empties
// the token ring into a Scanned result. The table-driven FirstToken cases compare the first token
// and the complete list of messages, while the plain tests look at whole lines, the ring by itself
// and the keyword table. KeywordMessages drives the checker directly instead, because it needs
// errors and warnings apart.
struct Scanned {
    std::vector<token> tokens;
    std::vector<std::string> messages;  // bare texts of what was shown
};

// The ring is read only after the whole line has been scanned, so all tokens of the line must fit
// in it at once; the overflow test relies on this.
Scanned Tokenise(std::string line, const CheckOptions& options = {}) {
    checker c;
    ApplyOptions(c, options);
    Scanned result;
    c.OnMessage = [&](const checkmessage& m) { result.messages.push_back(m.text); };
    c.tokenise(line);
    token t;
    while (c.tokens().gettoken(t)) result.tokens.push_back(t);
    return result;
}

std::string Describe(const token& t) {
    return std::to_string(t.kind) + "/" + std::to_string(t.id) + " '" + t.text + "' " + std::to_string(t.value);
}

// The first token of a line, and everything the line showed.
struct TokenCase {
    const char* line;
    int mode;
    int kind;
    int id;
    const char* text;
    int value;  // checked unless kAnyValue
    const char* message;  // nullptr: nothing shown
};
constexpr int kAnyValue = 0x7fffffff;

class FirstToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FirstToken, ScansAsExpected) {
    const TokenCase& c = GetParam();
    CheckOptions options;
    options.mode = c.mode;
    const Scanned s = Tokenise(c.line, options);
    // Stops here on an empty list, since tokens[0] is read next. Bad input in these tables still
    // leaves a token, of kind 0 and id 0, holding the text scanned so far.
    ASSERT_FALSE(s.tokens.empty()) << c.line;
    const token& t = s.tokens[0];
    EXPECT_EQ(t.kind, c.kind) << Describe(t);
    EXPECT_EQ(t.id, c.id) << Describe(t);
    EXPECT_STREQ(t.text, c.text) << Describe(t);
    if (c.value != kAnyValue) {
        EXPECT_EQ(t.value, c.value) << Describe(t);
    }
    // The whole list is compared, so a case without a message also fails when something unexpected
    // is shown.
    const std::vector<std::string> expected = c.message != nullptr ? std::vector<std::string>{c.message}
                                                                   : std::vector<std::string>{};
    EXPECT_EQ(s.messages, expected);
}

// 2147483647 is accepted and one more is a bad integer, in decimal as in hexadecimal ($7fffffff
// against $80000000). What follows matters too: 12abc at the end of the line becomes id 703, but
// with a comma after it the same text is refused. The cases are named by index because googletest
// does not allow characters such as $ or # in test names.
INSTANTIATE_TEST_SUITE_P(Numbers, FirstToken, ::testing::Values(
    TokenCase{"2147483647", 2, 7, 701, "2147483647", 2147483647, nullptr},
    TokenCase{"2147483648", 2, 0, 0, "2147483648", 0, "Bad integer"},
    TokenCase{"10000000000", 2, 0, 0, "10000000000", 0, "Bad integer"},
    TokenCase{"$7fffffff", 2, 7, 701, "$7FFFFFFF", 0x7fffffff, nullptr},
    TokenCase{"$80000000", 2, 0, 0, "$80000000", 0, "Bad integer"},
    TokenCase{"$x", 2, 0, 0, "$", 0, "Bad integer"},
    TokenCase{"#65", 2, 7, 701, "#65", 65, nullptr},
    TokenCase{"#{code}", 2, 8, 801, "#{code}", -1, nullptr},
    TokenCase{"#{1x}", 2, 0, 0, "#{1x}", 0, "Bad integer"},
    TokenCase{"12abc", 2, 7, 703, "12abc", -1, nullptr},
    TokenCase{"12abc,", 2, 0, 0, "12abc", 0, "Bad integer"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A plain string's value is its length without the quotes: "a { b" gives 5. A brace followed by a
// blank stays text and draws a warning, whereas a substitution broken by a blank, as in "a{b c}",
// ends the token at "a" as a bad string. Mode 1 refuses back quotes with a message but still
// delivers the string, and takes a substitution silently.
INSTANTIATE_TEST_SUITE_P(Strings, FirstToken, ::testing::Values(
    TokenCase{"\"a b\"", 2, 7, 700, "a b", 3, nullptr},
    TokenCase{"`x`", 2, 7, 700, "x", 1, nullptr},
    TokenCase{"`x`", 1, 7, 700, "x", 1, "Back quoted strings not available in this version"},
    TokenCase{"\"a{b}c\"", 2, 8, 801, "a{b}c", -1, "String includes a variable substitution"},
    TokenCase{"\"a{b}c\"", 1, 8, 801, "a{b}c", -1, nullptr},
    TokenCase{"\"a { b\"", 2, 7, 700, "a { b", 5, "{ found in string - possible variable substitution"},
    TokenCase{"\"a{b c}\"", 2, 0, 0, "a", 0, "Bad string"},
    TokenCase{"\"open", 2, 0, 0, "open", 0, "Bad string"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Keywords come out in lower case and plain variables in upper case, while a name with a
// substitution keeps its case and gets id 801 instead of 800. In mode 1 "connect" is not a
// keyword: alone it is an ordinary variable, after "@" an invalid command. "@length" fails
// although its text comes out in lower case like a keyword's, unlike that of the unknown
// "@nosuch".
INSTANTIATE_TEST_SUITE_P(Names, FirstToken, ::testing::Values(
    TokenCase{"FILEOPEN", 2, 1, 28, "fileopen", kAnyValue, nullptr},
    TokenCase{"counter_1", 2, 8, 800, "COUNTER_1", -1, nullptr},
    TokenCase{"a[i]", 2, 8, 800, "A[I]", -1, nullptr},
    TokenCase{"a{b}", 2, 8, 801, "a{b}", -1, "Variable includes a variable substitution"},
    TokenCase{"{a{b}}", 2, 8, 801, "{a{b}}", -1, nullptr},
    TokenCase{"a}", 2, 0, 0, "a", 0, "Bad identifier"},
    TokenCase{"{{{{{{{{{{{{x}}}}}}}}}}}}", 2, 0, 0, "{{{{{{{{{{{", 0, "Bad variable substitution"},
    TokenCase{"then", 2, 6, 600, "then", kAnyValue, nullptr},
    TokenCase{"XOR", 2, 9, 1019, "xor", kAnyValue, nullptr},
    TokenCase{"connect", 1, 8, 800, "CONNECT", -1, nullptr},
    TokenCase{"@SEND", 2, 1, 74, "send", kAnyValue, nullptr},
    TokenCase{"@if", 2, 2, 214, "if", kAnyValue, nullptr},
    TokenCase{"@{cmd}", 2, 2, 228, "{cmd}", -1, nullptr},
    TokenCase{"@connect", 1, 0, 0, "CONNECT", 0, "ERROR - Not a valid command name"},
    TokenCase{"@length", 2, 0, 0, "length", 0, "ERROR - Not a valid command name"},
    TokenCase{"@nosuch", 2, 0, 0, "NOSUCH", 0, "ERROR - Not a valid command name"},
    TokenCase{"@", 2, 0, 0, "", 0, "Bad command"},
    TokenCase{"!$$$$!", 2, 1, 1, "!$$$$!", 0, nullptr}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Tokenise, OperatorsAndPunctuation) {
    const Scanned s = Tokenise("( ) ~ * / + - < > <= >= = <> & ^ | ,");
    std::vector<int> ids;
    for (const token& t : s.tokens) {
        EXPECT_EQ(t.kind, kOperator);
        EXPECT_EQ(t.value, -1);
        ids.push_back(t.id);
    }
    // The two-character operators must be taken whole: "<=" is the single id 1011, not 1009
    // followed by 1013.
    EXPECT_EQ(ids, (std::vector<int>{1000, 1001, 1003, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014,
                                     1015, 1016, 1017, 1021}));
    EXPECT_TRUE(s.messages.empty());

    CheckOptions kavane;
    kavane.mode = 1;
    // Mode 1 complains about the tilde but still delivers its token, so the scan of the line is
    // not cut short.
    const Scanned tilde = Tokenise("~", kavane);
    ASSERT_EQ(tilde.tokens.size(), 1u);
    EXPECT_EQ(tilde.tokens[0].id, 1003);
    EXPECT_EQ(tilde.messages, std::vector<std::string>{"~ not supported in this version"});
}

TEST(Tokenise, CommentsAndStrayCharacters) {
    // "!" starts a comment; "!$" drops only the "!" so "$1" is a number.
    Scanned s = Tokenise("@send(1) ! (2 ~");
    // The four are @send, the opening parenthesis, 1 and the closing one; the tilde and the rest
    // after "!" are never scanned.
    EXPECT_EQ(s.tokens.size(), 4u);
    s = Tokenise("x !$1");
    ASSERT_EQ(s.tokens.size(), 2u);
    EXPECT_EQ(s.tokens[1].id, 701);
    EXPECT_EQ(s.tokens[1].value, 1);

    // "@@" in the middle of a line: a comment in the main program's mode,
    // a second "@" scanned on its own in Kavane 6.21.
    s = Tokenise("@stop @@ old comment");
    EXPECT_EQ(s.tokens.size(), 1u);
    EXPECT_EQ(s.messages, std::vector<std::string>{"Old style comment @@ replaced with !@"});
    CheckOptions kavane;
    kavane.mode = 1;
    s = Tokenise("@stop @@quit", kavane);
    ASSERT_EQ(s.tokens.size(), 2u);
    EXPECT_STREQ(s.tokens[1].text, "quit");

    // An invalid character leaves no token; the scan goes on after it.
    s = Tokenise("a ; b");
    ASSERT_EQ(s.tokens.size(), 2u);
    EXPECT_EQ(s.messages, std::vector<std::string>{"Invalid character"});
}

TEST(Tokenise, RingOverflowIsReportedPerDroppedToken) {
    std::string line;
    // 203 names against a ring that holds 200: the first 200 stay and each of the last three is
    // dropped with its own message.
    for (int i = 0; i < 203; ++i) line += "a ";
    const Scanned s = Tokenise(line);
    EXPECT_EQ(s.tokens.size(), 200u);
    EXPECT_EQ(s.messages, std::vector<std::string>(3, "Internal Error - Token FIFO Overflow"));
}

TEST(TokenRing, EmptyRingGivesTheEmptyTokenAndTextsAreCut) {
    tokenfifo fifo;
    token t;
    // Filled with other values first, so that the checks below show gettoken clearing the token
    // when the ring is empty, not just returning false.
    t.kind = 7;
    t.settext(std::string(300, 'x'));
    EXPECT_EQ(std::strlen(t.text), 127u);
    EXPECT_FALSE(fifo.gettoken(t));
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.value, 0);
    EXPECT_STREQ(t.text, "");

    // The ring wraps around its end.
    for (int round = 0; round < 3; ++round) {
        // Each round puts in 150 and takes out 150, so the ring never holds more than its 200, yet
        // the second round already runs past its end (150 + 150 = 300).
        for (int i = 0; i < 150; ++i) {
            token n;
            n.value = i;
            // A positive result means the token was stored.
            ASSERT_GT(fifo.pushtoken(n), 0);
        }
        for (int i = 0; i < 150; ++i) {
            ASSERT_TRUE(fifo.gettoken(t));
            ASSERT_EQ(t.value, i);
        }
    }
    EXPECT_EQ(fifo.tokencount(), 0);
}

TEST(KeywordTable, IsSortedAndPairsCommandsWithTheirFunctions) {
    checker c;
    int errors = 0;
    c.OnMessage = [&](const checkmessage&) { ++errors; };
    // The table check reports what it finds through OnMessage, so a table in order shows nothing.
    c.checkkeywordtable();
    EXPECT_EQ(errors, 0);

    // The five names of a command and a function: command row first.
    for (const char* name : {"getdate", "getdir", "geterrorflag", "savedir", "sendwaitfor"}) {
        // The lookup has to land on the first of two rows with the same name; the function is then
        // expected at row + 1, and a table sorted the other way round would break that.
        const int row = lookupkeyword(name);
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(keywordkind(row), kCommand) << name;
        EXPECT_STREQ(keywordname(row + 1), name);
        EXPECT_GE(keywordkind(row + 1), kBoolFunction) << name;
        EXPECT_LE(keywordkind(row + 1), kTextFunction) << name;
    }
    // Rows outside the table give neutral answers instead of being read: an empty name, a minimum
    // of -1 and kind 0.
    EXPECT_EQ(std::string(keywordname(-1)), "");
    EXPECT_EQ(keywordmin(kKeywordCount), -1);
    EXPECT_EQ(keywordkind(kKeywordCount), 0);

    std::string name = "SendWaitFor";
    // Case does not matter to the search, and asking for a kind skips the command row of the same
    // name. A name that exists only with another kind gives -1, as the next check shows.
    EXPECT_EQ(c.findkeywordofkind(name, kIntFunction), lookupkeyword("sendwaitfor") + 1);
    EXPECT_EQ(c.findkeywordofkind("pos", kCommand), -1);
}

struct KeywordMessageCase {
    const char* line;
    int mode;
    bool compat;
    bool y2k;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

class KeywordMessages : public ::testing::TestWithParam<KeywordMessageCase> {};

TEST_P(KeywordMessages, FollowTheOptions) {
    const KeywordMessageCase& k = GetParam();
    checker c;
    c.checkmode = k.mode;
    c.showcompat = k.compat;
    c.showy2k = k.y2k;
    c.showwarnings = true;
    std::vector<std::string> errors, warnings;
    // Sorted by kind, because the options decide both whether a message appears and whether it is
    // an error or a warning.
    c.OnMessage = [&](const checkmessage& m) {
        (m.kind == messagekind::error ? errors : warnings).push_back(m.text);
    };
    std::string line = k.line;
    c.tokenise(line);
    EXPECT_EQ(errors, k.errors);
    EXPECT_EQ(warnings, k.warnings);
}

// The same command is run with an option on and off to show that its message depends on that
// option alone. With compatibility messages on, a command that must be removed is an error, the
// others are warnings. The last case has both options on, yet a name that is no command in mode 1
// shows just the one error.
INSTANTIATE_TEST_SUITE_P(Keywords, KeywordMessages, ::testing::Values(
    KeywordMessageCase{"@autodial", 2, false, false, {}, {}},
    KeywordMessageCase{"@autodial", 2, true, false,
                       {"@autodial is not implemented in Qorvane. This command must be removed."}, {}},
    KeywordMessageCase{"@title", 2, true, false, {},
                       {"@title is not implemented in Qorvane. Consider removing this command."}},
    KeywordMessageCase{"@mode", 2, true, false, {},
                       {"Mode types are different between Kavane and Qorvane. See Manual for details."}},
    KeywordMessageCase{"@window", 2, true, false, {},
                       {" window is different between Kavane and Qorvane. See Manual for details."}},
    KeywordMessageCase{"@delay", 2, false, true, {}, {"Check for potential Y2K impact of using delay"}},
    KeywordMessageCase{"@delay", 2, false, false, {}, {}},
    KeywordMessageCase{"@connect", 1, true, true, {"ERROR - Not a valid command name"}, {}}));

}  // namespace
