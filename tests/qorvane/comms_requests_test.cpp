// What the window and the scripts rely on of the communications program:
// one completion of the right number per request that expects one, none for
// the others; a dropped connection fails the wait in progress; the end
// request is seen promptly whatever the program waits for; no password
// given to it shows anywhere.
#include "CommsRig.h"
#include "bus/RequestTable.h"
#include "SimElementServer.h"
#include "TelnetDaemon.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Answer = MainStandIn::Answer;
const auto I = &MainStandIn::Int;

bool IsCompletion(const MainStandIn::Seen& seen) { return msg::IsCompletion(seen.type); }

std::vector<int32_t> CompletionsSeen(MainStandIn& main) {
    std::vector<int32_t> numbers;
    for (const MainStandIn::Seen& seen : main.Messages())
        if (IsCompletion(seen)) numbers.push_back(seen.type);
    return numbers;
}

bool WaitDisconnected(MainStandIn& main) {
    return main.WaitForMessages(
        [](const std::vector<MainStandIn::Seen>& seen) {
            for (auto s = seen.rbegin(); s != seen.rend(); ++s)
                if (s->type == msg::Main::DestinationNotice) return s->Int(1) == 0;
            return false;
        },
        CommsRig::kWaitMs);
}

// Connects to the element and logs on in the exchange mode.
void ConnectAndLogOn(CommsRig& rig, const std::string& address, const std::string& password = "SYSTEM") {
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"MML"}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {address}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwLogon, {"SYSTEM", password}).ok);
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Every keyword request that the catalogue forwards with a completion gets
// exactly that completion, in order; a request forwarded and answered at
// once gets none. Not connected, each one fails or succeeds at once (the
// connect is given a port nobody listens on, so it asks nobody for one).
TEST(CommsCompletions, EachRequestGetsExactlyOneCompletionOfItsNumber) {
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    rig.main.Forget();  // the start-up's mode notice is not an answer
    std::vector<int32_t> expected;
    int32_t forwarded = 0;
    for (int32_t number = msg::Main::KwLogon; number <= msg::Main::KwLegacyMenu; ++number) {
        const msg::Request* route = msg::FindRequest(number);
        if (route == nullptr || route->FromAutomationOnly()) continue;
        if (route->handling == msg::Handling::ForwardWithCompletion) {
            SCOPED_TRACE(number);
            rig.main.Request(number, number == msg::Main::KwConnect ? std::vector<std::string>{"127.0.0.1:1"}
                                                                     : std::vector<std::string>{},
                             10000);
            expected.push_back(route->completion);
            ASSERT_EQ(CompletionsSeen(rig.main), expected);
        } else if (route->handling == msg::Handling::ForwardAnswered) {
            EXPECT_TRUE(rig.main.Request(number, {}).ok);
            ++forwarded;
        }
    }
    EXPECT_GE(expected.size(), 15u);
    EXPECT_GE(forwarded, 10);
    // The program serves COMM in order: once this one is answered, every
    // request before it has been served.
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"UNIX"}).ok);
    expected.push_back(msg::Main::ModeSet);
    EXPECT_EQ(CompletionsSeen(rig.main), expected);
    EXPECT_TRUE(rig.Stop());
}

// A host command from the command history (a1 int 0) is sent and its reply
// shown, but no completion is posted for it.
TEST(CommsCompletions, AHostCommandFromTheHistoryGetsNone) {
    SimElementServer element;
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ConnectAndLogOn(rig, element.Address());
    const size_t before = CompletionsSeen(rig.main).size();
    rig.main.PostToComm(msg::Comm::HostCommand, {"LINES 3", I(0)});
    ASSERT_TRUE(rig.main.Request(msg::Main::KwHostcmd, {"CACLP"}).ok);
    EXPECT_NE(rig.main.Terminal().find("LINE 000002\r\nEND"), std::string::npos);
    const std::vector<int32_t> completions = CompletionsSeen(rig.main);
    ASSERT_EQ(completions.size(), before + 1);
    EXPECT_EQ(completions.back(), msg::Main::HostCommandDone);
    EXPECT_TRUE(rig.Stop());
}

