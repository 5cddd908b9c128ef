// The Help menu of the real program on a fresh home: nothing registered with
// the session bus (a private one), no desktop browser.
#include "PrivateBus.h"
#include "Process.h"
#include "ProgramRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class HelpFromTheProgramTest : public ProgramTest {
protected:
    std::vector<pid_t> HelpProgramsRunning() const { return rig->ProgramsRunning(QORHELP_PROGRAM); }
    void TheManualOpensInTheHelpProgram(const std::string& busDataHome);
};

// Help > Qorvane User Manual shows the local manual in the help program:
// the program registers the help program with the bus itself, and no box
// comes first (the intranet copy is out of reach, the local one at hand).
// The help program ends with the program. The bus reads its service files
// from `busDataHome`.
void HelpFromTheProgramTest::TheManualOpensInTheHelpProgram(const std::string& busDataHome) {
    const std::string dataHome = rig->home / "data";
    PrivateBus bus({"HOME=" + rig->home.Path(), "XDG_DATA_HOME=" + busDataHome, "XDG_CONFIG_HOME=" + rig->home / "config",
                    "XDG_RUNTIME_DIR=" + rig->home / "run", "DISPLAY=" + display->Name(), "QT_QPA_PLATFORM=xcb",
                    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"});
    ASSERT_FALSE(bus.Address().empty());
    // No desktop program opens pages: nothing to run on the path.
    std::filesystem::create_directories(rig->home / "bin");
    rig->extraEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=" + rig->home / "bin"};
    const pid_t program = rig->Start();
    ASSERT_GT(program, 0);
    const std::string window = rig->WaitForWindow("^Qorvane001$");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(rig->FileContains(rig->SessionFolder(1) + "/qordebugThis.log", "Communications program ready"));

    // The item's key goes once the menu shows: on a busy machine a key
    // pressed before would reach the terminal instead.
    const std::string shownWindows = "xdotool search --onlyvisible --pid " + std::to_string(program);
    const std::string shownBefore = rig->Tool(shownWindows);
    rig->Tool("xdotool windowfocus --sync " + window + " key alt+h");
    ASSERT_TRUE(ProgramRig::WaitUntil([&] { return rig->Tool(shownWindows) != shownBefore; }));
    rig->Tool("xdotool key u");
    const std::string help = rig->WaitForWindow("^Qorhelp \\(Qorvane Help\\)$");
    rig->Screenshot("qorhelp_user_manual_on_a_fresh_home.png");
    ASSERT_FALSE(help.empty()) << ProgramRig::ReadFile(rig->SessionFolder(1) + "/Messages.log");
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/dbus-1/services/org.qorvane.QorHelp.service"));
    EXPECT_EQ(rig->Tool("xdotool search --onlyvisible --name 'Unavailable$|Not Shown$'"), "");
    EXPECT_EQ(HelpProgramsRunning().size(), 1u);

    EXPECT_EQ(rig->Close(program), 0);
    EXPECT_TRUE(ProgramRig::WaitUntil([&] { return HelpProgramsRunning().empty(); }));
    for (const pid_t left : HelpProgramsRunning()) ::kill(left, SIGKILL);
}

// The bus starts the help program from the service file the program wrote.
TEST_F(HelpFromTheProgramTest, OnAFreshHomeTheManualOpensInTheHelpProgram) {
    TheManualOpensInTheHelpProgram(rig->home / "data");
}

// A bus that looks for service files in another folder (its user's home in
// the password file is not the HOME the program runs with) cannot start the
// help program: the program starts it itself.
TEST_F(HelpFromTheProgramTest, ABusThatReadsAnotherFolderStillGetsTheHelpProgram) {
    TheManualOpensInTheHelpProgram(rig->home / "elsewhere");
}

// Started by hand, the help program ends when its window is closed (a
// program the bus started ends with its client instead).
TEST_F(HelpFromTheProgramTest, AHelpProgramStartedByHandEndsWhenItsWindowCloses) {
    PrivateBus bus({"HOME=" + rig->home.Path()});
    ASSERT_FALSE(bus.Address().empty());
    std::vector<std::string> argv{"/usr/bin/env"};
    for (const std::string& setting : rig->Environment()) argv.push_back(setting);
    argv.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.Address());
    argv.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu");
    argv.push_back(QORHELP_PROGRAM);
    const platform::StartedProcess started = platform::StartProcess(argv);
    ASSERT_TRUE(started.Started());
    // A close that comes while the browser still starts may go unseen, as
    // an operator's early click would: the close button is pressed again
    // while the window still shows, until the program has ended.
    int status = -1;
    ProgramRig::WaitUntil([&] {
        const std::string window = rig->WaitForWindow("^Qorhelp \\(Qorvane Help\\)$", 2000);
        if (!window.empty()) rig->PressCloseButton(window);
        status = rig->Wait(started.pid, 2000);
        return status != -1;
    }, ProgramRig::kWaitMs);
    if (status == -1) {
        ::kill(started.pid, SIGKILL);
        rig->Wait(started.pid);
    }
    EXPECT_EQ(status, 0);
}

}  // namespace
