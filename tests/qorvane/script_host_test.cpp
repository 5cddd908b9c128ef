// The user-script host: the keyword router (which MAIN request each keyword
// becomes, with which cells), answers travelling back into a running script,
// refusals and shutdown, the compile notices, the editor started for
// EDITFILE, and the engine lock between the script thread and the GUI thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "PathNames.h"
#include "TempFolder.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "hosts/qorscriptzel.h"
#include "zel_codes.h"
#include "script_main_answerer.h"

namespace {

namespace M = msg::Main;
namespace G = ZELgroup;

class ScriptHost : public ::testing::Test {
protected:
    ScriptHost() {
        host.SetRequestQueue(bus.Queue(msg::UserQueue));
        host.Trace = false;  // the main window's menu decides; no trace round trips here
    }

    // Compiles and runs a Zel source as the script thread does.
    bool RunSource(const std::string& source) {
        const std::string path = folder.WriteFile("script.zls", source);
        if (!host.LoadScript(ZELstring(path.c_str()))) return false;
        host.Registers[0] = path.c_str();
        return host.RunScript(1);
    }

    // The script output so far, once at least one piece has arrived.
    std::string Output() {
        answerer.WaitFor(M::ScriptOutput, 1, 5000);
        std::string text;
        for (const SeenMessage& m : answerer.OfType(M::ScriptOutput)) text += m.cells[0];
        return text;
    }

    TempFolder folder;
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    qorscriptzel host{1};
    ScriptMainAnswerer answerer{bus, host};
};

// ---------------------------------------------------------------- router

struct RouteCase {
    int32_t keywordClass;
    const char* keyword;
    int32_t count;
    int32_t request;  // 0: nothing may be posted
    int32_t cells;    // registers copied into a0.. (the rest stays empty)
    bool result;
};

const RouteCase kRoutes[] = {
    {G::HostConnection, "HOSTCMD", 1, M::KwHostcmd, 1, true},
    {G::HostConnection, "WAITFOR", 7, M::KwWaitfor, 5, true},  // only five cells travel
    {G::HostConnection, "CONNECT", 5, M::KwConnect, 5, true},
    {G::HostConnection, "REPLY", 1, M::KwReply, 1, true},
    {G::HostConnection, "SCAN", 1, M::KwScan, 1, true},
    {G::Console, "INPUT", 4, M::KwInput, 4, true},
    {G::Terminal, "MENU", 4, M::KwMenu, 0, true},  // the menus read the script's data themselves
    {G::Terminal, "MENUARRAY", 3, M::KwMenu, 0, true},
    {G::Terminal, "KAVANEMENU", 2, M::KwLegacyMenu, 0, true},
    {G::Terminal, "KEYPRESS", 0, M::KwKeypress, 0, true},
    {G::Terminal, "GETDEST", 0, M::KwGetdest, 0, true},
    {G::Replies, "WAITREPLY", 0, M::KwWaitreply, 0, true},
    {G::Reports, "REPORT", 1, M::KwReport, 1, true},
    {G::Execute, "EXECUTE", 1, M::KwExecute, 1, true},
    {G::DoCommand, "GETPID", 0, M::KwGetpid, 0, true},
    {G::Terminal, "TITLE", 1, 0, 0, true},        // answered here, nothing posted
    {G::Terminal, "HOSTCMD", 1, 0, 0, false},     // HOSTCMD only in its own class
    {G::HostConnection, "hostcmd", 1, 0, 0, false},   // names compare with case
    {G::Streams, "HOSTCMD", 1, 0, 0, false},     // no such class
    {G::HostConnection, "NOSUCH", 1, 0, 0, false},
};

TEST_F(ScriptHost, RoutesEachKeywordToItsMainRequestWithAtMostFiveCells) {
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.keyword);
        for (int32_t i = 0; i < 7; ++i) host.Registers[size_t(i)] = ("v" + std::to_string(i)).c_str();
        const size_t before = answerer.All().size();
        EXPECT_EQ(host.HostRequest(c.keywordClass, ZELstring(c.keyword), c.count), c.result);
        const std::vector<SeenMessage> seen = answerer.All();
        if (c.request == 0) {
            EXPECT_EQ(seen.size(), before);
            continue;
        }
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().type, c.request);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(seen.back().cells[size_t(i)], i < c.cells ? "v" + std::to_string(i) : "");
    }
}

