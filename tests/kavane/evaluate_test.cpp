// The expression evaluator on tables of expressions, with a few variables
// defined: values, failures with their texts, and what is left on the stack.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <optional>

#include "WorkerThread.h"

namespace {

// Gives each test a fresh host with a loaded script and known variables. The script's one line is
// never run; the tests call the engine's evaluator and scanners directly.
class KavaneEvaluator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.LoadText(folder, "A\n"));
        // The values are picked for the tables below: A and B are numeric, X and T are not, 9LIVES
        // begins with a digit, and SELF contains a reference to itself, so substituting it never
        // comes to an end.
        KAIvariablelist& variables = engine().Variables();
        variables.Create("A", 1, 1)->Value() = "1";
        variables.Create("B", 1, 1)->Value() = "2";
        variables.Create("X", 1, 1)->Value() = "ex";
        variables.Create("T", 1, 1)->Value() = "TRUE";
        variables.Create("9LIVES", 1, 1)->Value() = "cat";
        variables.Create("SELF", 1, 1)->Value() = "{SELF}";
    }

    KAIrteng& engine() { return host.Engine(); }

    // Evaluates one expression (mode 3); the value, or nullopt on failure.
    std::optional<std::string> Evaluate(const std::string& text, int32_t* consumed = nullptr) {
        ZELstring line(text.c_str());
        // The count starts at -1 so that the checks for 0 and 1 prove that the engine wrote it, on
        // failure as well as on success.
        int32_t count = -1;
        const int32_t depth = engine().valueStack->depth();
        // A negative result means failure; otherwise it is the number of characters used, which
        // tells a caller where to read on.
        const int32_t used = engine().EvaluateExpression(&line, &count, 0, 3, false);
        if (consumed != nullptr) *consumed = used;
        if (used < 0) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(engine().valueStack->depth(), depth) << "a failure leaves nothing";
            return std::nullopt;
        }
        EXPECT_EQ(count, 1) << text;
        std::string value(engine().valueStack->peekptr(0)->Data(), size_t(engine().valueStack->peekptr(0)->Length()));
        // The value is copied out first and then removed, which leaves the stack at its old depth
        // for the next evaluation.
        engine().valueStack->discard(count);
        return value;
    }

    std::vector<std::string> ErrorTexts() {
        std::vector<std::string> texts;
        ZELstack& stack = *engine().state.errorTexts;
        // Entry 0 is the top of the stack, so walking down from depth - 1 puts the oldest text
        // first. The tests rely on that to find the first error at index 0.
        for (int32_t i = stack.depth() - 1; i >= 0; --i) texts.push_back(stack.peekptr(i)->c_str());
        return texts;
    }

    // Error texts, severity and warnings stay until they are reset. Without this call between
    // rows, a row would see the first text of an earlier failure.
    void ClearErrors() {
        engine().state.errorTexts->reset();
        engine().ClearError(0);
        engine().state.severity = KAIseverity::None;
        host.warnings.clear();
    }

    // Members are destroyed in reverse order, so the host goes before the folder that holds its
    // script file.
    TempFolder folder;
    KavaneHost host;
};

struct ValueCase {
    const char* expression;
    const char* value;
};

