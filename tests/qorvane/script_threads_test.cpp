// The script thread (run texts split into arguments, load, run and
// command-line requests with their answers, failures that do not end it, the
// mixed scripting mode without a Kavane engine) and the automation thread
// (nothing forwarded before the communications program is ready, one
// request at a time after).
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Event.h"
#include "SafeFiles.h"
#include "TempFolder.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Kaiengine.h"
#include "hosts/qorscriptzel.h"
#include "hosts/thread_qorauto.h"
#include "hosts/thread_qorscript.h"
#include "script_main_answerer.h"

namespace {

namespace M = msg::Main;
namespace U = msg::User;

// A host whose debug output fails once, on the first argument note.
class FailingOnceHost : public qorscriptzel {
public:
    using qorscriptzel::qorscriptzel;
    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override {
        if (armed && text.Equals("script argument passed on")) {
            armed = false;
            throw std::runtime_error("argument note failed");
        }
        qorscriptzel::Debug(level, text, lineEnd);
    }
    bool armed = false;
};

class ScriptThread : public ::testing::Test {
protected:
    explicit ScriptThread(int32_t mode = 1) : host(mode), thread(host, *bus.Queue(msg::UserQueue)) {
        host.Trace = false;
        host.HostStrings[2] = folder.Path().c_str();
        EXPECT_TRUE(thread.Start());
    }
    ~ScriptThread() override {
        Post(U::Shutdown);
        EXPECT_TRUE(thread.Join(5000));
    }

    void Post(int32_t type, std::vector<std::string> cells = {}) {
        ZELmessage* message = bus.GetMessage(type);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*message, int32_t(i), cells[i]);
        ASSERT_TRUE(bus.Post(msg::UserQueue, message, true));
    }

    // Posts a run text and returns the load and run-ended answers.
    std::pair<SeenMessage, SeenMessage> RunCommandLine(const std::string& text) {
        const size_t n = answerer.OfType(M::CommandLineRunEnded).size() + 1;
        Post(U::RunCommandLine, {text});
        EXPECT_TRUE(answerer.WaitFor(M::CommandLineRunEnded, n));
        const auto loaded = answerer.OfType(M::ScriptLoaded);
        const auto ended = answerer.OfType(M::CommandLineRunEnded);
        if (loaded.size() < n || ended.size() < n) return {};
        return {loaded[n - 1], ended[n - 1]};
    }

    // The script output so far, once at least one piece has arrived.
    std::string Output() {
        answerer.WaitFor(M::ScriptOutput, 1, 5000);
        std::string text;
        for (const SeenMessage& m : answerer.OfType(M::ScriptOutput)) text += m.cells[0];
        return text;
    }

    bool Logged(const std::string& part) {
        for (const std::string& line : answerer.DebugLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    TempFolder folder;
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    FailingOnceHost host;
    ScriptMainAnswerer answerer{bus, host};
    thread_qorscript thread;
};

// ---------------------------------------------------------------- arguments

struct SplitCase {
    const char* text;
    std::vector<std::string> arguments;
};

const SplitCase kSplits[] = {
    {"\"/s/my dir/run.zls arg\"", {"/s/my dir/run.zls arg"}},
    {"\"/s/my dir/run.zls\" arg", {"/s/my dir/run.zls", "arg"}},
    {"a  b\tc ", {"a", "b", "c"}},
    {"\"\" x \"\"", {"", "x", ""}},
    {"-session2 -KAVANE6 /Automationxyz -embedding QORVANE keep", {"keep"}},
    {"qorvanex -sess \"-session5\" y", {"qorvanex", "-sess", "y"}},
    {"", {}},
    {"\"", {}},
};

TEST_F(ScriptThread, SplitsRunTextsIntoArgumentRegisters) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.text);
        host.Registers[0] = "stale.zls";
        ASSERT_EQ(thread.SplitArguments(c.text), int32_t(c.arguments.size()));
        for (size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(host.Registers[i].c_str(), c.arguments[i]);
        EXPECT_TRUE(host.Registers[c.arguments.size()].IsEmpty());
    }
}

TEST_F(ScriptThread, KeepsOneArgumentPerRegisterAndNoMore) {
    std::string text;
    for (int i = 0; i < 301; ++i) text += "w" + std::to_string(i) + " ";
    EXPECT_EQ(thread.SplitArguments(text), 300);
    EXPECT_STREQ(host.Registers[299].c_str(), "w299");
}

// ---------------------------------------------------------------- requests

