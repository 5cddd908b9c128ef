// Routines and their parameters, assignments, declarations and constants,
// and libraries found by name or through the host's search paths.
#include "Zelcomon_array.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

namespace {

// "a0, a1, ..." with `suffix` behind each name.
std::string Parameters(int count, const char* prefix, const char* suffix = "") {
    std::string list;
    // The separator goes in front of each item except the first, so Parameters(3, "a") gives "a0,
    // a1, a2" and a count of 0 gives an empty string. With an empty prefix only the numbers
    // remain, which is how the call below gets twenty integer arguments.
    for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::string(prefix) + std::to_string(i) + suffix;
    return list;
}

// The limit is tested from both sides: twenty parameters must compile together with a matching
// call, and one more must fail with message 93 and its " (20 maximum)" ending.
TEST(ZELcRoutines, TwentyScalarParametersFitAndATwentyFirstIsRefused) {
    ZelScriptHarness t;
    EXPECT_TRUE(t.Compile("@procedure p(integer " + Parameters(20, "a") + ") @begin @end\n@p(" +
                          Parameters(20, "") + ")\n").ok)
        << ::testing::PrintToString(t.host.reports);

    // A second harness keeps the reports of the first compile out of this check.
    ZelScriptHarness u;
    EXPECT_FALSE(u.Compile("@procedure p(integer " + Parameters(21, "a") + ") @begin @end\n").ok);
    EXPECT_TRUE(u.host.HasError(u.host.Text(93) + " (20 maximum)"));
}

TEST(ZELcRoutines, ArrayParametersTakeThreeSignatureCharacters) {
    ZelScriptHarness t;
    // The seven names from Parameters plus b make eight arrays, and eight are refused with the
    // message that twenty-one scalars get. The second compile drops one array and must not raise
    // it, so an array uses more of the room than a scalar does.
    t.Compile("@procedure p(byref integer " + Parameters(7, "a", "[]") + ", b[]) @begin @end\n");
    EXPECT_TRUE(t.host.HasError(t.host.Text(93))) << ::testing::PrintToString(t.host.reports);

    ZelScriptHarness u;
    u.Compile("@procedure p(byref integer " + Parameters(6, "a", "[]") + ", b[]) @begin @end\n");
    EXPECT_FALSE(u.host.HasError(u.host.Text(93))) << ::testing::PrintToString(u.host.reports);
}

TEST(ZELcRoutines, ArrayParametersAreChecked) {
    ZelScriptHarness t;
    // One comma between the brackets means two dimensions, which matches the argument list[2, 3].
    // The semicolon ends the byref string group and starts the integer parameter.
    Compilation& c = t.Compile(
        "@procedure p(byref string s[,]; integer n) @begin @s[n, 1] = \"x\" @end\n"
        "@string list[2, 3]\n@p(list, 2)\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);

    ZelScriptHarness u;
    // The first array lacks byref; the second has it, but its ten commas ask for eleven
    // dimensions. Both messages must come from this one compile.
    u.Compile("@procedure p(integer a[]) @begin @end\n@procedure q(byref integer b[,,,,,,,,,,]) @begin @end\n");
    EXPECT_TRUE(u.host.HasError(u.host.Text(6)));
    EXPECT_TRUE(u.host.HasError(u.host.Text(5)));
}

TEST(ZELcRoutines, AFunctionsResultIsAVariableOnlyInItsOwnBody) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("@function integer f() @begin @f = 1 @inc(f, 2) @end\n@quit(f())\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    // Operands count bytes, four to a word. BRAi skips the 48 bytes of the body, counted from
    // behind itself, while JPROCi takes the absolute entry offset 8. Inside the body f is the data
    // word at 0; after the call the same word is pushed as the function's value, followed by the
    // argument count 1 for QUIT.
    const std::vector<int32_t> expected = {
        OP_BRAi, 48, OP_iPUSHi, 1, OP_iPOPd, 0, OP_iPUSHd, 0, OP_iPUSHi, 2, OP_iADD, OP_iPOPd, 0, OP_RTS,
        OP_JPROCi, 8, OP_iPUSHd, 0, OP_iPUSHi, 1, OP_QUIT, OP_EOF};
    EXPECT_EQ(c.Code(), expected);

    ZelScriptHarness u;
    // Outside the body each of the four uses (assignment, bare statement, inc and clear) must give
    // exactly one error, hence the count of 4.
    u.Compile("@function integer f() @begin @end\n@f = 1\n@f\n@inc(f)\n@clear(f)\n");
    EXPECT_EQ(u.host.compileErrors.size(), 4u) << ::testing::PrintToString(u.host.reports);
    EXPECT_TRUE(u.host.HasError(u.host.Text(59)));
    EXPECT_TRUE(u.host.HasError(u.host.Text(10)));
}

TEST(ZELcRoutines, AnEmptySubroutineStillReturns) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("@subroutine s @begin\n@end\n@gosub s\n");
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(t.host.HasWarning(t.host.Text(306) + " after 'SUBROUTINE'"));
    // The RTS comes from closing the body, even though no statement was compiled into it. BRAi
    // takes bytes 0 to 7, so the RTS sits at 8, and that is the target of JSRi.
    EXPECT_EQ(c.Code(), (std::vector<int32_t>{OP_BRAi, 4, OP_RTS, OP_JSRi, 8, OP_EOF}));

    ZelScriptHarness u;
    u.Compile("@procedure p() @begin @end\n@p\n");
    EXPECT_TRUE(u.host.HasWarning(u.host.Text(306) + " after PROCEDURE P"));
}

TEST(ZELcRoutines, OrderedTakesOffOnOrAll) {
    ZelScriptHarness t;
    t.host.KeywordGroups = 1023;
    // The keyword is matched without regard to case, and the pushed number is its place in the
    // list OFF, ON, ALL counted from 0: on gives 1 and All gives 2.
    Compilation& c = t.Compile("@ordered(on)\n@ordered(All)\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    EXPECT_EQ(c.Code(), (std::vector<int32_t>{OP_iPUSHi, 1, OP_ORDERED, OP_iPUSHi, 2, OP_ORDERED, OP_EOF}));

    ZelScriptHarness u;
    u.host.KeywordGroups = 1023;
    u.Compile("@ordered(sometimes)\n");
    EXPECT_TRUE(u.host.HasError(u.host.Text(40) + " 1 of 'ORDERED' (Expected keywords: OFF, ON or ALL )"));
}

// A program that must fail to compile, with the number of the message it must raise. The wording
// is fetched through host.Text, so the table holds no message texts.
struct MessageCase {
    const char* source;
    int32_t code;
};

// Each row is compiled in its own harness, so names such as K and a can recur. Neighbouring rows
// differ in the kind of fault: a bound that is a variable gives 1, a missing comma 2, eleven
// dimensions 3, and a lower bound above the upper one 4.
const MessageCase kRoutineErrors[] = {
    {"@function real f() @begin @end\n", 58},
    {"@procedure p(real x) @begin @end\n", 42},
    {"@procedure p(integer x: y) @begin @end\n", 33},
    {"@constant integer K = 1\n@set K = 2\n", 78},
    {"@integer a\n@a = \"x\"\n", 45},
    {"@{1} = \"x\"\n", 89},
    {"@{\"n\"} = 1\n", 46},
    {"@constant integer K = 1\n@clear(K)\n", 11},
    {"@string s\n@inc(s)\n", 38},
    {"@integer a\n@inc(a, \"x\")\n", 38},
    {"@integer n\n@integer a[n]\n", 1},
    {"@integer a[1 2]\n", 2},
    {"@integer a[1,1,1,1,1,1,1,1,1,1,1]\n", 3},
    {"@integer n[5..1]\n", 4},
    {"@integer n defaultvalue = \"x\"\n", 44},
    {"@integer n = \"x\"\n", 87},
    {"@constant integer K = 1 + length(\"x\")\n", 13},
    {"@constant real K = 1\n", 14},
    {"@constant integer 5 = 1\n", 68},
    {"@call 5\n", 31},
    {"@uselibraryfile(\"a\" + length(\"x\"))\n", 56},
};

class ZELcRoutineErrors : public ::testing::TestWithParam<MessageCase> {};

// Other errors may accompany the expected one; the test asks only that the compile fails and that
// this message is among the errors.
TEST_P(ZELcRoutineErrors, AreReported) {
    ZelScriptHarness t;
    EXPECT_FALSE(t.Compile(GetParam().source).ok);
    EXPECT_TRUE(t.host.HasError(t.host.Text(GetParam().code))) << ::testing::PrintToString(t.host.reports);
}

// Without a name generator the cases are named by row index, so a row inserted in the middle
// renames those behind it.
INSTANTIATE_TEST_SUITE_P(Table, ZELcRoutineErrors, ::testing::ValuesIn(kRoutineErrors));

TEST(ZELcDeclarations, ArraysTakeTheirBoundsAndOneLetterPerDimension) {
    ZelScriptHarness t;
    t.host.DebugInfo = true;
    // Only the last declaration, with bounds 5..1, is at fault. The second compile leaves it out
    // and must succeed.
    Compilation& c = t.Compile("@integer A[10], B[0..3, 2]\n@inc(A[1])\n@inc(B[0, 1])\n@integer n[5..1]\n");
    ASSERT_FALSE(c.ok);
    EXPECT_TRUE(t.host.HasError(t.host.Text(4)));

    ZelScriptHarness u;
    u.host.DebugInfo = true;
    Compilation& d = u.Compile("@integer A[10], B[0..3, 2]\n@inc(A[1])\n@inc(B[0, 1])\n");
    ASSERT_TRUE(d.ok) << ::testing::PrintToString(u.host.reports);
    ZELarrayHead a{}, b{};
    // A's head lies at data offset 0 and is followed by ten 4-byte integers, so B's head starts 40
    // bytes behind the end of A's. The bounds are stored as pairs of low and high, and a size
    // without ".." counts from 1: B[0..3, 2] gives 0, 3, 1, 2.
    std::memcpy(&a, d.view.Data(), sizeof a);
    std::memcpy(&b, d.view.Data() + ZELarray::HeadSize + 40, sizeof b);
    EXPECT_EQ(a.dimensions, 1);
    EXPECT_EQ(a.bounds[0], 1);
    EXPECT_EQ(a.bounds[1], 10);
    EXPECT_EQ(b.dimensions, 2);
    EXPECT_EQ(b.bounds[0], 0);
    EXPECT_EQ(b.bounds[1], 3);
    EXPECT_EQ(b.bounds[2], 1);
    EXPECT_EQ(b.bounds[3], 2);
    ASSERT_EQ(d.view.Variables().Count(), 2);
    EXPECT_EQ(d.view.Variables().Row(1).kind, 'I');
}

TEST(ZELcDeclarations, DefaultValuesLandInTheDataAndAssignmentsInTheCode) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("@string a defaultvalue = \"hi\"\n@string b = \"hi\"\n@boolean f defaultvalue = true\n");
    ASSERT_TRUE(c.ok);
    ZELstring a, b;
    // The strings take 260 bytes each, so a is at 0 and b at 260. The literal "hi" follows at 520
    // with a length word and three bytes rounded up to four, which puts f at 528. The cast to
    // void* marks the raw copy over a class object as intended.
    std::memcpy(static_cast<void*>(&a), c.view.Data(), sizeof a);
    std::memcpy(static_cast<void*>(&b), c.view.Data() + 260, sizeof b);
    EXPECT_STREQ(a.c_str(), "hi");
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(c.DataWord(528), -1) << "behind the literal of b's assignment";
    EXPECT_EQ(c.Code(), (std::vector<int32_t>{OP_sPUSHd, 520, OP_sPOPd, 260, OP_EOF}));
}

TEST(ZELcDeclarations, AConstantTakesTheTypeOfItsValue) {
    ZelScriptHarness t;
    // K becomes a string despite its declared type, so the assignment to s adds no second error,
    // and the count of 1 depends on that.
    t.Compile("@constant integer K = \"text\"\n@string s = K\n");
    ASSERT_EQ(t.host.compileErrors.size(), 1u) << ::testing::PrintToString(t.host.reports);
    EXPECT_EQ(t.host.compileErrors[0].text, "Initialising expression does not return expected type");
}

// Libraries: the name as written, else each search path in turn; a library
// taken in twice is compiled once.
class ZELcLibraries : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so files written to the folder and search
    // paths set on the host do not carry over.
    ZelScriptHarness t;
};

