// Sources nested to the compiler's limit and one level past it, compiled on a
// worker thread with the stack every worker thread of the program gets: at
// the limit they compile; one level more gives one "Nesting too deep" at the
// line where the limit is passed, and nothing else (the compilation is given
// up there), never a crash. A statement too long to hold in memory is
// refused the same way.
#include "WorkerThread.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A construct nested n times. Its depth is fixed + n * perLevel levels of
// the compiler's nesting (statements within statements, expressions within
// expressions), and a source one level too deep fails on errorLine(n).
struct NestingCase {
    const char* what;
    std::function<std::string(int n)> source;
    int fixed;
    int perLevel;
    std::function<int(int n)> errorLine;
};

const NestingCase kCases[] = {
    {"begin blocks",
     [](int n) { return "@integer x\n" + Repeat("@begin\n", n) + "@set x = 1\n" + Repeat("@end\n", n); },
     2, 1, [](int n) { return n + 2; }},
    {"if statements with blocks",
     [](int n) {
         return "@integer x\n" + Repeat("@if x = 0 then @begin\n", n) + "@set x = 1\n" + Repeat("@end\n", n);
     },
     2, 2, [](int n) { return n + 2; }},
    {"parentheses",
     [](int n) { return "@integer x\n@set x = " + Repeat("(", n) + "1" + Repeat(")", n) + "\n"; },
     2, 1, [](int) { return 2; }},
    {"function calls",
     [](int n) {
         return "@function integer f(integer a) @begin @set f = a @end\n@integer x\n@set x = " + Repeat("f(", n) +
                "1" + Repeat(")", n) + "\n";
     },
     2, 1, [](int) { return 3; }},
    {"session variable braces",
     [](int n) { return "@string s\n@set s = " + Repeat("{", n) + "\"a\"" + Repeat("}", n) + "\n"; },
     2, 1, [](int) { return 2; }},
};

// Runs `work` on a worker thread as the program starts them.
void OnWorkerThread(const std::function<void()>& work) {
    platform::WorkerThread thread("nesting test", [&](const std::atomic<bool>&) { work(); });
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Join(10 * 60 * 1000)) << "a guard against a hang only";
    EXPECT_EQ(thread.Failure(), nullptr);
}

TEST(ZELcNesting, AtTheLimitCompilesAndOneLevelMoreIsRefusedOnAWorkerThread) {
    for (const NestingCase& row : kCases) {
        SCOPED_TRACE(row.what);
        const int deepest = (ZELc::MaxNesting - row.fixed) / row.perLevel;
        OnWorkerThread([&] {
            ZelScriptHarness t;
            EXPECT_TRUE(t.Compile(row.source(deepest)).ok) << ::testing::PrintToString(t.host.compileErrors);
        });
        OnWorkerThread([&] {
            ZelScriptHarness t;
            EXPECT_FALSE(t.Compile(row.source(deepest + 1)).ok);
            ASSERT_EQ(t.host.compileErrors.size(), 1u) << ::testing::PrintToString(t.host.compileErrors);
            EXPECT_EQ(t.host.compileErrors[0].text, "Nesting too deep");
            EXPECT_EQ(t.host.compileErrors[0].line, row.errorLine(deepest + 1));
            EXPECT_EQ(t.host.compileWarnings.size(), 0u);
            EXPECT_EQ(t.host.finished, 1);
            EXPECT_EQ(t.host.finishedErrors, 1);
        });
    }
}

// Far past the limit (the sizes that ran the stack out before there was
// one): still the one error.
TEST(ZELcNesting, FarTooDeepSourcesEndWithTheOneError) {
    OnWorkerThread([] {
        for (const std::string& source :
             {"@integer x\n" + Repeat("@if x = 0 then @begin\n", 10000) + Repeat("@end\n", 10000),
              "@integer x\n@set x = " + Repeat("(", 20000) + "1" + Repeat(")", 20000) + "\n"}) {
            ZelScriptHarness t;
            EXPECT_FALSE(t.Compile(source).ok);
            ASSERT_EQ(t.host.compileErrors.size(), 1u);
            EXPECT_EQ(t.host.compileErrors[0].text, "Nesting too deep");
        }
    });
}

// One line of 50,000 operands is built whole as a tree of 100,000 nodes;
// one operand more is refused before memory grows further with the line.
TEST(ZELcNesting, AStatementIsBuiltWholeOnlyWithinItsNodeLimit) {
    auto sum = [](int64_t operands) {
        std::string line = "@integer x\n@set x = x";
        for (int64_t i = 1; i < operands; ++i) line += "+x";
        return line + "\n@set x = 1\n";
    };
    // Each operand but the first brings an operator: 2n - 1 nodes below the
    // placeholder, which the root keeps.
    const int64_t most = ZELc::MaxExpressionNodes / 2;
    ZelScriptHarness fits;
    EXPECT_TRUE(fits.Compile(sum(most)).ok) << ::testing::PrintToString(fits.host.compileErrors);
    ZelScriptHarness refused;
    EXPECT_FALSE(refused.Compile(sum(most + 2)).ok);
    ASSERT_EQ(refused.host.compileErrors.size(), 1u) << ::testing::PrintToString(refused.host.compileErrors);
    EXPECT_EQ(refused.host.compileErrors[0].text, "Line too long");
    EXPECT_EQ(refused.host.compileErrors[0].line, 2);
}

}  // namespace