TEST_F(ScriptHost, RefusedRequestIsFailureAndClearsTheLastAnswer) {
    answerer.SetAnswer([](const SeenMessage&, qorscriptzel& h) { h.requestOk = false; });
    EXPECT_FALSE(host.HostRequest(ZELgroup::HostConnection, ZELstring(ZELrequest::HostCmd), 1));
    // requestOk is cleared before each request: a stale success never leaks.
    answerer.SetAnswer(nullptr);
    EXPECT_TRUE(host.HostRequest(ZELgroup::HostConnection, ZELstring(ZELrequest::HostCmd), 1));
}

TEST(ScriptHostShutdown, RequestCutShortByShutdownIsFailure) {
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    qorscriptzel host{1};
    host.SetRequestQueue(bus.Queue(msg::UserQueue));
    std::atomic<int> result{-1};
    std::thread script([&] { result = host.HostRequest(ZELgroup::HostConnection, ZELstring(ZELrequest::HostCmd), 1) ? 1 : 0; });
    ASSERT_TRUE(bus.Queue(msg::MainQueue)->Wait(5000));  // the request is out; nobody answers
    bus.TerminateAll();
    script.join();
    EXPECT_EQ(result, 0);
}

// ---------------------------------------------------------------- scripts

TEST_F(ScriptHost, AnswersOfTheMainWindowReachTheScript) {
    answerer.SetAnswer([](const SeenMessage& m, qorscriptzel& h) {
        if (m.type == M::KwGetdest) h.Registers[0] = "NE1";
        if (m.type == M::KwWaitfor) h.Registers[0].SetIntegerBytes(2);
        if (m.type == M::KwReply) h.Registers[0] = "line two";
        if (m.type == M::KwScan) {
            h.Registers[0].SetIntegerBytes(7);
            h.Registers[1].SetIntegerBytes(3);
        }
    });
    ASSERT_TRUE(RunSource(
        "@check(false)\n"
        "@string dest, line\n"
        "@integer n, row\n"
        "@dest = GETDEST()\n"
        "@n = WAITFOR(5, \"A>\", \"B>\", \"C>\")\n"
        "@line = REPLY(2)\n"
        "@row = SCAN(\"END\")\n"
        "@DISPLAY(dest, \"|\", STR(n), \"|\", line, \"|\", STR(row))\n"));
    EXPECT_EQ(Output(), "NE1|2|line two|7");

    const std::vector<SeenMessage> waits = answerer.OfType(M::KwWaitfor);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].Int(0), 5);  // the time-out
    EXPECT_EQ(waits[0].Int(1), 3);  // the number of patterns
    EXPECT_EQ(waits[0].cells[2], "A>");
    EXPECT_EQ(waits[0].cells[4], "C>");
    EXPECT_EQ(answerer.OfType(M::RunAboutToStart).size(), 1u);
}

TEST_F(ScriptHost, RefusedKeywordRaisesTheErrorTheMainWindowLeft) {
    answerer.SetAnswer([](const SeenMessage& m, qorscriptzel& h) {
        if (m.type != M::KwHostcmd) return;
        h.requestOk = false;
        h.LastError = 1042;
    });
    ASSERT_TRUE(RunSource(
        "@check(false)\n"
        "@integer code\n"
        "@HOSTCMD(\"ZZZ\")\n"
        "@if GETERRORFLAG(code) then @DISPLAY(\"failed \", STR(code)) @else @DISPLAY(\"ok\")\n"));
    EXPECT_EQ(Output(), "failed 1042");
}

TEST_F(ScriptHost, CompileErrorWaitsForTheWindowBetweenStartAndFinish) {
    const std::string path = folder.WriteFile("bad.zls", "@integer a\n@inc(missing)\n");
    EXPECT_FALSE(host.LoadScript(ZELstring(path.c_str())));
    ASSERT_TRUE(answerer.WaitFor(M::CompileFinished));
    std::vector<int32_t> order;
    for (const SeenMessage& m : answerer.All())
        if (m.type == M::CompileStarted || m.type == M::CompileError || m.type == M::CompileFinished)
            order.push_back(m.type);
    ASSERT_EQ(order, (std::vector<int32_t>{M::CompileStarted, M::CompileError, M::CompileFinished}));
    const SeenMessage error = answerer.OfType(M::CompileError).front();
    EXPECT_EQ(error.Int(1), 2);  // the line
    EXPECT_FALSE(error.cells[2].empty());
    EXPECT_GE(host.compileErrors, 1);
    EXPECT_TRUE(host.runtimeStop);
}

// ---------------------------------------------------------------- editor

