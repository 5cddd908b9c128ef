// A script paused or stopped while the communications program waits for it
// (WAITFOR, HOSTCMD, LOGON) gives that wait up at once, and the late answer
// of the request it left never answers the next request of the same kind;
// the reply of a host command given up halfway never reaches a later
// command's reply; WAITREPLY returns once the reply to a SEND is complete;
// an automation reset takes back the job it fails. The started window, the
// real communications program and script thread, and the simulated network
// element.
//
// What went wrong before: a script paused and resumed during
// WAITFOR(6, "NEVER SEEN") that then ran SENDWAITFOR(..., 20, "LINE 000002")
// read 0, the old wait's time-out, while the terminal showed LINE 000002.
#include "app/TForm1.h"
#include "app/ActionRegistry.h"
#include "app/AutomationController.h"
#include "app/ConnectionController.h"
#include "app/RunController.h"
#include "app/TdlgCustomMsg.h"
#include "CFView/TTabbedCMDFileView.h"
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "hosts/qorscriptzel.h"
#include "Zelwatch.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "ProgramDialogAnswers.h"
#include "SimElementServer.h"
#include "WindowRig.h"

#include <QAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <cstdio>

namespace {

// A mode whose log-on prompts and reply end never come: its LOGON and
// HOSTCMD wait for their whole minute unless they are given up.
constexpr const char* kHoldingMode =
    "[Modes]\nNames=HOLD\n"
    "[Mode HOLD]\nUserPrompt=NO SUCH PROMPT\nPasswordPrompt=NO SUCH PROMPT\nLogonDone=NO SUCH PROMPT\n"
    "Terminator=;\nReplyEnd1=NO SUCH END\nLogonTimeout=60\nCommandTimeout=60\nUpperCase=1\n";

// The request of each case that is left waiting, written for each engine.
struct Case {
    const char* name;
    bool kavane;
    const char* waiting;   // the lines that leave a request waiting
    int32_t completion;    // the completion it waits for
    const char* mode;      // the mode it waits in
};

std::string ZelScript(const std::string& address, const Case& c) {
    return "@check(false)\n@integer n, found\n@MODE(\"MML\")\n@CONNECT(\"" + address +
           "\")\n@LOGON(\"system\", \"SYSTEM\")\n" + c.waiting +
           "@MODE(\"MML\")\n@found = SENDWAITFOR(\"LINES 3;\" + chr(13), 20, \"LINE 000002\")\n@n = 0\n";
}

std::string KavaneScript(const std::string& address, const Case& c) {
    return "@MODE(\"MML\")\n@SETUSERNAME(\"MML\", \"system\")\n@SETPASSWORD(\"MML\", \"SYSTEM\")\n@CONNECT(\"" +
           address + "\")\n@LOGON\n" + c.waiting +
           "@MODE(\"MML\")\n@SEND(\"LINES 3;\")\n@SET FOUND = SENDWAITFOR(CHR(13), 20, \"LINE 000002\")\n@SET N = 0\n";
}

// The script's last line, where the test holds it to read its variables.
int LastLine(const std::string& script) { return int(std::count(script.begin(), script.end(), '\n')); }

class GivenUpRequestTest : public GuiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.StartStatus(), 0);
        ASSERT_TRUE(rig.WaitForComms());
        // The scripts log on themselves.
        if (Form().Actions().Get("AutoLogonAfterConnect1").isChecked()) Form().Actions().Get("AutoLogonAfterConnect1").trigger();
    }
    TForm1& Form() { return rig.Window(); }
    qorscriptzel& Host() { return *Form().ScriptHost(); }

    bool LoadAndWait(const std::string& name, const std::string& text) {
        const std::string path = rig.Home().WriteFile(name, text);
        Form().LoadScript(path);
        return WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Form().Actions().Get("Run1").isEnabled(); });
    }
    bool RunEnded(int timeoutMs = 20000) {
        return WindowRig::WaitUntil([&] { return !Form().Run().Running() && Form().Actions().Get("Reload").isEnabled(); }, timeoutMs);
    }
    // A breakpoint on the line of the active editor file, as its gutter sets one.
    bool SetBreakpoint(int line) {
        TCMDFileView* view = Form().Editor()->ActiveView();
        if (view == nullptr) return false;
        bool confirm = true;
        view->OnAttrChange(view, line, TCMDFileView::kAttrBreakpoint, true, confirm);
        return confirm;
    }
    // Held at the breakpoint: the run has come that far, its variables
    // still there to read.
    bool HeldAtTheEnd() {
        return WindowRig::WaitUntil([&] { return Form().Run().HaltedAtLine(); }, 20000);
    }
    // The script waits for the completion, in the mode.
    bool Waiting(int32_t completion, const std::string& mode) {
        return WindowRig::WaitUntil(
            [&] { return Form().Run().ScriptRequest().Completion() == completion && Form().Connection().CurrentMode() == mode; });
    }

    std::optional<std::string> Variable(const std::string& name) {
        for (int32_t i = 0;; ++i) {
            std::unique_ptr<ZELvariable> variable(Host().GetVariable(i));
            if (!variable) return std::nullopt;
            if (std::string(variable->name.c_str()) != name) continue;
            ZELstring value;
            if (!variable->GetValue(value)) return std::nullopt;
            return std::string(value.c_str());
        }
    }

    std::string SessionLog() {
        std::ifstream in(Form().SessionFolder() + "/qordebugThis.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SimElementServer element;
    WindowRig rig{{}, kHoldingMode};
};

class PausedRequestTest : public GivenUpRequestTest, public ::testing::WithParamInterface<Case> {};

// Paused in the waiting request and resumed: the wait is given up at once,
// so the SENDWAITFOR after it runs at once and reads its own answer.
TEST_P(PausedRequestTest, ResumedScriptReadsItsOwnAnswer) {
    const Case& c = GetParam();
    const std::string text = c.kavane ? KavaneScript(element.Address(), c) : ZelScript(element.Address(), c);
    ASSERT_TRUE(LoadAndWait(c.kavane ? "given_up.kav" : "given_up.zls", text));
    ASSERT_TRUE(SetBreakpoint(LastLine(text)));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(Waiting(c.completion, c.mode)) << Form().Connection().CurrentMode() << "\n" << SessionLog();
    Form().Actions().Get("Pause1").trigger();
    EXPECT_EQ(Form().Run().ScriptRequest().Completion(), 0);
    ASSERT_TRUE(RunEnded());

    // The Kavane engine asks whether to go on after the request the pause
    // failed (its check is on): the operator goes on.
    DialogAnswerer goOn({PressBoxButton(&TdlgCustomMsg::btnYes)});
    Form().Actions().Get("Run1").trigger();
    // Well inside the minute the given-up request would have waited.
    ASSERT_TRUE(HeldAtTheEnd()) << SessionLog();
    EXPECT_EQ(Variable("FOUND"), "1") << SessionLog();
    EXPECT_TRUE(rig.WaitForTerminalText("LINE 000002"));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PausedRequestTest,
    ::testing::Values(Case{"ZelWaitFor", false, "@n = WAITFOR(6, \"NEVER SEEN\")\n", msg::Main::WaitForDone, "MML"},
                      Case{"ZelHostCmd", false, "@MODE(\"HOLD\")\n@HOSTCMD(\"CACLP\")\n", msg::Main::HostCommandDone,
                           "HOLD"},
                      Case{"ZelLogon", false, "@MODE(\"HOLD\")\n@LOGON\n", msg::Main::LogonDone, "HOLD"},
                      Case{"KavaneWaitFor", true, "@WAITFOR(\"NEVER SEEN\", 6)\n", msg::Main::WaitForDone, "MML"},
                      Case{"KavaneHostCmd", true, "@MODE(\"HOLD\")\nCACLP\n", msg::Main::HostCommandDone, "HOLD"},
                      Case{"KavaneLogon", true, "@MODE(\"HOLD\")\n@LOGON\n", msg::Main::LogonDone, "HOLD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Paused in WAITFOR, the script reads why its request failed: the code
// 1110 and the text the communications program gave it.
TEST_F(GivenUpRequestTest, APausedRequestFailsAsCancelledByTheOperator) {
    const std::string text = "@check(false)\n@integer n, code\n@boolean failed\n@string why\n@MODE(\"MML\")\n@CONNECT(\"" +
                             element.Address() +
                             "\")\n@LOGON(\"system\", \"SYSTEM\")\n@n = WAITFOR(60, \"NEVER SEEN\")\n"
                             "@failed = GETERRORFLAG(code, why)\n@n = 0\n";
    ASSERT_TRUE(LoadAndWait("cancelled.zls", text));
    ASSERT_TRUE(SetBreakpoint(LastLine(text)));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(Waiting(msg::Main::WaitForDone, "MML"));
    Form().Actions().Get("Pause1").trigger();
    ASSERT_TRUE(RunEnded());
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(HeldAtTheEnd()) << SessionLog();
    EXPECT_EQ(Variable("FAILED"), "TRUE");
    EXPECT_EQ(Variable("CODE"), "1110");
    EXPECT_EQ(Variable("WHY"), "Cancelled by the operator");
}

// Pause and Run again and again while the script's host commands get slow
// replies: every command that was not given up reads its own reply (its
// line count, its END), never the rest of a given-up one; every given-up
// command fails with 1110; Run goes on with the next statement.
TEST_F(GivenUpRequestTest, PausedAndResumedHostCommandsReadOnlyTheirOwnReplies) {
    constexpr int kRounds = 100;
    // Command i asks for k = 2 + i mod 3 lines: a reply shifted by one or
    // two commands has another count. The script runs until the test has
    // paused it often enough.
    const std::string text =
        "@check(false)\n"
        "@integer i, k, code, good, cancelled, wrong\n"
        "@boolean failed\n"
        "@string why, lastwrong\n"
        "@MODE(\"MML\")\n"
        "@CONNECT(\"" + element.Address() + "\")\n"
        "@LOGON(\"system\", \"SYSTEM\")\n"
        "@for i = 1 to 100000 @begin\n"
        "   @k = 2 + (i mod 3)\n"
        "   @MARK\n"
        "   @HOSTCMD(\"SLOW \", k)\n"
        "   @failed = GETERRORFLAG(code, why)\n"
        "   @SETERRORFLAG(false)\n"
        "   @if failed then @begin\n"
        "      @if code = 1110 and why = \"Cancelled by the operator\" then @inc(cancelled) @else @inc(wrong)\n"
        "   @end @else @begin\n"
        "      @if REPLY(0) = \"<LINE 000000\" and REPLY(k - 1) = \"LINE 00000\" + str(k - 1) and REPLY(k) = \"END\" then @inc(good) @else @begin\n"
        "         @inc(wrong)\n"
        "         @lastwrong = str(k) + \": \" + REPLY(0) + \"|\" + REPLY(k - 1) + \"|\" + REPLY(k)\n"
        "      @end\n"
        "   @end\n"
        "@end\n";
    ASSERT_TRUE(LoadAndWait("slow_rounds.zls", text));
    Form().Actions().Get("Run1").trigger();
    int32_t lastCommand = 0;
    const auto nextCommand = [&] {
        const bool waiting = WindowRig::WaitUntil([&] {
            const PendingRequest& request = Form().Run().ScriptRequest();
            return request.Completion() == msg::Main::HostCommandDone && request.Identity() != lastCommand;
        }, 20000);
        lastCommand = Form().Run().ScriptRequest().Identity();
        return waiting;
    };
    // Pauses only a script that still waits in that host command (a pause
    // elsewhere could land in its reading of the reply rows), before its
    // reply, inside it or at its end; the command after it reads its own
    // reply while the rest of the given-up one may still be coming.
    int paused = 0;
    for (int round = 0; paused < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(nextCommand()) << SessionLog();
        // Every other command is left to finish and read its reply.
        if (round % 2 == 1) continue;
        WindowRig::WaitUntil([] { return false; }, (round % 12) * 12);
        const PendingRequest& request = Form().Run().ScriptRequest();
        if (request.Completion() != msg::Main::HostCommandDone || request.Identity() != lastCommand) continue;
        Form().Actions().Get("Pause1").trigger();
        ++paused;
        ASSERT_TRUE(RunEnded());
        Form().Actions().Get("Run1").trigger();
    }
    // Held in the next command, its counts stand still to be read.
    ASSERT_TRUE(nextCommand()) << SessionLog();
    Form().Actions().Get("Pause1").trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Variable("WRONG"), "0") << Variable("LASTWRONG").value_or("");
    EXPECT_EQ(Variable("CANCELLED"), std::to_string(kRounds));
    const int good = std::stoi(Variable("GOOD").value_or("0"));
    EXPECT_GE(good, kRounds - 1);
    std::fprintf(stderr, "%d commands read their own reply, %d were given up\n", good, kRounds);
}

// WAITREPLY after SEND returns once the reply is complete, whether the
// report of that comes before the script asks (a fast reply) or after (a
// slow one).
TEST_F(GivenUpRequestTest, WaitReplyReturnsWhenTheReplyToTheSendIsComplete) {
    const std::string text = "@check(false)\n@integer i, k, ends\n@MODE(\"MML\")\n@CONNECT(\"" + element.Address() +
                             "\")\n@LOGON(\"system\", \"SYSTEM\")\n"
                             "@for i = 1 to 5 @begin\n"
                             "   @k = 1 + (i mod 2)\n"
                             "   @MARK\n"
                             "   @if k = 1 then @SEND(\"LINES 1;\", 13) @else @SEND(\"SLOW 2;\", 13)\n"
                             "   @WAITREPLY\n"
                             "   @if REPLY(k) = \"END\" then @inc(ends)\n"
                             "@end\n"
                             "@i = i\n";
    ASSERT_TRUE(LoadAndWait("waitreply.zls", text));
    ASSERT_TRUE(SetBreakpoint(LastLine(text)));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(HeldAtTheEnd()) << SessionLog();
    EXPECT_EQ(Variable("ENDS"), "5") << rig.TerminalText();
}

// An automation reset while the client's mode change still waits behind a
// script's host command: the job fails, and the mode change is taken back,
// never carried out after the client was told it failed.
TEST_F(GivenUpRequestTest, AnAutomationResetTakesBackTheJobItFails) {
    ASSERT_TRUE(LoadAndWait("held.zls", ZelScript(element.Address(),
                                                  Case{"", false, "@MODE(\"HOLD\")\n@HOSTCMD(\"CACLP\")\n", 0, ""})));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(Waiting(msg::Main::HostCommandDone, "HOLD"));

    std::vector<std::pair<int32_t, int32_t>> jobs;  // job, result
    int client = 0;
    Form().Automation().OnJobCompleted = [&](void* server, int32_t job, int32_t result, int32_t) {
        if (server == &client) jobs.emplace_back(job, result);
    };
    const auto post = [&](int32_t number, int32_t job, const std::string& cell) {
        ITmessage* request = Form().Bus().GetMessage(number);
        request->server = &client;
        request->JobID = job;
        msg::SetText(*request, 0, cell);
        ZELmessage* posted = request;
        ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, posted, true));
    };
    const size_t logged = SessionLog().size();
    post(msg::Main::AutoSetMode, 1, "UNIX");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Automation().Request().Completion() == msg::Main::ModeSet; }));
    post(msg::Main::AutoReset, 2, "");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return jobs.size() == 2; })) << SessionLog();
    EXPECT_EQ(jobs[0], std::make_pair(1, 0));
    EXPECT_EQ(jobs[1], std::make_pair(2, -1));
    // A job after the reset completes after anything still queued before it.
    post(msg::Main::AutoSetMode, 3, "MML");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return jobs.size() == 3; }, 20000)) << SessionLog();
    EXPECT_EQ(jobs[2], std::make_pair(3, -1));
    EXPECT_EQ(SessionLog().find("Completion 110 ", logged), std::string::npos) << "the failed mode change was carried out\n"
                                                                            << SessionLog();
}

