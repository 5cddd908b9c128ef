// The line reader, seen from what a command file sends to the network
// element: continuation, comments, line limits, stray bytes, and the braced
// variable names of host-command lines.
#include "kavane_host.h"

#include <gtest/gtest.h>

namespace {

using Commands = std::vector<std::string>;

// Matches a part of a text, so rows can leave out details of a message; with no texts at all the
// answer is false.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

struct ReaderCase {
    const char* name;
    // A std::string rather than a C string, because one row has a zero byte in the middle of its
    // file.
    std::string text;
    Commands sent;
    const char* error;    // a part of an error text, or null for none
    const char* warning;  // a part of a warning text, or null
};

class KavaneReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(KavaneReader, SendsWhatTheFileSays) {
    const ReaderCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    // Loading must succeed in every row, including those whose lines are then refused.
    ASSERT_TRUE(host.LoadText(folder, row.text));
    // The result is not checked, as some rows end the script early; the commands sent show how far
    // it got.
    host.Run(1);
    EXPECT_EQ(host.commands, row.sent);
    if (row.error != nullptr) {
        EXPECT_TRUE(AnyContains(host.errors, row.error)) << row.error;
    } else {
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    }
    // A null warning checks nothing, whereas a null error demands that there were none.
    if (row.warning != nullptr) {
        EXPECT_TRUE(AnyContains(host.warnings, row.warning)) << row.warning;
    }
}

// Exactly at the limit; the row that adds one more letter makes 256 and ends the script.
const std::string Long255(255, 'x');

// A trailing & or comma stays in the joined line, and only the blanks around the break go. The
// joined line has its own limit: 200 letters, the comma and 60 letters make 261, though each line
// alone would fit. After a host command @@ is sent as text, while on a keyword line it starts a
// comment. The zero-byte row gives its length explicitly, since a C string would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Files, KavaneReader,
    ::testing::Values(
        ReaderCase{"CommentsAndBlankLines", "! comment\n\n  A  \n@@ note\n\t\nB @@ trailing\n",
                   {"A", "B @@ trailing"}, nullptr, nullptr},
        ReaderCase{"AmpersandJoinsWithNothingBetween", "DISPLAY A&  \n   B\nC\n", {"DISPLAY A&B", "C"},
                   nullptr, nullptr},
        ReaderCase{"CommaJoinsAndCrLfEndsLines", "CMD 1,\r\n2,\r\n3\r\nD\r\n", {"CMD 1,2,3", "D"}, nullptr,
                   nullptr},
        ReaderCase{"HostContinuationMustNotBeAKeyword", "CMD&\n@CAT\nX\n", {},
                   "Continuing host command line must not commence with @ or !", nullptr},
        ReaderCase{"KeywordContinuationMustNotBeAComment", "@CAT(1,\n!x\nY\n", {},
                   "Continuing script command line must not commence with @ or !", nullptr},
        ReaderCase{"ACommaInsideACommentDoesNotContinue", "  \t@TITLE @@ not this,\nNEXT\n", {"NEXT"}, nullptr,
                   "ZEL: Keyword not implemented by application \"@TITLE\""},
        ReaderCase{"AKeywordLineContinues", "@TITLE(a,\n  b)\nNEXT\n", {"NEXT"}, nullptr, "@TITLE"},
        ReaderCase{"ALineOf255IsAccepted", Long255 + "\nB\n", {Long255, "B"}, nullptr, nullptr},
        ReaderCase{"ALineOf256EndsTheScript", Long255 + "y\nB\n", {}, "Line exceeds 255 character per line limit",
                   nullptr},
        ReaderCase{"AJoinedLineOver255EndsTheScript", std::string(200, 'a') + ",\n" + std::string(60, 'b') + "\nC\n",
                   {}, "Concatenated string exceeds character limit - script or host command longer than 255",
                   nullptr},
        ReaderCase{"ControlBytesAreDropped", std::string("CM\aD\n\x01X\n"), {"CMD", "X"}, nullptr,
                   "Illegal character '0x7' discarded"},
        ReaderCase{"ANulIsAControlByteToo", std::string("A\nS\0AY\n", 8), {"A", "SAY"}, nullptr,
                   "Illegal character '0x0' discarded"},
        ReaderCase{"HighBytesPassUnchanged", "\xE4\xFF\xB0\n", {"\xE4\xFF\xB0"}, nullptr, nullptr},
        ReaderCase{"TheLastLineNeedsNoLineFeed", "A\nB", {"A", "B"}, nullptr, nullptr},
        ReaderCase{"AnUnknownKeywordHaltsTheScript", "A\n@FROBNICATE(1)\nB\n", {"A"},
                   "Unrecognised command or function \"FROBNICATE(1)\"", nullptr},
        ReaderCase{"UnbalancedQuotesInAHostLineAreSent", "SAY \"hello\nB'\n", {"SAY \"hello", "B'"}, nullptr,
                   nullptr},
        ReaderCase{"AnUnclosedBraceIsSent", "SET {X\n", {"SET {X"}, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Names match whatever their case, so {a} takes the value of A. An undefined name keeps its
// braces, and nothing after @@ is replaced, although that part is still sent.
TEST(KavaneReader, BracedNamesInAHostLine) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "DO {a} {B} {MISSING} @@ {A}\n"));
    // The variables are created after the load, so the replacement has to happen when the line
    // runs.
    KAIvariablelist& variables = host.Engine().Variables();
    // The second brace is replaced before the first: A's value, which names
    // B in braces, is not replaced again.
    variables.Create("A", 1, 1)->Value() = "{B}";
    variables.Create("B", 1, 1)->Value() = "two";
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"DO {B} two {MISSING} @@ {A}"});
}

