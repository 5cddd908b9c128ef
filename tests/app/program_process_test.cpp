// The real program as a process, on an X display of its own with a
// temporary home.
#include "ProgramRig.h"

#include <gtest/gtest.h>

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

}  // namespace
