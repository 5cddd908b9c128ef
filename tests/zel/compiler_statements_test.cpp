// The statement parser's code, word by word, for a table of small programs
// covering every statement kind; the line-trace instructions and the line
// table; the statement errors; and compiled programs run on the virtual
// machine.
#include "ZelTestHost.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

namespace {

// One program and the exact words it must compile to. The name describes the row for the reader;
// the test's own name is built from the row's index.
struct GoldenCase {
    const char* name;
    const char* source;
    // Branches named BIF or BRA count bytes from behind their own operand, while JMPi, JIFZi, JSRi
    // and JPROCi take absolute code offsets. In the first row BIFZi 24 skips three two-word
    // instructions, the last being BRAi 16, which in turn skips the two of the else-part. In the
    // for row JMPi 16 returns to the body, which starts behind the 16 bytes that set i.
    std::vector<int32_t> code;  // without the closing EOF
};

// Debug information is off, so no line-trace instructions appear. Variables
// take their data words in declaration order from offset 0; a string literal
// takes its length word, its characters and a NUL rounded up to 4 bytes.
const GoldenCase kGolden[] = {
    {"if with else: BIFZi over the then-part, which ends in BRAi over the else-part",
     "@integer a\n@if a = 1 then @a = 2 @else @a = 3\n",
     {OP_iPUSHd, 0, OP_iPUSHi, 1, OP_iEQ, OP_BIFZi, 24,
      OP_iPUSHi, 2, OP_iPOPd, 0, OP_BRAi, 16,
      OP_iPUSHi, 3, OP_iPOPd, 0}},
    {"if without else", "@boolean b\n@if b then @b = false\n",
     {OP_iPUSHd, 0, OP_BIFZi, 16, OP_iPUSHi, 0, OP_iPOPd, 0}},
    {"iferror branches with BIFNEi", "@integer a\n@iferror then @a = 1 @else @a = 2\n",
     {OP_BIFNEi, 24, OP_iPUSHi, 1, OP_iPOPd, 0, OP_BRAi, 16, OP_iPUSHi, 2, OP_iPOPd, 0}},
    {"for to: start, body, then the tail that compares, steps and jumps back",
     "@integer i, n\n@for i = 1 to 3 @inc(n)\n",
     {OP_iPUSHi, 1, OP_iPOPd, 0,
      OP_iINCd, 4,
      OP_iPUSHd, 0, OP_iPUSHi, 3, OP_iLT, OP_BIFZi, 16, OP_iINCd, 0, OP_JMPi, 16}},
    {"for downto with a variable declared by the statement",
     "@integer n\n@for integer i = 3 downto 1 @inc(n)\n",
     {OP_iPUSHi, 3, OP_iPOPd, 4,
      OP_iINCd, 0,
      OP_iPUSHd, 4, OP_iPUSHi, 1, OP_iGT, OP_BIFZi, 16, OP_iDECd, 4, OP_JMPi, 16}},
    {"while: condition, BIFZi over the body, which jumps back to the condition",
     "@integer a\n@while a < 3 do @inc(a)\n",
     {OP_iPUSHd, 0, OP_iPUSHi, 3, OP_iLT, OP_BIFZi, 16, OP_iINCd, 0, OP_JMPi, 0}},
    {"repeat: body, condition, JIFZi back to the body",
     "@integer a\n@repeat @inc(a) @until a = 3\n",
     {OP_iINCd, 0, OP_iPUSHd, 0, OP_iPUSHi, 3, OP_iEQ, OP_JIFZi, 0}},
    {"endloop jumps behind the loop, nextloop to its next pass",
     "@while true do @begin @endloop @nextloop @end\n",
     {OP_iPUSHi, -1, OP_BIFZi, 24, OP_JMPi, 40, OP_JMPi, 0, OP_JMPi, 0}},
    {"nextloop of a repeat goes to its condition",
     "@integer a\n@repeat @begin @nextloop @end @until a = 1\n",
     {OP_JMPi, 8, OP_iPUSHd, 0, OP_iPUSHi, 1, OP_iEQ, OP_JIFZi, 0}},
    {"endloop names an outer loop's label",
     "@integer a\n@repeat @begin @while true do @endloop(done) @end @until true\n@label done\n",
     {OP_iPUSHi, -1, OP_BIFZi, 16, OP_JMPi, 48, OP_JMPi, 0, OP_iPUSHi, -1, OP_JIFZi, 0}},
    {"goto a label, a subroutine the program branches over, gosub",
     "@goto skip\n@subroutine s @begin @return @end\n@label skip\n@gosub s\n",
     {OP_JMPi, 24, OP_BRAi, 8, OP_RTS, OP_RTS, OP_JSRi, 16}},
    {"goto and gosub with computed targets search from the current scope",
     "@goto(\"SKIP\")\n@begin @gosub(\"S\") @end\n",
     {OP_sPUSHd, 0, OP_DGOTO, 1, OP_sPUSHd, 12, OP_DGOSUB, 2}},
    {"gosub through an integer variable", "@integer n\n@gosub n\n", {OP_JSRd, 0}},
    {"label references: set at run time, given at compile time, jumped through",
     "@labelref r = there\n@labelref q defaultvalue = there\n@label there\n@goto r\n@goto q\n",
     {OP_iSETd, 0, 12, OP_JMPd, 0, OP_JMPd, 4}},
    {"subroutine reference assigned from another", 
     "@subroutine s @begin @end\n@subroutineref a = s, b\n@b = a\n@gosub b\n",
     {OP_BRAi, 4, OP_RTS, OP_iSETd, 0, 8, OP_iPUSHd, 0, OP_iPOPd, 4, OP_JSRd, 4}},
    {"trap: return leaves it with RETTRAP; check arms it by name",
     "@trap t @begin @return @end\n@check(true, t)\n",
     {OP_BRAi, 8, OP_RETTRAP, OP_RETTRAP, OP_iPUSHi, 8, OP_iPUSHi, -1, OP_iPUSHi, 2, OP_CHECK}},
    {"function with an argument and a result",
     "@function integer twice(integer n) @begin @twice = n * 2 @end\n@integer r\n@r = twice(4)\n",
     {OP_BRAi, 40, OP_iPOPd, 0, OP_iPUSHd, 0, OP_iPUSHi, 2, OP_iMUL, OP_iPOPd, 4, OP_RTS,
      OP_iPUSHi, 4, OP_JPROCi, 8, OP_iPUSHd, 4, OP_iPOPd, 8}},
    {"procedure with a parameter by reference, called by name and with call",
     "@procedure bump(byref integer x) @begin @inc(x) @end\n@integer v\n@bump(v)\n@call bump(v)\n",
     {OP_BRAi, 20, OP_iPOPd, 0, OP_INCid, 0, OP_RTS,
      OP_iPUSHi, 4, OP_JPROCi, 8, OP_iPUSHi, 4, OP_JPROCi, 8}},
    {"string function: parameters popped in declaration order",
     "@function string pick(string a; boolean b) @begin @pick = a @end\n@string s\n@s = pick(\"x\", true)\n",
     {OP_BRAi, 36, OP_sPOPd, 0, OP_iPOPd, 260, OP_sPUSHd, 0, OP_sPOPd, 264, OP_RTS,
      OP_iPUSHi, -1, OP_sPUSHd, 784, OP_JPROCi, 8, OP_sPUSHVALd, 264, OP_sPOPd, 524}},
    {"array element assignment and increment",
     "@integer a[3]\n@a[2] = 5\n@inc(a[2])\n",
     {OP_iPUSHi, 5, OP_iPUSHi, 2, OP_aiPOPd, 0,
      OP_iPUSHi, 2, OP_aiPUSHd, 0, OP_iPUSHi, 1, OP_iADD, OP_iPUSHi, 2, OP_aiPOPd, 0}},
    {"inc with an amount, dec, clear",
     "@integer a\n@inc(a, 2)\n@dec(a)\n@string s\n@clear(s)\n@clear(a)\n",
     {OP_iPUSHd, 0, OP_iPUSHi, 2, OP_iADD, OP_iPOPd, 0, OP_iDECd, 0, OP_sCLEARd, 4, OP_iCLEARd, 0}},
    {"set, and session variables with and without set",
     "@integer a\n@set a = 1\n@{\"X\"} = \"v\"\n@set {\"Y\"} = \"w\"\n",
     {OP_iPUSHi, 1, OP_iPOPd, 0, OP_sPUSHd, 4, OP_sPUSHd, 12, OP_dsPOP, OP_sPUSHd, 20, OP_sPUSHd, 28,
      OP_dsPOP}},
    {"declarations: an initialising expression runs, a default value does not",
     "@integer n = 5\n@string s defaultvalue = \"hi\"\n@constant integer K = 7\n@integer m = K + 1\n",
     {OP_iPUSHi, 5, OP_iPOPd, 0, OP_iPUSHi, 8, OP_iPOPd, 268}},
    {"call of a keyword function drops its result; a command statement",
     "@call length(\"abc\")\n@stop\n",
     {OP_sPUSHd, 0, OP_STRLEN, OP_POP, OP_STOP}},
    {"draw: attributes, texts, box and cup, and the attribute restored",
     "@draw(high, \"A\", low, \"B\")\n@draw()\n@draw(box, 1, 2, 3, 4 cup, 5, 6)\n",
     {OP_sPUSHd, 0, OP_DRAWATTR, OP_sPUSHd, 12, OP_iPUSHi, 2, OP_DRAWTEXT,
      OP_sPUSHd, 20, OP_DRAWATTR, OP_sPUSHd, 28, OP_iPUSHi, 2, OP_DRAWTEXT,
      OP_sPUSHd, 36, OP_DRAWATTR,
      OP_iPUSHi, 4, OP_iPUSHi, 3, OP_iPUSHi, 2, OP_iPUSHi, 1, OP_DRAWBOX,
      OP_iPUSHi, 6, OP_iPUSHi, 5, OP_DRAWCUP}},
    {"quit with a status", "@quit(3)\n", {OP_iPUSHi, 3, OP_iPUSHi, 1, OP_QUIT}},
};

// Empty on purpose: it only gives the table's parameter type to the TEST_P below.
class ZELcGolden : public ::testing::TestWithParam<GoldenCase> {};

// Arguments are pushed last first, so that the callee pops them in declaration order. For
// pick("x", true) the code pushes -1, then the literal, and the body pops a before b. The
// literal's offset 784 follows from the layout: a takes 0 to 259, b 260 to 263, the result 264 to
// 523 and s 524 to 783.
TEST_P(ZELcGolden, EmitsTheCodeOfEachStatement) {
    ZelScriptHarness t;
    t.host.KeywordGroups = 1023;
    // In the row with K, the constant takes a data word although K + 1 is folded to 8 at compile
    // time: n is at 0, s at 4 to 263 and K at 264, so m lands at 268. A new declaration in a row's
    // source shifts the offsets of the variables and literals behind it.
    Compilation& c = t.Compile(GetParam().source);
    // These two assertions stop the test before the comparison, so a failed compile shows its
    // reports instead of a long list of differing words.
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    ASSERT_TRUE(c.view.IsOpen()) << c.view.ErrorText();
    std::vector<int32_t> expected = GetParam().code;
    // The table leaves out the closing EOF, which ends each program's code, so it is added here
    // once for all rows.
    expected.push_back(OP_EOF);
    EXPECT_EQ(c.Code(), expected);
}

// Test names may hold only letters, digits and underscores, which the descriptive row names do not
// keep to, so the index is used. Inserting a row renumbers the cases behind it.
INSTANTIATE_TEST_SUITE_P(Statements, ZELcGolden, ::testing::ValuesIn(kGolden), [](const auto& info) {
    return "Case" + std::to_string(info.index);
});

TEST(ZELcReferences, CompileTimeValuesLandInTheData) {
    ZelScriptHarness t;
    // Both references are declared before their targets exist, so their data words can be filled
    // in only once the offsets of sub and there are known.
    Compilation& c = t.Compile(
        "@labelref q defaultvalue = there\n@subroutineref s defaultvalue = sub\n@goto q\n"
        "@subroutine sub @begin @end\n@label there\n@gosub s\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    // goto q (8), then the subroutine's BRAi (8) and its RTS: sub at 16, there at 20.
    EXPECT_EQ(c.DataWord(0), 20);
    // The variables take their words in declaration order: q is at 0, and s at 4 holds the entry
    // offset of sub.
    EXPECT_EQ(c.DataWord(4), 16);
    // The label table is filled here although debug information is off, unlike the line and
    // variable tables. Its rows follow the order in the source, with names in upper case.
    ASSERT_EQ(c.view.Labels().Count(), 2);
    EXPECT_STREQ(c.view.Labels().Row(0).name, "SUB");
    EXPECT_EQ(c.view.Labels().Row(0).kind, 'R');
    EXPECT_EQ(c.view.Labels().Row(1).offset, 20);
}

}  // namespace

namespace {

// Line-trace instructions: the first statement compiled from a line carries
// its TRACELINE and the line's row of the line table; further statements on
// that line do not.
TEST(ZELcLineTrace, OneTraceAndOneRowPerSourceLine) {
    ZelScriptHarness t;
    t.host.DebugInfo = true;
    // The third line is blank and must produce neither a trace nor a row. The fourth holds a whole
    // loop, whose inner statements must not add traces of their own.
    Compilation& c = t.Compile("@integer a\n@inc(a) @inc(a)\n\n@repeat @inc(a) @until a = 2\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    // The file's id is read back from the image, so the expected words do not depend on how ids
    // are given out.
    const int32_t f = c.view.Files().Row(0).fileId;
    const std::vector<int32_t> expected = {
        OP_TRACELINE, f, 1,                                   // the declaration
        OP_TRACELINE, f, 2, OP_iINCd, 0, OP_iINCd, 0,         // two statements, one trace
        OP_TRACELINE, f, 4, OP_iINCd, 0,                      // repeat, body and until on one line
        OP_iPUSHd, 0, OP_iPUSHi, 2, OP_iEQ, OP_JIFZi, 52,     // back behind the trace
        OP_EOF};
    EXPECT_EQ(c.Code(), expected);
    ASSERT_EQ(c.view.Lines().Count(), 3);
    EXPECT_EQ(c.view.Lines().Row(1).where.line, 2);
    EXPECT_EQ(c.view.Lines().Row(1).codeOffset, 12);
    EXPECT_EQ(c.view.Lines().Row(2).codeOffset, 40);
    ASSERT_EQ(c.view.Variables().Count(), 1);
    EXPECT_STREQ(c.view.Variables().Row(0).name, "A");
}

TEST(ZELcLineTrace, WithoutDebugInformationTheTablesStayEmpty) {
    ZelScriptHarness t;
    // The @debug statement must leave no code behind, and the compile must still succeed with
    // message 300 as a warning.
    Compilation& c = t.Compile("@integer a\n@inc(a)\n@debug(1, \"x\")\n");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.view.Lines().Count(), 0);
    EXPECT_EQ(c.view.Variables().Count(), 0);
    EXPECT_EQ(c.Code(), (std::vector<int32_t>{OP_iINCd, 0, OP_EOF})) << "debug is dropped";
    EXPECT_TRUE(t.host.HasWarning(t.host.Text(300)));
}

// One program and one report it must cause. Other reports may appear beside it.
struct ErrorCase {
    const char* source;
    int32_t code;     // the message expected
    // Also decides the expected outcome: a row with a warning must compile, a row with an error
    // must not.
    bool warning;
    int32_t line;     // where it is reported
};

const ErrorCase kErrors[] = {
    {"@endloop\n", 17, false, 1},
    {"@nextloop\n", 17, false, 1},
    {"@end\n", 17, false, 1},
    {"@return\n", 88, false, 1},
    {"@integer a\n@begin\n@inc(a)\n", 18, false, 2},
    {"@integer a\n@if a then @inc(a)\n", 9, false, 2},
    {"@integer a\n@while a do @inc(a)\n", 100, false, 2},
    {"@integer a\n@repeat @inc(a)\n@until a\n", 99, false, 3},
    {"@integer a\n@for a = true to 3 @inc(a)\n", 65, false, 2},
    {"@integer a\n@for a = 1 to \"x\" @inc(a)\n", 35, false, 2},
    {"@integer a\n@for a = 1 upto 3 @inc(a)\n", 51, false, 2},
    {"@goto nowhere\n", 96, false, 1},
    {"@integer a\n@if a = 1 then\n", 32, false, 3},
    {"@integer a\n(a)\n", 64, true, 2},
    {"@integer a\n@a + 1\n", 95, false, 2},
    {"@integer a\n@if a = 1 then @begin @end\n", 305, true, 2},
    {"@integer a\n@if a = 1 then @inc(a) @else @begin @end\n", 302, true, 2},
    {"@integer a\n@while a = 1 do @begin @end\n", 301, true, 2},
    {"@integer a\n@repeat @begin @end @until a = 1\n", 304, true, 2},
    {"@subroutine s @begin @label x @goto x @end\n@gosub s\n", 309, true, 1},
    {"@subroutine s @begin @label x @goto x @end\n@gosub s\n", 308, true, 1},
    {"@integer a\n@then\n", 32, false, 2},
};

class ZELcStatementErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ZELcStatementErrors, AreReportedAtTheirLine) {
    ZelScriptHarness t;
    t.host.KeywordGroups = 1023;
    const ErrorCase& e = GetParam();
    Compilation& c = t.Compile(e.source);
    const std::string text = t.host.Text(e.code);
    const std::string kind = e.warning ? "WARNING" : "ERROR  ";
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, " : Line %05d : %s : ", e.line, kind.c_str());
    // Prefix and text must be found in the same report, so the right message at the wrong line, or
    // as the wrong kind, does not count.
    bool found = false;
    for (const std::string& report : t.host.reports)
        found = found || (report.find(prefix) != std::string::npos && report.find(text) != std::string::npos);
    EXPECT_TRUE(found) << prefix << text << "\n" << ::testing::PrintToString(t.host.reports);
    EXPECT_EQ(c.ok, e.warning);
}