TEST_F(ZELcLibraries, AreFoundThroughTheSearchPaths) {
    t.folder.WriteFile("libs/Util.LIB", "@library util\n@procedure twice(byref integer x) @begin @inc(x, x) @end\n");
    // Slot 0 names a folder this test never creates and slot 3 the right one, so the search has to
    // go on past a path that yields nothing.
    t.host.SearchPaths[0] = (t.folder / "elsewhere").c_str();
    t.host.SearchPaths[3] = (t.folder / "libs").c_str();
    Compilation& c = t.Compile("@integer v = 2\n@uselibraryfile(\"util.lib\")\n@twice(v)\n@quit(v)\n");
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    ASSERT_EQ(c.view.Files().Count(), 2);
    // The file on disk is Util.LIB, yet the recorded path is spelled as the script wrote it, while
    // the library's own name is stored in upper case.
    EXPECT_STREQ(c.view.Files().Row(1).path.c_str(), (t.folder / "libs/util.lib").c_str());
    EXPECT_STREQ(c.view.Files().Row(1).libraryName.c_str(), "UTIL");
    ASSERT_EQ(t.host.started.size(), 3u);
    EXPECT_EQ(t.host.started[0], t.host.started[2]) << "the main file is announced again";
}

TEST_F(ZELcLibraries, AreFoundWrittenWithBackslashesAndAnotherCase) {
    t.folder.WriteFile("Shared/Libs/tools.lib", "@library tools\n@integer counter\n");
    // The part below the temporary folder differs from the disk in case as well as in its
    // separators.
    const std::string written = t.folder.Path() + "\\SHARED\\libs\\TOOLS.LIB";
    Compilation& c = t.Compile("@uselibraryfile(\"" + written + "\")\n@inc(counter)\n");
    EXPECT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
}