TEST(CommsFailures, APeerDroppingDuringAWaitFailsItWithAnErrorAndShowsDisconnected) {
    SimElementServer element;
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ConnectAndLogOn(rig, element.Address());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwSend, {"DROPLATER;\r\n"}).ok);
    const Answer answer = rig.main.Request(msg::Main::KwWaitfor, {I(30), I(1), "NEVER SEEN"});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.error, 0);
    EXPECT_TRUE(WaitDisconnected(rig.main));
    EXPECT_NE(rig.main.Terminal().find("PARTIAL PRINTOUT"), std::string::npos);
    // The next request knows there is no connection.
    EXPECT_FALSE(rig.main.Request(msg::Main::KwHostcmd, {"CACLP"}).ok);
    EXPECT_TRUE(rig.Stop());
}

// The program waits for a reply that never comes; the end request still
// ends its run at once (its waits are at most a second long), far before the
// mode's command time of a minute would.
TEST(CommsFailures, TheEndRequestEndsTheRunWhileWaitingOnASilentPeer) {
    TelnetTestServer peer;
    peer.SetHandler([](TelnetTestServer& server, std::string_view chunk) {
        if (chunk.empty()) server.SendData("\r\n<");
    });
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"MML"}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {peer.Address()}).ok);
    std::thread script([&] { EXPECT_FALSE(rig.main.Request(msg::Main::KwHostcmd, {"SLOW"}, 20000).ok); });
    ASSERT_TRUE(peer.WaitReceived("SLOW;\r\n", CommsRig::kWaitMs));
    EXPECT_TRUE(rig.Stop(20000));
    rig.bus.TerminateAll();  // as the shutdown does: the script's wait ends
    script.join();
}

// A reset (from the connection menu or an automation client) ends the wait
// in progress: the request fails, the program goes on serving.
TEST(CommsFailures, AResetEndsTheWaitInProgressAndDisconnects) {
    TelnetTestServer peer;
    peer.SetHandler([](TelnetTestServer& server, std::string_view chunk) {
        if (chunk.empty()) server.SendData("\r\n<");
    });
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {peer.Address()}).ok);
    Answer answer;
    std::thread script([&] {
        answer = rig.main.Request(msg::Main::KwSendwaitfor, {"PING\r\n", I(30), I(1), "PONG"}, 20000);
    });
    ASSERT_TRUE(peer.WaitReceived("PING\r\n", CommsRig::kWaitMs));
    rig.main.PostToComm(msg::Comm::Reset);
    script.join();
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.error, 0);
    EXPECT_EQ(rig.main.Count(msg::Main::WaitForDone), 1);
    // The reset also closes the connection and leaves nothing of it.
    EXPECT_TRUE(WaitDisconnected(rig.main));
    EXPECT_TRUE(peer.WaitClientClosed(CommsRig::kWaitMs));
    EXPECT_FALSE(rig.main.Request(msg::Main::KwSend, {"still here\r\n"}).ok);
    EXPECT_TRUE(rig.Stop());
}

// A peer whose connect never completes (its listen queue is full): with a
// short log-on time-out the connect fails in time, and the end request is
// seen at once. The bounds stand between the time the test expects and the
// stream's own connect limit of 15 s, which is what a time-out not kept or
// an end request not seen would come to.
TEST(CommsFailures, AConnectThatHangsHoldsNothingPastItsTimeLimit) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Fill the queue so that further connects wait.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        fillers.push_back(fd);
    }
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    CommsRig rig;
    rig.folder.WriteFile("qorvane.ini", "[Mode MML]\nLogonTimeout=1\n[Mode UNIX]\nLogonTimeout=60\n");
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"MML"}).ok);
    const auto started = std::chrono::steady_clock::now();
    const Answer answer = rig.main.Request(msg::Main::KwConnect, {target}, 10000);
    EXPECT_FALSE(answer.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));

    // This connect would only end with the stream's connect limit.
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"UNIX"}).ok);
    std::thread script([&] { rig.main.Request(msg::Main::KwConnect, {target}, 20000); });
    ASSERT_TRUE(rig.main.WaitForMessages(
        [](const std::vector<MainStandIn::Seen>& seen) {
            return std::count_if(seen.begin(), seen.end(), [](const MainStandIn::Seen& s) {
                       return s.type == msg::Main::StatusText && s.cells[0].rfind("Connecting", 0) == 0;
                   }) == 2;
        },
        CommsRig::kWaitMs));
    EXPECT_TRUE(rig.Stop(7000));
    rig.bus.TerminateAll();
    script.join();
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

