/*
 * Compiles short expressions and keyword calls from small source files and compares the code words
 * written, the result types and the reported messages with expected ones. The fixture declares a
 * fixed set of symbols in the program's scope, and the expectations name operands by the data
 * offsets those declarations returned. Source has to run before any parsing: it opens a new token
 * file and notes how much code exists, so that Expression and Call return just the words of the
 * latest text. Code, data and the host's message lists last for a whole test, so positions are
 * taken relative to what is already there and messages pile up until cleared.
 */
#include "Zelbuild.h"

#include "LittleEndian.h"
#include "TempFolder.h"
#include "Zelmagic_opcodes.h"
#include "Zelsyms.h"
#include "Zelsyms_exptree.h"
#include "Zeltoks_keywords.h"
#include "Zeltoks.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Code = std::vector<int32_t>;

// Takes a byte offset, not a word index: from 8 in a 16-byte block gives the two words at 8 and
// 12. A tail shorter than four bytes is left out.
Code Words(const memblock& block, int32_t from = 0) {
    Code words;
    for (int32_t at = from; at + 4 <= block.size(); at += 4)
        words.push_back(platform::ReadInt32LE(block.data() + at));
    return words;
}

// A compiler reading sources from a temporary folder, with the program's
// scope holding a few declared symbols:
//   A, B integers; P boolean; S, T strings; K the integer constant 6;
//   F an integer function (i, i); ARR a 2 x 3 integer array;
//   NAMES a one-dimensional and GRID a two-dimensional string array;
//   R an integer passed by reference.
class ZELcParseTest : public ::testing::Test, public CompilerParts {
protected:
    // All members are initialised before this body runs, so the tables and both scopes exist by
    // the first Declare. The order of the declarations fixes the data offsets.
    ZELcParseTest() {
        a = Declare("A", tokenid::IntegerVariable, returntype::Integer);
        b = Declare("B", tokenid::IntegerVariable, returntype::Integer);
        p = Declare("P", tokenid::BooleanVariable, returntype::Boolean);
        s = Declare("S", tokenid::StringVariable, returntype::String);
        t = Declare("T", tokenid::StringVariable, returntype::String);
        // K has both a value and a data offset, so a test can tell an inlined constant (the
        // literal 6) from one read at run time (offset k).
        k = Declare("K", tokenid::IntegerConstant, returntype::Integer, 6);
        r = Declare("R", tokenid::IntegerByReference, returntype::Integer);
        // The 400 stands for the function's entry point and comes back as the operand of OP_JPROCi
        // in the code of a call.
        f = Declare("F", tokenid::IntegerFunction, returntype::Integer, 0, "ii", 400);
        arr = DeclareArray("ARR", tokenid::IntegerArray, returntype::Integer, {1, 2, 1, 3});
        names = DeclareArray("NAMES", tokenid::StringArray, returntype::String, {1, 4});
        grid = DeclareArray("GRID", tokenid::StringArray, returntype::String, {1, 2, 1, 2});
    }

    // Space in the data segment is taken before the symbol enters the scope. The offset returned
    // is the operand that expected code uses for this symbol.
    int32_t Declare(const char* name, int32_t id, int32_t type, int32_t value = 0,
                    const char* secondText = "", int32_t codeOffset = 0) {
        token symbol;
        symbol.set(name, tokenkind::Name, id, 1, 1, value, secondText, type);
        symbol.codeOffset = codeOffset;
        data().addvar(symbol);
        program.Add(symbol, false, 1);
        return symbol.dataOffset;
    }

    // Bounds come in low and high pairs, so their number must be even: {1, 2, 1, 3} is two
    // dimensions, 1 to 2 and 1 to 3, and gives the text "ii", one letter for each.
    int32_t DeclareArray(const char* name, int32_t id, int32_t type, std::vector<int32_t> bounds) {
        token symbol;
        std::string dims(bounds.size() / 2, 'i');
        symbol.set(name, tokenkind::Name, id, 1, 1, 0, dims.c_str(), type);
        data().addarray(symbol, int32_t(bounds.size() / 2), bounds.data());
        program.Add(symbol, false, 1);
        return symbol.dataOffset;
    }

