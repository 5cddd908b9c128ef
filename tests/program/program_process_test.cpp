// The real program as a process, on an X display of its own with a
// temporary home.
#include "ProgramRig.h"
#include "SerialElement.h"
#include "SimElementServer.h"
#include "TVelmundIniFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>

#include <cstdio>
#include <cstdlib>
#include <ios>
#include <ctime>
#include <memory>

namespace {

class ProgramProcessTest : public ProgramTest {
protected:
    static std::string Today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &local);
        return text;
    }
};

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

// A window size in session.ini far beyond the screen (every start froze for
// minutes, and the orderly end wrote the size back) is cut to the screen when
// it is applied and when it is written.
TEST_F(ProgramProcessTest, WindowSizeFromTheSessionIsCutToTheScreen) {
    const std::string settings =
        rig->home.WriteFile("config/Qorvane/001/session.ini", "[APPLICATION]\nwidth=2147483647\nheight=2147483647\n");
    const pid_t program = rig->Start();
    ASSERT_GT(program, 0);
    const std::string window = rig->WaitForWindow("^Qorvane001$");
    ASSERT_FALSE(window.empty());
    const std::string geometry = rig->Tool("xdotool getwindowgeometry --shell " + window);
    const auto value = [&](const std::string& name) {
        const size_t at = geometry.find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    EXPECT_GT(value("WIDTH"), 0) << geometry;
    EXPECT_LE(value("WIDTH"), 1024) << geometry;
    EXPECT_GT(value("HEIGHT"), 0) << geometry;
    EXPECT_LE(value("HEIGHT"), 768) << geometry;
    EXPECT_EQ(rig->Close(program), 0);
    const platform::TVelmundIniFile written(settings);
    EXPECT_LE(written.ReadInteger("APPLICATION", "width", 0), 1024);
    EXPECT_LE(written.ReadInteger("APPLICATION", "height", 0), 768);
    EXPECT_GT(written.ReadInteger("APPLICATION", "height", 0), 0);
}

// Under a umask of 000 the settings files (qorvane.ini names a library the
// program loads) and the bus's service file (it names the program the bus
// runs) are still the user's alone, and no folder made for them is open to
// other users' writes.
TEST_F(ProgramProcessTest, FilesMadeUnderAnOpenUmaskAreTheUsersAlone) {
    const mode_t saved = ::umask(0);
    EXPECT_EQ(rig->Wait(rig->Start({"-RegServer"})), 0);
    const pid_t program = rig->Start();
    ::umask(saved);
    ASSERT_GT(program, 0);
    ASSERT_FALSE(rig->WaitForWindow("^Qorvane001$").empty());
    EXPECT_EQ(rig->Close(program), 0);
    const auto modeOf = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    for (const std::string& file : {rig->home / "config/Qorvane/qorvane.ini", rig->RoamingSessionFolder(1) + "/session.ini",
                                    rig->home / "data/dbus-1/services/qorvane.QorvaneServer.service"}) {
        EXPECT_EQ(modeOf(file), 0600) << file;
    }
    for (const std::string& folder : {rig->home / "config", rig->home / "config/Qorvane", rig->RoamingSessionFolder(1),
                                      rig->home / "data/Qorvane", rig->SessionFolder(1), rig->home / "data/dbus-1/services"}) {
        const int mode = modeOf(folder);
        EXPECT_TRUE(mode >= 0 && (mode & 022) == 0) << folder << " " << std::oct << mode;
    }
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

// Serial lines as the session's settings name them: a script connects
// through COM1 (its device a pseudo-terminal with the element on the other
// side), logs on and runs a command, then through the device's path; the
// line settings are stored under the port when the program ends. Each port
// that cannot be opened says why, in a box and in the messages pane: a port
// with no device, a path that is no terminal, a port held by another
// program.
TEST_F(ProgramProcessTest, ASerialPortFromTheSettingsCarriesTheSessionAndAPortThatFailsSaysWhy) {
    SerialElement element;
    // The line stays open on this side too, so the element sees no hang-up
    // while the program has the port closed; raw, so nothing is echoed.
    const int line = ::open(element.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    termios raw;
    ASSERT_EQ(::tcgetattr(line, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(line, TCSANOW, &raw), 0);
    element.Start(kPassword);
    int busyMaster = -1, busySlave = -1;
    char busyName[256];
    ASSERT_EQ(::openpty(&busyMaster, &busySlave, busyName, nullptr, nullptr), 0);
    ASSERT_EQ(::flock(busySlave, LOCK_EX | LOCK_NB), 0);  // the other program's hold
    const std::string plainFile = rig->home.WriteFile("not-a-line.txt", "text\n");
    // The script logs on itself: no log-on dialog after its connect.
    rig->home.WriteFile("config/Qorvane/001/session.ini", "[PREFERENCES]\nautologonafterconnect=0\n"
                                                           "[COM1]\ndevice=" + element.Device() +
                                                           "\n[COM4]\ndevice=" + std::string(busyName) + "\n");
    const std::string script = rig->home.WriteFile(
        "scripts/serial.zls", "@check(false)\n"
                              "@integer status\n"
                              "@string answer\n"
                              "@status = 10\n"
                              "@connect(\"\", \"COM9\")\n"
                              "@iferror then @status = status + 1\n"
                              "@connect(\"\", \"" + plainFile + "\")\n"
                              "@iferror then @status = status + 2\n"
                              "@connect(\"\", \"COM4\")\n"
                              "@iferror then @status = status + 4\n"
                              "@mode(\"MML\")\n"
                              "@connect(\"\", \"com1\")\n"
                              "@iferror then @quit(3)\n"
                              "@logon(\"system\", \"" + std::string(kPassword) + "\")\n"
                              "@iferror then @quit(4)\n"
                              "@hostcmd(\"caclp\")\n"
                              "@iferror then @quit(5)\n"
                              "@disconnect\n"
                              "@connect(\"\", \"" + element.Device() + "\")\n"
                              "@iferror then @quit(6)\n"
                              "@hostcmd(\"LINES 3\")\n"
                              "@iferror then @quit(7)\n"
                              "@disconnect\n"
                              "@input(answer, \"Boxes read?\")\n"
                              "@quit(status)\n");
    const pid_t program = rig->Start({script});
    ASSERT_GT(program, 0);
    // The operator reads and closes the three boxes (the last one shown is
    // the one that takes keys), then answers the script.
    const std::string boxSearch = "xdotool search --onlyvisible --name '^Cannot Connect or Read Serial Port$'";
    const auto boxes = [&] {
        std::vector<std::string> ids;
        std::stringstream found(rig->Tool(boxSearch));
        for (std::string id; std::getline(found, id);) ids.push_back(id);
        return ids;
    };
    ASSERT_TRUE(ProgramRig::WaitUntil([&] { return boxes().size() == 3; }, 20000));
    rig->Screenshot("qorvane_serial_port_boxes.png");
    ASSERT_TRUE(ProgramRig::WaitUntil([&] {
        const std::vector<std::string> open = boxes();
        for (auto id = open.rbegin(); id != open.rend(); ++id) rig->Tool("xdotool windowfocus --sync " + *id + " key Return");
        return boxes().empty();
    }, 20000));
    const std::string input = rig->WaitForWindow("@INPUT$");
    ASSERT_FALSE(input.empty());
    rig->Tool("xdotool windowfocus --sync " + input + " key Return");
    EXPECT_EQ(rig->Wait(program), 17);
    ::close(busySlave);
    ::close(busyMaster);
    ::close(line);

    const std::string messages = ProgramRig::ReadFile(rig->SessionFolder(1) + "/Messages.log");
    EXPECT_NE(messages.find("Port Not Found: COM9"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Not a Serial Port: " + plainFile), std::string::npos) << messages;
    EXPECT_NE(messages.find("Cannot Connect or Read Serial Port: Port in Use"), std::string::npos) << messages;
    const std::string settings = ProgramRig::ReadFile(rig->RoamingSessionFolder(1) + "/session.ini");
    const size_t com1 = settings.find("[COM1]");
    ASSERT_NE(com1, std::string::npos) << settings;
    const std::string section = settings.substr(com1, settings.find("\n[", com1 + 1) - com1);
    for (const char* key : {"device=", "baud=", "bytesize=", "parity="})
        EXPECT_NE(section.find(key), std::string::npos) << key << "\n" << settings;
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

// The window's close button while a Kavane command file's question is open
// (a window manager's request, which Qt alone drops while a box blocks the
// window) answers the question as No and ends the program in order, as
// SIGTERM does: the "Fatal Error" question, and the "Script Runtime Error"
// question that follows a Yes to it.
TEST_F(ProgramProcessTest, TheCloseButtonDuringEachKavaneQuestionEndsInOrder) {
    for (const bool goOnFirst : {false, true}) {
        SCOPED_TRACE(goOnFirst ? "Script Runtime Error" : "Fatal Error");
        ProgramRig one(display->Name());
        const std::string script = one.home.WriteFile("scripts/fatal.cmd", "@SET A = 1\n@integer x\n");
        const pid_t program = one.Start({"-kavane6", script});
        ASSERT_GT(program, 0);
        const std::string window = one.WaitForWindow("^Qorvane001 \\(KAVANE6 SCRIPTING MODE\\)$");
        ASSERT_FALSE(window.empty());
        const std::string fatal = one.WaitForWindow("Fatal Error$");
        ASSERT_FALSE(fatal.empty());
        if (goOnFirst) {
            one.Tool("xdotool windowfocus --sync " + fatal + " key Return");
            ASSERT_FALSE(one.WaitForWindow("Script Runtime Error$").empty());
        }
        ASSERT_TRUE(one.PressCloseButton(window));
        EXPECT_EQ(one.Wait(program, ProgramRig::kWaitMs), 0);
        const std::string log = ProgramRig::ReadFile(one.SessionFolder(1) + "/qordebugThis.log");
        EXPECT_NE(log.find("Qorvane ended"), std::string::npos) << log;
        EXPECT_EQ(log.find("gave up"), std::string::npos) << log;
    }
}

// A command file that includes itself until the INCLUDE stack overflows
// shows the overflow box and the Fatal Error question at every level beyond
// it. The operator answers every box with its default button (Return on
// whichever is on top), and the run goes on to its end: every question is
// the operator's to answer, the overflowing file runs without a return to
// its includer, and the others are resumed.
TEST_F(ProgramProcessTest, EveryIncludeOverflowBoxAnsweredByDefaultRunsTheFileToItsEnd) {
    const std::string done = rig->home.WriteFile("done.txt", "");
    const std::string levels = rig->home.WriteFile("levels.txt", "");
    const std::string self = rig->home / "scripts/self.cmd";
    rig->home.WriteFile("scripts/self.cmd", "@IF VAREXIST(N) THEN GOTO COUNT\n"
                                            "@SET N = 0\n"
                                            "@LABEL COUNT\n"
                                            "@SET N = N + 1\n"
                                            "@IF N < 28 THEN INCLUDE(\"" + self + "\")\n"
                                            "@WRITE(\"" + levels + "\", \"level\")\n");
    const std::string script = rig->home.WriteFile("scripts/main.cmd", "@INCLUDE(\"" + self + "\")\n"
                                                                       "@WRITE(\"" + done + "\", \"end\")\n"
                                                                       "@QUIT\n");
    const pid_t program = rig->Start({"-kavane6", script});
    ASSERT_GT(program, 0);
    const std::string boxSearch =
        "xdotool search --onlyvisible --name '(INCLUDE stack overflow error|Fatal Error)$'";
    int questionsAnswered = 0;
    bool shot = false;
    const bool ended = ProgramRig::WaitUntil([&] {
        std::vector<std::string> ids;
        std::stringstream found(rig->Tool(boxSearch));
        for (std::string id; std::getline(found, id);) ids.push_back(id);
        if (!ids.empty() && !shot) shot = !rig->Screenshot("qorvane_include_overflow.png").empty();
        // The last one found is the newest, the one on top that takes keys.
        if (!ids.empty()) {
            const bool question = rig->Tool("xdotool getwindowname " + ids.back()).find("Fatal Error") != std::string::npos;
            rig->Tool("xdotool windowfocus --sync " + ids.back() + " key Return");
            if (question) ++questionsAnswered;
        }
        return ProgramRig::ReadFile(done).find("end") != std::string::npos;
    });
    EXPECT_TRUE(ended) << ProgramRig::ReadFile(rig->SessionFolder(1) + "/Messages.log");
    // The levels N = 20 to 27 overflow, each asking once; the boxes do not
    // hold the script, and those still open when it quits close with it.
    EXPECT_EQ(questionsAnswered, 8);
    // The last level and the nineteen the stack kept go on after their
    // includes; the eight given up do not.
    const std::string finished = ProgramRig::ReadFile(levels);
    EXPECT_EQ(std::count(finished.begin(), finished.end(), '\n'), 20);
    EXPECT_EQ(rig->Wait(program), 0);
}

}  // namespace
