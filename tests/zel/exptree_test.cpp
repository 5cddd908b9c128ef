/*
 * Checks how an expression tree takes in tokens, folds constants and writes instruction words.
 * Most cases start as a short text notation that the fixture splits into items, turns into tokens
 * and hands to a tree through add and adopt; the test then calls fold or generate and compares the
 * code segment as 32-bit words. The compiler, the code segment and the host's error list are
 * shared by the trees of one test, so loops clear the code and the errors wherever an expected
 * count or word list must start from nothing. Calls with generate(false) are dry runs that give
 * the type, and generate(true) writes.
 */
#include "Zelsyms_exptree.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "Zelsyms.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a code or data segment as little-endian 32-bit words, so opcodes and operands can be
// compared as one flat list. A tail of fewer than four bytes is dropped: 10 bytes give two words,
// which is why tests that care about the exact length check size() as well.
std::vector<int32_t> Words(const memblock& block) {
    std::vector<int32_t> words;
    for (int32_t at = 0; at + 4 <= block.size(); at += 4)
        words.push_back(platform::ReadInt32LE(block.data() + at));
    return words;
}

// Fills a token through set. The fixed 7 is the source line, and later tests look for it again in
// compile errors and in queued label references, so changing it here breaks them.
token Make(const char* text, int32_t kind, int32_t id, int32_t value = 0,
           const char* secondText = "", int32_t type = returntype::None) {
    token t;
    t.set(text, kind, id, 1, 7, value, secondText, type);
    return t;
}

// Keeps the number both as the token's text and as its value; folding is checked against the
// value.
token Integer(int32_t v) {
    return Make(std::to_string(v).c_str(), tokenkind::Literal, tokenid::IntegerLiteral, v, "",
                returntype::Integer);
}

// The data offset is not among the arguments of set, so it is assigned afterwards. Callers that
// need a code offset, such as the function tokens further down, set that themselves in the same
// way.
token Variable(const char* name, int32_t id, int32_t dataOffset, int32_t type) {
    token t = Make(name, tokenkind::Name, id, 0, "", type);
    t.dataOffset = dataOffset;
    return t;
}

// Operators of the test notation: their text as written and their token id.
// NEG is the negation a unary minus becomes.
struct OperatorText {
    const char* text;
    int32_t id;
};
// Item compares whole items with these texts, so "-1" does not match "-" and goes on to be read as
// a number. Minus and negation have separate entries because the notation has to say which one is
// meant: "-1 NEG a" is the negated a, "b - a" a subtraction.
const OperatorText OperatorTexts[] = {
    {"NEG", exptree::NegationId}, {"~", tokenid::Tilde}, {"not", tokenid::Not},
    {"*", tokenid::Multiply},     {"/", tokenid::Divide}, {"%", tokenid::Modulo},
    {"+", tokenid::Plus},         {"-", tokenid::Minus}, {"<", tokenid::Less},
    {">", tokenid::Greater},      {"<=", tokenid::LessOrEqual}, {">=", tokenid::GreaterOrEqual},
    {"=", tokenid::Equal},        {"<>", tokenid::NotEqual}, {"&", tokenid::Ampersand},
    {"^", tokenid::Caret},        {"|", tokenid::Bar},   {"and", tokenid::And},
    {"xor", tokenid::Xor},        {"or", tokenid::Or},
};

// Data offsets of the test variables.
constexpr int32_t A = 1000, B = 1004, C = 1008, D = 1012, P = 1016, Q = 1020, S = 1024,
                  T = 1284, K = 1544;

// Builds trees from a notation of blank-separated items in the order a
// parser adds them: a b c d integer variables, p q booleans, s t strings, K
// an integer constant of value 6, numbers, TRUE and FALSE, "text" string
// literals, operators, and ( ) around a sub-expression that is built as a
// tree of its own, folded when asked, and adopted.
class ExpressionFixture : public CompilerParts {
public:
    // Gives an empty tree that writes into the fixture's code segment. The third argument is null
    // here; the label test builds its trees by hand because it needs a symbol tree there to
    // collect references.
    std::unique_ptr<exptree> Tree() { return std::make_unique<exptree>(compiler, code, nullptr); }

    // Items are split at white space, so a string literal in the notation cannot contain a blank.
    // The position starts at 0 and is shared by the nested calls of BuildFrom.
    std::unique_ptr<exptree> Build(const std::string& notation, bool foldParts = false) {
        std::istringstream in(notation);
        std::vector<std::string> items;
        for (std::string item; in >> item;) items.push_back(item);
        size_t at = 0;
        return BuildFrom(items, at, foldParts);
    }