TEST_F(KavaneEvaluator, Values) {
    // Numbers are 32-bit and wrap: 2147483647 + 1 gives -2147483648. Division cuts towards zero,
    // so -7 / 2 is -3. "#" takes a decimal character code and "$" a hexadecimal one: $41 is 65,
    // "A", and #321 is 256 + 65, also "A". Relations bind tighter than AND, so A = 1 AND B = 2
    // compares twice before joining. Braces around an unknown name stay as written, while {A}
    // becomes 1 even inside quotes.
    const ValueCase cases[] = {
        {"2 + 3 * 4", "20"},  // no precedence: left to right
        {"2 * (3 + 4)", "14"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"2147483647 + 1", "-2147483648"},
        {"-2147483648 / -1", "-2147483648"},
        {"#65", "A"},
        {"$41", "A"},
        {"$4a", "J"},
        {"#321", "A"},  // the code's low 8 bits
        {"A = 1 AND B = 2", "1"},
        {"'abc' < 'abd'", "1"},
        {"'10' > '9'", "1"},  // both numbers: compared as numbers
        {"10 > '9x'", "0"},   // otherwise as text
        {"'#65' = 0", "1"},   // a character literal's text compares as 0
        {"NOT 0", "1"},
        {"NOT 5", "0"},
        {"1 XOR 1", "0"},
        {"0 OR 3", "1"},
        {"5 | 2", "7"},
        {"6 & 3", "2"},
        {"6 ^ 3", "5"},
        {"x", "ex"},
        {"9lives", "cat"},
        {"{A} + 1", "2"},
        {"'x{A}y'", "x1y"},
        {"\"a{NONE}b\"", "a{NONE}b"},
        {"((((1))))", "1"},
        {"A <> B", "1"},
        {"'' = ''", "1"},
        {"`q`", "q"},
        // Unclosed braces nested deeply are kept, and looked at once each.
        {"'{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{x'", "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{x"},
        {"'{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{NONE}'", "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{NONE}"},
        {"'{X{NONE}}'", "{X{NONE}}"},
    };
    for (const ValueCase& row : cases) {
        ClearErrors();
        const auto value = Evaluate(row.expression);
        ASSERT_TRUE(value.has_value()) << row.expression << ": " << (ErrorTexts().empty() ? "" : ErrorTexts()[0]);
        EXPECT_EQ(*value, row.value) << row.expression;
    }
}

struct FailureCase {
    // A std::string and not a plain pointer, because the last row builds its 200 brackets at run
    // time.
    std::string expression;
    const char* error;  // the first error text
    int32_t severity;
};

TEST_F(KavaneEvaluator, Failures) {
    // Failure and severity are separate: a division by zero or a text operand like X + 1 fails
    // with severity None. An unclosed string is Fatal as the first value but Minor as the second
    // operand of a relation.
    const FailureCase cases[] = {
        {"10 / 0", "ZEL: Divide by zero", KAIseverity::None},
        {"1 + 'a'", "A string is not a valid type of operand for the operator \"+\"", KAIseverity::Fatal},
        {"X + 1", "First operand for arithmetic operation \"+\" not a numeric value", KAIseverity::None},
        {"A = B = 2", "More than one relation operator \"A = B = 2\"", KAIseverity::Fatal},
        {"T AND 1", "Error encountered attempting to evaluate expression", KAIseverity::Fatal},
        {"X(1)", "Unable to evaluate Command/Function OR Variable \"X\"", KAIseverity::Fatal},
        {"NOWHERE", "Unable to evaluate Command/Function OR Variable \"NOWHERE\"", KAIseverity::Fatal},
        {"+ 1", "Value or variable required before operator \"+\"", KAIseverity::Fatal},
        {"1 + ?", "Error in attempting to evaluate second operand \"?\" of operation \"+\"", KAIseverity::Fatal},
        {"1 + Q", "Error in attempting to evaluate expression \"Q\"", KAIseverity::Fatal},
        {"\"abc", "Error in string - \"abc", KAIseverity::Fatal},
        {"A = 'abc", "Error extracting second operand as string - 'abc", KAIseverity::Minor},
        {"A B", "Operator, comma or closing bracket expected got \"B\"", KAIseverity::Fatal},
        {"?", "Expected command, procedure or variable got \"?\"", KAIseverity::Fatal},
        {"'{SELF}'", "Too many variable substitutions", KAIseverity::Fatal},
        {std::string(200, '('), "Nesting too deep", KAIseverity::Fatal},
    };
    for (const FailureCase& row : cases) {
        ClearErrors();
        EXPECT_FALSE(Evaluate(row.expression).has_value()) << row.expression;
        const auto texts = ErrorTexts();
        ASSERT_FALSE(texts.empty()) << row.expression;
        // rfind with position 0 matches at the start alone, so a row gives the beginning of the
        // text and the engine may add more after it.
        EXPECT_EQ(texts[0].rfind(row.error, 0), 0u) << row.expression << " gave " << texts[0];
        EXPECT_EQ(engine().state.severity, row.severity) << row.expression;
        EXPECT_TRUE(engine().checkPending) << row.expression;
    }
}

