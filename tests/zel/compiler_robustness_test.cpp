// Sources cut off anywhere, or cut off and followed by another statement: the
// compiler ends every one of them with every error it counted reported, and
// never stalls on a token it does not take.
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const kWhole =
    "@integer a, b[1..3]\n"
    "@string s = \"x\"\n"
    "@constant integer k = 2\n"
    "@procedure p(integer x) @begin @inc(a) @end\n"
    "@draw(high, box, 1, 1, 5, 5, cup, 2, 2, \"t\", a, low)\n"
    "@if a = 1 then @begin @display(a, s) @end @else @inc(b[2])\n"
    "@while a < k do @inc(a)\n"
    "@for a = 1 to 3 @comment(\"c\")\n"
    "@call p(a)\n"
    "@stop\n";

TEST(ZELcRobustness, EveryCutOffSourceEndsWithEveryErrorReported) {
    const std::string whole = kWhole;
    constexpr int32_t Limit = 5;
    for (const char* tail : {"", "\n@stop\n"}) {
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(whole.substr(0, cut) + tail);
            ZelScriptHarness t;
            t.host.MaxErrors = Limit;
            t.Compile(whole.substr(0, cut) + tail);
            EXPECT_EQ(t.host.finished, 1);
            // Every error counted is reported, and the notice that the
            // compilation was abandoned at most once beside them.
            const auto aborts = std::count_if(t.host.compileErrors.begin(), t.host.compileErrors.end(),
                                              [](const auto& e) { return e.text == "Too many errors - compilation aborted"; });
            EXPECT_LE(aborts, 1);
            EXPECT_EQ(t.host.compileErrors.size(), size_t(t.host.finishedErrors + aborts));
        }
    }
}

TEST(ZELcRobustness, AnUnfinishedDrawListEndsAtTheNextStatement) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("@draw(\n@stop\n");
    EXPECT_FALSE(c.ok);
    EXPECT_FALSE(t.host.compileErrors.empty());
    EXPECT_EQ(t.host.finished, 1);
}

}  // namespace

namespace {

// An argument that fails in its own expression is reported once, also where
// the parameter takes a value of any type.
TEST(ZELcRobustness, AFailedArgumentOfAnyTypeIsReportedOnce) {
    for (const char* source : {"@display(1, nosuch)\n", "@comment(nosuch)\n", "@display(1 +)\n"}) {
        SCOPED_TRACE(source);
        ZelScriptHarness t;
        Compilation& c = t.Compile(source);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(t.host.compileErrors.size(), 1u) << ::testing::PrintToString(t.host.compileErrors);
    }
}

}  // namespace
