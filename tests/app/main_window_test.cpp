// The main window started in process with its real worker threads.
#include "DebugMessages/TDebugMessages.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include "GuiTestApp.h"
#include "Process.h"
#include "ProgramDialogAnswers.h"
#include "RuntimeFolderFor.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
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
// name is `name`: their process ids.
std::vector<pid_t> ChildrenNamed(const std::string& name) {
    std::vector<pid_t> children;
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
        if (parent == ::getpid() && stat.substr(open + 1, close - open - 1) == name)
            children.push_back(std::stoi(entry->d_name));
    }
    if (processes != nullptr) ::closedir(processes);
    return children;
}

int Children(const std::string& name) { return int(ChildrenNamed(name).size()); }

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

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of the messages pane that speak of the shared memory.
int SharedMemoryLines(TForm1& window) {
    window.DebugMessages->PaintWin();
    return int(window.DebugMessages->toPlainText().count("Shared Memory"));
}

// A first start where the shared-memory keeper is not installed: one box
// says what is missing and what to do, one line in the messages pane says
// why, and the program goes on with a private table.
TEST_F(MainWindowTest, WithoutTheKeeperOneBoxSaysWhatIsMissing) {
    TempFolder runtime;
    ::chmod(runtime.Path().c_str(), 0700);
    const RuntimeFolderFor noBlock(runtime.Path());
    std::string shown;
    DialogAnswerer boxes({PressBoxButton(&TdlgCustomMsg::btnOK, &shown)});
    WindowRig rig({}, {}, {}, false);
    ASSERT_TRUE(rig.WaitForComms());
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !boxes.Seen().empty(); }));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(boxes.Seen()[0].endsWith("Qorvane Shared Memory - Mutex Error")) << boxes.Seen()[0].toStdString();
    EXPECT_NE(shown.find("qorshare is not installed beside this program"), std::string::npos) << shown;
    EXPECT_NE(shown.find(platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/qorshare"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return SharedMemoryLines(rig.Window()) == 1; }))
        << rig.Window().DebugMessages->toPlainText().toStdString();
}

#ifdef QORSHARE_PROGRAM
// A first start with the keeper beside the program: the window starts it,
// the table waits for its block without a word, and values are shared.
TEST_F(MainWindowTest, TheKeeperBesideTheProgramIsStartedAndItsBlockOpened) {
    TempFolder runtime;
    ::chmod(runtime.Path().c_str(), 0700);
    const RuntimeFolderFor noBlock(runtime.Path());
    DialogAnswerer noBoxExpected;
    {
        WindowRig rig({}, {}, {{"qorshare", FileBytes(QORSHARE_PROGRAM)}}, false);
        ASSERT_TRUE(rig.WaitForComms());
        EXPECT_TRUE(std::filesystem::exists(runtime.Path() + "/" + kSharedTableName));
        EXPECT_EQ(SharedMemoryLines(rig.Window()), 0) << rig.Window().DebugMessages->toPlainText().toStdString();
    }
    EXPECT_TRUE(noBoxExpected.Seen().empty()) << noBoxExpected.Seen().front().toStdString();
    // The keeper outlives the program, as it does for the session; the
    // test ends it.
    for (pid_t keeper : ChildrenNamed("qorshare")) {
        ::kill(keeper, SIGTERM);
        platform::WaitForProcess(keeper, 5000);
    }
}
#endif

}  // namespace