TEST_F(KavaneEvaluator, SilentFailuresLeaveTheReportToTheCaller) {
    // These fail without recording any text, so a caller that sees a negative result cannot count
    // on finding an explanation and has to report the failure itself.
    for (const char* expression : {"-#65", "$", "--1", "1 'a'", "1 (2)"}) {
        ClearErrors();
        EXPECT_FALSE(Evaluate(expression).has_value()) << expression;
        EXPECT_TRUE(ErrorTexts().empty()) << expression;
    }
}

// Scripts run on a worker thread: the deepest evaluations a line can hold fit
// its stack, and one bracket past the limit is refused.
TEST_F(KavaneEvaluator, NestingToTheLimitOnAWorkerThread) {
    // Puts n openings before the inner text and n closing brackets after it: "(" with 2 and "7"
    // gives "((7))". An opening such as "TRIM(" works too, as it holds one bracket.
    auto nested = [](const std::string& open, int n, const std::string& inner) {
        std::string text;
        for (int i = 0; i < n; ++i) text += open;
        return text + inner + std::string(size_t(n), ')');
    };
    std::optional<std::string> deepest, tooDeep, calls;
    platform::WorkerThread worker("kavane nesting", [&](const std::atomic<bool>&) {
        // The line's own evaluation is the first level, each bracket one more.
        deepest = Evaluate(nested("(", KAIrteng::NestingLimit - 1, "7"));
        // Clears what the first evaluation may have left. Nothing is cleared after the one that
        // goes too deep, because its error text is checked once the worker has ended.
        ClearErrors();
        tooDeep = Evaluate(nested("(", KAIrteng::NestingLimit, "7"));
        calls = Evaluate(nested("TRIM(", 40, "' x '"));
    });
    ASSERT_TRUE(worker.Start());
    // The worker writes the three results, so they may be read here only after the join has
    // succeeded.
    ASSERT_TRUE(worker.Join(60000)) << "a guard against a hang only";
    EXPECT_EQ(deepest, "7");
    EXPECT_EQ(tooDeep, std::nullopt);
    ASSERT_FALSE(ErrorTexts().empty());
    EXPECT_EQ(ErrorTexts()[0], "Nesting too deep");
    EXPECT_EQ(calls, "x");
}

TEST_F(KavaneEvaluator, ALongChainOfConditionsFitsTheNestingLimit) {
    // The start has 5 characters and each addition 10, so the loop stops at exactly 255 characters
    // with 26 conditions. They stand side by side without brackets, and their number must not use
    // up the nesting limit.
    std::string chain = "1 = 1";
    while (chain.size() + 10 <= 255) chain += " AND 1 = 1";
    EXPECT_EQ(Evaluate(chain), "1");
}

TEST_F(KavaneEvaluator, ALiteralAfterAValueReplacesItWithAWarning) {
    // The first number is dropped and the second becomes the value. This holds for two numbers; 1
    // 'a' fails silently, and A B is a fatal error.
    EXPECT_EQ(Evaluate("12 34"), "34");
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Partial parameter \"12\" discarded"});
}

TEST_F(KavaneEvaluator, OneExpressionStopsAtACommaOrBracket) {
    int32_t consumed = 0;
    // The count stops in front of the comma: "1 + 2" is 5 characters, and the comma at index 5 is
    // left for the caller. A closing bracket without an opening one ends the expression in the
    // same way, and so does "@@".
    EXPECT_EQ(Evaluate("1 + 2, 9", &consumed), "3");
    EXPECT_EQ(consumed, 5);
    EXPECT_EQ(Evaluate("A = 1) tail", &consumed), "1");
    EXPECT_EQ(consumed, 5);
    EXPECT_EQ(Evaluate("4 @@ note", &consumed), "4");
}

