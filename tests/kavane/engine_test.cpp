// The Kavane engine driven through the host as the application drives it:
// loading, running, the error policy at line boundaries, pause and stop from
// another thread, breakpoints, tracing and watches.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Commands = std::vector<std::string>;

// The result of GetCurrentFile is dropped, so the zeros set here keep the returned id defined when
// no script is loaded. The tests read 0 as "nothing loaded".
int32_t CurrentFileId(KavaneHost& host) {
    int32_t fileId = 0, line = 0;
    ZELstring path;
    host.GetCurrentFile(fileId, line, path);
    return fileId;
}

// Lines count from 1. What the number means depends on how the script halted: after an error it is
// the line that failed, at a breakpoint it is the line still to run.
int32_t CurrentLine(KavaneHost& host) {
    int32_t fileId = 0, line = 0;
    ZELstring path;
    host.GetCurrentFile(fileId, line, path);
    return line;
}

TEST(KavaneEngine, TheHostBuildsItForKindTwo) {
    KavaneHost host;
    EXPECT_NE(dynamic_cast<KAIrteng*>(host.GetEngine()), nullptr);
    EXPECT_TRUE(ZEL::HasEngine(ZEL::EngineKavane));
}

TEST(KavaneEngine, LineRecordsFollowTheLineFeedsUpToANul) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\nB\nC\n"));
    const int32_t id = CurrentFileId(host);
    EXPECT_TRUE(host.SetBreakpoint(id, 3, true));
    EXPECT_FALSE(host.SetBreakpoint(id, 4, true)) << "the end after the last line feed is no line";

    const std::string withNul = std::string("1\n2\n3\n4\n5") + '\0' + "5b\n6\n7\n";
    ASSERT_TRUE(host.LoadText(folder, withNul));
    const int32_t second = CurrentFileId(host);
    EXPECT_TRUE(host.SetBreakpoint(second, 5, true));
    EXPECT_FALSE(host.SetBreakpoint(second, 6, true));
    KAIrteng& engine = host.Engine();
    EXPECT_EQ(engine.state.image->size(), engine.CodeOffset() + int32_t(withNul.size()))
        << "the whole file is the code";

    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"1", "2", "3", "4", "55b"}))
        << "the NUL is dropped from its line, and the text ends with the last line record";
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Illegal character '0x0' discarded"});
}

TEST(KavaneEngine, FileIdsCountUpAcrossLoadsAndUnloads) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    // Later ids are compared with this first one rather than with a fixed number, so the test does
    // not depend on where the counting starts.
    const int32_t first = CurrentFileId(host);
    ASSERT_TRUE(host.LoadText(folder, "B\n"));
    EXPECT_EQ(CurrentFileId(host), first + 1);
    ASSERT_TRUE(host.Run(1));  // runs to its end and unloads
    EXPECT_EQ(CurrentFileId(host), 0);
    // The unload in between sets the current id to 0 but does not give the number back: the third
    // load gets first + 2, so an id held from an earlier load cannot be mistaken for the new file.
    ASSERT_TRUE(host.LoadText(folder, "C\n"));
    EXPECT_EQ(CurrentFileId(host), first + 2);
    EXPECT_EQ(host.loaded.size(), 3u);
}

TEST(KavaneEngine, SearchPathsFindTheFileAndNameIt) {
    TempFolder folder;
    KavaneHost host;
    folder.WriteFile("base/sub/found.cmd", "A\n");
    // The expected path is entry 0, entry 3 and the file name joined as they stand:
    // "<folder>/base/" + "./sub/" + "found.cmd". The "./" survives, so the path is not normalised,
    // and the entries bring their own trailing slashes.
    host.SearchPaths[0] = (folder.Path() + "/base/").c_str();
    host.SearchPaths[2] = (folder.Path() + "/elsewhere/").c_str();
    host.SearchPaths[3] = "./sub/";
    ASSERT_TRUE(host.Load("found.cmd"));
    int32_t fileId = 0, line = 0;
    ZELstring path;
    ASSERT_TRUE(host.GetCurrentFile(fileId, line, path));
    EXPECT_EQ(std::string(path.c_str()), folder.Path() + "/base/./sub/found.cmd");
    EXPECT_EQ(line, 1);

    // A failed load also costs the script that was loaded before it: found.cmd is gone afterwards,
    // and Run answers 0 just as on an empty host.
    EXPECT_FALSE(host.Load("missing.cmd"));
    EXPECT_EQ(host.debugLines.back(), "Couldn't load missing.cmd");
    EXPECT_FALSE(host.GetCurrentFile(fileId, line, path)) << "nothing stays loaded";
    EXPECT_EQ(host.Run(1), 0);
}

