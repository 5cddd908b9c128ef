// The real program as a process, on an X display of its own with a
// temporary home.
#include "ProgramRig.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

class ProgramProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (XDisplay::Available()) display = new XDisplay;
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (display == nullptr || display->Name().empty()) GTEST_SKIP() << "no Xvfb or xdotool";
        rig = std::make_unique<ProgramRig>(display->Name());
    }
    // A failed test shows what the first session logged.
    void TearDown() override {
        if (rig == nullptr || !HasFailure()) return;
        for (const char* log : {"/Messages.log", "/qordebugThis.log"}) {
            std::fprintf(stderr, "--- %s\n%s\n", log, ProgramRig::ReadFile(rig->SessionFolder(1) + log).c_str());
        }
    }
    static std::string Today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &local);
        return text;
    }

    static XDisplay* display;
    std::unique_ptr<ProgramRig> rig;
};

XDisplay* ProgramProcessTest::display = nullptr;

constexpr const char* kPassword = "Qv7-secret!pw";

// A first start makes the folders and takes session 1; a second program
// beside it takes session 2; each names its session in its caption, and
// each writes its settings when it is closed.
TEST_F(ProgramProcessTest, TwoProgramsTakeSessionsOneAndTwoAndWriteTheirSettings) {
    const pid_t first = rig->Start();
    ASSERT_GT(first, 0);
    ASSERT_FALSE(rig->WaitForWindow("^Qorvane001$").empty());
    EXPECT_TRUE(rig->FileContains(rig->SessionFolder(1) + "/qordebugThis.log", "Log Started: "));

    const pid_t second = rig->Start({"-kavane6"});
    ASSERT_GT(second, 0);
    ASSERT_FALSE(rig->WaitForWindow("^Qorvane002 \\(KAVANE6 SCRIPTING MODE\\)$").empty());
    EXPECT_TRUE(std::filesystem::exists(rig->SessionFolder(2) + "/session.lock"));
    EXPECT_TRUE(std::filesystem::exists(rig->Screenshot("qorvane_two_sessions.png")));

    EXPECT_EQ(rig->Close(second), 0);
    EXPECT_EQ(rig->Close(first), 0);
    for (int session : {1, 2}) {
        const std::string settings = ProgramRig::ReadFile(rig->RoamingSessionFolder(session) + "/session.ini");
        EXPECT_NE(settings.find("[APPLICATION]"), std::string::npos) << session;
        EXPECT_NE(ProgramRig::ReadFile(rig->SessionFolder(session) + "/qordebugThis.log").find("Qorvane ended"),
                  std::string::npos);
    }
    EXPECT_NE(ProgramRig::ReadFile(rig->home / "config/Qorvane/qorvane.ini").find(Today()), std::string::npos);
}