// The password given to CONNECT, LOGON and SETPASSWORD appears in no debug
// line, no terminal output, no log and no settings file. busybox's terminal
// would echo what is typed, so the element turns the echo off for it.
TEST(CommsSecrets, NoPasswordShowsInDebugTerminalLogsOrSettings) {
    if (!TelnetDaemon::Available()) GTEST_SKIP() << "busybox has no telnetd applet";
    const std::string secret = "Zq9-hidden#pw";
    CommsRig rig;
    TelnetDaemon daemon(SimElementServer::WriteLoginProgram(rig.folder / "element/run.sh", secret));
    ASSERT_TRUE(daemon.Running());
    rig.host->Log.Open((rig.folder / "comms.log").c_str(), true);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"MML"}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwSetpassword, {"MML", secret}).ok);
    // Logs on with the stored password, then with the one given.
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {daemon.Address(), "", "SYSTEM", secret}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwHostcmd, {"CACLP"}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwLogoff, {}).ok);
    EXPECT_TRUE(WaitDisconnected(rig.main));
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {daemon.Address()}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwLogon, {"SYSTEM", secret}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwLogoff, {}).ok);
    EXPECT_TRUE(rig.Stop());

    for (const MainStandIn::Seen& seen : rig.main.Messages()) {
        if (seen.type != msg::Main::DebugLine && seen.type != msg::Main::TerminalOutput) continue;
        EXPECT_EQ(seen.cells[0].find(secret), std::string::npos) << seen.type << ": " << seen.cells[0];
    }
    EXPECT_NE(rig.main.Terminal().find("LOGGED ON"), std::string::npos);
    EXPECT_EQ(rig.main.Terminal().find(secret), std::string::npos);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.folder.Path())) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "element") continue;
        ++files;
        EXPECT_EQ(ReadAll(entry.path()).find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 2);  // the settings file and the log at least
}