TEST_F(KavaneEvaluator, ListsInBrackets) {
    struct ListCase {
        const char* text;
        std::vector<std::string> values;  // first value first
    };
    const ListCase cases[] = {
        {"(1,,3)", {"1", "", "3"}},
        {"()", {}},
        {"(A + 1, 'b', X)", {"2", "b", "ex"}},
        {"no list", {}},
    };
    for (const ListCase& row : cases) {
        ZELstring line(row.text);
        int32_t count = -1;
        // Mode 0 reads a bracketed list, where mode 3 reads a single expression. An empty place
        // between commas counts as an empty value, while "()" and a text without a bracket succeed
        // with no values at all.
        ASSERT_GE(engine().EvaluateExpression(&line, &count, 0, 0, false), 0) << row.text;
        ASSERT_EQ(count, int32_t(row.values.size())) << row.text;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(engine().valueStack->peekptr(i)->c_str(), row.values[size_t(i)]) << row.text;
        engine().valueStack->discard(count);
    }
    ZELstring unclosed("(1, 2");
    int32_t count = -1;
    EXPECT_EQ(engine().EvaluateExpression(&unclosed, &count, 0, 0, false), -1);
    // The values read before the missing bracket was noticed must not stay behind. The depth can
    // be compared with 0 because each row above discards its own values.
    EXPECT_EQ(engine().valueStack->depth(), 0);
}

TEST_F(KavaneEvaluator, Scanners) {
    ZELstring text;
    bool character = false;
    // The result is the position behind the number, leading blanks included: two blanks and "-12"
    // make 5, and the "x" is left alone.
    EXPECT_EQ(engine().ParseNumber("  -12x", text, 0, character, 0), 5);
    EXPECT_TRUE(text.Equals("-12"));
    // The third argument limits the length, so 3 takes "123" from "12345"; 0 sets no limit.
    EXPECT_EQ(engine().ParseNumber("12345", text, 3, character, 0), 3);
    EXPECT_TRUE(text.Equals("123"));
    EXPECT_EQ(engine().ParseNumber("#-1", text, 0, character, 0), 0);
    EXPECT_EQ(engine().ParseNumber("##1", text, 0, character, 0), 0);

    int32_t code = 0;
    // The longer operator wins, so "<>" is taken whole and not as "<". Words are matched in any
    // case, and 0 means that no operator was found.
    EXPECT_EQ(KAIrteng::ScanOperator("<>", code, 0), 2);
    EXPECT_EQ(code, 11);
    EXPECT_EQ(KAIrteng::ScanOperator("xor", code, 0), 3);
    EXPECT_EQ(code, 21);
    EXPECT_EQ(KAIrteng::ScanOperator("?", code, 0), 0);
    EXPECT_TRUE(KAIrteng::OperatorText(99).Equals("Operator (99) not defined"));

    ZELstring line("  a_b[1]{A}c = 2");
    ZELstring name;
    EXPECT_EQ(engine().ScanIdentifier(&line, name, 0), 10);
    // The name comes back in upper case with {A} already replaced by its value 1, and the scan
    // ends at the blank before "=".
    EXPECT_TRUE(name.Equals("A_B[1]1C"));
    ZELstring call("LENGTH {NONE} (X)");
    // Nothing but blanks may stand between the name and its bracket, so the unresolved {NONE}
    // makes this no call. The case of the name is ignored on both sides.
    EXPECT_FALSE(engine().IsCallAhead(&call, "length", 0));
    ZELstring call2("length  (X)");
    EXPECT_TRUE(engine().IsCallAhead(&call2, "LENGTH", 0));
}

}  // namespace