TEST_F(ZELcLibraries, ASecondUseOfALibraryIsSkipped) {
    t.folder.WriteFile("a.lib", "@library shared\n@integer once\n");
    t.folder.WriteFile("b.lib", "@library Shared\n@integer once\n");
    t.host.SearchPaths[1] = (t.folder.Path() + "/").c_str();
    // The files have different names but declare the same library, once as shared and once as
    // Shared. The second is recognised by that name and skipped; otherwise once would be declared
    // twice. The file table then holds just the main file and a.lib.
    Compilation& c = t.Compile("@uselibraryfile(\"a.lib\")\n@uselibraryfile(\"b.lib\")\n@inc(once)\n");
    EXPECT_TRUE(c.ok) << ::testing::PrintToString(t.host.reports);
    EXPECT_TRUE(t.host.HasWarning(t.host.Text(311) + " 'SHARED'."));
    EXPECT_EQ(c.view.Files().Count(), 2);
}

TEST_F(ZELcLibraries, FaultsAreReported) {
    t.folder.WriteFile("plain.zls", "@integer x\n");
    t.folder.WriteFile("twice.lib", "@library twice\n@library again\n");
    t.folder.WriteFile("late.lib", "@library lib1\n@integer x\n@begin @library late\n@end\n");
    t.host.SearchPaths[0] = (t.folder.Path() + "/").c_str();
    // One compile meets three faulty uses in a row: a file that does not exist, one without a
    // @library statement and one with two. All three messages must appear, so a fault in one
    // library must not end the compile.
    t.Compile("@uselibraryfile(\"none.lib\")\n@uselibraryfile(\"plain.zls\")\n@uselibraryfile(\"twice.lib\")\n");
    EXPECT_TRUE(t.host.HasError(t.host.Text(54) + " - 'none.lib'"));
    EXPECT_TRUE(t.host.HasError(t.host.Text(55)));
    EXPECT_TRUE(t.host.HasError(t.host.Text(75)));

    ZelScriptHarness u;
    // Here the @library statement comes after a declaration.
    u.Compile("@integer x\n@library late\n");
    EXPECT_TRUE(u.host.HasError(u.host.Text(72)));
}

}  // namespace
