// The main window started in process with its real worker threads.
#include "StatusCoolBar/TStatusCoolBar.h"

#include "GuiTestApp.h"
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
