// The main window started in process with its real worker threads.
#include "DebugMessages/TDebugMessages.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include "GuiTestApp.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <gtest/gtest.h>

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
