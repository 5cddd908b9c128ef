// The main window's MAIN dispatcher, driven as the script thread and the
// communications program drive it: a request is sent on USER and waited
// for on a thread of its own, while the test's GUI thread runs the window.
#include "Rteng.h"
#include "zel.h"

#include "app/CaptureLogController.h"
#include "app/ScriptInputDialogs.h"
#include "app/TdlgDialogForm.h"
#include "app/TForm1.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"
#include "DebugMessages/TDebugMessages.h"
#include "Terminal/TKelm.h"

#include "AppFolders.h"
#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "TempFolder.h"
#include "WindowRequestRig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

std::string Int(int32_t v) { return IntCell(v); }

class DispatcherTest : public BareWindowTest {
protected:
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The next message on COMM, taken off the queue (null when none).
    std::optional<std::pair<int32_t, std::string>> TakeComm() {
        ZELmessage* m = nullptr;
        if (!Bus().Queue(msg::CommQueue)->Pop(m) || m == nullptr) return std::nullopt;
        auto seen = std::make_pair(m->Type, msg::GetText(*m, 0));
        // Settings posted around a request (the automatic log-on around a
        // connect) carry no identity: the completion answers the request.
        if (static_cast<ITmessage*>(m)->JobID != 0) commIdentity = static_cast<ITmessage*>(m)->JobID;
        Bus().ReleaseMessage(m);
        return seen;
    }
    // A completion as the communications program posts it: with the
    // identity of the request last taken from COMM.
    void PostCompletion(int32_t number, const std::vector<std::string>& cells) {
        ITmessage* m = Bus().GetMessage(number);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*m, int32_t(i), cells[i]);
        m->JobID = commIdentity;
        ZELmessage* posted = m;
        ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
    }
    int32_t commIdentity = 0;
    void PostMain(int32_t number, const std::vector<std::string>& cells = {}) {
        ZELmessage* m = Bus().GetMessage(number);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*m, int32_t(i), cells[i]);
        ASSERT_TRUE(Bus().Post(msg::MainQueue, m, true));
    }
};