INSTANTIATE_TEST_SUITE_P(Table, ZELcStatementErrors, ::testing::ValuesIn(kErrors));

TEST(ZELcBlocks, ABlockOpenedInALibraryEndsInTheFileThatUsedIt) {
    ZelScriptHarness t;
    // The library leaves its block open, and inner is declared inside it. The using file can reach
    // inner only because the scope stays open across the end of the library.
    t.folder.WriteFile("open.lib", "@library opener\n@begin\n@integer inner\n");
    // The / binds more tightly than the + signs, so the path is joined first and then set between
    // the quotes of the script text.
    Compilation& c = t.Compile("@uselibraryfile(\"" + t.folder / "open.lib" + "\")\n@inc(inner)\n@end\n");
    EXPECT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    // Opening and closing a block emits no instructions, so the increment is all that remains
    // before EOF.
    EXPECT_EQ(c.Code(), (std::vector<int32_t>{OP_iINCd, 0, OP_EOF}));
}

TEST(ZELcBlocks, ABlockScopeHidesItsNamesFromTheOuterScope) {
    ZelScriptHarness t;
    // The first @inc(x) is valid and the second comes after the block has ended. The error names
    // the variable in upper case, as 'X'.
    Compilation& c = t.Compile("@begin @integer x @inc(x) @end\n@inc(x)\n");
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(t.host.HasError("'X'")) << ::testing::PrintToString(t.host.reports);
    // The host's count must reach exactly 1 even though the compile failed.
    EXPECT_EQ(t.host.finished, 1);
}