TEST_F(ScriptThread, RunsACommandLineWithItsArguments) {
    const std::string script = folder.WriteFile(
        "my dir/args.zls", "@DISPLAY(STR(ARGCOUNT()), \":\", ARGVALUE(3))\n");
    const auto [loaded, ended] = RunCommandLine("\"" + script + "\" first second");
    EXPECT_EQ(loaded.cells[0], std::string(1, '\1'));
    EXPECT_EQ(loaded.cells[1], script);
    EXPECT_EQ(ended.Int(0), -1);
    EXPECT_EQ(Output(), "3:second");
}

// A path with a blank, unquoted, is one argument: the whole text.
TEST_F(ScriptThread, UnquotedRunTextIsOneScriptName) {
    const std::string script = folder.WriteFile("my dir/run.zls", "@DISPLAY(\"ran\")\n");
    const auto [loaded, ended] = RunCommandLine(script);
    EXPECT_EQ(loaded.cells[1], script);
    EXPECT_EQ(ended.Int(0), -1);
}

// An empty run text must not load the script an earlier request named.
TEST_F(ScriptThread, EmptyRunTextLoadsNothing) {
    const std::string script = folder.WriteFile("run.zls", "@DISPLAY(\"ran\")\n");
    ASSERT_EQ(RunCommandLine(script).second.Int(0), -1);
    for (const char* text : {"", "\""}) {
        SCOPED_TRACE(text);
        const auto [loaded, ended] = RunCommandLine(text);
        EXPECT_EQ(loaded.cells[0], std::string(1, '\0'));
        EXPECT_EQ(loaded.cells[1], "");
        EXPECT_EQ(ended.Int(0), 0);
    }
    EXPECT_EQ(Output(), "ran");
}

// A name that is there but is no script file fails the run with a reason
// the client can be told, not with error number 0.
TEST_F(ScriptThread, ANameThatIsNoFileFailsWithItsReason) {
    const std::string fifo = folder / "fifo.zls";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        int32_t error;
    } cases[] = {{folder.Path(), EISDIR}, {fifo, platform::kNotRegularFileError}, {"/dev/null", platform::kNotRegularFileError}};
    for (const auto& c : cases) {
        const auto [loaded, ended] = RunCommandLine(c.name);
        EXPECT_EQ(ended.Int(0), 0) << c.name;
        EXPECT_EQ(ended.Int(1), c.error) << c.name;
    }
}

TEST_F(ScriptThread, LoadsThenRunsFromALabel) {
    const std::string script = folder.WriteFile(
        "labels.zls", "@DISPLAY(\"top \")\n@label SECOND\n@DISPLAY(\"second\")\n");
    Post(U::LoadScript, {script});
    ASSERT_TRUE(answerer.WaitFor(M::ScriptLoaded));
    EXPECT_EQ(answerer.OfType(M::ScriptLoaded)[0].cells[0], std::string(1, '\1'));

    Post(U::RunOrStep, {script, "SECOND", "", "", "1"});
    ASSERT_TRUE(answerer.WaitFor(M::RunEnded));
    EXPECT_EQ(answerer.OfType(M::RunEnded)[0].Int(0), -1);
    EXPECT_EQ(Output(), "second");
    EXPECT_TRUE(host.stepOption);
}

TEST_F(ScriptThread, FailedRequestIsReportedAnsweredAndTheNextIsServed) {
    const std::string script = folder.WriteFile("run.zls", "@DISPLAY(\"ran\")\n");
    host.armed = true;
    const auto [failedLoad, failedRun] = RunCommandLine("\"" + script + "\" arg more");
    EXPECT_TRUE(Logged("Qorscript thread: argument note failed"));
    EXPECT_EQ(failedLoad.cells[0], std::string(1, '\0'));
    EXPECT_EQ(failedRun.Int(0), 0);

    const auto [loaded, ended] = RunCommandLine("\"" + script + "\" arg");
    EXPECT_EQ(ended.Int(0), -1);
    EXPECT_EQ(Output(), "ran");
}

class MixedModeScriptThread : public ScriptThread {
protected:
    MixedModeScriptThread() : ScriptThread(0) {}
};

// A command file of the older language does not compile as Zel; without a
// Kavane engine the load fails with a clear note and scripting goes on.
TEST_F(MixedModeScriptThread, LegacyFileWithoutTheKavaneEngineFailsClearly) {
    if (ZEL::HasEngine(ZEL::EngineKavane)) GTEST_SKIP() << "the program has a Kavane engine";
    const std::string legacy = folder.WriteFile("old.cmd", "@IF %A% == 1 @GOTO DONE\n:DONE\n");
    const auto [loaded, ended] = RunCommandLine(legacy);
    EXPECT_EQ(loaded.cells[0], std::string(1, '\0'));
    EXPECT_EQ(ended.Int(0), 0);
    EXPECT_TRUE(Logged("Kavane engine is not available"));

    const std::string script = folder.WriteFile("run.zls", "@DISPLAY(\"ran\")\n");
    EXPECT_EQ(RunCommandLine(script).second.Int(0), -1);
}

