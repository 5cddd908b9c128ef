// The program as an automation server: -regserver leaves a service file by
// which a session bus of the test's own starts the program for a client,
// -unregserver takes it away again, and a program the bus started lives as
// long as its client's connection. The README's client is run here as it
// stands.
#include "PrivateBus.h"
#include "ProgramRig.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class AutomationProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDisplay::Available()) GTEST_SKIP() << "no Xvfb or xdotool";
        display = std::make_unique<XDisplay>();
        if (display->Name().empty()) GTEST_SKIP() << "Xvfb did not start";
        rig = std::make_unique<ProgramRig>(display->Name());
        ASSERT_EQ(rig->Wait(rig->Start({"-RegServer"})), 0);
        bus = std::make_unique<PrivateBus>(rig->Environment());
        ASSERT_FALSE(bus->Address().empty());
    }
    // A program the bus started is not the test's child: it is ended by its
    // id, and waited for until it is gone.
    void TearDown() override {
        if (rig == nullptr) return;
        if (HasFailure()) std::fprintf(stderr, "--- qordebugThis.log\n%s\n", Log().c_str());
        for (pid_t pid : rig->ProgramsRunning()) {
            ::kill(pid, SIGTERM);
            if (!ProgramRig::WaitUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 20000))
                ::kill(pid, SIGKILL);
        }
    }

    // Runs a command line with the test's bus as the session bus; its
    // standard output.
    std::string OnBus(const std::string& commandLine) const {
        return rig->Tool("DBUS_SESSION_BUS_ADDRESS='" + bus->Address() + "' " + commandLine);
    }
    std::string Log() const { return ProgramRig::ReadFile(rig->SessionFolder(1) + "/qordebugThis.log"); }

    // The program has ended in order, as when the operator closes it.
    void ExpectEndedInOrder() const {
        EXPECT_TRUE(ProgramRig::WaitUntil([this] { return rig->ProgramsRunning().empty(); }, 20000));
        const std::string log = Log();
        EXPECT_NE(log.find("The automation client has left the session bus"), std::string::npos);
        EXPECT_NE(log.find("Qorvane ended"), std::string::npos);
        EXPECT_EQ(log.find("gave up"), std::string::npos);
        EXPECT_NE(ProgramRig::ReadFile(rig->RoamingSessionFolder(1) + "/session.ini").find("[APPLICATION]"),
                  std::string::npos);
    }

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ProgramRig> rig;
    std::unique_ptr<PrivateBus> bus;
};

// Each dbus-send is a client of its own: the bus starts a program for it,
// which answers from its own session and ends once the client has gone.
TEST_F(AutomationProgramTest, TheBusStartsAProgramForAClientThatEndsWhenTheClientLeaves) {
    const std::string serviceFile = rig->home / "data/dbus-1/services/qorvane.QorvaneServer.service";
    ASSERT_TRUE(std::filesystem::exists(serviceFile));
    EXPECT_NE(ProgramRig::ReadFile(serviceFile).find(" -Embedding"), std::string::npos);

    const std::string reply = OnBus("dbus-send --print-reply --reply-timeout=60000 --dest=qorvane.QorvaneServer "
                                    "/QorvaneServer qorvane.IQorvaneServer.QSGetSessionID");
    EXPECT_NE(reply.find("int32 1"), std::string::npos) << reply;
    ExpectEndedInOrder();

    ASSERT_EQ(rig->Wait(rig->Start({"/unregserver"})), 0);
    EXPECT_FALSE(std::filesystem::exists(serviceFile));
}

// The README's client keeps one connection for a whole conversation with
// the simulated element: every job completes with its result, the terminal
// output arrives, a refused command fails with its error; when the client
// ends, so does the program.
TEST_F(AutomationProgramTest, TheReadmeClientDrivesOneProgramThroughAWholeSession) {
    const std::string source = std::getenv("QORVANE_TEST_SOURCE_DIR") != nullptr
                                   ? std::getenv("QORVANE_TEST_SOURCE_DIR")
                                   : ".";
    const std::string client = source + "/scripts/automation-client.py";
    // The README shows the client as it is here, line by line.
    const std::string readme = ProgramRig::ReadFile(source + "/README.md");
    std::stringstream lines(ProgramRig::ReadFile(client));
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(readme.find(line.empty() ? "\n\n" : "\n    " + line + "\n"), std::string::npos) << line;

    const std::string password = "Qv7-secret!pw";
    SimElementServer element(password);
    const std::string output = OnBus("/usr/bin/python3 '" + client + "' " + element.Address() + " system '" +
                                     password + "' caclp bogus");
    for (const char* line : {"MODE (-1, 0)", "CONNECT (-1, 0)", "caclp (-1, 0)", "bogus (0, 1111)", "CALENDAR"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find(password), std::string::npos);
    EXPECT_NE(element.Server().Received().find("CACLP;\r\n"), std::string::npos);
    ExpectEndedInOrder();
}

}  // namespace