    // Turns one item into a token by trying operators first, then the variable letters, K, the
    // Boolean words and quoted text. Whatever is left is read as a number, so a misspelt name
    // becomes the integer 0 instead of failing. Case matters: "a" is a variable and "A" is not.
    static token Item(const std::string& item) {
        for (const OperatorText& op : OperatorTexts)
            if (item == op.text) return Make(op.text, tokenkind::Operator, op.id);
        if (item == "a") return Variable("A", tokenid::IntegerVariable, A, returntype::Integer);
        if (item == "b") return Variable("B", tokenid::IntegerVariable, B, returntype::Integer);
        if (item == "c") return Variable("C", tokenid::IntegerVariable, C, returntype::Integer);
        if (item == "d") return Variable("D", tokenid::IntegerVariable, D, returntype::Integer);
        if (item == "p") return Variable("P", tokenid::BooleanVariable, P, returntype::Boolean);
        if (item == "q") return Variable("Q", tokenid::BooleanVariable, Q, returntype::Boolean);
        if (item == "s") return Variable("S", tokenid::StringVariable, S, returntype::String);
        if (item == "t") return Variable("T", tokenid::StringVariable, T, returntype::String);
        if (item == "K") {
            // K has a data offset as well as a value, so a test can tell the two uses apart: left
            // alone it is pushed from its offset, inlined it counts as 6.
            token k = Variable("K", tokenid::IntegerConstant, K, returntype::Integer);
            k.value = 6;
            return k;
        }
        // TRUE is stored as -1, with all bits set, and FALSE as 0. The folding cases rely on this
        // when "TRUE not p" is worked out as an exclusive or with -1.
        if (item == "TRUE" || item == "FALSE")
            return Make(item.c_str(), tokenkind::Literal, tokenid::BooleanLiteral,
                        item == "TRUE" ? -1 : 0, "", returntype::Boolean);
        // A string literal keeps its characters in secondText and leaves the first text empty. The
        // quotes are cut off: the item "AB" with its quotes has four characters, and substr(1, 2)
        // leaves AB.
        if (item.front() == '"')
            return Make("", tokenkind::Literal, tokenid::StringLiteral, 0,
                        item.substr(1, item.size() - 2).c_str(), returntype::String);
        // Parsing in 64 bits before narrowing lets both ends of the 32-bit range, -2147483648 and
        // 2147483647, come through unchanged.
        return Integer(int32_t(std::strtoll(item.c_str(), nullptr, 10)));
    }

    ExpressionFixture() = default;

private:
    // Builds one tree up to the closing bracket or the end of the items. The position is passed by
    // reference so the caller resumes after the bracket: in "( a + b ) * c" the inner call starts
    // at item 1, consumes items 1 to 4 and leaves the position at 5, where the outer call finds
    // "*".
    std::unique_ptr<exptree> BuildFrom(const std::vector<std::string>& items, size_t& at,
                                       bool foldParts) {
        auto tree = Tree();
        while (at < items.size()) {
            const std::string& item = items[at++];
            if (item == ")") break;
            if (item == "(") {
                auto part = BuildFrom(items, at, foldParts);
                // Folding happens before adoption, so the outer tree receives a finished constant
                // where there is one. The result is ignored because a part with variables in it
                // simply stays as it is.
                if (foldParts) part->fold(true);
                // Adopting empties the part, so it can be destroyed at the end of this block
                // without taking nodes away from the outer tree.
                tree->adopt(*part);
            } else {
                tree->add(Item(item));
            }
        }
        return tree;
    }
};

// GoogleTest creates a new fixture object for each test. State therefore does not leak between
// tests, but it does pile up within one.
class exptreeTest : public ::testing::Test, public ExpressionFixture {};

using Code = std::vector<int32_t>;