// Compiled programs run on the virtual machine: each quits with a status
// that says what it computed.
struct RunCase {
    const char* name;
    const char* source;
    // Several programs pack two results into it by multiplying one by ten: a sum of 6 and an end
    // value of 3 give 63.
    int32_t status;
};

// The loop rows pin down details that are easy to change by accident. A for loop tests at its end,
// so 5 to 1 still runs once and gives 15. In the while row b misses the pass where a is 3 and the
// loop ends at a = 6, so b counts 1, 2, 4, 5 and 6 and the status is 65. The rows with clear add 1
// so that their expected status is not a plain 0.
const RunCase kRuns[] = {
    {"for to runs its body for each value and leaves the end value",
     "@integer i, s\n@for i = 1 to 3 @s = s + i\n@quit(s * 10 + i)\n", 63},
    {"for from 5 to 1 runs its body once", "@integer i, n\n@for i = 5 to 1 @inc(n)\n@quit(n * 10 + i)\n",
     15},
    {"for downto", "@integer s\n@for integer i = 3 downto 1 @s = s * 10 + i\n@quit(s)\n", 321},
    {"while with nextloop and endloop",
     "@integer a, b\n@while a < 10 do @begin\n@inc(a)\n@if a = 3 then @nextloop\n@inc(b)\n"
     "@if a = 6 then @endloop\n@end\n@quit(a * 10 + b)\n",
     65},
    {"repeat until", "@integer a\n@repeat @inc(a, 2) @until a >= 7\n@quit(a)\n", 8},
    {"gosub, goto and a subroutine the program branches over",
     "@integer a\n@gosub s\n@gosub s\n@goto done\n@subroutine s @begin @inc(a) @end\n@label done\n@quit(a)\n",
     2},
    {"recursive function", 
     "@function integer fact(integer n) @begin\n@if n <= 1 then @fact = 1 @else @fact = n * fact(n - 1)\n@end\n"
     "@quit(fact(5))\n",
     120},
    {"procedure with a parameter by reference",
     "@procedure addto(byref integer x; integer d) @begin @inc(x, d) @end\n@integer v = 4\n@addto(v, 3)\n"
     "@quit(v)\n",
     7},
    {"jump through a label reference",
     "@labelref r = there\n@integer a = 1\n@goto r\n@a = 2\n@label there\n@quit(a)\n", 1},
    {"array with explicit bounds", "@integer a[2..4]\n@a[3] = 5\n@inc(a[3], 2)\n@quit(a[3] * 10 + a[4])\n", 70},
    {"clear of whole arrays of both element types",
     "@integer a[2..4]\n@string s[2]\n@a[3] = 5\n@s[1] = \"x\"\n"
     "@clear(a)\n@clear(s)\n@quit(a[3] * 10 + strlength(s[1]) + 1)\n",
     1},
    {"clear of an array passed by reference",
     "@integer a[3]\n@procedure wipe(byref integer v[]) @begin @clear(v) @end\n"
     "@a[2] = 9\n@wipe(a)\n@quit(a[2] + 1)\n",
     1},
    {"if else chain",
     "@integer a = 2, r\n@if a = 1 then @r = 10 @else @if a = 2 then @r = 20 @else @r = 30\n@quit(r)\n", 20},
};

