// Events outlive the program: set in one run, they are there when the
// program is started again in the same session.
#include "ProgramRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using EventsProgramTest = ProgramTest;

// The first run finds no event and sets two (status 5); the second run, in
// the same session, finds both (status 7).
TEST_F(EventsProgramTest, EventsSetInOneRunAreThereInTheNext) {
    const std::string script = rig->home.WriteFile(
        "scripts/keep.zls", "@integer r\n"
                            "@if evloaded(NIGHT) then @quit(7)\n"
                            "@r = textevset(ONALARM, \"ALARM 42\")\n"
                            "@r = timeevset(NIGHT, \"20991231235900\", \"A\", \"1D\")\n"
                            "@quit(5)\n"
                            "@label ONALARM\n@label NIGHT\n");
    const pid_t first = rig->Start({script});
    ASSERT_GT(first, 0);
    EXPECT_EQ(rig->Wait(first), 5);
    const std::string saved = ProgramRig::ReadFile(rig->RoamingSessionFolder(1) + "/events.dat");
    EXPECT_NE(saved.find("|ALARM 42|"), std::string::npos) << saved;
    EXPECT_NE(saved.find("|20991231235900|"), std::string::npos) << saved;

    const pid_t second = rig->Start({script});
    ASSERT_GT(second, 0);
    EXPECT_EQ(rig->Wait(second), 7);
}

}  // namespace
