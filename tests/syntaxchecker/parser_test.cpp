// Whole checks of small command files: commands, parameter lists,
// expressions, IF/ELSE pairing and labels.
#include <gtest/gtest.h>

#include "CheckerRig.h"

namespace {

using Shown = std::vector<std::string>;

// Each case pairs a command file with the complete list of messages its check must show. The
// tables feed one parameterized test, which runs CheckText and compares the lists as wholes, so a
// missing, extra or reordered message fails. The tests after the tables look at what a list cannot
// show: counts of hidden warnings, a second run of the same checker, and input of random bytes.
struct FileCase {
    const char* name;
    const char* text;
    // An empty list is a real expectation: the check must show nothing.
    Shown shown;
    // A case that gives no options runs in the KAI mode with ordinary warnings shown.
    CheckOptions options = {};
};

class CheckFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(CheckFile, ShowsExactlyTheseMessages) {
    const FileCase& c = GetParam();
    EXPECT_EQ(CheckText(c.text, c.options).shown, c.shown) << c.text;
}

// GoogleTest uses the result as part of the test's name, so case names must be unique within a
// table and hold only letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; }

// The values follow the field order of CheckOptions: mode, warnings, compat, y2k, caret. This is
// mode 1 with ordinary warnings.
constexpr CheckOptions kKavane621{1, true, false, false, false};
// Mode 2, with caret conversion on as well; the caret case in the label table depends on that.
constexpr CheckOptions kTav{2, true, false, false, true};

INSTANTIATE_TEST_SUITE_P(IfElse, CheckFile, ::testing::Values(
    FileCase{"ElseRightAfterIf", "@if x = 1 then @stop\n@else @quit\n", {}},
    FileCase{"ElseAfterIfAndComments", "@if x = 1 then @stop\n! why\n\n@@ old\n@else @quit\n", {}},
    FileCase{"ElseAfterIfAndContinuation", "@if x = 1 then @send(\"a\",\n \"b\")\n@else @quit\n", {}},
    FileCase{"ElseAfterIferror", "@iferror then @stop\n@else @quit\n", {}},
    FileCase{"ElseAfterHostText", "@if x = 1 then @stop\nALLIP;\n@else @quit\n",
             {Error(3, "@else must follow @if, @else if, or @iferror as next command line")}},
    FileCase{"ElseAlone", "@stop\n@else @quit\n",
             {Error(2, "@else must follow @if, @else if, or @iferror as next command line")}},
    FileCase{"IfWithoutCommand", "@if a then\n", {Error(1, "Command expected")}},
    FileCase{"IferrorWithoutThen", "@iferror @stop\n", {Error(1, "THEN expected"), Error(1, "Command expected")}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Parameters, CheckFile, ::testing::Values(
    FileCase{"RangeWithoutBrackets", "@fileopen x\n",
             {Error(1, "( expected"), Error(1, "Bad or missing parameters or missing )")}},
    FileCase{"ExactWithoutBrackets", "@chdir x\n", {Error(1, "( expected")}},
    FileCase{"OptionalWithoutBrackets", "@evdelete\n",
             {Warning(1, "Commands/Functions taking optional parameters should still have ()")}},
    FileCase{"OptionalWithoutBracketsKavane", "@evdelete\n", {}, kKavane621},
    FileCase{"GoodLists", "@rename(a, \"b\")\n@cat(1, 2, 3)\n@fileopen(f, \"r\")\n@evdelete()\n@stop\n", {}},
    FileCase{"ExactTooFew", "@rename(a)\n", {Error(1, "Bad or missing parameters or missing )")}},
    FileCase{"RangeTooFew", "@cat(1)\n", {Error(1, "Bad or missing parameters or missing )")}},
    FileCase{"RangeTooMany", "@funkey(1,2,3,4,5)\n", {Error(1, "Bad or missing parameters or missing )")}},
    FileCase{"ContinuedOnNextLine", "@send(\"a\",\n \"b\")\n@stop extra\n", {Error(3, "End of line expected")}},
    FileCase{"TrailingWords", "@stop now please\n",
             {Error(1, "End of line expected"), Error(1, "Extra token id 800 value PLEASE on line after command")}},
    FileCase{"InputVariableFirst", "@input(answer, \"prompt\")\n@inkey\n@inkey(k)\n", {}},
    FileCase{"InputLiteralFirst", "@input(\"x\")\n", {Error(1, "String variable expected as first parameter")}},
    FileCase{"InputKeywordFirst", "@input(send)\n",
             {Warning(1, "Command keyword found, assuming a variable of the same name")}},
    FileCase{"InputTooMany", "@input(a, 1, 2)\n", {Error(1, "Too many parameters")}},
    FileCase{"InputUnclosed", "@input(a\n", {Error(1, "Required parameter(s) missing")}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(OwnSyntax, CheckFile, ::testing::Values(
    FileCase{"GoodLines",
             "@check(on)\n@report(off)\n@ordered(all)\n@cntrld\n@cntrld(wait)\n@window\n@window()\n@window(on)\n"
             "@setreply(fail, \"no\")\n@waitfor(\"a\", 10)\n@waitfor(\"a\"), (\"b\", 5)\n@draw(cup, 1, 2, box)\n"
             "@draw(high,\n \"x\")\n@for i = 1 to 10\n@next i\n@for i = 10 downto 1\n@next i\n",
             {}},
    FileCase{"OnOffChoices", "@check(maybe)\n@ordered(up)\n@setreply(yes, 1)\n@window(x)\n@window x\n",
             {Error(1, "ON or OFF expected"), Error(2, "ON, OFF or ALL expected"), Error(3, "OK or FAIL expected"),
              Error(4, "ON or OFF expected"), Error(5, "( expected")}},
    FileCase{"WaitforLists", "@waitfor()\n@waitfor(1,2,3,4)\n@waitfor(\"a\"), (\"b\")\n",
             {Error(1, "Bad or missing parameters or missing )"), Error(2, "Bad or missing parameters or missing )"),
              Error(3, "End of line expected"), Error(3, "Extra token id 1000 value ( on line after command"),
              Error(3, "Extra token id 700 value b on line after command"),
              Error(3, "Extra token id 1001 value ) on line after command")},
             kKavane621},
    FileCase{"DrawItems", "@draw(box,)\n@draw(1,,2)\n@draw(1\n@draw(1 + 2 cup)\n",
             {Error(1, "Parameter should follow comma"), Error(2, "Extra comma between parameters"),
              Error(3, "A comma is needed to continue this line"), Error(4, "Parameters must be separated by commas")}},
    FileCase{"ForStep", "@for i = 1 to 10 step 2\n",
             {Error(1, "Missing operator in expression"), Error(1, "step expected")}},
    FileCase{"ForStepKavane", "@for i = 1 to 10 step 2\n",
             {Error(1, "Missing operator in expression"), Error(1, "End of line expected"),
              Error(1, "Extra token id 701 value 2 on line after command")},
             kKavane621},
    FileCase{"ForWithoutTo", "@for i = 1 10\n",
             {Error(1, "Missing operator in expression"), Error(1, "Keyword 'to' or keyword 'downto' expected"),
              Error(1, "Bad operand in expression")}},
    FileCase{"SetTarget", "@set then = 1\n@set {v} = 2\n@set 3 = 4\n",
             {Warning(1, "Variable then is also a reserved word"), Error(3, "Variable name expected")}},
    FileCase{"Substituted", "@{cmd}(1, 2)\n",
             {Warning(1, "Variable substituted commands cannot be syntax checked")}},
    FileCase{"NotACommand", "x = 1\n@set\n", {Error(2, "Variable name expected"), Error(2, "= expected"),
                                              Error(2, "Bad operand in expression")}},
    FileCase{"CommandLineWithoutCommand", "@stop\n!$$$$!\n", {}}),
    CaseName);

// One mistake can bring several messages, because the rest of the line is still reported after the
// expression fails; a changed recovery shows up here as a changed list. A single unary operator
// may follow a binary one, as in a + ~b - -1, but - - a is refused. A command name alone counts as
// a variable with a warning, whereas send(1) is an error.
INSTANTIATE_TEST_SUITE_P(Expressions, CheckFile, ::testing::Values(
    FileCase{"TwoNumbers", "@set x = 1 2\n",
             {Error(1, "Missing operator in expression"),
              Error(1, "End of line after 'set VARIABLE = EXPRESSION' expected")}},
    FileCase{"AndBetweenNames", "@if a and b then @stop\n",
             {Warning(1, "May require brackets to ensure correct precedence")}},
    FileCase{"AndBetweenBrackets", "@if (a) and (b) then @stop\n", {}},
    FileCase{"Brackets", "@set x = (a + (b * 2)\n@set x = a (b)\n",
             {Error(1, "Missing ) in expression"), Error(2, "Unexpected ( in expression - wanted an operator"),
              Error(2, "End of line after 'set VARIABLE = EXPRESSION' expected"),
              Error(2, "Extra token id 1001 value ) on line after command")}},
    FileCase{"Unary", "@set x = -a + ~b - -1\n@set x = - - a\n", {Error(2, "Repeated unary operator in expression"),
              Error(2, "End of line after 'set VARIABLE = EXPRESSION' expected")}},
    FileCase{"Not", "@set x = not a\n@set x = not (a)\n",
             {Warning(1, "May require brackets to ensure correct precedence")}},
    FileCase{"Functions",
             "@set x = length(a) + pos(a, \"b\", last) + pos(a, b, 3)\n@set d = advance(d, \"1 day\", single)\n"
             "@set d = getdate(1) + getdir() + savedir\n@set x = replylen + length\n@set x = advance(d, 1, last)\n",
             {Warning(3, "Assuming savedir is a variable - use () if function required"),
              Warning(4, "Function replylen may require () in future versions"),
              Warning(4, "Assuming length is a variable - use () if function required"), Error(5, "SINGLE expected")}},
    FileCase{"CommandAsOperand", "@set x = stop\n@set x = send(1)\n",
             {Warning(1, "Assuming stop is a variable - not a command"),
              Error(2, "Commands cannot take the place of operands"), Error(2, "Bad operand in expression"),
              Error(2, "End of line after 'set VARIABLE = EXPRESSION' expected"),
              Error(2, "Extra token id 701 value 1 on line after command"),
              Error(2, "Extra token id 1001 value ) on line after command")}},
    FileCase{"BadCall", "@set x = length(a, b)\n",
             {Error(1, "Bad or missing parameters or missing )"),
              Error(1, "End of line after 'set VARIABLE = EXPRESSION' expected"),
              Error(1, "Extra token id 1001 value ) on line after command")}},
    FileCase{"ReservedAsOperand", "@set x = on\n", {Warning(1, "Variable on is also a reserved word")}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Labels, CheckFile, ::testing::Values(
    FileCase{"UndefinedAndUnreferenced", "@goto missing\n@label zeta\n@label alpha\n",
             {Error(1, "Label MISSING not defined"), Warning(3, "Label ALPHA never explicitly referenced"),
              Warning(2, "Label ZETA never explicitly referenced")}},
    FileCase{"DefinedTwice", "@label a\n@goto a\n@label A\n@label a\n",
             {Error(3, "Label A previously defined on line 00001"), Error(4, "Label A previously defined on line 00001")}},
    FileCase{"DefinedTwiceInTav", "@label a\n@gosub a\n@label a\n",
             {Warning(3, "Label A previously defined on line 00001")}, kTav},
    FileCase{"References", "@label top\n@endfor(top)\n@endfor()\n@goto {where}\n@gosub send\n@label send\n",
             {Warning(4, "Non constant label names cannot be cross referenced"),
              Warning(6, "Label send is also a reserved word")}},
    FileCase{"LabelNames",
             "@label 1abc\n@label 'a b'\n@label \"abcdefghijklmnopqrstuvwxyz1234567\"\n"
             "@label abcdefghijklmnopqrstuvwxyz1234567\n@label\n@goto 1abc\n",
             {Error(2, "Label must contain only alphanumeric or underscore characters"),
              Error(3, "Label must be 32 chars or less"), Error(4, "Label must be 32 chars or less"),
              Error(5, "Label name expected"),
              // A label that begins with digits is a literal to GOTO, not a name.
              Warning(6, "Non constant label names cannot be cross referenced"),
              Warning(1, "Label 1ABC never explicitly referenced")}},
    FileCase{"CaretBecomesUnderscore", "@label a^b\n@goto a_b\n", {}, kTav}),
    CaseName);

TEST(CheckCounts, HiddenWarningsAreStillCounted) {
    CheckOptions quiet;
    quiet.warnings = false;
    const CheckResult r = CheckText("@label never\n@evdelete\n@stop x\n", quiet);
    EXPECT_EQ(r.shown, Shown{Error(3, "End of line expected")});
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.warnings, 2);
}

TEST(CheckCounts, CompatibilityWarningsFollowTheirOwnOption) {
    CheckOptions compat;
    compat.warnings = false;
    // With ordinary warnings off and these on, @title is shown and @evdelete is not, yet both
    // count, which makes two.
    compat.compat = true;
    const CheckResult r = CheckText("@title(\"x\")\n@evdelete\n", compat);
    EXPECT_EQ(r.shown, Shown{Warning(1, "@title is not implemented in Qorvane. Consider removing this command.")});
    EXPECT_EQ(r.warnings, 2);
}

TEST(CheckRun, ChecksAgainWithAFreshState) {
    // The same checker object twice: labels, lines and the ring start over.
    TempFolder folder;
    const std::string file = folder.WriteFile("twice.cmd", "@label a\n@goto a\n@if x then\n");
    kasyntax::checker c;
    Shown shown;
    // Both runs append to the same list, so it must end up with the messages of each.
    c.OnMessage = [&](const kasyntax::checkmessage& m) { shown.push_back(kasyntax::formatmessage(m)); };
    c.syntaxcheck(file);
    c.syntaxcheck(file);
    // A label kept from the first run would add a "previously defined" error in the second.
    EXPECT_EQ(shown, (Shown{Error(3, "Command expected"), Error(3, "Command expected")}));
    // The line count starts over too; carried on, it would be 6.
    EXPECT_EQ(c.currentline, 3);
}

}  // namespace

namespace {

TEST(CheckRun, ArbitraryBytesAreCheckedWithoutHarm) {
    // Lines of random bytes weighted towards the characters the scanners
    // treat specially: the check must finish and count what it shows.
    const std::string alphabet = "@@!$#{}{}[]()\"'`,,=<>~^ _aZ09\t\r\x01\xff";
    // The fixed seed gives the same text in each run, so a failure can be repeated. Unsigned
    // arithmetic wraps on overflow, which the generator relies on.
    unsigned state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    std::string text;
    for (int line = 0; line < 400; ++line) {
        const int length = static_cast<int>(next() % 300);
        if (next() % 2 == 0) text += '@';
        // Characters are drawn from bit 16 upwards, because the low bits of such a generator
        // repeat in short cycles. The raw bytes can include zero and line ends, so the text may
        // have more than 400 lines.
        for (int i = 0; i < length; ++i)
            text += next() % 4 == 0 ? static_cast<char>(next() >> 16) : alphabet[(next() >> 16) % alphabet.size()];
        // A comma at the end carries a command over to the next line, so continuations are tried
        // too.
        text += next() % 3 == 0 ? ",\n" : "\n";
    }
    CheckOptions all;
    // Ordinary warnings are on by default, so with these nothing counted is hidden and the sum
    // below must match.
    all.compat = all.y2k = all.caret = true;
    const CheckResult r = CheckText(text, all);
    EXPECT_EQ(static_cast<int>(r.shown.size()), r.errors + r.warnings);
    // Guards against a check that stops early or reads nothing, where 0 = 0 would pass the
    // comparison above.
    EXPECT_GT(r.errors, 0);
}

}  // namespace
