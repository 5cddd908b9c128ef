// A user script's whole session with the simulated network element: a Zel
// script run by the script thread connects, logs on in the exchange mode,
// sends three host commands and reads their replies (the element refuses the
// third, and the script sees the error), waits for patterns in output that
// arrives in pieces, and logs off. Each keyword goes through the
// keyword router to the window's stand-in, on to the communications program
// and back into the script. Over our telnet server and over a serial line on
// a pseudo-terminal pair.
#include "CommsRig.h"
#include "SerialElement.h"
#include "SimElementServer.h"

#include "hosts/qorscriptzel.h"
#include "hosts/thread_qorscript.h"
#include "streams/QORstream_serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace M = msg::Main;
using Seen = MainStandIn::Seen;
using Answer = MainStandIn::Answer;

constexpr const char* kPassword = "Qv7-secret!pw";

// The script; DEST is replaced by the CONNECT arguments.
constexpr const char* kScript = R"(@check(false)
@string line
@integer row, col, n
@MODE("MML")
@CONNECT(DEST)
@LOGON("system", "PASSWORD")
@iferror then @DISPLAY("logon failed|")
@MARK
@HOSTCMD("caclp")
@row = SCAN("DATE", col)
@DISPLAY("date=", REPLY(row + 1), "|")
@MARK
@HOSTCMD("LINES 40;")
@row = SCAN("LINE 000039")
@DISPLAY("last=", REPLY(row), "|lines=", STR(REPLYLEN()), "|")
@MARK
@HOSTCMD("bogus")
@if geterrorflag(n) then @DISPLAY("refused=", STR(n), "|")
@seterrorflag(false)
@row = SCAN("NOT ACCEPTED", col)
@DISPLAY("bogus=", STR(col), "|")
@SEND("SLOW 4;", 13, 10)
@n = WAITFOR(10, "NOT THERE", "NE 000002", "NOR THIS")
@DISPLAY("wait=", STR(n), "|")
@n = WAITFOR(10, "LINE 000003", "END")
@DISPLAY("wait=", STR(n), "|")
@n = WAITFOR(10, "<")
@LOGOFF
@iferror then @DISPLAY("logoff failed|")
@DISPLAY("done")
)";

std::string Replace(std::string text, const std::string& word, const std::string& by) {
    text.replace(text.find(word), word.size(), by);
    return text;
}

// The communications side plus the user-script host and its thread, with
// the stand-in answering the script's requests into the host and playing the
// terminal for the reply keywords (MARK, REPLY, REPLYLEN, SCAN).
class UserScriptRig {
public:
    UserScriptRig() : thread_(host, *comms.bus.Queue(msg::UserQueue)) {
        host.Trace = false;
        host.HostStrings[2] = comms.folder.Path().c_str();
        comms.main.SetScriptAnswerer([this](const Answer& answer) {
            host.requestOk = answer.ok;
            host.LastError = answer.error;
            // Integers travel as their four bytes: copied as bytes, not as text.
            if (answer.hasRegister0) host.Registers[0].SetBytes(answer.register0.data(), int32_t(answer.register0.size()));
            if (answer.hasRegister1) host.Registers[1].SetBytes(answer.register1.data(), int32_t(answer.register1.size()));
        });
        comms.main.SetWindowHandler([this](const Seen& request, Answer& answer) { return Terminal(request, answer); });
        thread_.Start();
    }

    ~UserScriptRig() {
        ZELmessage* end = comms.bus.GetMessage(msg::User::Shutdown);
        comms.bus.Post(msg::UserQueue, end, true);
        thread_.Join(5000);
    }

    // Posts the run request; RunEnded waits for its answer.
    void Run(const std::string& source) {
        const std::string path = comms.folder.WriteFile("session.zls", source);
        ZELmessage* run = comms.bus.GetMessage(msg::User::RunCommandLine);
        msg::SetText(*run, 0, path);
        comms.bus.Post(msg::UserQueue, run, true);
    }
    // The run's result (-1 success), or 1 when it did not end in time.
    int32_t RunEnded() {
        if (!comms.main.WaitForCount(M::CommandLineRunEnded, 1, 60000)) return 1;
        for (const Seen& seen : comms.main.Messages())
            if (seen.type == M::CommandLineRunEnded) return seen.Int(0);
        return 1;
    }