namespace {

// A peer that answers every line it receives (up to its LF) with what
// `reply` makes of the line, and greets a new client with `greeting`. A
// reply goes out in the pieces that "|" marks, a moment apart, as a slow
// element writes it.
class LinePeer {
    // Touched on the server's thread only; declared before the server, so the
    // server's thread has ended when it goes.
    std::string pending_;

public:
    LinePeer(std::string greeting, std::function<std::string(const std::string&)> reply) {
        peer.SetHandler([this, greeting = std::move(greeting), reply = std::move(reply)](TelnetTestServer& server,
                                                                                        std::string_view chunk) {
            if (chunk.empty()) {
                pending_.clear();
                server.SendData(greeting);
                return;
            }
            pending_.append(chunk);
            for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
                std::stringstream pieces(reply(pending_.substr(0, end)));
                for (std::string piece; std::getline(pieces, piece, '|');) {
                    server.SendData(piece);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    TelnetTestServer peer;
};

}  // namespace

// A reply ends at the mode's prompt whatever comes before it: a printout, a
// short "EXECUTED", or a refusal, which fails the command at once with an
// error of its own instead of waiting out the command's time.
TEST(CommsHostCommands, EveryReplyEndsAtThePromptAndARefusalFailsWithItsOwnError) {
    constexpr int32_t kRejected = 1111;
    struct Case {
        const char* mode;
        const char* command;
        const char* reply;
        int32_t error;
    };
    static const Case cases[] = {
        {"MML", "CACLP;", "CALENDAR\r\nEND\r\n\r\n<", 0},
        {"MML", "EXROI:R=X;", "EXECUTED\r\n\r\n<", 0},
        {"MML", "BOGUS;", "NOT ACCEPTED\r\nUNREASONABLE VALUE\r\n\r\n<", kRejected},
        {"MML", "SLOWREFUSAL;", "NOT ACC|EPTED\r\nFORMAT ERROR\r\n|\r|\n<", kRejected},
        {"UNIX", "ls", "a.txt b.txt\r\n$ ", 0},
        {"UNIX", "id", "uid=0(root)\r\n# ", 0},
    };
    // The first line also carries the client's telnet options.
    LinePeer element("\r\n<", [](const std::string& line) {
        for (const Case& c : cases)
            if (line.find(c.command) != std::string::npos) return std::string(c.reply);
        return std::string("?");
    });
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {element.peer.Address()}).ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {c.mode}).ok);
        const auto asked = std::chrono::steady_clock::now();
        const Answer answer = rig.main.Request(msg::Main::KwHostcmd, {c.command}, CommsRig::kWaitMs);
        // Far below the mode's command time of a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
        EXPECT_EQ(answer.ok, c.error == 0);
        EXPECT_EQ(answer.error, c.error);
    }
    EXPECT_TRUE(rig.Stop());
}

// A host command whose line (command, terminator, line end) would be longer
// than 255 characters is refused before any byte of it goes; every line that
// fits reaches the element whole and on its own, byte for byte. A command
// from the history that does not fit is refused with a line in the
// messages pane.
TEST(CommsHostCommands, ACommandTooLongToSendWholeIsRefusedAndNothingOfItIsSent) {
    constexpr int32_t kTooLong = 1112;
    LinePeer element("\r\n<", [](const std::string&) { return std::string("EXECUTED\r\n\r\n<"); });
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(msg::Main::KwMode, {"MML"}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwConnect, {element.peer.Address()}).ok);
    ASSERT_TRUE(rig.main.Request(msg::Main::KwHostcmd, {"FIRST"}).ok);
    element.peer.ClearReceived();

    // The exchange mode adds ";" (unless the command ends with it) and CR LF.
    struct Case {
        std::string command;
        int32_t error;
    } cases[] = {
        {std::string(252, 'a'), 0},                 // 255 with ";" and CR LF
        {std::string(252, 'B') + ";", 0},           // has its ";": 255 with CR LF
        {std::string(253, 'C'), kTooLong},          // would lose its LF
        {std::string(254, 'D'), kTooLong},          // would lose CR and LF
        {std::string(255, 'E'), kTooLong},          // would lose ";", CR and LF
        {std::string(253, 'F') + ";", kTooLong},    // 254 with its ";"
        {"NEXT", 0},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.size());
        const Answer answer = rig.main.Request(msg::Main::KwHostcmd, {c.command}, 10000);
        EXPECT_EQ(answer.ok, c.error == 0);
        EXPECT_EQ(answer.error, c.error);
        if (c.error != 0) continue;
        std::string line = c.command;
        for (char& ch : line) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (line.back() != ';') line += ';';
        expected += line + "\r\n";
    }
    rig.main.PostToComm(msg::Comm::HostCommand, {std::string(254, 'H'), I(0)});
    ASSERT_TRUE(rig.main.Request(msg::Main::KwHostcmd, {"LAST"}).ok);
    expected += "LAST;\r\n";
    EXPECT_EQ(element.peer.Received(), expected);
    bool told = false;
    for (const MainStandIn::Seen& seen : rig.main.Messages())
        told = told || (seen.type == msg::Main::DebugLine && seen.cells[0].find("not sent") != std::string::npos);
    EXPECT_TRUE(told);
    EXPECT_TRUE(rig.Stop());
}
