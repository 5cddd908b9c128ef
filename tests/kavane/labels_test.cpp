// Labels, jumps and subroutines, run as command files.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Commands = std::vector<std::string>;

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

struct JumpCase {
    const char* name;
    std::string text;
    Commands sent;
    const char* error;  // null: none
};

class KavaneJumps : public ::testing::TestWithParam<JumpCase> {};

TEST_P(KavaneJumps, Scripts) {
    const JumpCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.RunText(folder, row.text));
    EXPECT_EQ(host.commands, row.sent);
    if (row.error == nullptr)
        EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    else
        EXPECT_TRUE(AnyContains(host.errors, row.error)) << (host.errors.empty() ? "no error" : host.errors[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, KavaneJumps,
    ::testing::Values(
        // The second jump finds L1 above it by wrapping round to the top.
        JumpCase{"ForwardAndBack",
                 "A\n@GOTO L2\nSKIP\n@LABEL L1\nB\n@goto l3\n@LABEL L2\nC\n@GOTO L1\n@LABEL L3\nD\n",
                 {"A", "C", "B", "D"}, nullptr},
        JumpCase{"ALabelDefinedTwiceIsFoundBelowFirst",
                 "@GOTO START\n@LABEL X\nABOVE\n@GOTO END\n@LABEL START\n@GOTO X\nNOT\n@LABEL X\nBELOW\n"
                 "@LABEL END\n",
                 {"BELOW"}, nullptr},
        JumpCase{"ALabelInACommentIsNoLabel", "@GOTO X\nA\nB @@ @LABEL X\nC\n", {"A", "B @@ @LABEL X", "C"},
                 "Expected a label name for parameter"},
        JumpCase{"AMissingNameIsRefused", "@GOTO\nA\n", {"A"}, "Expected a label name for parameter"},
        JumpCase{"SubroutineReturnsAfterItsCall",
                 "@GOSUB S\nBACK\n@GOSUB S\n@GOTO END\n@LABEL S\nIN\n@RETURN\n@LABEL END\n",
                 {"IN", "BACK", "IN"}, nullptr},
        JumpCase{"ReturnWithoutGosubGoesOn", "@RETURN\nA\n", {"A"}, "@RETURN without @GOSUB"},
        JumpCase{"ALabelNameIsLettersDigitsAndBrackets", "@LABEL A-B\nA\n@LABEL A[1]_2\n", {"A"},
                 "Valid label name expected to follow LABEL command"}),
    [](const auto& info) { return std::string(info.param.name); });

// An endless jump loop halts when the host pauses the script; a label whose
// LABEL line ran is answered from the cache, never from a later line.
TEST(KavaneLabels, AnEndlessLoopPausesAndTheCacheWins) {
    TempFolder folder;
    KavaneHost host;
    host.onCommand = [&](const std::string&) {
        if (host.commands.size() == 3) host.Pause();
        return true;
    };
    ASSERT_TRUE(host.RunText(folder, "@LABEL L1\nTOP\n@GOTO L1\n@LABEL L1\nBELOW\n"));
    EXPECT_EQ(host.commands, (Commands{"TOP", "TOP", "TOP"}));
    EXPECT_TRUE(host.ScriptLoaded);
}

// A hundred nested calls are kept; the next ones still jump but keep no way
// back, so the innermost RETURN unwinds the hundred callers and no more.
TEST(KavaneLabels, GosubNestsAHundredDeep) {
    TempFolder folder;
    KavaneHost host;
    host.onCommand = [&](const std::string&) {
        if (host.commands.size() == 103) host.Pause();
        return true;
    };
    ASSERT_TRUE(host.RunText(folder, "@LABEL R\nDOWN\n@GOSUB R\nUP\n@RETURN\n@LABEL UNWIND\n@RETURN\n"));
    EXPECT_EQ(host.Engine().state.gosubStack->count(), 100);
    EXPECT_EQ(std::count(host.errors.begin(), host.errors.end(),
                         "KAI: Internal Error - Attempt to exceed @GOSUB return stack limit of 100"),
              2);

    host.errors.clear();
    host.commands.clear();
    ASSERT_TRUE(host.GotoLabel("unwind", 0, 0));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands(100, "UP"));
    EXPECT_EQ(host.errors, (std::vector<std::string>{"@RETURN without @GOSUB", "@RETURN without @GOSUB"}));
}

}  // namespace