// {I} becomes 2, which gives X{N2}, and N2 then gives X=ok. Replacing the outer braces first would
// look for a name that still contains a brace.
TEST(KavaneReader, NestedBracesReplaceTheInnerNameFirst) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "X{N{I}}\n"));
    KAIvariablelist& variables = host.Engine().Variables();
    variables.Create("I", 1, 1)->Value() = "2";
    variables.Create("N2", 1, 1)->Value() = "=ok";
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"X=ok"});
}

TEST(KavaneReader, ASubstitutionTooLongSendsNothing) {
    TempFolder folder;
    KavaneHost host;
    // Makes the host answer the run-time error with stop = false, so that the script gets to NEXT.
    host.goOnAfterErrors = true;
    ASSERT_TRUE(host.LoadText(folder, "SEND {BIG}\nNEXT\n"));
    // SEND {BIG} has 10 characters; taking out the 5 of {BIG} and putting in 251 gives 256, one
    // over the limit.
    host.Engine().Variables().Create("BIG", 1, 1)->Value() = std::string(251, 'z').c_str();
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"NEXT"});
    EXPECT_TRUE(AnyContains(host.errors, "Var Sub Result Too Large: trying to sub {BIG}. Length before =  10 Length After = 256"))
        << host.errors.front();
}

TEST(KavaneReader, ARefusedHostCommandRaisesTheFlagAndGoesOn) {
    TempFolder folder;
    KavaneHost host;
    // The host records a command before asking for the answer, so the refused A still appears
    // among the commands.
    host.onCommand = [](const std::string& command) { return command != "A"; };
    host.LastError = 0;
    ASSERT_TRUE(host.LoadText(folder, "A\nB\n"));
    // Set after the load, so that only the run could change it; a refusal must neither overwrite
    // this code nor call RuntimeError.
    host.LastError = 1234;
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    EXPECT_EQ(host.LastError, 1234) << "the previous code is kept";
    EXPECT_TRUE(host.runtimeErrors.empty());
}

TEST(KavaneReader, ImplicitHostCommandsFollowTheHostsOptions) {
    TempFolder folder;
    KavaneHost host;
    // The host's constructor turns this warning off, so the test has to turn it on again.
    host.WarnImplicitHostCommands = true;
    ASSERT_TRUE(host.RunText(folder, "A\n"));
    EXPECT_EQ(host.commands, Commands{"A"});
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Implicit host command"});

    host.ErrorImplicitHostCommands = true;
    ASSERT_TRUE(host.RunText(folder, "B\nC\n"));
    // The host keeps its lists across loads, so the single A is from the first run, and B and C
    // added nothing.
    EXPECT_EQ(host.commands, Commands{"A"}) << "refused lines send nothing and the script goes on";
    // One error for each refused line shows that the script did not stop at B.
    EXPECT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.LastError, 64);
}

TEST(KavaneReader, ErrorsCarryTheLineTheyOccurredOn) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.RunText(folder, "! one\n\nA\n@@ four\n@CAT\n"));
    ASSERT_EQ(host.errorLines.size(), 1u);
    EXPECT_EQ(host.errorLines[0], 5);
}

TEST(KavaneReader, CommentStartsOutsideQuotesOnly) {
    // Positions count from 0, and the @@ inside the quotes at 6 is passed over.
    EXPECT_EQ(KAIrteng::FindCommentStart("SAY \"a@@b\" @@ c"), 11);
    // A doubled quote closes the text and opens it again at once, so the scan is outside quotes
    // when it reaches the ! at 10.
    EXPECT_EQ(KAIrteng::FindCommentStart("X 'it''s' ! note"), 10);
    EXPECT_EQ(KAIrteng::FindCommentStart("A !$$$$! B"), -1);
    EXPECT_EQ(KAIrteng::FindCommentStart("A `!` B"), -1);
    // A quote that is never closed hides the rest of the line, so no comment is found.
    EXPECT_EQ(KAIrteng::FindCommentStart("\"unclosed @@"), -1);
}

}  // namespace