// Each request the window serves: forwarded with its completion, forwarded
// and answered, answered by the window, or refused at once.
TEST_F(DispatcherTest, EachRequestGetsItsAnswerForwardOrCompletion) {
    struct Case {
        int32_t request;
        int32_t commCode;    // 0: nothing goes to COMM
        int32_t completion;  // 0: answered without one
        bool ok;             // the answer the script reads
    };
    const std::vector<Case> cases = {
        {209, 4, 104, true},  {210, 5, 105, true},  {211, 7, 106, true},  {212, 2, 102, true},
        {213, 3, 103, true},  {214, 11, 110, true}, {230, 15, 114, true}, {231, 16, 115, true},
        {242, 26, 115, true}, {263, 43, 131, true}, {274, 22, 134, true}, {275, 24, 135, true},
        {261, 41, 109, true}, {244, 27, 117, true}, {246, 31, 119, true}, {248, 33, 122, true},
        {249, 34, 124, true}, {250, 35, 125, true},
        {232, 17, 0, true},   {233, 18, 0, true},   {234, 19, 0, true},   {235, 20, 0, true},
        {236, 21, 0, true},   {237, 23, 0, true},   {268, 45, 0, true},   {276, 25, 0, true},
        {277, 12, 0, true},   {252, 39, 0, true},   {245, 28, 0, true},   {247, 32, 0, true},
        {229, 0, 0, true},    {251, 0, 0, true},    {222, 0, 0, true},    {254, 0, 0, true},
        {266, 0, 0, true},    {285, 0, 0, true},    {228, 0, 0, true},    {215, 0, 0, true},
        {216, 0, 0, true},    {279, 0, 0, true},    {280, 0, 0, true},    {281, 0, 0, true},
        {282, 0, 0, true},    {262, 0, 0, true},  // EXECUTE: the command was run
        {238, 0, 0, true},    {239, 0, 0, true},    {240, 0, 0, true},    {241, 0, 0, true},
        {259, 0, 0, true},
        {221, 30, 0, true},  // CLOSE of a file that is not the capture log
        // Menus that cannot be shown (no items; no Kavane script for the
        // drawing window) answer nothing chosen at once.
        {253, 0, 0, true},    {400, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("MAIN " + std::to_string(c.request));
        port.requestOk = !c.ok;
        ScriptRequest request(Bus(), c.request, {"payload"});
        if (c.commCode != 0) {
            // A script's connect goes with the automatic log-on off around it.
            const bool connect = c.request == msg::Main::KwConnect;
            std::optional<std::pair<int32_t, std::string>> forwarded;
            if (connect) {
                ASSERT_TRUE(RunUntil([&] { return (forwarded = TakeComm()).has_value(); }));
                EXPECT_EQ(forwarded->first, msg::Comm::AutoLogon);
            }
            ASSERT_TRUE(RunUntil([&] { return (forwarded = TakeComm()).has_value(); }));
            EXPECT_EQ(forwarded->first, c.commCode);
            EXPECT_EQ(forwarded->second, "payload");
            if (connect) {
                ASSERT_TRUE(RunUntil([&] { return (forwarded = TakeComm()).has_value(); }));
                EXPECT_EQ(forwarded->first, msg::Comm::AutoLogon);
            }
        }
        if (c.completion != 0) {
            Settle();
            EXPECT_FALSE(request.Done()) << "answered before its completion";
            EXPECT_EQ(form->Run().ScriptRequest().Completion(), c.completion);
            PostCompletion(c.completion, {Int(-1), Int(0), "first", "second"});
        }
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
        EXPECT_EQ(request.Result(), 0);
        EXPECT_EQ(port.requestOk, c.ok);
        EXPECT_EQ(form->Run().ScriptRequest().Completion(), 0);
        EXPECT_FALSE(TakeComm().has_value());
    }
}

// The request table walked entry by entry, each request sent as its sender
// sends it and the other side played: a forwarded request's completion
// comes back with its identity (after a late one of another request, which
// must answer nothing), a script window is closed, the run of an automation
// job ends. Each is answered exactly once.
TEST_F(DispatcherTest, EveryRequestOfTheTableIsAnsweredExactlyOnce) {
    TempFolder home;
    platform::AppFolders::OverrideRootForTests(home.Path());
    DialogAnswerer closesModalDialogs;
    int client = 0;
    std::vector<int32_t> jobs;
    int32_t lastSend = 0;  // WAITREPLY waits for the reply to the last SEND
    form->Automation().OnJobCompleted = [&](void* server, int32_t job, int32_t, int32_t) {
        if (server == &client) jobs.push_back(job);
    };
    // Cells that keep each request on the ground: files in the temporary
    // folder, a form without fields, a command that runs and ends.
    const auto cellsOf = [&](int32_t number) -> std::vector<std::string> {
        switch (number) {
        case msg::Main::KwLog: case msg::Main::KwCmdhist: case msg::Main::AutoOpenLog:
            return {home / "request.log"};
        case msg::Main::KwForm: case msg::Main::KwDialog: return {Int(0), Int(0)};
        case msg::Main::KwExecute: return {"true"};
        case msg::Main::AutoChangeSession: return {Int(5)};
        default: return {"payload"};
        }
    };
    const auto drain = [&] {
        Settle();
        Take(msg::CommQueue);
        Take(msg::UserQueue);
    };
    // The request forwarded to COMM; the automatic log-on settings that go
    // around a connect are passed over.
    const auto takeForwarded = [&]() -> ZELmessage* {
        ZELmessage* m = nullptr;
        while (Bus().Queue(msg::CommQueue)->Pop(m) && m != nullptr) {
            if (m->Type != msg::Comm::AutoLogon) return m;
            Bus().ReleaseMessage(m);
        }
        return nullptr;
    };
    // A script window the request opened is closed as the operator would.
    const auto closeScriptWindows = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) dialog->reject();
    };

    for (const msg::Request& entry : msg::Requests()) {
        if (entry.number == 0) continue;  // the script host answers these itself
        SCOPED_TRACE("MAIN " + std::to_string(entry.number) + " " + (entry.keyword ? entry.keyword : "job"));
        const std::vector<std::string> cells = cellsOf(entry.number);
        if (entry.FromAutomationOnly()) {
            ITmessage* job = Bus().GetMessage(entry.number);
            job->server = &client;
            job->JobID = entry.number;
            for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*job, int32_t(i), cells[i]);
            ZELmessage* posted = job;
            ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
            Settle();
            if (entry.handling == msg::Handling::ForwardWithCompletion) {
                ZELmessage* forwarded = nullptr;
                ASSERT_TRUE(RunUntil([&] { return (forwarded = takeForwarded()) != nullptr; }));
                EXPECT_EQ(forwarded->Type, entry.commCode);
                const int32_t identity = static_cast<ITmessage*>(forwarded)->JobID;
                EXPECT_NE(identity, 0);
                Bus().ReleaseMessage(forwarded);
                ITmessage* done = Bus().GetMessage(entry.completion);
                msg::SetInt(*done, 0, -1);
                done->JobID = identity;
                posted = done;
                ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
            } else if (entry.handling == msg::Handling::ScriptRun) {
                PostMain(msg::Main::CommandLineRunEnded, {Int(-1), Int(0)});
            }
            ASSERT_TRUE(RunUntil([&] { return std::count(jobs.begin(), jobs.end(), entry.number) >= 1; }));
            drain();
            EXPECT_EQ(std::count(jobs.begin(), jobs.end(), entry.number), 1);
            continue;
        }

        const int answersBefore = port.answers;
        ScriptRequest request(Bus(), entry.number, cells);
        // A request left unanswered by a failed step must not hang the test.
        struct Release {
            MessageController& bus;
            ScriptRequest& request;
            ~Release() {
                if (!request.Done()) bus.Signal(msg::UserQueue);
            }
        } release{Bus(), request};
        if (entry.handling == msg::Handling::ForwardWithCompletion) {
            ZELmessage* forwarded = nullptr;
            ASSERT_TRUE(RunUntil([&] { return (forwarded = takeForwarded()) != nullptr; }));
            EXPECT_EQ(forwarded->Type, entry.commCode);
            const int32_t identity = static_cast<ITmessage*>(forwarded)->JobID;
            EXPECT_NE(identity, 0);
            if (entry.commCode == msg::Comm::Send) lastSend = identity;
            Bus().ReleaseMessage(forwarded);
            for (const int32_t carried : {identity + 1000, identity}) {
                ITmessage* done = Bus().GetMessage(entry.completion);
                msg::SetInt(*done, 0, -1);
                done->JobID = carried;
                ZELmessage* posted = done;
                ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
                if (carried != identity) {
                    ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::MainQueue)->IsEmpty(); }));
                    Settle();
                    EXPECT_FALSE(request.Done()) << "answered by request " << carried;
                }
            }
        } else if (entry.handling == msg::Handling::ArmCompletion) {
            ASSERT_TRUE(RunUntil([&] { return form->Run().ScriptRequest().Completion() == entry.completion; }));
            EXPECT_FALSE(request.Done());
            ITmessage* done = Bus().GetMessage(entry.completion);
            msg::SetInt(*done, 0, -1);
            done->JobID = lastSend;
            ZELmessage* posted = done;
            ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
        }
        ASSERT_TRUE(RunUntil([&] {
            closeScriptWindows();
            return request.Done();
        }));
        drain();
        EXPECT_EQ(port.answers - answersBefore, 1);
    }
    form->Automation().OnJobCompleted = nullptr;
    platform::AppFolders::OverrideRootForTests({});
}

