// The script control keywords, run as command files: including other files,
// ending, pausing and restarting the run, the error check, the line trace
// and comments to the operator.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Commands = std::vector<std::string>;
using Texts = std::vector<std::string>;

bool AnyContains(const Texts& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

struct IncludeCase {
    const char* name;
    std::string call;  // the INCLUDE line; FILE stands for the included file's path
    Commands sent;
    int32_t code;  // the host's last error code afterwards
};

class KavaneInclude : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(KavaneInclude, Runs) {
    const IncludeCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    const std::string included = folder.WriteFile(
        "inc.cmd", "I1{X}\n@SET X = 2\n@LABEL ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\nI2\n!$$$$!\nNEVER\n");
    std::string call = row.call;
    const size_t file = call.find("FILE");
    if (file != std::string::npos) call.replace(file, 4, included);
    ASSERT_TRUE(host.RunText(folder, "@SET X = 1\nA\n" + call + "\nB{X}\n"));
    EXPECT_EQ(host.commands, row.sent);
    EXPECT_EQ(host.LastError, row.code);
    EXPECT_FALSE(host.ScriptLoaded);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KavaneInclude,
    ::testing::Values(
        // Variables are shared; the end marker ends the included file only.
        IncludeCase{"FromTheTop", "@INCLUDE(\"FILE\")", {"A", "I11", "I2", "B2"}, 0},
        // A label is cut to thirty characters before the search.
        IncludeCase{"AtALabel", "@INCLUDE(\"FILE\", \" abcdefghijklmnopqrstuvwxyz0123456\")", {"A", "I2", "B1"}, 0},
        IncludeCase{"AMissingLabelStartsAtTheTop", "@INCLUDE(\"FILE\", \"NOWHERE\")", {"A", "I11", "I2", "B2"}, 0},
        IncludeCase{"AnEmptyName", "@INCLUDE(\"\")", {"A", "B1"}, ZELerror::FileNameEmpty},
        IncludeCase{"NoParameters", "@INCLUDE()", {"A", "B1"}, ZELerror::KavaneParameterSyntax},
        IncludeCase{"AParameterThatDoesNotEvaluate", "@INCLUDE(\"FILE\", 1 / 0)", {"A", "B1"},
                    ZELerror::KavaneParse}),
    [](const auto& info) { return std::string(info.param.name); });

// Moves the process into a folder for one test and back again.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

// A relative name is looked for beside the including file before the working
// folder (which has a file of the same name), in any letter case; a name
// found only in the working folder is still taken from there.
TEST(KavaneControl, ARelativeIncludeIsLookedForBesideTheIncluderFirst) {
    TempFolder folder;
    folder.WriteFile("scripts/inc.cmd", "BESIDE\n");
    folder.WriteFile("scripts/sub/deep.cmd", "DEEP\n");
    folder.WriteFile("work/inc.cmd", "WORKING\n");
    folder.WriteFile("work/only.cmd", "ONLYWORKING\n");
    const std::string main = folder.WriteFile(
        "scripts/main.cmd", "@INCLUDE(\"inc.cmd\")\n@INCLUDE(\"Sub/Deep.CMD\")\n@INCLUDE(\"only.cmd\")\nEND\n");
    InFolder work(folder / "work");
    KavaneHost host;
    ASSERT_TRUE(host.Load(ZELstring(main.c_str())));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"BESIDE", "DEEP", "ONLYWORKING", "END"}));
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
}

TEST(KavaneControl, StopEndsTheRunOrHaltsItInDebugMode) {
    TempFolder folder;
    {
        KavaneHost host;
        ASSERT_TRUE(host.RunText(folder, "A\n@STOP\nB\n"));
        EXPECT_EQ(host.commands, Commands{"A"});
        EXPECT_FALSE(host.ScriptLoaded);
    }
    KavaneHost host;
    host.DebugMode = true;
    ASSERT_TRUE(host.RunText(folder, "A\n@STOP\nB\n"));
    EXPECT_EQ(host.commands, Commands{"A"});
    ASSERT_TRUE(host.ScriptLoaded);
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
}