TEST(KavaneEngine, RunRefusesNoArgumentsAndNothingLoaded) {
    TempFolder folder;
    KavaneHost host;
    EXPECT_EQ(host.Run(1), 0);
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    // A refused Run must leave the script untouched. No command is sent, and the Run(1) below
    // still finds the script loaded and runs it from its first line.
    EXPECT_EQ(host.Run(0), 0);
    EXPECT_TRUE(host.commands.empty());
    EXPECT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"A"});
    EXPECT_FALSE(host.ScriptLoaded) << "a script that ran to its end is unloaded";
    EXPECT_EQ(host.unloaded.size(), 1u);
}

TEST(KavaneEngine, TheArgumentsComeFromTheRegisters) {
    TempFolder folder;
    KavaneHost host(300);
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    host.Registers[0] = "script.cmd";
    host.Registers[1] = "first";
    // The count includes register 0, which holds the script's own name, so 2 means the name and
    // one real argument. Setting it by hand tests TakeArguments without a Run. The call must reset
    // the count to 0, or the same registers could be taken again later.
    engine.pendingArgumentCount = 2;
    engine.TakeArguments();
    EXPECT_EQ(engine.state.argumentCount, 2);
    EXPECT_TRUE(engine.state.arguments[1].Equals("first"));
    EXPECT_TRUE(engine.state.arguments[2].IsEmpty());
    EXPECT_EQ(engine.pendingArgumentCount, 0);

    // A count of 40 is cut to ArgumentCount. Without that limit the copy would run past the end of
    // the arguments array.
    engine.pendingArgumentCount = 40;
    engine.TakeArguments();
    EXPECT_EQ(engine.state.argumentCount, KAIstateinformation::ArgumentCount)
        << "no more arguments than there are strings for";
}

TEST(KavaneEngine, ABreakpointSwitchedOffStaysAsAnEntry) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\nB\n"));
    const int32_t id = CurrentFileId(host);
    // This refers to the engine's own map, so the checks below see what SetBreakpoint did to it
    // without fetching it again.
    KAIbreakpoints& breakpoints = *host.Engine().state.breakpoints;
    // Switching off a breakpoint that was never set succeeds but adds no entry. Switching off an
    // existing one keeps its entry with the value false, so the size of the map is not the number
    // of active breakpoints.
    EXPECT_TRUE(host.SetBreakpoint(id, 2, false));
    EXPECT_TRUE(breakpoints.empty());
    EXPECT_TRUE(host.SetBreakpoint(id, 2, true));
    EXPECT_TRUE(host.SetBreakpoint(id, 2, false));
    ASSERT_EQ(breakpoints.size(), 1u);
    EXPECT_FALSE(breakpoints.begin()->second);
    EXPECT_FALSE(host.SetBreakpoint(id + 1, 2, true)) << "another file's line";
}

// Each row: what fails on line 2, the @CHECK flag, the host's answer, and
// whether line 3 runs without a further Run.
struct ErrorPolicyCase {
    // GoogleTest appends this to the test's name through the lambda at the end of the table, so it
    // must be unique and made of letters, digits or underscores.
    const char* name;
    const char* failingLine;
    bool check;
    bool hostSaysGoOn;
    // Whether the error is expected to reach the host as a run-time error. When it is not,
    // hostSaysGoOn has no effect.
    bool asksHost;
    bool goesOn;
};

class KavaneErrorPolicy : public ::testing::TestWithParam<ErrorPolicyCase> {};

TEST_P(KavaneErrorPolicy, DecidesAtTheEndOfTheFailingLine) {
    const ErrorPolicyCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    host.goOnAfterErrors = row.hostSaysGoOn;
    ASSERT_TRUE(host.LoadText(folder, std::string("A\n") + row.failingLine + "\nC\n"));
    // The flag is set on the engine and not by a @CHECK line in the script, which keeps the
    // failing line at number 2 for the check on errorLines.
    host.Engine().checkEnabled = row.check;
    ASSERT_EQ(host.Run(1), 1);
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errorLines.front(), 2) << "the error carries its line";
    EXPECT_EQ(host.runtimeErrors.size(), row.asksHost ? 1u : 0u);
    if (row.asksHost) {
        // The host is told whether checking was on. An unknown keyword reaches it with checking
        // off too, and then ask is false, though the host's answer still decides.
        EXPECT_EQ(host.runtimeErrors[0].ask, row.check);
    }
    EXPECT_EQ(host.commands, row.goesOn ? (Commands{"A", "C"}) : Commands{"A"});
    EXPECT_EQ(host.ScriptLoaded, !row.goesOn) << "a halted script stays loaded";
}

