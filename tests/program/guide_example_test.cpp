// The language guide's log-on example, taken from the page the build places
// beside the program, run by the real program against the simulated network
// element as an operator would run it: the script and its arguments on the
// command line.
#include "HelpPages.h"
#include "ProgramRig.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

std::string GuideExample(const std::string& id) {
    const std::vector<help_pages::Example> examples =
        help_pages::ZelExamples(help_pages::ReadFile(std::string(QORVANE_HELP_DIR) + "/language/index.html"));
    const auto found = std::find_if(examples.begin(), examples.end(), [&](const auto& e) { return e.id == id; });
    return found == examples.end() ? std::string() : found->source;
}

}  // namespace

TEST(GuideExampleTest, TheLogOnExampleLogsOnRunsItsCommandAndEndsWithStatusZero) {
    if (!XDisplay::Available()) GTEST_SKIP() << "no Xvfb or xdotool";
    XDisplay display;
    ASSERT_FALSE(display.Name().empty());
    ProgramRig rig(display.Name());
    const std::string source = GuideExample("example-logon");
    ASSERT_FALSE(source.empty()) << "the guide has no log-on example";
    const std::string script = rig.home.WriteFile("scripts/logon.zls", source);

    const std::string password = "Gd3-example!pw";
    SimElementServer element(password);
    const pid_t program = rig.Start({script, element.Address(), "system", password});
    ASSERT_GT(program, 0);
    const int status = rig.Wait(program);
    EXPECT_EQ(status, 0) << "the example stops with the number of the step that failed\n"
                         << ProgramRig::ReadFile(rig.SessionFolder(1) + "/Messages.log");
    const std::string received = element.Server().Received();
    EXPECT_NE(received.find("CACLP;\r\n"), std::string::npos) << received;
    EXPECT_NE(received.find("EXIT;"), std::string::npos) << "logged off: " << received;
}