class ScriptHostEditor : public ScriptHost {
protected:
    // An editor that writes its arguments, one a line, and its process id.
    std::string Editor(const std::string& then) {
        const std::string script = folder.WriteFile(
            "editor.sh", "printf '%s\\n' \"$@\" > \"" + (folder / "args") + "\"\n" + "echo $$ > \"" +
                             (folder / "pid.tmp") + "\"\nmv \"" + (folder / "pid.tmp") + "\" \"" +
                             (folder / "pid") + "\"\n" + then + "\n");
        return "/bin/sh \"" + script + "\" --line=3";
    }

    std::string Read(const std::string& name) {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ScriptHostEditor, EditorGetsTheFileNameAsOneArgumentWithoutAShell) {
    host.SetEditorCommand(Editor("exit 0"));
    const std::string name = folder / "a b;touch PWNED";
    host.Registers[0] = name.c_str();
    EXPECT_TRUE(host.HostRequest(ZELgroup::Terminal, ZELstring(ZELrequest::EditFile), 1));
    EXPECT_EQ(Read("args"), "--line=3\n" + name + "\n");
    EXPECT_FALSE(platform::PathExists(folder / "PWNED"));
}

// Sets environment variables for one test (null unsets one) and puts the
// old values back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) Set(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    static void Set(const char* name, const char* value) {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without an editor in the settings the user's own opens the file: $VISUAL,
// then $EDITOR, a program that needs a terminal in the desktop's terminal
// emulator, then xdg-open; the settings' editor wins over all of them. The
// stand-ins on PATH write their arguments; "guiedit" has a desktop entry
// that opens its own window, "termedit" has none.
TEST_F(ScriptHostEditor, TheUsersOwnEditorOpensTheFileUnlessTheSettingsNameOne) {
    const std::string bin = folder / "bin";
    for (const char* program : {"x-terminal-emulator", "xdg-open", "guiedit"}) {
        const std::string path = folder.WriteFile(std::string("bin/") + program,
                                                  std::string("#!/bin/sh\nprintf '%s\\n' ") + program + " \"$@\" > \"" +
                                                      (folder / "args.tmp") + "\" && exec /bin/mv \"" +
                                                      (folder / "args.tmp") + "\" \"" + (folder / "args") + "\"\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    folder.WriteFile("share/applications/guiedit.desktop",
                     "[Desktop Entry]\nName=Edit\nExec=guiedit --new %F\nTerminal=false\n");
    const std::string file = folder / "notes.txt";
    struct Case {
        const char* setting;
        const char* visual;
        const char* editor;
        std::string opened;
    } cases[] = {
        {"", "guiedit -w", "termedit", "guiedit\n-w\n" + file + "\n"},
        {"", "termedit -w", "guiedit", "x-terminal-emulator\n-e\ntermedit\n-w\n" + file + "\n"},
        {"", "", "termedit", "x-terminal-emulator\n-e\ntermedit\n" + file + "\n"},
        {"", nullptr, nullptr, "xdg-open\n" + file + "\n"},
        {"guiedit --line=3", "termedit", "termedit", "guiedit\n--line=3\n" + file + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " | " + (c.visual ? c.visual : "-") + " | " + (c.editor ? c.editor : "-"));
        ScopedEnvironment environment{{"PATH", bin.c_str()},
                                      {"XDG_DATA_HOME", (folder / "share").c_str()},
                                      {"XDG_DATA_DIRS", (folder / "none").c_str()},
                                      {"VISUAL", c.visual},
                                      {"EDITOR", c.editor}};
        ::unlink((folder / "args").c_str());
        host.SetEditorCommand(c.setting);
        host.Registers[0] = file.c_str();
        EXPECT_TRUE(host.HostRequest(ZELgroup::Terminal, ZELstring(ZELrequest::EditFile), 1));
        EXPECT_EQ(Read("args"), c.opened);
    }
}

// Nothing that could open the file starts: the keyword fails at once and
// the operator is told what to set.
TEST_F(ScriptHostEditor, EditorThatCannotStartFailsAtOnceAndSaysSo) {
    std::vector<std::string> boxes;
    host.SetBoxShower([&](const std::string& text, const std::string& caption) { boxes.push_back(caption + "|" + text); });
    ScopedEnvironment environment{{"PATH", (folder / "empty").c_str()}, {"VISUAL", "vi"}, {"EDITOR", nullptr}};
    for (const char* command : {"", "/nonexistent/editor --wait"}) {
        SCOPED_TRACE(command);
        boxes.clear();
        host.SetEditorCommand(command);
        host.Registers[0] = "file.txt";
        EXPECT_FALSE(host.HostRequest(ZELgroup::Terminal, ZELstring(ZELrequest::ViewFile), 1));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "No Editor|No editor could be started to open file.txt.\nName one as defaulteditor in the "
                            "[APPLICATION] section\nof qorvane.ini, or in the VISUAL or EDITOR environment variable.");
    }
}

// The wait for the editor ends when the script is stopped and at shutdown;
// the editor itself stays open for the operator.
TEST_F(ScriptHostEditor, WaitForTheEditorEndsOnStopAndOnShutdown) {
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "shutdown" : "stop");
        ::unlink((folder / "pid").c_str());
        host.SetEditorCommand(Editor("exec sleep 60"));
        host.Registers[0] = "notes.txt";
        std::atomic<bool> done{false};
        std::thread script([&] {
            host.HostRequest(ZELgroup::Terminal, ZELstring(ZELrequest::EditFile), 1);
            done = true;
        });
        while (!platform::PathExists(folder / "pid")) std::this_thread::yield();
        const pid_t editor = std::stoi(Read("pid"));
        if (shutdown)
            bus.TerminateAll();
        else
            host.editWaitAbort = true;
        script.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(::kill(editor, 0), 0);  // still running
        ::kill(editor, SIGKILL);
    }
}