    std::string Output() {
        std::string text;
        for (const Seen& seen : comms.main.Messages())
            if (seen.type == M::ScriptOutput) text += seen.cells[0];
        return text;
    }

    CommsRig comms;
    qorscriptzel host{1};

private:
    // The terminal's lines from the mark on.
    std::vector<std::string> LinesSinceMark() {
        const std::string text = comms.main.Terminal().substr(std::min(mark_, comms.main.Terminal().size()));
        std::vector<std::string> lines{""};
        for (const char c : text) {
            if (c == '\n')
                lines.emplace_back();
            else if (c != '\r')
                lines.back() += c;
        }
        return lines;
    }

    bool Terminal(const Seen& request, Answer& answer) {
        answer.ok = true;
        if (request.type == M::KwMark) {
            mark_ = comms.main.Terminal().size();
            return true;
        }
        const std::vector<std::string> lines = LinesSinceMark();
        answer.hasRegister0 = true;
        if (request.type == M::KwReply) {
            const int32_t row = request.Int(0);
            answer.register0 = row >= 0 && size_t(row) < lines.size() ? lines[size_t(row)] : "";
            return true;
        }
        if (request.type == M::KwReplylen) {
            answer.register0 = MainStandIn::Int(int32_t(lines.size()));
            return true;
        }
        if (request.type == M::KwScan) {
            for (size_t row = 0; row < lines.size(); ++row) {
                const size_t column = lines[row].find(request.cells[0]);
                if (column == std::string::npos) continue;
                answer.register0 = MainStandIn::Int(int32_t(row));
                answer.hasRegister1 = true;
                answer.register1 = MainStandIn::Int(int32_t(column));
                return true;
            }
            return false;
        }
        return false;
    }

    size_t mark_ = 0;
    thread_qorscript thread_;
};

// lines: the rest of the mark's line, forty lines, END and the prompt.
constexpr const char* kExpected = "date=261217   0800|last=LINE 000039|lines=43|refused=1111|bogus=0|wait=2|wait=1|done";

}  // namespace

TEST(UserScriptSession, OverOurTelnetServer) {
    SimElementServer element(kPassword);
    UserScriptRig rig;
    ASSERT_TRUE(rig.comms.Start());
    rig.Run(Replace(Replace(kScript, "DEST", "\"" + element.Address() + "\""), "PASSWORD", kPassword));
    EXPECT_EQ(rig.RunEnded(), -1);
    EXPECT_EQ(rig.Output(), kExpected);
    EXPECT_NE(element.Server().Received().find("CACLP;\r\n"), std::string::npos);
}

TEST(UserScriptSession, OverASerialLine) {
    SerialElement element;
    UserScriptRig rig;
    const std::string session = rig.comms.folder.WriteFile("session.ini", "[COM1]\ndevice=" + element.Device() + "\n");
    SerialPortSetup setup;
    setup.settingsFile = [session] { return session; };
    setup.bus = rig.comms.bus.Queue(msg::CommQueue);
    setup.sysClassTty = rig.comms.folder / "no-tty-class";
    InstallSerialPortSetup(setup);
    ASSERT_TRUE(rig.comms.Start());
    rig.Run(Replace(Replace(kScript, "DEST", "\"\", \"COM1\""), "PASSWORD", kPassword));
    // The element answers on the line once the port is open.
    ASSERT_TRUE(rig.comms.main.WaitForCount(M::ConnectDone, 1, CommsRig::kWaitMs));
    element.Start(kPassword);
    EXPECT_EQ(rig.RunEnded(), -1);
    EXPECT_EQ(rig.Output(), kExpected);
    InstallSerialPortSetup({});
}