// Pins the stack order of the generated code: operands appear in the order they were written, and
// an operator's word follows as soon as both of its operands are complete.
TEST_F(exptreeTest, GeneratesOperandsInOrderAndOperatorsByPrecedence) {
    struct Case {
        const char* expression;
        Code code;
        // The expected result type as a number: 0 is integer, 1 Boolean and 2 string.
        int32_t type;
    };
    // "a - b - c" shows grouping from the left, since the first subtraction comes before c is
    // pushed; "a - ( b - c ) - d" has both pushes of the bracket before its own subtraction. Unary
    // operators have no instruction of their own: NEG multiplies by the -1 before it, "~" is an
    // exclusive or with -1, and "not" is the Boolean one with TRUE. In "a * -1 NEG b" the negation
    // is finished before the outer product, so two multiplications stand at the end.
    const Case cases[] = {
        {"a * b + c", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iMUL, OP_iPUSHd, C, OP_iADD}, 0},
        {"a + b * c", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iPUSHd, C, OP_iMUL, OP_iADD}, 0},
        {"a | b * c + d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iPUSHd, C, OP_iMUL, OP_iPUSHd, D, OP_iADD, OP_iOR}, 0},
        {"a - b - c", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iSUB, OP_iPUSHd, C, OP_iSUB}, 0},
        {"a = b * c + d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iPUSHd, C, OP_iMUL, OP_iPUSHd, D, OP_iADD, OP_iEQ}, 1},
        {"( a + b ) * c", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iADD, OP_iPUSHd, C, OP_iMUL}, 0},
        {"a * ( b + c )", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iPUSHd, C, OP_iADD, OP_iMUL}, 0},
        {"a - ( b - c ) - d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iPUSHd, C, OP_iSUB, OP_iSUB, OP_iPUSHd, D, OP_iSUB}, 0},
        {"a & b ^ c | d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iAND, OP_iPUSHd, C, OP_iXOR, OP_iPUSHd, D, OP_iOR}, 0},
        {"a / b % c", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iDIV, OP_iPUSHd, C, OP_iMOD}, 0},
        {"-1 NEG a * b", {OP_iPUSHi, -1, OP_iPUSHd, A, OP_iMUL, OP_iPUSHd, B, OP_iMUL}, 0},
        {"a * -1 NEG b", {OP_iPUSHd, A, OP_iPUSHi, -1, OP_iPUSHd, B, OP_iMUL, OP_iMUL}, 0},
        {"-1 ~ a + b", {OP_iPUSHi, -1, OP_iPUSHd, A, OP_iXOR, OP_iPUSHd, B, OP_iADD}, 0},
        {"a < b and c >= d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iLT, OP_iPUSHd, C, OP_iPUSHd, D, OP_iGTEQ, OP_AND}, 1},
        {"a > b or c <= d",
         {OP_iPUSHd, A, OP_iPUSHd, B, OP_iGT, OP_iPUSHd, C, OP_iPUSHd, D, OP_iLTEQ, OP_OR}, 1},
        {"p and q or p xor q",
         {OP_iPUSHd, P, OP_iPUSHd, Q, OP_AND, OP_iPUSHd, P, OP_iPUSHd, Q, OP_XOR, OP_OR}, 1},
        {"TRUE not p = q",
         {OP_iPUSHi, -1, OP_iPUSHd, P, OP_XOR, OP_iPUSHd, Q, OP_EQ}, 1},
        {"p <> q", {OP_iPUSHd, P, OP_iPUSHd, Q, OP_NEQ}, 1},
        {"a <> b", {OP_iPUSHd, A, OP_iPUSHd, B, OP_iNEQ}, 1},
        {"s + t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sADD}, 2},
        {"s = t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sEQ}, 1},
        {"s <> t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sNEQ}, 1},
        {"s < t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sLT}, 1},
        {"s > t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sGT}, 1},
        {"s <= t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sLTEQ}, 1},
        {"s >= t", {OP_sPUSHd, S, OP_sPUSHd, T, OP_sGTEQ}, 1},
        {"a", {OP_iPUSHd, A}, 0},
        {"K * 2", {OP_iPUSHd, K, OP_iPUSHi, 2, OP_iMUL}, 0},
    };
    for (const Case& c : cases) {
        code.clear();
        auto tree = Build(c.expression);
        // The dry run has to return the same type as the real run and write nothing. Running it
        // first also shows that it leaves the tree intact for the second call.
        EXPECT_EQ(tree->generate(false), c.type) << c.expression;
        EXPECT_EQ(code.size(), 0) << c.expression;
        EXPECT_EQ(tree->generate(true), c.type) << c.expression;
        EXPECT_EQ(Words(code), c.code) << c.expression;
    }
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST_F(exptreeTest, StringLiteralsAreStoredInTheDataSegmentWhenWritten) {
    // Eight bytes are reserved beforehand so that the literal cannot land at offset 0; the offset
    // in the expected push must then be 8.
    data().reserve(true, 8);
    auto tree = Build("\"AB\" + s");
    EXPECT_EQ(tree->generate(false), returntype::String);
    // The dry run must not store the literal either, so the data segment keeps its reserved size.
    EXPECT_EQ(data().size(), 8);
    EXPECT_EQ(tree->generate(true), returntype::String);
    EXPECT_EQ(Words(code), (Code{OP_sPUSHd, 8, OP_sPUSHd, S, OP_sADD}));
    // After the two reserved words comes the length 2, then the characters packed from the low
    // byte up: 'A' is 0x41 and 'B' shifted by 8 is 0x4200, together 0x4241.
    EXPECT_EQ(Words(data()), (Code{0, 0, 2, 'A' | 'B' << 8}));
}

// Folding has to give the numbers the running program would give, including at the edges of the
// 32-bit range.
TEST_F(exptreeTest, FoldsConstantsAsTheMachineComputesThem) {
    struct Case {
        const char* expression;
        int32_t type;
        int32_t value;
        const char* text;
    };
    // Overflow wraps: 2147483647 + 1 becomes INT32_MIN, and 65536 * 65536 is 2 to the 32nd and
    // leaves 0. Division cuts toward zero, so -7 / 2 is -3 with remainder -1. Integer and string
    // comparisons give 1 for true, while operators on Booleans give -1. "TRUE = 7 > 2" mixes both:
    // the right side folds to 1, yet the result is true, so Booleans are compared by truth and not
    // by their raw numbers.
    const Case cases[] = {
        {"2 - 3 - 4", 0, -5, ""},
        {"7 % 3", 0, 1, ""},
        {"-1 NEG 7 / 2", 0, -3, ""},
        {"-1 NEG 7 % 2", 0, -1, ""},
        {"1 + 2 * 3", 0, 7, ""},
        {"( 1 + 2 ) * 3", 0, 9, ""},
        {"5 & 3 | 8", 0, 9, ""},
        {"-1 ~ 5", 0, -6, ""},
        {"6 ^ 3", 0, 5, ""},
        {"2147483647 + 1", 0, INT32_MIN, ""},
        {"-2147483648 - 1", 0, INT32_MAX, ""},
        {"65536 * 65536", 0, 0, ""},
        {"-2147483648 / -1", 0, INT32_MIN, ""},
        {"-2147483648 % -1", 0, 0, ""},
        {"-1 NEG -2147483648", 0, INT32_MIN, ""},
        {"-1 NEG -1 ~ 5", 0, 6, ""},
        {"-1 ~ -1 NEG 5", 0, 4, ""},
        {"-1 NEG -1 NEG 5", 0, 5, ""},
        {"1 < 2", 1, 1, ""},
        {"2 <= 1", 1, 0, ""},
        {"-1 > -2", 1, 1, ""},
        {"3 >= 3", 1, 1, ""},
        {"3 = 4", 1, 0, ""},
        {"3 <> 4", 1, 1, ""},
        {"TRUE not TRUE", 1, 0, ""},
        {"TRUE not TRUE not FALSE", 1, 0, ""},
        {"TRUE and 5 = 5", 1, -1, ""},
        {"TRUE xor FALSE", 1, -1, ""},
        {"FALSE or FALSE", 1, 0, ""},
        {"TRUE = 7 > 2", 1, -1, ""},
        {"FALSE <> TRUE", 1, -1, ""},
        {"\"AB\" + \"CD\"", 2, 0, "ABCD"},
        {"\"AB\" < \"ABC\"", 1, 1, ""},
        {"\"b\" > \"ABC\"", 1, 1, ""},
        {"\"AB\" = \"AB\"", 1, 1, ""},
        {"K * 2", 0, 12, ""},
        {"42", 0, 42, ""},
    };
    for (const Case& c : cases) {
        // Bracketed parts are folded before they are adopted, so "( 1 + 2 ) * 3" reaches the outer
        // fold as 3 * 3.
        auto tree = Build(c.expression, true);
        // A successful fold returns the type of the constant. The assertion stops the test on a
        // mismatch, because the root read next would not be a folded literal.
        ASSERT_EQ(tree->fold(true), c.type) << c.expression;
        token folded;
        tree->roottoken(folded);
        EXPECT_EQ(folded.kind, tokenkind::Literal) << c.expression;
        // The literal ids follow the order of the return types, so integer, Boolean and string
        // literals are IntegerLiteral plus 0, 1 and 2.
        EXPECT_EQ(folded.id, tokenid::IntegerLiteral + c.type) << c.expression;
        if (c.type == returntype::String) {
            EXPECT_STREQ(folded.secondText.c_str(), c.text) << c.expression;
        } else {
            EXPECT_EQ(folded.value, c.value) << c.expression;
        }
        // A folded constant generates as one push.
        code.clear();
        EXPECT_EQ(tree->generate(true), c.type) << c.expression;
        // Eight bytes are two words, the push instruction and its operand.
        EXPECT_EQ(code.size(), 8) << c.expression;
    }
    EXPECT_TRUE(host.compileErrors.empty());
}

// The flag of fold decides whether a named constant counts as a constant. With false, K blocks the
// fold, the call returns -2 and the code still pushes K from its data offset; with true it becomes
// 6 * 2.
TEST_F(exptreeTest, NamedConstantsAreInlinedOnlyWhenAsked) {
    auto kept = Build("K * 2");
    EXPECT_EQ(kept->fold(false), -2);
    kept->generate(true);
    EXPECT_EQ(Words(code), (Code{OP_iPUSHd, K, OP_iPUSHi, 2, OP_iMUL}));

    auto inlined = Build("K * 2");
    EXPECT_EQ(inlined->fold(true), returntype::Integer);
    token folded;
    inlined->roottoken(folded);
    EXPECT_EQ(folded.value, 12);
}

// A result of -2 says that the tree as a whole is not constant, although parts of it may have been
// replaced.
TEST_F(exptreeTest, OnlyConstantSubTreesFold) {
    struct Case {
        const char* expression;
        Code code;
    };
    // Grouping decides what can fold. "a + 1 + 2" is (a + 1) + 2, so no operator has two constant
    // operands and nothing changes, while in "1 + 2 + a" the left sum becomes 3. "TRUE = 1" has
    // two constants of different types: it is left alone, and generation writes both pushes but no
    // operator.
    const Case cases[] = {
        {"a + 1 + 2", {OP_iPUSHd, A, OP_iPUSHi, 1, OP_iADD, OP_iPUSHi, 2, OP_iADD}},
        {"1 + 2 + a", {OP_iPUSHi, 3, OP_iPUSHd, A, OP_iADD}},
        {"p and 1 < 2", {OP_iPUSHd, P, OP_iPUSHi, 1, OP_AND}},
        {"( 2 * 3 ) - a", {OP_iPUSHi, 6, OP_iPUSHd, A, OP_iSUB}},
        {"TRUE = 1", {OP_iPUSHi, -1, OP_iPUSHi, 1}},
    };
    for (const Case& c : cases) {
        code.clear();
        // Parts are not folded in advance here, so the 2 * 3 in brackets has to be found by the
        // fold of the outer tree.
        auto tree = Build(c.expression);
        EXPECT_EQ(tree->fold(true), -2) << c.expression;
        tree->generate(true);
        EXPECT_EQ(Words(code), c.code) << c.expression;
    }
    // The error list is not cleared in the loop, so this count covers the five expressions
    // together.
    ASSERT_EQ(host.compileErrors.size(), 1u);  // TRUE = 1 cannot be generated
    EXPECT_EQ(host.compileErrors[0].text, host.Text(82) + " '='");

    auto empty = Tree();
    // An empty tree is told apart from one that cannot be folded: -1 here against -2 above.
    EXPECT_EQ(empty->fold(true), -1);
    EXPECT_EQ(empty->generate(true), returntype::None);
}

// A constant expression that cannot be computed keeps its operator node. The error must appear
// once in total, however often the tree is folded and even if it is generated afterwards.
TEST_F(exptreeTest, FoldingErrorsAreReportedOnceAndLeaveTheTree) {
    struct Case {
        // Held as a std::string because the last case is put together at run time.
        std::string expression;
        int32_t message;
        const char* details;
    };
    // A Zel string holds 255 characters. 200 + 56 is 256 and one too many, 200 + 55 is exactly 255
    // and still fits.
    const std::string long200(200, 'x'), long56(56, 'y'), long55(55, 'z');
    const Case cases[] = {
        {"10 / 0", 15, ""},
        {"-2147483648 % 0", 15, ""},
        {"TRUE + TRUE", 79, " '+'"},
        {"TRUE < FALSE", 79, " '<'"},
        {"1 and 2", 80, " 'and'"},
        {"\"a\" - \"b\"", 81, " '-'"},
        {"\"" + long200 + "\" + \"" + long56 + "\"", 12, " (255)"},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        auto tree = Build(c.expression);
        EXPECT_EQ(tree->fold(true), -2) << c.message;
        // The second fold meets the same faulty node again and must not report it a second time;
        // the count is checked after generation.
        EXPECT_EQ(tree->fold(true), -2) << c.message;
        code.clear();
        tree->generate(true);
        ASSERT_EQ(host.compileErrors.size(), 1u) << c.message;
        EXPECT_EQ(host.compileErrors[0].text, host.Text(c.message) + c.details);
        EXPECT_EQ(host.compileErrors[0].line, 7);
        token root;
        tree->roottoken(root);
        // The root is still an operator, so a failed fold did not leave a made-up constant behind.
        EXPECT_EQ(root.kind, tokenkind::Operator) << c.message;
    }

    // 10 / 0 stays a division, so the machine reports it if it ever runs.
    host.compileErrors.clear();
    code.clear();
    auto division = Build("10 / 0");
    division->fold(true);
    division->generate(true);
    EXPECT_EQ(Words(code), (Code{OP_iPUSHi, 10, OP_iPUSHi, 0, OP_iDIV}));

    // Exactly 255 characters still fold.
    auto fits = Build("\"" + long200 + "\" + \"" + long55 + "\"");
    EXPECT_EQ(fits->fold(true), returntype::String);
}

// Two operands of different types give message 82. When the types agree but lack the operator, the
// message depends on the type: 79 for Booleans, 80 for integers and 81 for strings, the same
// numbers folding uses for constants.
TEST_F(exptreeTest, OperandsOfMismatchedTypesAreReportedAtGeneration) {
    struct Case {
        const char* expression;
        int32_t message;
        const char* details;
    };
    const Case cases[] = {
        {"TRUE = 1", 82, " '='"},
        {"s + a", 82, " '+'"},
        {"p * q", 79, " '*'"},
        {"a and b", 80, " 'and'"},
        {"s * t", 81, " '*'"},
        {"s xor t", 81, " 'xor'"},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        code.clear();
        auto tree = Build(c.expression);
        EXPECT_EQ(tree->generate(false), returntype::None) << c.expression;
        EXPECT_EQ(tree->generate(true), returntype::None) << c.expression;
        // Both the dry run and the real run have gone over the faulty node by now, and still there
        // is a single report.
        ASSERT_EQ(host.compileErrors.size(), 1u) << c.expression;
        EXPECT_EQ(host.compileErrors[0].text, host.Text(c.message) + c.details);
    }
}

TEST_F(exptreeTest, CallsPushTheLastArgumentFirstAndTheCountLast) {
    // A keyword with two arguments and a count word, as the argument parser
    // attaches them: the last argument first, each followed by a comma.
    auto call = Tree();
    // The function goes in first and becomes the node the arguments hang from. Its opcode is
    // carried in the token's value.
    call->add(Make("STRCAT", tokenkind::Function, 401, OP_STRCAT, "*", returntype::String));
    auto second = Build("a + 1");
    auto first = Build("s");
    call->adopt(*second);
    call->add(Make(",", tokenkind::Operator, tokenid::Comma));
    call->adopt(*first);
    call->add(Make(",", tokenkind::Operator, tokenid::Comma));
    call->add(Integer(2));
    EXPECT_EQ(call->fold(true), -2);
    EXPECT_EQ(call->generate(true), returntype::String);
    // The commas leave no words behind. The code is a + 1, then s, then the count 2, and the
    // opcode comes last, when its arguments are on the stack.
    EXPECT_EQ(Words(code), (Code{OP_iPUSHd, A, OP_iPUSHi, 1, OP_iADD, OP_sPUSHd, S, OP_iPUSHi, 2,
                                 OP_STRCAT}));
    EXPECT_TRUE(host.compileErrors.empty());
}

// Covers leaves that are names: what is pushed depends on the token id, with separate instructions
// for direct and by-reference access and for arrays. Booleans share the integer instructions.
TEST_F(exptreeTest, CallsAndNamesGenerateTheirPushes) {
    token function = Variable("F", tokenid::IntegerFunction, 64, returntype::Integer);
    // A function call needs two places: the code offset to jump to and the data offset its result
    // is read from afterwards. Hence the expected jump to 400 followed by a push from 64.
    function.codeOffset = 400;
    token text = Variable("G", tokenid::StringFunction, 68, returntype::String);
    text.codeOffset = 500;
    struct Case {
        token leaf;
        Code code;
    };
    const Case cases[] = {
        {function, {OP_JPROCi, 400, OP_iPUSHd, 64}},
        {text, {OP_JPROCi, 500, OP_sPUSHVALd, 68}},
        {Variable("R", tokenid::IntegerByReference, 8, 0), {OP_iPUSHid, 8}},
        {Variable("R", tokenid::BooleanByReference, 8, 1), {OP_iPUSHid, 8}},
        {Variable("R", tokenid::StringByReference, 8, 2), {OP_sPUSHid, 8}},
        {Variable("R", tokenid::SubroutineReference, 8, 0), {OP_iPUSHd, 8}},
        {Variable("R", tokenid::BooleanConstant, 8, 1), {OP_iPUSHd, 8}},
        {Variable("R", tokenid::StringConstant, 8, 2), {OP_sPUSHd, 8}},
        {Variable("R", tokenid::IntegerArray, 8, 0), {OP_aiPUSHd, 8}},
        {Variable("R", tokenid::BooleanArray, 8, 1), {OP_aiPUSHd, 8}},
        {Variable("R", tokenid::StringArray, 8, 2), {OP_asPUSHd, 8}},
        {Variable("R", tokenid::IntegerArrayByReference, 8, 0), {OP_aiPUSHid, 8}},
        {Variable("R", tokenid::BooleanArrayByReference, 8, 1), {OP_aiPUSHid, 8}},
        {Variable("R", tokenid::StringArrayByReference, 8, 2), {OP_asPUSHid, 8}},
    };
    for (const Case& c : cases) {
        code.clear();
        auto tree = Tree();
        tree->add(c.leaf);
        EXPECT_EQ(tree->generate(true), c.leaf.returnType) << c.leaf.id;
        EXPECT_EQ(Words(code), c.code) << c.leaf.id;
    }

    // An array element: the subscripts, then the array's push.
    code.clear();
    auto element = Tree();
    auto subscript = Build("b + 1");
    // The subscript is adopted before the array name is added, the reverse of a function call,
    // where the name comes first.
    element->adopt(*subscript);
    element->add(Variable("ARR", tokenid::StringArray, 12, returntype::String));
    EXPECT_EQ(element->generate(true), returntype::String);
    EXPECT_EQ(Words(code), (Code{OP_iPUSHd, B, OP_iPUSHi, 1, OP_iADD, OP_asPUSHd, 12}));

    // The {} operator reads a session variable named by its string.
    code.clear();
    auto session = Tree();
    session->add(Make("{}", tokenkind::Function, exptree::SessionVariableId, -1, "",
                      returntype::String));
    auto name = Build("s");
    session->adopt(*name);
    EXPECT_EQ(session->generate(true), returntype::String);
    // The session variable instruction has no operand word; the name it looks up is the string
    // pushed before it.
    EXPECT_EQ(Words(code), (Code{OP_sPUSHd, S, OP_dsPUSH}));
    EXPECT_TRUE(host.compileErrors.empty());
}

// A label's address may not be known yet when it is used as a value. Generation writes -1 in its
// place and queues the token in the symbol tree with the position of that word.
TEST_F(exptreeTest, LabelsUsedAsValuesQueueAReferenceToTheirPlaceholder) {
    symboltree root(compiler);
    exptree tree(compiler, code, &root);
    // One word in front makes the expected offset telling: the NOP is at 0, the push at 4 and the
    // placeholder at 8.
    code.emit(true, OP_NOP);
    tree.add(Make("HERE", tokenkind::Name, tokenid::Label));
    EXPECT_EQ(tree.generate(false), returntype::None);
    // A dry run writes no placeholder, so it must not queue a reference to one.
    EXPECT_TRUE(root.PendingReferences().empty());
    EXPECT_EQ(tree.generate(true), returntype::None);
    EXPECT_EQ(Words(code), (Code{OP_NOP, OP_iPUSHi, -1}));
    ASSERT_EQ(root.PendingReferences().size(), 1u);
    const token& reference = root.PendingReferences()[0];
    EXPECT_EQ(reference.id, tokenid::Label);
    EXPECT_EQ(reference.codeOffset, 8);
    EXPECT_STREQ(reference.text.c_str(), "HERE");
    EXPECT_EQ(reference.line, 7);

    // A segment without final offsets cannot say where the placeholder is.
    ZELcodesegment loose(code, 0, false);
    exptree trap(compiler, loose, &root);
    trap.add(Make("ONERROR", tokenkind::Name, tokenid::Trap));
    trap.generate(true);
    // The one entry is still the label from before. The trap added nothing to the queue and
    // message 66 was reported instead.
    EXPECT_EQ(root.PendingReferences().size(), 1u);
    ASSERT_EQ(host.compileErrors.size(), 1u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(66));
}

// Each case is a leaf that has no value to push. The message depends on the token's kind: 22 for a
// command, 24 for a literal with an id that is not a literal's, 25 for a name that is not a value
// and 26 for an auxiliary word.
TEST_F(exptreeTest, NodesItCannotGenerateAreInternalErrors) {
    struct Case {
        token leaf;
        int32_t message;
        const char* details;
    };
    const Case cases[] = {
        {Make("WAIT", tokenkind::Command, 150, 0, "", returntype::None), 22, " 'WAIT'"},
        {Make("X", tokenkind::Literal, tokenid::IntegerConstant, 3), 24, ""},
        {Make("NOWHERE", tokenkind::Name, tokenid::Name, -1), 25, ""},
        {Make("PROC", tokenkind::Name, tokenid::Procedure), 25, ""},
        {Make("THEN", tokenkind::Auxiliary, 601), 26, ""},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        code.clear();
        auto tree = Tree();
        tree->add(c.leaf);
        EXPECT_EQ(tree->generate(true), returntype::None) << c.leaf.text.c_str();
        // Nothing may be written for such a leaf, not even a partial push.
        EXPECT_EQ(code.size(), 0);
        ASSERT_EQ(host.compileErrors.size(), 1u) << c.leaf.text.c_str();
        EXPECT_EQ(host.compileErrors[0].text, host.Text(c.message) + c.details);
    }

    // A withdrawn keyword was reported when it was read; it generates quietly.
    host.compileErrors.clear();
    auto withdrawn = Tree();
    token cat = Make("CAT", tokenkind::Command, 104, 0);
    // Unlike WAIT above, this command carries the group mask 16, and it yields no message.
    cat.groupMask = 16;
    withdrawn->add(cat);
    withdrawn->generate(true);
    EXPECT_TRUE(host.compileErrors.empty());
}

// Errors are not cleared between the steps, so the expected count goes up by one with each
// misplaced item.
TEST_F(exptreeTest, MisplacedItemsAreInternalErrors) {
    auto full = Build("a + b");
    // Both operands of the plus are already there, so a third has no place to go. The message
    // quotes the token's text, which is the upper-case C.
    full->add(Item("c"));
    ASSERT_EQ(host.compileErrors.size(), 1u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(19) + " ('C')");

    auto call = Build("a");
    // A function cannot follow a finished operand without an operator between them.
    call->add(Make("LENGTH", tokenkind::Function, 454, OP_STRLEN, "s", returntype::Integer));
    ASSERT_EQ(host.compileErrors.size(), 2u);
    EXPECT_EQ(host.compileErrors[1].text, host.Text(21) + " ('LENGTH')");

    auto other = Build("c");
    full->adopt(*other);
    ASSERT_EQ(host.compileErrors.size(), 3u);
    EXPECT_EQ(host.compileErrors[2].text, host.Text(20));
    EXPECT_EQ(host.compileErrors[2].line, 0);
    EXPECT_EQ(other->generate(true), returntype::None);  // emptied either way

}

// The result compares the new token with the node: 1 when it binds more tightly, 0 when equally,
// -1 when less, and -2 when it is no operator at all. The last case is also reported.
TEST_F(exptreeTest, PrecedenceComparesOperatorLevels) {
    auto tree = Tree();
    exptree::expnode plus(Item("+"));
    EXPECT_EQ(tree->precendence(Item("*"), plus), 1);
    EXPECT_EQ(tree->precendence(Item("-"), plus), 0);
    EXPECT_EQ(tree->precendence(Item("or"), plus), -1);
    EXPECT_EQ(tree->precendence(Make(",", tokenkind::Operator, tokenid::Comma), plus), 1);
    EXPECT_EQ(tree->precendence(Make("LENGTH", tokenkind::Function, 454), plus), -1);
    // Checked before the variable is tried, so the five comparisons above are known to have been
    // silent, including the one with a function.
    EXPECT_TRUE(host.compileErrors.empty());
    EXPECT_EQ(tree->precendence(Item("a"), plus), -2);
    ASSERT_EQ(host.compileErrors.size(), 1u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(23) + " 'A'");

    // The operators are listed from the tightest to the loosest, and neighbours may share a level.
    for (const char* text : {"NEG", "~", "not", "*", "/", "%", "+", "-", "<", ">", "<=", ">=",
                             "=", "<>", "&", "^", "|", "and", "xor", "or"}) {
        // Being static, this keeps the level of the operator before from one pass to the next; 13
        // is the upper limit for the first one.
        static int32_t previous = 13;
        int32_t level = exptree::level(Item(text).id);
        EXPECT_LE(level, previous) << text;
        previous = level;
    }
    // The comma ranks above the operators, the placeholder has level 0, and -1 marks an id that
    // has no level.
    EXPECT_EQ(exptree::level(tokenid::Comma), 15);
    EXPECT_EQ(exptree::level(exptree::PlaceholderId), 0);
    EXPECT_EQ(exptree::level(tokenid::OpenBracket), -1);
}

// Both shapes are far deeper than the call stack could follow with one call per node. The chain
// leans to the left, the nested trees lean to the right.
TEST_F(exptreeTest, VeryLongExpressionsNeedNoDeepRecursion) {
    // 100000 operators in one chain, and as many nested sub-trees.
    auto chain = Tree();
    chain->add(Item("a"));
    for (int i = 0; i < 100000; ++i) {
        chain->add(Item("-"));
        chain->add(Item("b"));
    }
    EXPECT_EQ(chain->generate(true), returntype::Integer);
    // The first push takes two words and each further step three, a push with its offset and a
    // subtraction, which makes 300002 words or 1200008 bytes.
    EXPECT_EQ(code.size(), (2 + 100000 * 3) * 4);

    auto nested = Build("a");
    for (int i = 0; i < 100000; ++i) {
        auto outer = Tree();
        outer->add(Item("b"));
        outer->add(Item("-"));
        outer->adopt(*nested);
        // The old tree was emptied by the adoption, so replacing it here frees no nodes. The full
        // depth is met by fold, by generate and when the last tree is destroyed.
        nested = std::move(outer);
    }
    EXPECT_EQ(nested->fold(true), -2);
    EXPECT_EQ(nested->generate(false), returntype::Integer);
}

}  // namespace