// Read together, the rows give the rule. Severity 2 with checking off goes on without asking;
// severity 2 with checking on and severity 8 with checking off both ask the host, and its answer
// decides whether "C" is sent.
INSTANTIATE_TEST_SUITE_P(
    Lines, KavaneErrorPolicy,
    ::testing::Values(
        // Refused keyword: severity 2.
        ErrorPolicyCase{"MinorUnchecked", "@CAT", false, false, false, true},
        ErrorPolicyCase{"MinorCheckedGoOn", "@CAT", true, true, true, true},
        ErrorPolicyCase{"MinorCheckedStop", "@CAT", true, false, true, false},
        // Unknown keyword: severity 8.
        ErrorPolicyCase{"FatalUnchecked", "@NOSUCHWORD", false, false, true, false},
        ErrorPolicyCase{"FatalGoOn", "@NOSUCHWORD", false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KavaneEngine, AHaltedScriptGoesOnAtTheNextLine) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n@NOSUCHWORD\nC\n"));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(CurrentLine(host), 2);
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "C"}));
    EXPECT_EQ(host.runtimeErrors.size(), 1u);
}

// Another thread pauses the script while a host command is being sent, as
// the operator does: the line ends, the script halts, and a second Run goes
// on from the next line. Stop is refused while Run is active and unloads the
// script once it has returned.
TEST(KavaneEngine, PauseAndStopFromAnotherThread) {
    TempFolder folder;
    KavaneHost host;
    std::mutex lock;
    std::condition_variable changed;
    // The two flags order the threads: asked says that B is being sent, answered that the operator
    // has acted. stopDuringRun starts as true so that the check for false fails if Stop's answer
    // is never stored.
    bool asked = false, answered = false, stopDuringRun = true;
    host.onCommand = [&](const std::string& command) {
        if (command != "B") return true;
        std::unique_lock guard(lock);
        asked = true;
        changed.notify_all();
        changed.wait(guard, [&] { return answered; });
        return true;
    };
    std::thread operatorThread([&] {
        std::unique_lock guard(lock);
        // The predicate covers the case where B is sent before this thread starts to wait: asked
        // is then already true and the missed notification does no harm.
        changed.wait(guard, [&] { return asked; });
        // Stop has to return at once with a refusal. Run cannot finish while B waits for answered,
        // so a Stop that waited for Run would leave both threads hanging.
        stopDuringRun = host.Stop();
        host.Pause();
        answered = true;
        changed.notify_all();
    });
    ASSERT_TRUE(host.LoadText(folder, "A\nB\nC\nD\n"));
    ASSERT_EQ(host.Run(1), 1);
    // The join comes before stopDuringRun is read and before onCommand is replaced, so the other
    // thread no longer touches anything the test uses.
    operatorThread.join();
    EXPECT_FALSE(stopDuringRun);
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    EXPECT_TRUE(host.ScriptLoaded);

    // The second pause comes from the script's own thread, during C. Line D is still to run, so
    // the script stays loaded and Stop has something to unload.
    host.onCommand = [&](const std::string& command) {
        if (command == "C") host.Pause();
        return true;
    };
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B", "C"}));
    EXPECT_TRUE(host.Stop());
    EXPECT_EQ(host.unloaded.size(), 1u);
    EXPECT_EQ(host.Run(1), 0);
}

TEST(KavaneEngine, BreakpointsHaltBeforeTheirLineAndGoOnFromIt) {
    TempFolder folder;
    KavaneHost host;
    host.Breakpoints = true;
    ASSERT_TRUE(host.LoadText(folder, "A\n! note\nB\nC\nD\n"));
    const int32_t id = CurrentFileId(host);
    ASSERT_TRUE(host.SetBreakpoint(id, 4, true));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    EXPECT_EQ(host.tracedLines, std::vector<int32_t>{4});
    EXPECT_EQ(CurrentLine(host), 4);
    // This Run starts on the line that carries the breakpoint and must not halt there again, or C
    // could never be reached.
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B", "C", "D"}));
    EXPECT_FALSE(host.ScriptLoaded);
}