class ZELcRuns : public ::testing::TestWithParam<RunCase> {};

// Each program goes the whole way: written to a file, compiled to an image, loaded from it and
// run. This checks that the emitted code works, where the golden table checks only which words it
// has.
TEST_P(ZELcRuns, ComputeWhatTheSourceSays) {
    TempFolder folder;
    ZelTestHost host;
    host.CheckDefault = false;
    host.GetEngine()->checkEnabled = host.GetEngine()->checkDefault = false;
    const std::string source = folder.WriteFile("prog.zls", GetParam().source);
    const std::string image = folder / "prog.zel";
    {
        // The inner block ends the compiler's life before the host loads the image it wrote. The
        // same host fills both constructor parameters.
        ZELc compiler(host, host);
        ASSERT_TRUE(compiler.Compile(nullptr, ZELstring(source.c_str()), ZELstring(image.c_str())))
            << ::testing::PrintToString(host.compileErrors);
    }
    host.Registers[0] = image.c_str();
    ASSERT_TRUE(host.Load(image.c_str()));
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, GetParam().status);
    // Shows that the program reached its @quit, so a status that merely happens to match is not
    // enough.
    EXPECT_TRUE(host.QuitRequested);
}

INSTANTIATE_TEST_SUITE_P(Programs, ZELcRuns, ::testing::ValuesIn(kRuns), [](const auto& info) {
    return "Program" + std::to_string(info.index);
});

}  // namespace