// An automation client's stop ends the script in its HOSTCMD; a new run
// then starts at once and reads its own answer.
TEST_F(GivenUpRequestTest, ANewRunAfterAStopReadsItsOwnAnswer) {
    ASSERT_TRUE(LoadAndWait("held.zls", ZelScript(element.Address(),
                                                  Case{"", false, "@MODE(\"HOLD\")\n@HOSTCMD(\"CACLP\")\n", 0, ""})));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(Waiting(msg::Main::HostCommandDone, "HOLD"));
    Form().StopUserScript();
    ASSERT_TRUE(RunEnded());

    ASSERT_TRUE(LoadAndWait("next.zls", "@check(false)\n@integer found\n@MODE(\"MML\")\n"
                                        "@found = SENDWAITFOR(\"LINES 3;\" + chr(13), 20, \"LINE 000002\")\n"
                                        "@found = found\n"));
    ASSERT_TRUE(SetBreakpoint(5));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(HeldAtTheEnd()) << SessionLog();
    EXPECT_EQ(Variable("FOUND"), "1") << SessionLog();
}

// An automation job after a script paused in its HOSTCMD: the client's host
// command waits for its own completion, not the given-up one's.
TEST_F(GivenUpRequestTest, AnAutomationJobAfterAPausedHostCommandGetsItsOwnCompletion) {
    ASSERT_TRUE(LoadAndWait("held.zls", ZelScript(element.Address(),
                                                  Case{"", false, "@MODE(\"HOLD\")\n@HOSTCMD(\"CACLP\")\n", 0, ""})));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(Waiting(msg::Main::HostCommandDone, "HOLD"));
    Form().Actions().Get("Pause1").trigger();
    ASSERT_TRUE(RunEnded());

    struct Completed {
        int32_t job, result;
        bool printoutShown;
    };
    std::vector<Completed> jobs;
    int client = 0;
    Form().Automation().OnJobCompleted = [&](void* server, int32_t job, int32_t result, int32_t) {
        if (server == &client) jobs.push_back({job, result, rig.TerminalText().find("LINE 000002") != std::string::npos});
    };
    const auto post = [&](int32_t number, int32_t job, const std::string& cell) {
        ITmessage* request = Form().Bus().GetMessage(number);
        request->server = &client;
        request->JobID = job;
        msg::SetText(*request, 0, cell);
        ZELmessage* posted = request;
        ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, posted, true));
    };
    post(msg::Main::AutoSetMode, 1, "MML");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return jobs.size() == 1; })) << SessionLog();
    post(msg::Main::AutoHostCommand, 2, "LINES 3");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return jobs.size() == 2; })) << SessionLog();
    EXPECT_EQ(jobs[1].job, 2);
    EXPECT_EQ(jobs[1].result, -1);
    EXPECT_TRUE(jobs[1].printoutShown) << "completed before its own printout came";
}

}  // namespace
