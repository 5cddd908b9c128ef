// A whole session with the simulated network element through the
// communications program, driven as a user script drives it (keyword
// requests on MAIN, answered by their completions): connect, log on in the
// exchange mode, three host commands, a wait for patterns whose text arrives
// in pieces, log off. Over our telnet server, a real telnet daemon and a
// serial line on a pseudo-terminal pair.
#include "CommsRig.h"
#include "SerialElement.h"
#include "SimElementServer.h"
#include "TelnetDaemon.h"

#include "streams/QORstream_serial.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

namespace {

using Answer = MainStandIn::Answer;
using Int = decltype(&MainStandIn::Int);
const Int I = &MainStandIn::Int;

constexpr const char* kPassword = "Qv7-secret!pw";
// The error of a command the element did not accept.
constexpr int32_t kRejected = 1111;

int32_t IntOf(const std::string& cell) {
    MainStandIn::Seen seen;
    seen.cells[0] = cell;
    return seen.Int(0);
}

// The session every peer gets, from the connect on.
void RunSession(CommsRig& rig, const std::function<void()>& afterConnect = {}) {
    MainStandIn& main = rig.main;
    Answer answer = main.Request(msg::Main::KwMode, {"MML"});
    ASSERT_TRUE(answer.ok) << "mode error " << answer.error;

    if (afterConnect) afterConnect();
    answer = main.Request(msg::Main::KwLogon, {"system", kPassword});
    ASSERT_TRUE(answer.ok) << "logon error " << answer.error << "\n" << main.Terminal();
    EXPECT_NE(main.Terminal().find("LOGGED ON"), std::string::npos);

    // Three commands; the exchange mode sends them in capitals with their
    // terminator, and each ends at the prompt after its reply: a printout,
    // or the refusal of a command the element does not know.
    struct Command {
        const char* text;
        const char* lastLine;
        int32_t error;
    } commands[] = {{"caclp", "261217   0800\r\nEND", 0},
                    {"LINES 40;", "LINE 000039\r\nEND", 0},
                    {"bogus", "NOT ACCEPTED\r\nUNREASONABLE VALUE", kRejected}};
    for (const Command& command : commands) {
        SCOPED_TRACE(command.text);
        main.ClearTerminal();
        answer = main.Request(msg::Main::KwHostcmd, {command.text});
        EXPECT_EQ(answer.ok, command.error == 0);
        EXPECT_EQ(answer.error, command.error);
        EXPECT_NE(main.Terminal().find(command.lastLine), std::string::npos) << main.Terminal();
    }

    // The awaited text arrives in pieces ("LI", "NE ", "000002", ...): the
    // second of three patterns is found, and a later wait still finds text
    // that arrived before it.
    ASSERT_TRUE(main.Request(msg::Main::KwSend, {"SLOW 4;\r\n"}).ok);
    answer = main.Request(msg::Main::KwWaitfor, {I(10), I(3), "NOT THERE", "NE 000002\r\n", "NOR THIS"});
    EXPECT_TRUE(answer.ok) << "error " << answer.error;
    EXPECT_EQ(IntOf(answer.register0), 2);
    answer = main.Request(msg::Main::KwWaitfor, {I(10), I(2), "LINE 000003", "END"});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(IntOf(answer.register0), 1);
    answer = main.Request(msg::Main::KwWaitfor, {I(10), I(1), "<"});
    EXPECT_TRUE(answer.ok);

    answer = main.Request(msg::Main::KwLogoff, {});
    EXPECT_TRUE(answer.ok) << "error " << answer.error;
    // The element ends the session: the window hears of it.
    EXPECT_TRUE(main.WaitForMessages(
        [](const std::vector<MainStandIn::Seen>& seen) {
            return !seen.empty() && std::any_of(seen.rbegin(), seen.rend(), [](const MainStandIn::Seen& s) {
                       return s.type == msg::Main::DestinationNotice && s.Int(1) == 0;
                   });
        },
        CommsRig::kWaitMs));
}

}  // namespace

TEST(CommsSession, OverOurTelnetServer) {
    SimElementServer element(kPassword);
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    const Answer connected = rig.main.Request(msg::Main::KwConnect, {element.Address()});
    ASSERT_TRUE(connected.ok) << "connect error " << connected.error;
    RunSession(rig);
    EXPECT_NE(element.Server().Received().find("CACLP;\r\n"), std::string::npos);
    EXPECT_TRUE(rig.Stop());
}

TEST(CommsSession, OverBusyboxTelnetd) {
    if (!TelnetDaemon::Available()) GTEST_SKIP() << "busybox has no telnetd applet";
    CommsRig rig;
    TelnetDaemon daemon(SimElementServer::WriteLoginProgram(rig.folder / "element/run.sh", kPassword));
    ASSERT_TRUE(daemon.Running());
    ASSERT_TRUE(rig.Start());
    const Answer connected = rig.main.Request(msg::Main::KwConnect, {daemon.Address()});
    ASSERT_TRUE(connected.ok) << "connect error " << connected.error;
    RunSession(rig);
    EXPECT_TRUE(rig.Stop());
}

TEST(CommsSession, OverASerialLine) {
    SerialElement element;
    CommsRig rig;
    const std::string session = rig.folder.WriteFile("session.ini", "[COM1]\ndevice=" + element.Device() + "\n");
    SerialPortSetup setup;
    setup.settingsFile = [session] { return session; };
    setup.bus = rig.bus.Queue(msg::CommQueue);
    setup.sysClassTty = rig.folder / "no-tty-class";
    InstallSerialPortSetup(setup);
    ASSERT_TRUE(rig.Start());
    const Answer connected = rig.main.Request(msg::Main::KwConnect, {"", "COM1"});
    ASSERT_TRUE(connected.ok) << "connect error " << connected.error;
    // The session's destination (GETDEST) is the port the connection uses.
    std::string destination;
    for (const MainStandIn::Seen& seen : rig.main.Messages())
        if (seen.type == msg::Main::DestinationNotice && seen.Int(1) != 0) destination = seen.cells[0];
    EXPECT_EQ(destination, "COM1");
    RunSession(rig, [&] { element.Start(kPassword); });
    EXPECT_TRUE(rig.Stop());
    InstallSerialPortSetup({});
}
