// The main window started in process with its real worker threads.
#include "DebugMessages/TDebugMessages.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include "GuiTestApp.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

class MainWindowTest : public GuiTest {};

// The start reaches the communications program's ready notice with its
// version and status shown, and the shutdown ends every thread.
TEST_F(MainWindowTest, StartsTheCommunicationsProgramAndShutsDownCleanly) {
    WindowRig rig;
    ASSERT_EQ(rig.StartStatus(), 0);
    ASSERT_TRUE(rig.WaitForComms());
    EXPECT_FALSE(rig.Window().backEndVersion.empty());
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return rig.Window().StatusBar->Status() == "Not connected"; }));
    rig.Window().Shutdown();
    EXPECT_EQ(rig.Window().ExitStatus(), 0);
}

}  // namespace

namespace {

// The lines of a run reach the messages pane on screen by themselves, once
// the bus is quiet, not only its log file.
TEST_F(MainWindowTest, TheMessagesPaneShowsTheLinesOfARun) {
    TempFolder scripts;
    const std::string script = scripts.WriteFile("hello.zls", "@integer i\n@i = 1\n");
    WindowRig rig({script});
    ASSERT_TRUE(rig.WaitForComms());
    EXPECT_TRUE(WindowRig::WaitUntil([&] {
        return rig.Window().DebugMessages->toPlainText().contains("Execution Finished");
    })) << rig.Window().DebugMessages->toPlainText().toStdString();
    EXPECT_TRUE(rig.Window().DebugMessages->toPlainText().contains("Command line argument 1:"));
}

}  // namespace

namespace {

// The children of this process, running or ended but not reaped, whose
// name is `name`.
int Children(const std::string& name) {
    int children = 0;
    DIR* processes = ::opendir("/proc");
    while (dirent* entry = processes != nullptr ? ::readdir(processes) : nullptr) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;  // not a process
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && stat.substr(open + 1, close - open - 1) == name) ++children;
    }
    if (processes != nullptr) ::closedir(processes);
    return children;
}

// The shared-memory keeper the window starts may leave at once (another one
// keeps the table): it is reaped, not left a zombie while the program runs.
TEST_F(MainWindowTest, TheSharedMemoryKeeperIsReapedWhenItEnds) {
    WindowRig rig({}, {}, {{"qorshare", "#!/bin/sh\ntouch \"$0.ran\"\n"}});
    ASSERT_EQ(rig.StartStatus(), 0);
    const std::string ran = platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/qorshare.ran";
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return std::filesystem::exists(ran); }));
    EXPECT_TRUE(WindowRig::WaitUntil([] { return Children("qorshare") == 0; }));
}

}  // namespace