// The engine is the one the kind of file is for: a Zel source with a typo
// fails to load and never runs (it used to run as a command file, sending
// the host command its @if guarded); a command file goes to the Kavane
// engine without a Zel compile; a file of no known kind is tried on both.
TEST_F(MixedModeScriptThread, TheKindOfFileChoosesTheEngine) {
    ASSERT_TRUE(RegisterKavaneEngine() || ZEL::HasEngine(ZEL::EngineKavane));
    const std::string typo = folder.WriteFile("typo.ZLS", "@integer count\n@count = cont + 1\n"
                                                          "@if count > 100 then @begin\nDELETE ALL;\n@end\n");
    const auto [refused, notRun] = RunCommandLine(typo);
    EXPECT_EQ(refused.cells[0], std::string(1, '\0'));
    EXPECT_EQ(notRun.Int(0), 0);
    EXPECT_TRUE(answerer.OfType(M::KwHostcmd).empty());
    EXPECT_EQ(host.EngineKind(), ZEL::EngineZel);
    EXPECT_FALSE(Logged("Kavane"));

    const size_t errors = answerer.OfType(M::CompileError).size();
    const std::string command = folder.WriteFile("old.cmd", "@SET A = 1\n");
    EXPECT_EQ(RunCommandLine(command).second.Int(0), -1);
    EXPECT_EQ(answerer.OfType(M::CompileError).size(), errors) << "no Zel compile of a command file";
    EXPECT_EQ(host.EngineKind(), ZEL::EngineKavane);

    const std::string either = folder.WriteFile("old.txt", "@SET A = 1\n");
    EXPECT_EQ(RunCommandLine(either).second.Int(0), -1);
    EXPECT_TRUE(Logged(either + " is not a Zel script (see the errors above): loaded as a Kavane command file"));
}

// A folder or a device named as the script is no script: the run fails
// (both used to load as an empty command file and report success).
TEST_F(MixedModeScriptThread, AFolderOrADeviceIsNoScript) {
    for (const std::string& name : {folder.Path(), std::string("/dev/null")}) {
        const auto [loaded, ended] = RunCommandLine(name);
        EXPECT_EQ(loaded.cells[0], std::string(1, '\0')) << name;
        EXPECT_EQ(ended.Int(0), 0) << name;
    }
}

// ---------------------------------------------------------------- automation

TEST(AutomationThread, ForwardsNothingBeforeReadyThenOneRequestAtATime) {
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    platform::Event ready{platform::EventReset::Manual};
    MessageQueue& main = *bus.Queue(msg::MainQueue);
    int client = 0;
    auto post = [&](int32_t type, int32_t job) {
        auto* request = bus.GetMessage(type);
        request->JobID = job;
        request->server = &client;
        msg::SetText(*request, 0, "ZZZ;");
        ZELmessage* message = request;
        bus.Post(msg::AutoQueue, message, true);
    };
    thread_qorauto automation{ready, *bus.Queue(msg::AutoQueue)};
    post(M::AutoHostCommand, 7);
    ASSERT_TRUE(automation.Start());
    EXPECT_FALSE(main.Wait(300));  // the communications program is not ready

    ready.Set();
    ASSERT_TRUE(main.Wait(5000));
    ZELmessage* first = nullptr;
    ASSERT_TRUE(main.Pop(first));
    auto* forwarded = static_cast<ITmessage*>(first);
    EXPECT_EQ(forwarded->Type, M::AutoHostCommand);
    EXPECT_EQ(forwarded->JobID, 7);
    EXPECT_EQ(forwarded->server, &client);
    EXPECT_EQ(msg::GetText(*forwarded, 0), "ZZZ;");
    bus.ReleaseMessage(first);

    post(M::AutoConnect, 8);
    EXPECT_FALSE(main.Wait(300));  // the first job is not answered yet
    bus.Signal(msg::AutoQueue);
    ASSERT_TRUE(main.Wait(5000));
    ZELmessage* second = nullptr;
    ASSERT_TRUE(main.Pop(second));
    EXPECT_EQ(static_cast<ITmessage*>(second)->JobID, 8);
    bus.ReleaseMessage(second);

    bus.TerminateAll();
    EXPECT_TRUE(automation.Join(5000));
}

}  // namespace