TEST(KavaneControl, PauseHaltsAndQuitAsksTheProgramToEnd) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.RunText(folder, "A\n@PAUSE\nB\n@QUIT\nC\n"));
    EXPECT_EQ(host.commands, Commands{"A"});
    EXPECT_TRUE(host.ScriptLoaded);
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    EXPECT_TRUE(host.QuitRequested);
    EXPECT_FALSE(host.ScriptLoaded);
}

// RESTART from a subroutine runs the file from its top with the variables
// kept and no frame left to return to.
TEST(KavaneControl, RestartDropsTheFramesAndKeepsTheVariables) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.RunText(folder, "@IF VAREXIST(N) THEN GOTO SECOND\n@SET N = 1\n@GOSUB S\n@LABEL SECOND\n"
                                     "DONE{N}\n@RETURN\n@STOP\n@LABEL S\n@FOR I = 1 TO 2\n@RESTART\n"));
    EXPECT_EQ(host.commands, Commands{"DONE1"});
    EXPECT_EQ(host.errors, Texts{"@RETURN without @GOSUB"});
}

TEST(KavaneControl, CheckAsksTheHostAndOffClearsTheError) {
    TempFolder folder;
    KavaneHost host;
    host.goOnAfterErrors = true;
    ASSERT_TRUE(host.RunText(folder, "@CHECK(ON)\n@GOTO NOWHERE\nA\n@CHECK(off)\n@GOTO NOWHERE\n@CHECK(OFF)\nB\n"));
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    ASSERT_EQ(host.runtimeErrors.size(), 1u);
    EXPECT_TRUE(host.runtimeErrors[0].ask);
    EXPECT_EQ(host.LastError, 0);
}

TEST(KavaneControl, ExecuteHandsTheCommandToTheHost) {
    TempFolder folder;
    KavaneHost host;
    host.onRequest = [](int32_t group, const std::string&) { return group == ZELgroup::Execute; };
    ASSERT_TRUE(host.RunText(folder, "@SET D = \"/tmp\"\n@EXECUTE(\"ls {D}\")\n@EXECUTE (\"ls\")\nA\n"));
    EXPECT_EQ(host.requests, Texts{"EXECUTE ls /tmp"});
    EXPECT_EQ(host.commands, Commands{"A"});
    EXPECT_EQ(host.errors, Texts{"Error processing @EXECUTE parameter/s"});
}

TEST(KavaneControl, TraceSwitchesTheLineTrace) {
    TempFolder folder;
    KavaneHost host;
    host.onRequest = [](int32_t, const std::string& keyword) { return keyword == "TRACE"; };
    ASSERT_TRUE(host.RunText(folder, "@TRACE(\"trace.txt\")\nA\n@TRACE\nB\n"));
    EXPECT_EQ(host.requests, (Texts{"TRACE ON", "TRACE OFF"}));
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(AnyContains(host.warnings, "File output for @TRACE command NOT implemented"));
    EXPECT_FALSE(host.Trace);
}

TEST(KavaneControl, CommentsAreWrittenInPiecesOfAtMost255) {
    TempFolder folder;
    KavaneHost host;
    const std::string hundred(100, 'c');
    ASSERT_TRUE(host.RunText(folder, "@SET C = \"" + hundred + "\"\n@COMMENT(C, C, C)\n@COMMENTTML(\"a\", 1 + 2)\n"
                                     "@COMMENT\n"));
    EXPECT_EQ(host.outputs, (Texts{hundred + hundred, hundred + "\n", "a3\n@terminal", "\n"}));
    EXPECT_TRUE(AnyContains(host.warnings, "Command or function name COMMENT used without brackets"));
}

}  // namespace