TEST_F(DispatcherTest, CompletionsFillTheRegistersTheirRuleNames) {
    ScriptRequest waitfor(Bus(), 242, {"PATTERN"});
    ASSERT_TRUE(RunUntil([&] { return TakeComm().has_value(); }));
    PostCompletion(115, {Int(0), Int(754), "matched", "x"});
    ASSERT_TRUE(RunUntil([&] { return waitfor.Done(); }));
    EXPECT_FALSE(port.requestOk);
    EXPECT_EQ(port.Host().LastError, 754);
    EXPECT_EQ(port.Register(0), "matched");

    ScriptRequest log(Bus(), 246, {});
    ASSERT_TRUE(RunUntil([&] { return TakeComm().has_value(); }));
    PostCompletion(119, {Int(1), Int(0), "r0", "r1"});
    ASSERT_TRUE(RunUntil([&] { return log.Done(); }));
    EXPECT_EQ(port.Register(0), "r0");
    EXPECT_EQ(port.Register(1), "r1");
}

TEST_F(DispatcherTest, WaitReplyIsAnsweredByTheUnaskedReplyAndStrayCompletionsChangeNothing) {
    PostMain(116, {Int(-1)});  // nothing pending: ignored
    Settle();
    ScriptRequest waitreply(Bus(), 243, {});
    ASSERT_TRUE(RunUntil([&] { return form->Run().ScriptRequest().Completion() == 116; }));
    EXPECT_FALSE(TakeComm().has_value());
    PostMain(106, {Int(-1)});  // another completion does not answer it
    Settle();
    EXPECT_FALSE(waitreply.Done());
    PostMain(116, {Int(-1)});
    ASSERT_TRUE(RunUntil([&] { return waitreply.Done(); }));
    EXPECT_TRUE(port.requestOk);
}