TEST(KavaneEngine, SteppingRunsOneLinePerRun) {
    TempFolder folder;
    KavaneHost host;
    host.Trace = true;
    // The stop flag set here is what halts the script before a traced line. With Trace on, the
    // first Run therefore ends before A is sent.
    host.onTraceLine = [](int32_t, int32_t, bool& stop) { stop = true; };
    ASSERT_TRUE(host.LoadText(folder, "A\n\nB\nC\n"));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_TRUE(host.commands.empty()) << "the first line halts before it runs";
    std::vector<Commands> afterEachRun;
    // The loop ends when the script is unloaded; the limit of 6 stops it if that never happens.
    // How many Runs the blank line and the end of the text take is left open, so just the first
    // step and the final list are checked.
    for (int i = 0; i < 6 && host.ScriptLoaded; ++i) {
        host.Run(1);
        afterEachRun.push_back(host.commands);
    }
    ASSERT_GE(afterEachRun.size(), 3u);
    EXPECT_EQ(afterEachRun[0], Commands{"A"});
    EXPECT_EQ(host.commands, (Commands{"A", "B", "C"}));
}

TEST(KavaneEngine, ABreakRequestHaltsAfterTheCurrentLine) {
    TempFolder folder;
    KavaneHost host;
    host.onCommand = [&](const std::string& command) {
        // The request is raised while B is being sent. The line still ends normally and the halt
        // comes before C, with the script kept loaded.
        if (command == "B") host.Engine().breakRequest = true;
        return true;
    };
    ASSERT_TRUE(host.RunText(folder, "A\nB\nC\n"));
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    EXPECT_TRUE(host.ScriptLoaded);
}

// The operator answers the Fatal Error question for each error text of a
// line: a No breaks the script for good, though a Yes to the next text of
// the same line resumes it and the host's run-time answer says go on.
TEST(KavaneEngine, ANoToTheFirstErrorOfALineHaltsDespiteAYesToTheSecond) {
    TempFolder folder;
    KavaneHost host;
    // With this answer the host's error policy would let the script go on, so a halt can come from
    // the Break alone.
    host.goOnAfterErrors = true;
    const std::string written = folder / "written.txt";
    int asked = 0;
    host.onError = [&](const std::string&) {
        if (asked++ == 0)
            host.Break();
        else
            host.Resume();
    };
    ASSERT_TRUE(host.RunText(folder, "@CHECK(OFF)\n@SET X = NOPE\n@WRITE(\"" + written + "\", \"x\")\n"));
    EXPECT_EQ(asked, 2) << "the line's two error texts, each asked about once";
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(host.ScriptLoaded) << "the script halted before the line that writes";
}

TEST(KavaneEngine, RewindLineRunsTheLineAgain) {
    TempFolder folder;
    KavaneHost host;
    int rewinds = 0;
    host.onCommand = [&](const std::string& command) {
        // The counter is raised for B alone and allows one rewind. The first Run ends after the
        // rewind, and the second starts with B again; without the counter B would be rewound on
        // each Run and C never sent.
        if (command == "B" && rewinds++ == 0) host.Engine().RewindLine();
        return true;
    };
    ASSERT_TRUE(host.RunText(folder, "A\nB\nC\n"));
    EXPECT_EQ(host.commands, (Commands{"A", "B"}));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, (Commands{"A", "B", "B", "C"}));
}

TEST(KavaneEngine, InDebugModeTheEndOfTheTextPauses) {
    TempFolder folder;
    KavaneHost host;
    host.DebugMode = true;
    // Outside debug mode this script would be unloaded after A. Here it stays loaded at its end,
    // and no unload is reported to the host.
    ASSERT_TRUE(host.RunText(folder, "A\n"));
    EXPECT_TRUE(host.ScriptLoaded);
    EXPECT_TRUE(host.unloaded.empty());
}

TEST(KavaneEngine, GotoAnEmptyLabelContinuesAtALine) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\nB\nC\n"));
    const int32_t id = CurrentFileId(host);
    EXPECT_FALSE(host.GotoLabel("", id, 9));
    EXPECT_FALSE(host.GotoLabel(" nowhere ", id, 0));
    ASSERT_TRUE(host.GotoLabel("  ", id, 3));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"C"});
}