TEST_F(ProgramProcessTest, BothModeSwitchesEndTheStartWithAStatus) {
    const pid_t program = rig->Start({"-kavane6", "-qorvane"});
    ASSERT_GT(program, 0);
    const std::string box = rig->WaitForWindow("^Application Terminating$");
    ASSERT_FALSE(box.empty());
    rig->Tool("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_EQ(rig->Wait(program), 2);
}

// A script on the command line runs once the communications program is
// ready: it connects to the simulated element, logs on, runs a command,
// asks the operator (the test types the answer into the INPUT window) and
// quits with a status that depends on the answer; the program ends with
// that status after its orderly shutdown.
TEST_F(ProgramProcessTest, AScriptRunsAgainstTheElementAndTheProgramExitsWithItsStatus) {
    SimElementServer element(kPassword);
    const std::string script = rig->home.WriteFile(
        "scripts/session.zls", "@string answer\n"
                               "@connect(\"" + element.Address() + "\")\n"
                               "@mode(\"MML\")\n"
                               "@logon(\"system\", \"" + std::string(kPassword) + "\")\n"
                               "@hostcmd(\"caclp\")\n"
                               "@answer = \"none\"\n"
                               "@input(answer, \"Go on?\")\n"
                               "@if answer = \"GO\" then @quit(5)\n"
                               "@quit(6)\n");
    const pid_t program = rig->Start({script});
    ASSERT_GT(program, 0);
    const std::string input = rig->WaitForWindow("@INPUT$");
    ASSERT_FALSE(input.empty());
    EXPECT_NE(element.Server().Received().find("CACLP;\r\n"), std::string::npos);
    rig->Screenshot("qorvane_script_input.png");
    rig->Tool("xdotool windowfocus --sync " + input + " type go");
    rig->Tool("xdotool windowfocus --sync " + input + " key Return");
    EXPECT_EQ(rig->Wait(program), 5);
    const std::string log = ProgramRig::ReadFile(rig->SessionFolder(1) + "/qordebugThis.log");
    EXPECT_NE(log.find("Communications program ready"), std::string::npos);
    EXPECT_NE(log.find("Qorvane ended"), std::string::npos);
    EXPECT_EQ(log.find("gave up"), std::string::npos) << log;
    const std::string messages = ProgramRig::ReadFile(rig->SessionFolder(1) + "/Messages.log");
    EXPECT_NE(messages.find("Execution Finished"), std::string::npos) << messages;
}

// Closing the window while a script waits in INPUT, in a host command to a
// slow element or runs a tight loop ends the program within the shutdown's
// bounds, with every thread joined and the settings written.
TEST_F(ProgramProcessTest, ClosingTheWindowEndsEveryKindOfWaitingScript) {
    SimElementServer element(kPassword);
    struct Case {
        const char* name;
        std::string body;
        std::string waitFor;  // in qordebugThis.log or a window title
        bool window;
    };
    const std::vector<Case> cases = {
        {"input", "@string a\n@input(a, \"Waiting\")\n@quit(9)\n", "@INPUT$", true},
        {"hostcmd", "@connect(\"" + element.Address() + "\")\n@mode(\"MML\")\n@logon(\"system\", \"" +
                        std::string(kPassword) + "\")\n@hostcmd(\"SLOW 2000\")\n@quit(9)\n",
         "SLOW 2000", false},
        {"loop", "@integer i\n@while true do @inc(i)\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig one(display->Name());
        const std::string script = one.home.WriteFile(std::string("scripts/") + c.name + ".zls", c.body);
        const pid_t program = one.Start({script});
        ASSERT_GT(program, 0);
        ASSERT_TRUE(one.FileContains(one.SessionFolder(1) + "/qordebugThis.log", "Communications program ready"));
        if (c.window) {
            ASSERT_FALSE(one.WaitForWindow(c.waitFor).empty());
        } else if (!c.waitFor.empty()) {
            ASSERT_TRUE(ProgramRig::WaitUntil(
                [&] { return element.Server().Received().find(c.waitFor) != std::string::npos; }))
                << ProgramRig::ReadFile(one.SessionFolder(1) + "/Messages.log")
                << ProgramRig::ReadFile(one.SessionFolder(1) + "/qordebugThis.log");
        }
        EXPECT_EQ(one.Close(program, 15000), 0);
        const std::string log = ProgramRig::ReadFile(one.SessionFolder(1) + "/qordebugThis.log");
        EXPECT_NE(log.find("Qorvane ended"), std::string::npos);
        EXPECT_EQ(log.find("gave up"), std::string::npos) << log;
        EXPECT_NE(ProgramRig::ReadFile(one.RoamingSessionFolder(1) + "/session.ini").find("[APPLICATION]"),
                  std::string::npos);
    }
}

// A Kavane command file's run-time error asks the operator whether the
// script goes on; closing the program (SIGTERM) while the question is open
// dismisses it and ends the program through its orderly shutdown.
TEST_F(ProgramProcessTest, ClosingWhileAKavaneFatalErrorIsAskedEndsInOrder) {
    const std::string script = rig->home.WriteFile("scripts/fatal.cmd", "@SET A = 1\n@integer x\n");
    const pid_t program = rig->Start({"-kavane6", script});
    ASSERT_GT(program, 0);
    ASSERT_FALSE(rig->WaitForWindow("Fatal Error$").empty());
    rig->Screenshot("qorvane_kavane_fatal_error.png");
    EXPECT_EQ(rig->Close(program, 15000), 0);
    const std::string log = ProgramRig::ReadFile(rig->SessionFolder(1) + "/qordebugThis.log");
    EXPECT_NE(log.find("Qorvane ended"), std::string::npos) << log;
    EXPECT_EQ(log.find("gave up"), std::string::npos) << log;
}

}  // namespace