    // Opens a one-statement source "@X <text>" and reads the X.
    void Source(const std::string& text) {
        // Assigning a new token file destroys the one from the previous call, so the plain pointer
        // has to be renewed right after it.
        compiler.tokens = std::make_unique<tokenfile>(compiler);
        file = compiler.tokens.get();
        // The running number gives each source of a test its own file name. The closing @END is
        // what Next finds when the parser has taken the whole text and no more.
        std::string name = folder.WriteFile("s" + std::to_string(++sources) + ".zls",
                                            "@X " + text + "\n@END\n");
        ASSERT_TRUE(file->open(name.c_str()));
        token x;
        file->gettoken(x, &program, true);
        // Taken after the X is read and before anything is parsed, so earlier code in the same
        // segment stays out of the result.
        codeStart = code.size();
    }

    // The code of one expression written at once, and its type.
    Code Expression(const std::string& text, int32_t* type = nullptr) {
        // Without a tree to add to, ParseExpression writes the code itself, unlike Call, which
        // collects keyword and arguments in a tree and generates afterwards.
        Source(text);
        int32_t got = compiler.ParseExpression(code, &program, nullptr);
        if (type != nullptr) *type = got;
        return Words(code, codeStart);
    }

    // The code of a keyword call statement: the keyword and its arguments.
    Code Call(const std::string& text, int32_t* words = nullptr, bool bare = false) {
        Source(text);
        token keyword;
        file->gettoken(keyword, &program, true);
        exptree tree(compiler, code, &program);
        tree.add(keyword);
        // The result counts stack words, not arguments: concat(s, a, p) has three arguments but
        // gives 6, since each brings a type word along.
        int32_t n = compiler.ParseParams(code, &program, keyword, tree, bare);
        if (words != nullptr) *words = n;
        tree.generate(true);
        return Words(code, codeStart);
    }

    // The token that follows what was parsed.
    std::string Next() {
        // Reading consumes the token, so a second call would give the one after it.
        token next;
        file->gettoken(next, &program, true);
        return next.text.c_str();
    }

    // Holds every error since the list was last cleared, in the order reported, so a comparison
    // also fails on an extra message.
    std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const ZelTestHost::CompileReport& m : host.compileErrors) texts.push_back(m.text);
        return texts;
    }

    // Expected messages are built from the host's own text by number, which keeps the tests
    // independent of the wording.
    std::string Text(int32_t code) { return host.Text(code); }

    // The word at a string's offset is its length. Starting from -1 means that a read which stores
    // nothing cannot pass for an empty string.
    int32_t StringAt(int32_t offset) {
        int32_t length = -1;
        data().readword(offset, length);
        return length;
    }

    TempFolder folder;
    // The compiler owns its tables; the fixture names them.
    ZELctscopes& scopes = *(compiler.scopes = std::make_unique<ZELctscopes>());
    // Members are initialised in the order they are declared: the tables first, then root, then
    // program inside it. Destruction runs backwards, so program closes while root and the
    // compiler's tables still exist.
    ZELctlabels& labels = *(compiler.labels = std::make_unique<ZELctlabels>());
    ZELctvars& variables = *(compiler.variables = std::make_unique<ZELctvars>(compiler));
    symboltree root{compiler};
    symboltree program{root};
    tokenfile* file = nullptr;  // the compiler's current token file
    int sources = 0;
    // A byte offset into the code segment, as Words and the label test expect.
    int32_t codeStart = 0;
    int32_t a, b, p, s, t, k, r, f, arr, names, grid;
};

