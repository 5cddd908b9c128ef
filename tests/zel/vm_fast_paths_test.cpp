// The execute loop's fast paths and fused sequences copy what the
// instructions' own handlers compute. The same programs run both ways, on
// the fast paths and with every instruction through its handler, and must
// come out the same: output, run-time errors, exit status, last error and
// the value stack left behind. The programs are the benchmark workloads (with
// their loop counts cut), the compiler's fuzzing seeds and a program that
// takes every fused shape to the edges of 32-bit arithmetic.
#include "TempFolder.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every line's shape once with values that wrap, divide by zero or step out
// of an array's bounds, each result displayed.
const char* const kEdges = R"(@integer a, b, c, i, big, small, zero, n[-2..3]
@string s, t
@big = 2147483647
@small = 0 - big - 1
@a = big + 1
@b = small - 1
@c = big * 2
@display(a, " ", b, " ", c)
@a = small / -1
@b = small mod -1
@c = -7 mod 3
@display(a, " ", b, " ", c)
@a = 7 / zero
@b = 7 mod zero
@display(a, " ", b)
@a = big + big
@b = small + small
@c = a + b
@display(a, " ", b, " ", c)
@a = 5 + big
@b = big - small
@c = small * small
@display(a, " ", b, " ", c)
@inc(big)
@dec(small)
@display(big, " ", small)
@for i = -3 to 4 @begin
   @n[i] = i * 1000
   @a = a + n[i]
@end
@display(a, " ", n[-2], " ", n[3])
@i = 2147483646
@while i > 0 do @begin
   @i = i + 1
   @c = c + 1
@end
@display(i, " ", c)
@if big > small then @display("gt") @else @display("le")
@if big = small then @display("eq") @else @display("ne")
@if a <> b then @display("ne") @else @display("eq")
@if a >= 5 then @display("ge5") @else @display("lt5")
@if a <= 5 then @display("le5") @else @display("gt5")
@for i = 1 to 90 @begin
   @s = s + "abc"
@end
@t = s + "x"
@display(length(s), " ", length(t))
@if s < t then @display("s<t") @else @display("s>=t")
@if s = t then @display("s=t") @else @display("s<>t")
@quit(a)
)";

struct Outcome {
    std::string transcript;
    std::vector<int32_t> errors;
    int32_t exitStatus = 0;
    int32_t lastError = 0;
    bool faulted = false;
    int32_t stackDepth = 0;
    std::vector<std::string> compileErrors;
};

Outcome RunProgram(const fs::path& script, bool fastPaths) {
    ZelTestHost host;
    host.goOnAfterErrors = true;
    host.Vm().UseFastPaths(fastPaths);
    Outcome outcome;
    if (!host.Load(script.c_str())) {
        outcome.compileErrors = host.CompileErrorTexts();
        outcome.compileErrors.push_back("not loaded");
        return outcome;
    }
    host.Run(1);
    outcome.transcript = host.transcript;
    outcome.errors = host.ErrorCodes();
    outcome.exitStatus = host.ExitStatus;
    outcome.lastError = host.LastError;
    outcome.faulted = host.Vm().Faulted();
    outcome.stackDepth = host.Vm().valueStack->depth();
    return outcome;
}

// The workloads run for seconds; every count of ten thousand or more is cut
// to a few hundred, which takes the same paths.
std::string CutCounts(const std::string& text) {
    static const std::regex large("\\b[0-9]{5,}\\b");
    return std::regex_replace(text, large, "300");
}

std::vector<fs::path> Programs(const TempFolder& folder) {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    std::vector<fs::path> programs;
    if (root == nullptr) return programs;
    const fs::path seeds = fs::path(root) / "zel/fuzz/seeds/source";
    const fs::path workloads = fs::path(root) / "bench/workloads";
    for (const fs::path& from : {seeds, workloads}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (entry.path().extension() != ".zls") continue;
            programs.push_back(folder.WriteFile(from.filename().string() + "_" + entry.path().filename().string(),
                                                CutCounts(ReadWholeFile(entry.path().string()))));
        }
    }
    programs.push_back(folder.WriteFile("edges.zls", kEdges));
    return programs;
}

TEST(ZELrtengFastPaths, ProgramsComeOutAsThroughTheHandlers) {
    TempFolder folder;
    const std::vector<fs::path> programs = Programs(folder);
    ASSERT_GE(programs.size(), 6u) << "the workloads and seeds were not found";
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.filename().string());
        const Outcome fast = RunProgram(program, true);
        const Outcome handlers = RunProgram(program, false);
        EXPECT_TRUE(fast.compileErrors.empty() || program.filename().string().rfind("seeds_", 0) == 0)
            << testing::PrintToString(fast.compileErrors);
        EXPECT_EQ(fast.compileErrors, handlers.compileErrors);
        EXPECT_EQ(fast.transcript, handlers.transcript);
        EXPECT_EQ(fast.errors, handlers.errors);
        EXPECT_EQ(fast.exitStatus, handlers.exitStatus);
        EXPECT_EQ(fast.lastError, handlers.lastError);
        EXPECT_EQ(fast.faulted, handlers.faulted);
        EXPECT_EQ(fast.stackDepth, handlers.stackDepth);
    }
}

// The edge program itself says what 32-bit arithmetic gives, so that both
// ways agreeing on something else would still fail.
TEST(ZELrtengFastPaths, EdgeProgramWrapsAsThirtyTwoBitArithmetic) {
    TempFolder folder;
    const Outcome outcome = RunProgram(folder.WriteFile("edges.zls", kEdges), true);
    ASSERT_TRUE(outcome.compileErrors.empty()) << testing::PrintToString(outcome.compileErrors);
    EXPECT_EQ(outcome.transcript,
              "-2147483648 2147483647 -2"  // big + 1, small - 1, big * 2
              "-2147483648 0 -1"           // small / -1, small mod -1, -7 mod 3
              "0 0"                        // divided by a zero variable: an error, and 0
              "-2 0 -2"                    // big + big, small + small, their sum
              "-2147483644 -1 0"           // 5 + big, big - small, small * small
              "-2147483648 2147483647"     // inc(big), dec(small)
              "-2147480644 -2000 3000"     // the array's sum, its first and last element
              "-2147483648 2"              // the counter wrapped after two passes
              "lenenelt5le5"               // the comparisons and their branches
              "255 255s>=ts=t");           // strings stop at 255 characters
    EXPECT_FALSE(outcome.errors.empty()) << "division by zero raises its error";
}

}  // namespace