// The include keyword's part, played by the host: it names the file in
// register 0, raises the pending flags and ends the line's execution.
void IncludeOnCommand(KavaneHost& host, const std::string& file) {
    KAIrteng& engine = host.Engine();
    host.Registers[0] = file.c_str();
    engine.includePending = true;
    // Register 0 counts as well, so 1 stands for the file name with no arguments after it.
    engine.pendingArgumentCount = 1;
    engine.running = false;
}

TEST(KavaneEngine, AnIncludedFileRunsAndItsIncluderGoesOn) {
    TempFolder folder;
    KavaneHost host;
    const std::string included = folder.WriteFile("inc.cmd", "I1\nI2\n");
    host.onCommand = [&](const std::string& command) {
        if (command == "INC") IncludeOnCommand(host, included);
        return true;
    };
    ASSERT_TRUE(host.LoadText(folder, "A\nINC\nB\n"));
    host.Engine().Variables().Create("KEPT", 1, 1);
    ASSERT_EQ(host.Run(1), 1);
    // One Run covers both files: the included lines come in place of the INC line's end, and the
    // includer goes on with B.
    EXPECT_EQ(host.commands, (Commands{"A", "INC", "I1", "I2", "B"}));
    ASSERT_EQ(host.unloaded.size(), 2u);
    EXPECT_EQ(host.unloaded[0].find(":last"), std::string::npos) << "the included file is not the last";
    EXPECT_NE(host.unloaded[1].find(":last"), std::string::npos);
}

TEST(KavaneEngine, IncludesDeeperThanTwentyLevelsGiveUpTheIncluder) {
    TempFolder folder;
    KavaneHost host;
    const std::string included = folder.WriteFile("inc.cmd", "I\nINC\nAFTER\n");
    host.onCommand = [&](const std::string& command) {
        // The file includes itself, so something must end the chain. Once the overflow error is
        // recorded, INC becomes an ordinary command, which lets the 21st file run to its end.
        if (command == "INC" && host.errors.empty()) IncludeOnCommand(host, included);
        return true;
    };
    ASSERT_TRUE(host.LoadText(folder, "INC\nMAIN\n"));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Too many nested @INCLUDEs"});
    EXPECT_EQ(host.boxes, std::vector<std::string>{"INCLUDE stack overflow error|More than 20 nested @INCLUDEs:\n"
                                                   "Close the script file, and\nnotify the author of the scripts\n"
                                                   "you are using about this problem"});
    // The main file and 19 included ones are saved; the 20th included file
    // is given up for the 21st, which runs to its end; the saved levels then
    // go on after their includes.
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), "I"), 21);
    // The 21st file sends its own AFTER and the 19 saved ones add theirs, which makes 20. The
    // missing one belongs to the 20th file, which was given up.
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), "AFTER"), 20);
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), "MAIN"), 1);
    // The given-up file must be reported as unloaded too, so that the host's loads and unloads
    // balance.
    EXPECT_EQ(host.loaded.size(), host.unloaded.size());
    EXPECT_FALSE(host.ScriptLoaded);
}

TEST(KavaneEngine, WatchesShareTheLiveVariable) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "{V}\n"));
    // The name is created in lower case, while the watch reports "V" and the script's {V} finds
    // it: variable names are kept in upper case.
    ZEL_svariable* variable = host.Engine().Variables().Create("v", 1, 1);
    variable->Value() = "old";
    EXPECT_EQ(host.GetVariable(1), nullptr);
    // The caller owns the watch object, hence the unique_ptr. Index 0 is the one variable there
    // is, and an index past the end gives a null pointer.
    std::unique_ptr<ZELvariable> watch(host.GetVariable(0));
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->name.Equals("V"));
    EXPECT_TRUE(watch->typeName.Equals("STRING"));
    // SetValue writes to the variable itself and not to a copy, so the line {V} sends "new" as its
    // command.
    ASSERT_TRUE(watch->SetValue("new"));
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, Commands{"new"});
    ZELstring seen;
    // The watch outlives its variable, which goes when the script is unloaded at its end. GetValue
    // must notice this and answer false instead of reading a variable that no longer exists.
    EXPECT_FALSE(watch->GetValue(seen)) << "the variables died with the script";
}

}  // namespace