// The report that the reply to a SEND is complete may come between the
// SEND's completion and the WAITREPLY: it is kept for it, and answers it at
// once. A report for another SEND is not kept, and a WAITREPLY waits for
// the report of the last SEND.
TEST_F(DispatcherTest, WaitReplyTakesTheReportOfItsSendThatCameBeforeIt) {
    ScriptRequest send(Bus(), 230, {"LINES 3;\r"});
    ASSERT_TRUE(RunUntil([&] { return TakeComm().has_value(); }));
    const int32_t sent = commIdentity;
    PostCompletion(114, {Int(-1), Int(0)});
    ASSERT_TRUE(RunUntil([&] { return send.Done(); }));
    commIdentity = sent + 1000;  // another SEND's report: not kept
    PostCompletion(116, {Int(-1), Int(0)});
    commIdentity = sent;
    PostCompletion(116, {Int(-1), Int(0)});
    Settle();
    ScriptRequest early(Bus(), 243, {});
    ASSERT_TRUE(RunUntil([&] { return early.Done(); }));
    EXPECT_TRUE(port.requestOk);
    EXPECT_FALSE(TakeComm().has_value());

    // The report was taken: the next WAITREPLY waits for another one, of
    // this SEND only.
    ScriptRequest late(Bus(), 243, {});
    ASSERT_TRUE(RunUntil([&] { return form->Run().ScriptRequest().Completion() == 116; }));
    commIdentity = sent + 1000;
    PostCompletion(116, {Int(-1), Int(0)});
    Settle();
    EXPECT_FALSE(late.Done());
    commIdentity = sent;
    PostCompletion(116, {Int(-1), Int(0)});
    ASSERT_TRUE(RunUntil([&] { return late.Done(); }));
}

TEST_F(DispatcherTest, HostCommandCarriesTheReplyFlagAndIsKeptForHelp) {
    ScriptRequest hostcmd(Bus(), 211, {"ALLIP;", Int(0)});
    ZELmessage* m = nullptr;
    ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::CommQueue)->Pop(m) && m != nullptr; }));
    EXPECT_EQ(m->Type, msg::Comm::HostCommand);
    EXPECT_EQ(msg::GetInt(*m, 1), -1);
    commIdentity = static_cast<ITmessage*>(m)->JobID;
    Bus().ReleaseMessage(m);
    EXPECT_EQ(form->helpCommand, "ALLIP;");
    PostCompletion(106, {Int(-1)});
    ASSERT_TRUE(RunUntil([&] { return hostcmd.Done(); }));
}

TEST_F(DispatcherTest, WindowAnswersDestinationHeaderKeyAndLog) {
    PostMain(126, {"EXCH1", Int(1), "router"});
    PostMain(127, {"HEADER", "AXE", "APZ"});
    Settle();
    EXPECT_EQ(form->windowTitle(), "Qorvane EXCH1 router");
    {
        ScriptRequest r(Bus(), 229, {});
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.Register(0), "EXCH1");
    }
    {
        ScriptRequest r(Bus(), 251, {});
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.Register(0), "HEADER");
    }
    form->lastKey = 'q';
    {
        ScriptRequest r(Bus(), 254, {});
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.IntRegister(0), 'q');
        EXPECT_EQ(form->lastKey, -1);
    }
    form->CaptureLog().Restore("capture.log", false);
    {
        ScriptRequest r(Bus(), 222, {});
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.Register(0), "capture.log");
        EXPECT_EQ(port.IntRegister(1), 0);  // not open
    }
}

