// The program as an automation server: -regserver leaves a service file by
// which a session bus of the test's own starts the program for a client,
// and -unregserver takes it away again.
#include "PrivateBus.h"
#include "ProgramRig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <regex>

namespace {

class AutomationProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDisplay::Available()) GTEST_SKIP() << "no Xvfb or xdotool";
        display = std::make_unique<XDisplay>();
        if (display->Name().empty()) GTEST_SKIP() << "Xvfb did not start";
        rig = std::make_unique<ProgramRig>(display->Name());
    }
    void TearDown() override {
        if (started > 0) Stop(started);
    }

    // Asks the bus for the method's answer, as a client would.
    std::string Send(const PrivateBus& bus, const std::string& call) const {
        return rig->Tool("dbus-send --bus='" + bus.Address() + "' --print-reply --reply-timeout=60000 " + call);
    }
    // The bus started the program, not the test: it is ended by its id,
    // through its orderly end, and waited for until it is gone.
    static void Stop(pid_t pid) {
        ::kill(pid, SIGTERM);
        if (!ProgramRig::WaitUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 20000)) {
            ::kill(pid, SIGKILL);
        }
    }

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ProgramRig> rig;
    pid_t started = -1;
};

TEST_F(AutomationProgramTest, TheBusStartsTheRegisteredProgramForAClient) {
    const std::string serviceFile = rig->home / "data/dbus-1/services/qorvane.QorvaneServer.service";
    ASSERT_EQ(rig->Wait(rig->Start({"-RegServer"})), 0);
    ASSERT_TRUE(std::filesystem::exists(serviceFile));
    EXPECT_NE(ProgramRig::ReadFile(serviceFile).find(" -Embedding"), std::string::npos);

    PrivateBus bus(rig->Environment());
    ASSERT_FALSE(bus.Address().empty());
    const std::string reply = Send(bus, "--dest=qorvane.QorvaneServer /QorvaneServer qorvane.IQorvaneServer.QSGetSessionID");
    std::smatch sender;
    ASSERT_TRUE(std::regex_search(reply, sender, std::regex("sender=(:[0-9.]+)"))) << reply;
    const std::string pidReply =
        Send(bus, "--dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
                      sender[1].str());
    std::smatch pid;
    ASSERT_TRUE(std::regex_search(pidReply, pid, std::regex("uint32 ([0-9]+)"))) << pidReply;
    started = std::stoi(pid[1].str());
    // The program answers from its own session, the first free one.
    EXPECT_NE(reply.find("int32 1"), std::string::npos) << reply;
    EXPECT_TRUE(std::filesystem::exists(rig->SessionFolder(1) + "/session.lock"));

    Stop(started);
    started = -1;
    ASSERT_EQ(rig->Wait(rig->Start({"/unregserver"})), 0);
    EXPECT_FALSE(std::filesystem::exists(serviceFile));
}

}  // namespace
