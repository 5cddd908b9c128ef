// Starting and ending the communications program: its notices, the ready
// notice exactly once, the "not found" path for a missing or outdated image,
// and the end request seen promptly.
#include "CommsRig.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(CommsStart, PostsItsNoticesThenReadyOnceAndEndsOnTheEndRequest) {
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    auto& main = rig.main;
    EXPECT_EQ(main.Count(msg::Main::CommsProgramMissing), 0);
    EXPECT_EQ(main.Count(msg::Main::CommsVersion), 1);
    EXPECT_GE(main.Count(msg::Main::ModeNotice), 3);  // one menu item per built-in mode
    EXPECT_EQ(main.Count(msg::Main::ModeSet), 1);     // the current mode
    EXPECT_EQ(main.Count(msg::Main::DestinationNotice), 1);
    EXPECT_GE(main.Count(msg::Main::StatusText), 1);

    // Every notice comes before the ready notice.
    const auto seen = main.Messages();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().type, msg::Main::CommsReady);

    // The start-up request and the options give no second ready notice.
    main.PostToComm(msg::Comm::Startup);
    main.PostToComm(msg::Comm::Options);
    EXPECT_TRUE(rig.Stop());
    EXPECT_EQ(main.Count(msg::Main::CommsReady), 1);
    EXPECT_TRUE(rig.thread->Loaded());
}

TEST(CommsStart, AMissingOutdatedOrMisnamedImageGivesTheNotFoundNotice) {
    TempFolder scratch;
    std::ifstream in(CommsRig::BuiltImage(), std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 8u);
    image[4] = char(image[4] - 1);  // the version word, one release older
    const std::string outdated = scratch.WriteFile("old.zel", image);

    const struct {
        std::string image, name;
    } cases[] = {{"", "qorvane.zel"}, {outdated, "qorvane.zel"}, {CommsRig::BuiltImage(), "QORVANE.ZEL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image + " as " + c.name);
        CommsRig rig(c.image, c.name);
        rig.thread->Start();
        EXPECT_TRUE(rig.main.WaitForCount(msg::Main::CommsProgramMissing, 1, CommsRig::kWaitMs));
        EXPECT_TRUE(rig.thread->WaitFor(CommsRig::kWaitMs));
        EXPECT_FALSE(rig.thread->Loaded());
        EXPECT_EQ(rig.main.Count(msg::Main::CommsReady), 0);
    }
}