// An automation job of a number the table does not hold is refused at
// once, so its client never waits on it.
TEST_F(DispatcherTest, AnAutomationJobOutsideTheTableIsRefusedAtOnce) {
    int client = 0;
    std::vector<std::array<int32_t, 3>> jobs;
    form->Automation().OnJobCompleted = [&](void* server, int32_t job, int32_t result, int32_t error) {
        if (server == &client) jobs.push_back({job, result, error});
    };
    ITmessage* job = Bus().GetMessage(314);
    job->server = &client;
    job->JobID = 41;
    ZELmessage* posted = job;
    ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
    ASSERT_TRUE(RunUntil([&] { return !jobs.empty(); }));
    Settle();
    EXPECT_EQ(jobs, (std::vector<std::array<int32_t, 3>>{{41, 0, 0}}));
    EXPECT_FALSE(TakeComm().has_value());
    form->Automation().OnJobCompleted = nullptr;
}

TEST_F(DispatcherTest, UnknownNumbersGoBackToThePool) {
    Settle();
    const int32_t before = Bus().PoolCount();
    PostMain(999, {"x"});
    PostMain(206);
    PostMain(1000);
    Settle();
    EXPECT_EQ(Bus().PoolCount(), before);
    EXPECT_FALSE(TakeComm().has_value());
}

// Posts that arrive before the window is ready are kept, and one wake-up
// dispatches them all once it is.
TEST_F(DispatcherTest, MessagesBeforeTheWindowIsReadyAreDispatchedOnceItIs) {
    form->SetFormReady(false);
    PostMain(130, {"v1"});
    PostMain(113, {"printout"});
    PostMain(127, {"H"});
    Settle();
    EXPECT_EQ(form->backEndVersion, "");
    EXPECT_EQ(Bus().Queue(msg::MainQueue)->Count(), 3);
    form->SetFormReady(true);
    QCoreApplication::sendPostedEvents(form.get());
    EXPECT_EQ(form->backEndVersion, "v1");
    EXPECT_EQ(form->helpPrintout, "printout");
    EXPECT_EQ(form->headerText, "H");
    EXPECT_EQ(Bus().Queue(msg::MainQueue)->Count(), 0);
}

// A burst of posts brings one wake-up (the rest find it pending), and that
// wake-up takes the whole burst in order: host output runs written to the
// terminal before a notice that follows them is handled.
TEST_F(DispatcherTest, OneWakeUpTakesEveryWaitingMessageInOrder) {
    struct WakeUpCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() >= QEvent::User) ++count;
            return false;
        }
    } wakeUps;
    Settle();
    form->installEventFilter(&wakeUps);
    constexpr int kLines = 200;
    for (int i = 0; i < kLines; ++i) {
        PostMain(msg::Main::TerminalOutput, {"L" + std::to_string(i) + "\r\n"});
        if (i == kLines / 2) PostMain(msg::Main::PrintoutText, {"middle"});
    }
    PostMain(msg::Main::CommsVersion, {"last"});
    EXPECT_EQ(Bus().Queue(msg::MainQueue)->Count(), kLines + 2);
    QCoreApplication::sendPostedEvents(form.get());
    // A wake-up that ran out of its time budget leaves the rest to one more.
    if (!Bus().Queue(msg::MainQueue)->IsEmpty()) QCoreApplication::sendPostedEvents(form.get());
    form->removeEventFilter(&wakeUps);
    EXPECT_LE(wakeUps.count, 2);
    EXPECT_EQ(Bus().Queue(msg::MainQueue)->Count(), 0);
    EXPECT_EQ(form->helpPrintout, "middle");
    EXPECT_EQ(form->backEndVersion, "last");
    std::string shown;
    const TermLines& rows = form->Kelm->GetTermBuff();
    for (int r = 0; r < rows.size(); ++r) {
        for (const TermChar& cell : rows[r]) shown += char(cell.ch);
        shown += '\n';
    }
    size_t at = 0;
    for (int i = 0; i < kLines; ++i) {
        const size_t found = shown.find("L" + std::to_string(i) + "\n", at);
        ASSERT_NE(found, std::string::npos) << "line " << i << " missing or out of order";
        at = found;
    }
}