// The code is for a stack machine, so operands come first and precedence shows as order: in a + b
// * 2 the three pushes are followed by OP_iMUL, then OP_iADD. With parentheses around a + b the
// addition moves ahead of the push of 2. The expected types are 0 for integer, 1 for boolean and 2
// for string.
TEST_F(ZELcParseTest, ExpressionsCompileOperandsBeforeTheirOperators) {
    struct Case {
        std::string text;
        Code code;
        int32_t type;
    };
    // Unary operators become binary ones with -1 pushed first: -a is -1 * a, and ~a and not p are
    // an exclusive or with -1, which works for booleans because TRUE is -1. Arguments and
    // subscripts are pushed last to first: f(a, 2) pushes 2, then a, jumps to 400 and reads the
    // result from the function's own data offset, and arr[2, b] pushes b before 2. Where arguments
    // are optional their number follows: getdatetime() pushes 0, getdatetime(3) pushes 3 and then
    // 1.
    const Case cases[] = {
        {"a * b + 2", {OP_iPUSHd, a, OP_iPUSHd, b, OP_iMUL, OP_iPUSHi, 2, OP_iADD}, 0},
        {"a + b * 2", {OP_iPUSHd, a, OP_iPUSHd, b, OP_iPUSHi, 2, OP_iMUL, OP_iADD}, 0},
        {"(a + b) * 2", {OP_iPUSHd, a, OP_iPUSHd, b, OP_iADD, OP_iPUSHi, 2, OP_iMUL}, 0},
        {"a mod (b - 1)", {OP_iPUSHd, a, OP_iPUSHd, b, OP_iPUSHi, 1, OP_iSUB, OP_iMOD}, 0},
        {"-a", {OP_iPUSHi, -1, OP_iPUSHd, a, OP_iMUL}, 0},
        {"~a & 255", {OP_iPUSHi, -1, OP_iPUSHd, a, OP_iXOR, OP_iPUSHi, 255, OP_iAND}, 0},
        {"not p or a <= b",
         {OP_iPUSHi, -1, OP_iPUSHd, p, OP_XOR, OP_iPUSHd, a, OP_iPUSHd, b, OP_iLTEQ, OP_OR}, 1},
        {"p = TRUE", {OP_iPUSHd, p, OP_iPUSHi, -1, OP_EQ}, 1},
        {"s + t < s", {OP_sPUSHd, s, OP_sPUSHd, t, OP_sADD, OP_sPUSHd, s, OP_sLT}, 1},
        {"r + 1", {OP_iPUSHid, r, OP_iPUSHi, 1, OP_iADD}, 0},
        {"length(s) + 1", {OP_sPUSHd, s, OP_STRLEN, OP_iPUSHi, 1, OP_iADD}, 0},
        {"random(6)", {OP_iPUSHi, 6, OP_RANDOM}, 0},
        {"f(a, 2) * 3",
         {OP_iPUSHi, 2, OP_iPUSHd, a, OP_JPROCi, 400, OP_iPUSHd, f, OP_iPUSHi, 3, OP_iMUL}, 0},
        {"arr[2, b]", {OP_iPUSHd, b, OP_iPUSHi, 2, OP_aiPUSHd, arr}, 0},
        {"names[a + 1] + s",
         {OP_iPUSHd, a, OP_iPUSHi, 1, OP_iADD, OP_asPUSHd, names, OP_sPUSHd, s, OP_sADD}, 2},
        {"{s + t}", {OP_sPUSHd, s, OP_sPUSHd, t, OP_sADD, OP_dsPUSH}, 2},
        {"getdatetime() + s", {OP_iPUSHi, 0, OP_GETDATETIME, OP_sPUSHd, s, OP_sADD}, 2},
        {"getdatetime(3)", {OP_iPUSHi, 3, OP_iPUSHi, 1, OP_GETDATETIME}, 2},
    };
    for (const Case& c : cases) {
        int32_t type = -3;
        EXPECT_EQ(Expression(c.text, &type), c.code) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        // Finding END shows that the parser stopped right behind the expression, neither early nor
        // too late.
        EXPECT_EQ(Next(), "END") << c.text;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_TRUE(host.compileWarnings.empty());
}

TEST_F(ZELcParseTest, ConstantsFoldAndNamedConstantsFollowTheHostOption) {
    struct Case {
        std::string text;
        Code code;
    };
    // The numbers pin down the arithmetic: 2 - 3 - 4 groups from the left to -5 (from the right it
    // would be 3), -7 / 2 is cut towards zero to -3, and 2147483647 + 1 wraps round to INT32_MIN.
    // In a + K just the constant is replaced, since a is known only at run time.
    const Case folded[] = {
        {"2 - 3 - 4", {OP_iPUSHi, -5}},
        {"-7 / 2", {OP_iPUSHi, -3}},
        {"7 % 3", {OP_iPUSHi, 1}},
        {"2147483647 + 1", {OP_iPUSHi, INT32_MIN}},
        {"(1 + 2) * a", {OP_iPUSHi, 3, OP_iPUSHd, a, OP_iMUL}},
        {"K * 2", {OP_iPUSHi, 12}},
        {"not TRUE", {OP_iPUSHi, 0}},
        {"TRUE and 5 = 5", {OP_iPUSHi, -1}},
        {"a + K", {OP_iPUSHd, a, OP_iPUSHi, 6, OP_iADD}},
    };
    for (const Case& c : folded) EXPECT_EQ(Expression(c.text), c.code) << c.text;

    // The option governs named constants alone: K is now read from its data offset, while 3 * 2
    // still folds to 6.
    host.FoldConstants = false;
    EXPECT_EQ(Expression("K * 2"), (Code{OP_iPUSHd, k, OP_iPUSHi, 2, OP_iMUL}));
    EXPECT_EQ(Expression("3 * 2"), (Code{OP_iPUSHi, 6}));

    // A string literal is stored once, when the code is written.
    int32_t before = data().size();
    // Both literals are joined before anything is stored, so a single string of length 4 lands at
    // the former end of the data. That end has to be noted before the call.
    EXPECT_EQ(Expression("\"AB\" + \"CD\""), (Code{OP_sPUSHd, before}));
    EXPECT_EQ(StringAt(before), 4);
    EXPECT_TRUE(host.compileErrors.empty());
}

// The option is off here, yet K still counts as its value 6, because ParseConstant needs the
// result while compiling.
TEST_F(ZELcParseTest, ParseConstantInlinesNamedConstants) {
    host.FoldConstants = false;
    struct Case {
        std::string text;
        int32_t type;
        int32_t value;
    };
    // The result is the type, or -2 for a + 1, which depends on a variable. K * 2 + 1 gives 6 * 2
    // + 1 = 13, and a true comparison such as K > 5 has the value 1 here.
    const Case cases[] = {
        {"K * 2 + 1", 0, 13}, {"(K)", 0, 6}, {"-K", 0, -6}, {"K > 5", 1, 1}, {"a + 1", -2, 0},
    };
    for (const Case& c : cases) {
        Source(c.text);
        token out;
        EXPECT_EQ(compiler.ParseConstant(code, &program, out), c.type) << c.text;
        if (c.type >= 0) {
            EXPECT_EQ(out.kind, tokenkind::Literal) << c.text;
            EXPECT_EQ(out.value, c.value) << c.text;
        } else {
            // Without a constant result the value is not compared, so the 0 in that row carries no
            // meaning.
            EXPECT_NE(out.kind, tokenkind::Literal) << c.text;
        }
    }
    Source("\"A\" + \"B\"");
    token text;
    EXPECT_EQ(compiler.ParseConstant(code, &program, text), returntype::String);
    EXPECT_STREQ(text.secondText.c_str(), "AB");
    EXPECT_EQ(code.size(), 0);  // nothing is emitted for a constant
    EXPECT_TRUE(host.compileErrors.empty());
}

// The divisor 3 - 3 folds to 0 first, so 10 % 0 is caught although the whole expression also holds
// the variable a. Comparing a boolean with an integer is refused with the operator named in the
// message.
TEST_F(ZELcParseTest, FoldingErrorsAreReportedAtCompileTime) {
    Expression("10 / 0");
    Expression("a + 10 % (3 - 3)");
    Expression("TRUE = 1");
    EXPECT_EQ(Errors(), (std::vector<std::string>{Text(15), Text(15), Text(82) + " '='"}));
}

// The operator nearest the operand applies first: ~-a multiplies a by the inner -1, then combines
// that with the outer -1. Each of the three expressions adds one warning, and no error.
TEST_F(ZELcParseTest, ConsecutiveUnaryOperatorsAreWarnedAboutAndStillTaken) {
    EXPECT_EQ(Expression("- -5"), (Code{OP_iPUSHi, 5}));
    EXPECT_EQ(Expression("not not TRUE"), (Code{OP_iPUSHi, -1}));
    EXPECT_EQ(Expression("~-a"), (Code{OP_iPUSHi, -1, OP_iPUSHi, -1, OP_iPUSHd, a, OP_iMUL,
                                       OP_iXOR}));
    ASSERT_EQ(host.compileWarnings.size(), 3u);
    EXPECT_EQ(host.compileWarnings[0].text, Text(307));
    EXPECT_TRUE(host.compileErrors.empty());
}

// The list is cleared between cases, so each comparison sees the messages of one expression. An
// operand that is missing is reported with the token found in its place, here the END of the
// source.
TEST_F(ZELcParseTest, MissingOrMisplacedOperandsAreReported) {
    Expression("a + ");
    EXPECT_EQ(Errors(), std::vector<std::string>{Text(43) + " - 'END'"});
    host.compileErrors.clear();
    Expression("{a}");
    EXPECT_EQ(Errors(), std::vector<std::string>{Text(89)});
    host.compileErrors.clear();
    Expression("undeclared * 2");
    EXPECT_EQ(Errors(), std::vector<std::string>{Text(43) + " - 'UNDECLARED'"});
    host.compileErrors.clear();
    Expression("random + 1");
    ASSERT_FALSE(host.compileErrors.empty());
    // Further messages may follow this one, so just the start of the first is compared; rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(host.compileErrors[0].text.rfind(Text(95), 0), 0u) << host.compileErrors[0].text;
}

TEST_F(ZELcParseTest, KeywordArgumentsArePoppedFirstToLastAfterTheirCount) {
    struct Case {
        std::string text;
        Code code;
        int32_t words;
    };
    // Pushing from the last argument back leaves the first one on top. For concat(s, a, p) the
    // machine pops the count 6, then type 2 and s, type 0 and a, type 1 and p. inset(a, 1, b)
    // needs one type word for three values, hence 4.
    const Case cases[] = {
        // A fixed signature passes no count.
        {"length(s)", {OP_sPUSHd, s, OP_STRLEN}, 1},
        // Typed arguments carry their type above the value; the count is last.
        {"concat(s, a, p)",
         {OP_iPUSHd, p, OP_iPUSHi, 1, OP_iPUSHd, a, OP_iPUSHi, 0, OP_sPUSHd, s, OP_iPUSHi, 2,
          OP_iPUSHi, 6, OP_STRCAT},
         6},
        // Further arguments of the first one's type, one type word for all.
        {"inset(a, 1, b)",
         {OP_iPUSHd, b, OP_iPUSHi, 1, OP_iPUSHd, a, OP_iPUSHi, 0, OP_iPUSHi, 4, OP_INSET}, 4},
        // The optional literal word is passed as a string (checked below).
        {"advance(s, t, single)", {}, 3},
        {"advance(s, t)", {OP_sPUSHd, t, OP_sPUSHd, s, OP_iPUSHi, 2, OP_ADVANCE}, 2},
        // Variables and arrays written to are passed as data offsets.
        {"getdir(s)", {OP_iPUSHi, s, OP_GETDIR}, 1},
        {"filereadarray(s, names)", {OP_iPUSHi, names, OP_sPUSHd, s, OP_FRARRAY}, 2},
        // A command whose signature begins with '|' may go without parentheses.
        {"clrscr", {OP_iPUSHi, 0, OP_CLRSCR}, 0},
        {"clrscr()", {OP_iPUSHi, 0, OP_CLRSCR}, 0},
        {"clrscr(TRUE)", {OP_iPUSHi, -1, OP_iPUSHi, 1, OP_CLRSCR}, 1},
    };
    for (const Case& c : cases) {
        int32_t words = -1;
        Code got = Call(c.text, &words);
        // An empty expectation skips the code comparison, because the literal's offset depends on
        // how much data exists by then; the word count and the next token are still checked.
        if (!c.code.empty()) {
            EXPECT_EQ(got, c.code) << c.text;
        }
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(Next(), "END") << c.text;
    }
    EXPECT_TRUE(host.compileErrors.empty());

    // A new literal goes to the end of the data, so the size before the call is its offset. With
    // the optional word present the count is 3 instead of 2.
    int32_t literal = data().size();
    EXPECT_EQ(Call("advance(s, t, SINGLE)"),
              (Code{OP_sPUSHd, literal, OP_sPUSHd, t, OP_sPUSHd, s, OP_iPUSHi, 3, OP_ADVANCE}));
    EXPECT_EQ(StringAt(literal), 0);
}

TEST_F(ZELcParseTest, BareArgumentsGoWithoutParentheses) {
    // A keyword outside the host's groups is reported as an error, so the group has to be added
    // before the call is parsed.
    host.KeywordGroups |= ZELgroup::HostConnection;
    int32_t words = 0;
    int32_t literal = data().size();
    // The count of 4 is two arguments with a type word each: the string with type 2 on top, the
    // integer with type 0 below it.
    EXPECT_EQ(Call("hostcmd \"ls\", a", &words, true),
              (Code{OP_iPUSHd, a, OP_iPUSHi, 0, OP_sPUSHd, literal, OP_iPUSHi, 2, OP_iPUSHi, 4,
                    OP_HOSTCMD}));
    EXPECT_EQ(words, 4);
    EXPECT_EQ(Next(), "END");
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST_F(ZELcParseTest, RepeatedSignaturesTakeWholeGroupsAfterAComma) {
    int32_t words = 0;
    // Two groups of seven arguments, each with one variable passed by offset and type: 2 * (7 + 1)
    // = 16 words.
    Code code = Call("dialog(1, 2, 3, a, s, TRUE, FALSE, 4, 5, 6, s, t, p, TRUE)", &words);
    EXPECT_EQ(words, 16);  // & takes a type word beside the offset
    EXPECT_EQ(code.back(), OP_DIALOG);
    EXPECT_EQ(code[code.size() - 2], 16);  // the count word is pushed last
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST_F(ZELcParseTest, LabelArgumentsQueueAReferenceToTheirPlaceholder) {
    host.KeywordGroups |= ZELgroup::Terminal;
    // One word of code ahead of the call makes codeStart 4, so the expected position 8 is an
    // offset in the whole segment and cannot be confused with one counted from the call.
    code.emit(true, OP_NOP);
    EXPECT_EQ(Call("evdelete(here)"), (Code{OP_iPUSHi, -1, OP_iPUSHi, 1, OP_EVDELETE}));
    ASSERT_EQ(program.PendingReferences().size(), 1u);
    const token& reference = program.PendingReferences()[0];
    EXPECT_EQ(reference.id, tokenid::Label);
    // The placeholder -1 is the operand of OP_iPUSHi, one word behind the opcode.
    EXPECT_EQ(reference.codeOffset, codeStart + 4);
    EXPECT_STREQ(reference.text.c_str(), "HERE");
    EXPECT_TRUE(host.compileErrors.empty());

    // A number is no label: the error is reported and nothing is queued, so the earlier reference
    // stays the single one.
    Call("evdelete(5)");
    EXPECT_EQ(Errors(), std::vector<std::string>{Text(41) + " 1 of 'EVDELETE' but got '5'"});
    EXPECT_EQ(program.PendingReferences().size(), 1u);

    // Declared where the program's scope resolves it at the end.
    token here;
    here.set("HERE", tokenkind::Name, tokenid::Label, 1, 1, 0, "", returntype::None);
    here.codeOffset = 0;
    program.Add(here, false, 0);
}

// Each call has one wrong argument and gives one message, and all six are collected before the
// comparison, so parsing has to carry on after each error. The fourth argument of dialog is the
// literal 4 where a variable to write to is needed, and grid has two dimensions where names, with
// one, is accepted elsewhere.
TEST_F(ZELcParseTest, WrongArgumentsAreEachReported) {
    Call("inset(a, s)");
    Call("filereadarray(s, grid)");
    Call("advance(s, t, double)");
    Call("length(a)");
    Call("getdir(a)");
    Call("dialog(1, 2, 3, 4, s, TRUE, FALSE)");
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            Text(47) + " 3 and 2 of 'INSET'",
                            Text(48) + " 2 of 'FILEREADARRAY' (must be 1 dimensional)",
                            Text(40) + " 2 of 'ADVANCE' (Expected keyword = 'SINGLE')",
                            Text(49) + " 1 of 'LENGTH'",
                            Text(50) + " 1 of 'GETDIR'",
                            Text(53) + " 4 of 'DIALOG'",
                        }));
}

}  // namespace