// ---------------------------------------------------------------- engine lock

TEST_F(ScriptHost, EngineIsNotReplacedWhileItRuns) {
    std::thread script([&] {
        RunSource("@check(false)\n@DISPLAY(\"running\")\n@while true do @begin @end\n");
    });
    ASSERT_TRUE(answerer.WaitFor(M::ScriptOutput));
    EXPECT_FALSE(host.ReplaceEngine(ZEL::EngineZel));
    host.Pause();
    script.join();
    EXPECT_TRUE(host.ReplaceEngine(ZEL::EngineZel));
}

// Pause, break and go-to arrive from the GUI thread at any moment; the
// script thread replaces the engine meanwhile. None may reach a deleted one.
TEST_F(ScriptHost, EngineCallsFromAnotherThreadNeverMeetAReplacedEngine) {
    std::atomic<bool> replacing{true};
    std::thread gui([&] {
        int32_t file = 0, line = 0;
        ZELstring path;
        while (replacing) {
            host.Pause();
            host.Break();
            host.GotoLabel(ZELstring("START"), 0, 0);
            host.SetBreakpoint(1, 2, true);
            host.GetCurrentFile(file, line, path);
            host.Resume();
        }
    });
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(host.ReplaceEngine(ZEL::EngineZel));
    replacing = false;
    gui.join();
}

TEST(ScriptHostKavane, KavaneModeWithoutTheEngineReportsAndFailsTheLoad) {
    if (ZEL::HasEngine(ZEL::EngineKavane)) GTEST_SKIP() << "the program has a Kavane engine";
    MessageController bus{msg::kQueueCount, msg::kPoolSize};
    qorscriptzel host{2};
    host.SetRequestQueue(bus.Queue(msg::UserQueue));
    ScriptMainAnswerer answerer{bus, host};
    EXPECT_FALSE(host.LoadScript(ZELstring("TEST.CMD")));
    ASSERT_TRUE(answerer.WaitFor(M::ScriptDebugLine));
    EXPECT_NE(answerer.DebugLines()[0].find("Kavane engine is not available"), std::string::npos);
}

}  // namespace

namespace {

// The GUI thread's breakpoint, position and current-line calls reach the
// engine while the script thread may be loading: during a load they are
// refused, so they never touch an image being replaced.
TEST_F(ScriptHost, EngineCallsFromTheWindowAreRefusedWhileALoadIsInProgress) {
    const std::string path = folder.WriteFile("lines.zls", "@integer a\n@a = 1\n@a = 2\n");
    ASSERT_TRUE(host.LoadScript(ZELstring(path.c_str())));
    std::atomic<int> acceptedDuringLoad{-1};
    std::atomic<int32_t> fileId{0};
    answerer.SetAnswer([&](const SeenMessage& m, qorscriptzel& h) {
        if (m.type != M::FileLoaded) return;
        fileId = m.Int(0);
        int32_t file = 0, line = 0;
        ZELstring name;
        acceptedDuringLoad = int(h.SetBreakpoint(fileId, 2, true)) + int(h.GotoLabel(ZELstring(), fileId, 2)) +
                             int(h.GetCurrentFile(file, line, name));
    });
    ASSERT_TRUE(host.LoadScript(ZELstring(path.c_str())));
    answerer.SetAnswer(nullptr);
    EXPECT_EQ(acceptedDuringLoad, 0);
    EXPECT_TRUE(host.SetBreakpoint(fileId, 2, true));
    EXPECT_TRUE(host.GotoLabel(ZELstring(), fileId, 2));
}

}  // namespace