TEST_F(DispatcherTest, InputAnswersTheTextOrRewindsTheLineOnCancel) {
    {
        ScriptRequest r(Bus(), 220, {"Your name?", Int(0), "abc", Int(1)});
        ASSERT_TRUE(RunUntil([&] { return form->Dialogs().InputDialog().isVisible(); }));
        EXPECT_EQ(form->Dialogs().InputDialog().windowTitle(), "Qorvane - @INPUT");
        EXPECT_EQ(form->Dialogs().InputDialog().Edit1->text(), "ABC");
        form->Dialogs().InputDialog().Edit1->setText("ZED");
        form->Dialogs().InputDialog().btnOK->click();
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.Register(0), "ZED");
        EXPECT_EQ(port.IntRegister(1), 1);
        EXPECT_EQ(port.rewinds, 0);
    }
    {
        ScriptRequest r(Bus(), 220, {"again?", Int(0), "", Int(0)});
        ASSERT_TRUE(RunUntil([&] { return form->Dialogs().InputDialog().isVisible(); }));
        form->Dialogs().InputDialog().close();  // the window manager's close answers as Cancel
        ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
        EXPECT_EQ(port.IntRegister(1), 0);
        EXPECT_EQ(port.rewinds, 1);
    }
}

TEST_F(DispatcherTest, DialogBoxAnswerGoesToCommUnderItsReplyType) {
    PostMain(129, {"77^0^N^Logon^Enter^User^*Password^^", "bob", "pw"});
    ASSERT_TRUE(RunUntil([&] { return form->Dialogs().DialogBox().isVisible(); }));
    EXPECT_EQ(form->Dialogs().DialogBox().windowTitle(), "Qorvane - Logon");
    form->Dialogs().DialogBox().close();
    ZELmessage* m = nullptr;
    ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::CommQueue)->Pop(m) && m != nullptr; }));
    EXPECT_EQ(m->Type, 77);
    EXPECT_EQ(msg::GetText(*m, 0), "CANCEL");
    EXPECT_EQ(msg::GetText(*m, 1), "bob");
    EXPECT_EQ(msg::GetText(*m, 2), "pw");
    EXPECT_EQ(msg::GetText(*m, 3), "");
    Bus().ReleaseMessage(m);
}

TEST_F(DispatcherTest, ARunThatAsksToQuitEndsTheProgramWithItsStatus) {
    port.Host().QuitRequested = true;
    port.Host().ExitStatus = 3;
    ScriptRequest ended(Bus(), 205, {Int(-1), Int(0)});
    ASSERT_TRUE(RunUntil([&] { return ended.Done(); }));
    auto notice = TakeComm();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->first, msg::Comm::UserScriptEnded);
    EXPECT_EQ(form->ExitStatus(), 3);
}

// Closing the window while the script waits in INPUT releases the script
// (as a Cancel) and ends every wait on the bus.
TEST_F(DispatcherTest, ClosingTheWindowReleasesAScriptWaitingInInput) {
    form->show();
    ScriptRequest r(Bus(), 220, {"Waiting", Int(0), "", Int(0)});
    ASSERT_TRUE(RunUntil([&] { return form->Dialogs().InputDialog().isVisible(); }));
    form->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return r.Done(); }));
    EXPECT_FALSE(form->Dialogs().InputDialog().isVisible());
}

// While an automation job is pending no box is shown: the messages pane
// gets the text and the answer is 0.
TEST_F(DispatcherTest, AMessageBoxDuringAnAutomationJobGoesToTheMessagesPane) {
    int client = 0;
    form->Automation().TakeJob(&client, 0);
    EXPECT_EQ(form->AppMessageBox("Disk full", "Warning", 2), 0);
    form->DebugMessages->PaintWin();
    Settle();
    EXPECT_TRUE(form->DebugMessages->toPlainText().contains("MAIN : Application MessageBox : Warning - Disk full"))
        << form->DebugMessages->toPlainText().toStdString();
    form->Automation().CompleteJob(0, 0);
}

TEST_F(DispatcherTest, ShutdownAsksEveryThreadToEndAndWaitsForEachBoundedly) {
    std::vector<std::string> order;
    std::vector<int32_t> limits;
    for (const char* name : {"script", "comms", "automation"}) {
        form->AddShutdownTarget({name, [&order, name] { order.push_back(std::string("end ") + name); },
                                 [&order, &limits, name](int32_t ms) {
                                     order.push_back(std::string("join ") + name);
                                     limits.push_back(ms);
                                     return std::string(name) != "comms";  // one never ends
                                 }});
    }
    form->Shutdown();
    form->Shutdown();  // once only
    EXPECT_EQ(order, (std::vector<std::string>{"end script", "end comms", "end automation", "join script",
                                               "join comms", "join automation"}));
    for (int32_t ms : limits) EXPECT_EQ(ms, TForm1::kThreadJoinMs);
    EXPECT_TRUE(Bus().Queue(msg::UserQueue)->Terminated());
}

}  // namespace
