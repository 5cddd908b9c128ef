// Loops, conditions and the variable keywords, run as command files. A
// host-command line with a variable in braces shows the variable's value.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Commands = std::vector<std::string>;

// Looks for a part of a text, so a row can name the telling words and leave out the rest of the
// message. An empty list contains nothing and gives false.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// Puts every text in brackets for the failure messages, so that neighbouring texts stay apart; an
// empty list shows as "none".
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += "[" + text + "]";
    return all.empty() ? "none" : all;
}

// One script and what must come of it. The sent lines are compared as a whole and in order, while
// the error is a fragment that one reported text must contain.
struct FlowCase {
    const char* name;
    std::string text;
    Commands sent;
    const char* error;  // null: none
};

class KavaneFlow : public ::testing::TestWithParam<FlowCase> {};

// Each row runs on a fresh host and folder, so no variable, loop or pending IF result passes from
// one row to the next.
TEST_P(KavaneFlow, Scripts) {
    const FlowCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    // RunText has to succeed for the rows with an error too: a bad line is reported, and in most
    // of these rows the script goes on with the next line, which is why they still send "A".
    ASSERT_TRUE(host.RunText(folder, row.text));
    EXPECT_EQ(host.commands, row.sent);
    if (row.error == nullptr)
        EXPECT_TRUE(host.errors.empty()) << Joined(host.errors);
    else
        EXPECT_TRUE(AnyContains(host.errors, row.error)) << Joined(host.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, KavaneFlow,
    ::testing::Values(
        FlowCase{"Upwards", "@FOR I = 1 TO 3\nB{I}\n@NEXT I\nA{I}\n", {"B1", "B2", "B3", "A3"}, nullptr},
        FlowCase{"Downwards", "@for i = 3 downto 1\nB{I}\n@next i\nA{I}\n", {"B3", "B2", "B1", "A1"}, nullptr},
        FlowCase{"OnceWhenTheBoundsMeet", "@FOR I = 1 TO 1\nB{I}\n@NEXT I\nA{I}\n", {"B1", "A1"}, nullptr},
        FlowCase{"AnEmptyRangeSkipsToItsNext", "@FOR I = 3 TO 1\nB{I}\n@NEXT I\nA{I}\n", {"A3"}, nullptr},
        FlowCase{"BoundsAreExpressions", "@SET N = 2\n@FOR I = N - 1 TO N * 2\n{I}\n@NEXT I\n",
                 {"1", "2", "3", "4"}, nullptr},
        FlowCase{"NestedLoops", "@FOR I = 1 TO 2\n@FOR J = 1 TO 2\n{I}{J}\n@NEXT J\n@NEXT I\n",
                 {"11", "12", "21", "22"}, nullptr},
        FlowCase{"ABodyThatMovesItsVariablePastTheLimitEnds",
                 "@FOR I = 1 TO 5\nB{I}\n@SET I = 9\n@NEXT I\nA{I}\n", {"B1", "A9"}, nullptr},
        FlowCase{"AVariableNamedWithToEndsTheStart", "@SET TOTAL = 1\n@FOR I = TOTAL TO 3\nA\n",
                 {"A"}, "Error evaluating start number in FOR loop declaration"},
        FlowCase{"BoundsMustBeNumbers", "@FOR I = 1 TO \"x\"\nA\n", {"A"},
                 "Start and end numbers in FOR loop declaration not in decimal format"},
        FlowCase{"NextOfAnotherVariable", "@FOR I = 1 TO 2\n@NEXT J\n@NEXT I\nA{I}\n", {"A2"},
                 "@NEXT J reached without associated @FOR J"},
        FlowCase{"AnEmptyRangeWithoutItsNext", "@FOR I = 2 TO 1\nB\n", {"B"},
                 "Unable to locate \"@NEXT I\" command associated with FOR loop"},
        FlowCase{"EndforLeavesForALabel",
                 "@FOR I = 1 TO 9\nB{I}\n@IF I = 2 THEN ENDFOR(OUT)\n@NEXT I\n@LABEL OUT\nA{I}\n",
                 {"B1", "B2", "A2"}, nullptr},
        FlowCase{"EndforWithoutALoop", "@ENDFOR\nA\n", {"A"}, "@ENDFOR reached without associated @FOR"}),
    [](const auto& info) { return std::string(info.param.name); });

// A nonzero number is true, but the text "ABC" is false, so its GOTO is not taken. An IF leaves a
// result that the ELSE on the next line uses up; any other line between them, such as X, makes the
// ELSE an error. A condition that cannot be evaluated skips its THEN part and the script goes on.
// An end marker in a THEN part stops the script before A is sent. A GOTO does not accept LABEL
// inside a THEN part as its target, so it fails and the lines after it run in order.
INSTANTIATE_TEST_SUITE_P(
    Conditions, KavaneFlow,
    ::testing::Values(
        FlowCase{"TrueAndFalse", "@IF 2 THEN GOTO YES\nNO\n@LABEL YES\n@IF \"ABC\" THEN GOTO NO\nEND\n@LABEL NO\n",
                 {"END"}, nullptr},
        FlowCase{"ConditionInBrackets", "@SET A = 1\n@IF(A = 1) THEN SET B = 5\n{B}\n", {"5"}, nullptr},
        FlowCase{"ElseRunsWhenTheIfDidNot", "@SET A = 1\n@IF A = 2 THEN SET B = 1\n@ELSE SET B = 2\n{B}\n", {"2"},
                 nullptr},
        FlowCase{"ElseIsSkippedWhenTheIfRan", "@IF 1 THEN SET B = 1\n@ELSE SET B = 2\n{B}\n", {"1"}, nullptr},
        // The inner IF of a false line is owed a result: the first ELSE is
        // its and is skipped, the second is the outer IF's and runs.
        FlowCase{"ElsesOfNestedIfs",
                 "@SET B = 0\n@IF 0 THEN IF 1 THEN SET B = 1\n@ELSE SET B = 2\n@ELSE SET C = 3\n{B}{C}\n", {"03"},
                 nullptr},
        FlowCase{"ElseAfterAnotherLine", "@IF 0 THEN SET B = 1\nX\n@ELSE SET B = 2\n", {"X"},
                 "@ELSE command without preceeding @IF command"},
        FlowCase{"AnEmptyElse", "@IF 0 THEN SET B = 1\n@ELSE\n", {}, "Empty code block after 'else'"},
        FlowCase{"IfWithoutThen", "@IF 1 SET B = 1\nA\n", {"A"}, "THEN statement expect after IF statement"},
        FlowCase{"AConditionThatIsNoValue", "@IF 1 / 0 THEN SET B = 1\nA\n", {"A"},
                 "IF condition statement \"1 / 0\" not a valid boolean expression"},
        FlowCase{"AnEndMarkerCannotBeAThenPart", "@IF 1 THEN !$$$$!\nA\n", {},
                 "!$$$$! must be at the start of a newline, it cannot follow a THEN or ELSE statement"},
        FlowCase{"ALabelWordInAThenPartIsNoLabelLine",
                 "@GOTO L\nA\n@IF 0 THEN LABEL L\nB\n", {"A", "B"}, "Expected a label name for parameter"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names ignore letter case, so "x=5 + X" adds to the 3 set before and gives 8; words between the
// name and the equals sign are passed over. INC and DEC step by 1 unless told otherwise, and
// 2147483647 plus 1 wraps round to -2147483648. INC on a text ends the script: the line after it
// is not sent. VAREXIST takes the name bare or quoted, and flushing an unknown name is no error.
// After FLUSHALL the braces stay in the line as typed, because no such variable exists.
INSTANTIATE_TEST_SUITE_P(
    Variables, KavaneFlow,
    ::testing::Values(
        FlowCase{"SetEvaluates", "@SET X = 1 + 2\n@set x=5 + X\n@SET Y abc = \"t\"\n{X}{Y}\n", {"8t"}, nullptr},
        FlowCase{"ASetThatFailsLeavesANewVariableEmpty", "@SET X = 1 / 0\n[{X}]\n", {"[]"},
                 "Variable \"X\" cannot be set as assignment value \" 1 / 0\" cannot be evaluated"},
        FlowCase{"ASetThatFailsKeepsTheOldValue", "@SET X = 4\n@SET X = 1 / 0\n{X}\n", {"4"}, "cannot be evaluated"},
        FlowCase{"SetWithoutEquals", "@SET X 5\nA\n", {"A"},
                 "Assignment operator (=) expected after variable name for @SET command"},
        FlowCase{"IncAndDec",
                 "@SET N = 9\n@INC(N)\n@SET M = 3\n@DEC(M, 5)\n@SET W = 2147483647\n@INC(W, 1)\n{N} {M} {W}\n",
                 {"10 -2 -2147483648"}, nullptr},
        FlowCase{"IncOfAText", "@SET N = \"abc\"\n@INC(N)\n{N}\n", {},
                 "Expected defind integer variable as parameter (1) got N"},
        FlowCase{"FlushvarAndVarexist",
                 "@SET X = 1\n@SET A = VAREXIST(X)\n@SET B = VAREXIST(\"x\")\n@FLUSHVAR(X)\n@FLUSHVAR(NOSUCH)\n"
                 "@SET C = VAREXIST(X)\n{A}{B}{C}\n",
                 {"110"}, nullptr},
        FlowCase{"FlushvarWithoutAName", "@FLUSHVAR()\nA\n", {"A"}, "Error processing @FLUSHVAR parameter"},
        FlowCase{"FlushallForgetsEverything", "@SET X = 1\n@SET Y = 2\n@FLUSHALL\nA{X}{Y}\n", {"A{X}{Y}"},
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A keyword name used as a variable warns, on SET and on every line of that
// keyword afterwards, and the keyword still works.
TEST(KavaneVariables, AVariableNamedAfterAKeywordWarns) {
    TempFolder folder;
    KavaneHost host;
    // The first IF in the second line is read as the keyword and the second as the variable with
    // value 1, so the THEN part runs and B becomes 2.
    ASSERT_TRUE(host.RunText(folder, "@SET IF = 1\n@IF IF THEN SET B = 2\n{B}\n"));
    EXPECT_EQ(host.commands, Commands{"2"});
    // The two wordings belong to separate warnings, so both are looked for.
    EXPECT_TRUE(AnyContains(host.warnings, "Hides keyword of the same name - \"IF\""));
    EXPECT_TRUE(AnyContains(host.warnings, "Variable \"IF\" Hides keyword of the same name"));
}

// IFERROR runs its THEN part after a failing line and lowers the error flag
// but keeps the code; a hundred pending IF results are the most.
TEST(KavaneConditions, IferrorLowersTheFlagAndKeepsTheCode) {
    TempFolder folder;
    KavaneHost host;
    // The division by zero raises the flag, so the first IFERROR sets E and lowers it. The second
    // one finds the flag down and never creates F, which leaves {F} unreplaced in the line sent.
    ASSERT_TRUE(host.RunText(folder, "@SET X = 1 / 0\n@IFERROR THEN SET E = 1\n@IFERROR THEN SET F = 1\n{E}{F}\n"));
    EXPECT_EQ(host.commands, Commands{"1{F}"});
    EXPECT_FALSE(host.Engine().errorFlag);
    EXPECT_EQ(host.LastError, ZELerror::KavaneParse);
}

TEST(KavaneConditions, AHundredPendingResultsAreTheMost) {
    TempFolder folder;
    KavaneHost host;
    // The script is loaded but not run, so no IF has pushed a result before the count below
    // starts.
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    // Stops at the first refusal, so a smaller limit fails here and not at the check for the one
    // push too many.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(engine.PushIfResult(true));
    EXPECT_FALSE(engine.PushIfResult(true));
    EXPECT_EQ(host.LastError, ZELerror::KavaneInternal);
}

// Every pass of an endless loop runs through the line loop, so a pause from
// the host halts it.
TEST(KavaneLoops, AnEndlessLoopPauses) {
    TempFolder folder;
    KavaneHost host;
    // Called for each line sent to the host, with that line already in the list. The fifth one
    // asks for the pause, and returning true accepts the command.
    host.onCommand = [&](const std::string&) {
        if (host.commands.size() == 5) host.Pause();
        return true;
    };
    ASSERT_TRUE(host.RunText(folder, "@FOR I = 1 TO 2\nB{I}\n@SET I = 0\n@NEXT I\n"));
    // Exactly five lines: the pause takes effect before a sixth pass sends anything.
    EXPECT_EQ(host.commands, Commands(5, "B1"));
    // A pause is not an end, so the script stays loaded.
    EXPECT_TRUE(host.ScriptLoaded);
}

}  // namespace
