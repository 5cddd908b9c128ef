/*
 * Holds the constant table that says how a request is handled, and the lookups that search it by
 * request number, by script keyword or by completion number. Rows are built at compile time from
 * chained calls, each returning a changed copy of the row so far. The lookups scan from the top
 * and return the first match, so row order decides the result wherever two rows share a value.
 * Nothing writes to the table after it is built, so the lookups need no lock and the pointers they
 * return stay valid for the whole run.
 */
#include "bus/RequestTable.h"

#include "bus/MessageCatalogue.h"
#include "zel_codes.h"

#include <iterator>

namespace msg {
namespace {

namespace G = ZELgroup;
namespace R = ZELrequest;

// A script keyword's request, answered by the window unless a step below
// says otherwise.
struct Keyword : Request {
    // The fields belong to the base class, so they are assigned in the body; a derived constructor
    // cannot name them in its initializer list. Only the name's pointer is kept, not its text, so
    // the characters must live as long as the table.
    constexpr Keyword(int32_t main, int32_t group, const char* name) {
        number = main;
        keywordClass = group;
        keyword = name;
    }
    // Marks the row as forwarded under `comm` and finished by the message `done`, which is what
    // FindCompletion looks for. It always writes the register count, so a Fills placed earlier in
    // the chain would be lost: pass the count as the third argument, as the KwGeteventlog row does
    // with 2.
    constexpr Keyword Forward(int32_t comm, int32_t done, int8_t filled = 0) const {
        Keyword entry = *this;
        entry.handling = Handling::ForwardWithCompletion;
        entry.commCode = comm;
        entry.completion = done;
        entry.registers = filled;
        return entry;
    }
    // Sets no completion number, and its handling keeps the row out of FindCompletion.
    constexpr Keyword ForwardAnswered(int32_t comm) const {
        Keyword entry = *this;
        entry.handling = Handling::ForwardAnswered;
        entry.commCode = comm;
        return entry;
    }
    // Records a completion without any comm code: the row has nothing to forward, yet
    // FindCompletion still finds it. KwWaitreply is the row built this way.
    constexpr Keyword Arm(int32_t done) const {
        Keyword entry = *this;
        entry.handling = Handling::ArmCompletion;
        entry.completion = done;
        return entry;
    }
    // For rows without Forward, which sets the count itself. The count is an int8_t, so it cannot
    // exceed 127, and that bounds kRegisterPerMode too.
    constexpr Keyword Fills(int8_t filled) const {
        Keyword entry = *this;
        entry.registers = filled;
        return entry;
    }
    constexpr Keyword Calls(KeywordCall how) const {
        Keyword entry = *this;
        entry.call = how;
        return entry;
    }
    constexpr Keyword HostCommand() const {
        Keyword entry = *this;
        entry.hostCommand = true;
        return entry;
    }
    // Only has meaning on a row that has a completion, so in the table it always follows a
    // Forward.
    constexpr Keyword Focus() const {
        Keyword entry = *this;
        entry.focusOnCompletion = true;
        return entry;
    }
};

// A keyword the script host answers without a request.
constexpr Keyword HostOnly(int32_t group, const char* name, KeywordCall how) {
    // Number 0 keeps the row out of FindRequest, which refuses zero; it can be reached by its
    // class and keyword, or by walking Requests().
    Keyword entry(0, group, name);
    entry.handling = Handling::ScriptHost;
    entry.call = how;
    return entry;
}

// An automation client's job.
constexpr Keyword Job(int32_t main) {
    // A job has no script keyword. The null name makes FindKeywordRequest skip the row, so the
    // class of 0 is never compared. Later chain calls copy the row and so keep the sender setting.
    Keyword entry(main, 0, nullptr);
    entry.senders = FromAutomation;
    return entry;
}

// The completion number is stored in the row, but ScriptRun is not one of the handlings
// AnsweredByCompletion accepts, so FindCompletion does not return this row for it.
constexpr Keyword RunJob(int32_t main) {
    Keyword entry = Job(main);
    entry.handling = Handling::ScriptRun;
    entry.completion = Main::CommandLineRunEnded;
    return entry;
}

// Storing a Keyword as a Request drops the derived part, which loses nothing because Keyword adds
// functions and no fields; a field added there would vanish here. Numbers may repeat: KwMenu
// stands in two rows, so a search by number gives the R::Menu row, while a search by keyword can
// still reach R::MenuArray.
constexpr Request kRequests[] = {
    Keyword(Main::KwLogon, G::HostConnection, R::Logon).Forward(Comm::Logon, Main::LogonDone),
    Keyword(Main::KwLogoff, G::HostConnection, R::Logoff).Forward(Comm::Logoff, Main::LogoffDone),
    Keyword(Main::KwHostcmd, G::HostConnection, R::HostCmd).Forward(Comm::HostCommand, Main::HostCommandDone).HostCommand(),
    Keyword(Main::KwConnect, G::HostConnection, R::Connect).Forward(Comm::Connect, Main::ConnectDone).Focus(),
    Keyword(Main::KwDisconnect, G::HostConnection, R::Disconnect).Forward(Comm::Disconnect, Main::DisconnectDone),
    Keyword(Main::KwMode, G::HostConnection, R::Mode).Forward(Comm::Mode, Main::ModeSet),
    Keyword(Main::KwHide, G::Terminal, R::Hide),
    Keyword(Main::KwUnhide, G::Terminal, R::Unhide),
    Keyword(Main::KwLog, G::Terminal, R::Log),
    Keyword(Main::KwInput, G::Console, R::Input).Fills(2),
    Keyword(Main::KwClose, G::Terminal, R::Close),
    Keyword(Main::KwGetlog, G::Terminal, R::GetLog).Fills(2),
    Keyword(Main::KwGetmode, G::HostConnection, R::GetMode).Fills(1),
    Keyword(Main::KwSelfile, G::Terminal, R::SelFile).Fills(1),
    Keyword(Main::KwPrompt, G::Console, R::Prompt).Fills(1),
    Keyword(Main::KwCmdhist, G::Terminal, R::CmdHist),
    Keyword(Main::KwSetdest, G::Terminal, R::SetDest),
    Keyword(Main::KwGetdest, G::Terminal, R::GetDest).Fills(1),
    Keyword(Main::KwSend, G::HostConnection, R::Send).Forward(Comm::Send, Main::SendDone),
    Keyword(Main::KwSendwaitfor, G::HostConnection, R::SendWaitFor).Forward(Comm::SendWaitFor, Main::WaitForDone, 1),
    Keyword(Main::KwFunbusy, G::Replies, R::FunBusy).ForwardAnswered(Comm::Funbusy),
    Keyword(Main::KwOrdered, G::Replies, R::Ordered).ForwardAnswered(Comm::Ordered),
    Keyword(Main::KwParamiss, G::Reports, R::ParaMiss).ForwardAnswered(Comm::Paramiss),
    Keyword(Main::KwReport, G::Reports, R::Report).ForwardAnswered(Comm::Report),
    Keyword(Main::KwSetreply, G::Replies, R::SetReply).ForwardAnswered(Comm::SetReply),
    Keyword(Main::KwSetpassword, G::HostConnection, R::SetPassword).ForwardAnswered(Comm::SetPassword),
    Keyword(Main::KwMark, G::HostConnection, R::Mark),
    Keyword(Main::KwReply, G::HostConnection, R::Reply).Fills(1),
    Keyword(Main::KwReplylen, G::HostConnection, R::ReplyLen).Fills(1),
    Keyword(Main::KwScan, G::HostConnection, R::Scan).Fills(2),
    Keyword(Main::KwWaitfor, G::HostConnection, R::WaitFor).Forward(Comm::WaitFor, Main::WaitForDone, 1),
    Keyword(Main::KwWaitreply, G::Replies, R::WaitReply).Arm(Main::ReplyComplete),
    Keyword(Main::KwTextevset, G::Terminal, R::TextEvSet).Forward(Comm::TextEvSet, Main::TextEventSetDone, 1),
    Keyword(Main::KwEvdelete, G::Terminal, R::EvDelete).ForwardAnswered(Comm::EvDelete),
    Keyword(Main::KwGeteventlog, G::Terminal, R::GetEventLog).Forward(Comm::GetEventLog, Main::EventLogDone, 2),
    Keyword(Main::KwEvsetpri, G::Terminal, R::EvSetPri).ForwardAnswered(Comm::EvSetPri),
    Keyword(Main::KwTimeevset, G::Terminal, R::TimeEvSet).Forward(Comm::TimeEvSet, Main::TimeEventSetDone, 1),
    Keyword(Main::KwGetsched, G::Terminal, R::GetSched).Forward(Comm::GetSched, Main::GetSchedDone, 1),
    Keyword(Main::KwEvloaded, G::Terminal, R::EvLoaded).Forward(Comm::EvLoaded, Main::EvLoadedDone, 1),
    Keyword(Main::KwGetheader, G::Terminal, R::GetHeader).Fills(1),
    Keyword(Main::KwHostcmdtimeout, G::HostConnection, R::HostCmdTimeout).ForwardAnswered(Comm::HostCmdTimeout),
    Keyword(Main::KwMenu, G::Terminal, R::Menu).Calls(KeywordCall::NoArguments).Fills(1),
    Keyword(Main::KwMenu, G::Terminal, R::MenuArray).Calls(KeywordCall::NoArguments).Fills(1),
    Keyword(Main::KwKeypress, G::Terminal, R::KeyPress).Calls(KeywordCall::AfterPause).Fills(1),
    Keyword(Main::KwDraw, G::Console, R::Draw),
    Keyword(Main::KwWindow, G::Terminal, R::Window),
    Keyword(Main::KwWindend, G::Terminal, R::WindEnd),
    Keyword(Main::KwForm, G::Terminal, R::Form),
    Keyword(Main::KwClrscr, G::Console, R::ClrScr),
    Keyword(Main::KwFunkey, G::Terminal, R::FunKey),
    Keyword(Main::KwBreak, G::HostConnection, R::Break).Forward(Comm::Break, Main::BreakDone).Focus(),
    Keyword(Main::KwExecute, G::Execute, R::Execute),
    Keyword(Main::KwCntrld, G::Replies, R::CntrlD).Forward(Comm::Cntrld, Main::CntrldDone).Focus(),
    Keyword(Main::KwInkey, G::Console, R::InKey).Fills(1),
    Keyword(Main::KwGetpid, G::DoCommand, R::GetPid).Fills(1),
    Keyword(Main::KwEsckey, G::Terminal, R::EscKey).ForwardAnswered(Comm::EscKey),
    Keyword(Main::KwGetallmodes, G::HostConnection, R::GetAllModes).Fills(kRegisterPerMode),
    Keyword(Main::KwTrace, G::HostConnection, R::Trace),
    Keyword(Main::KwGetpassword, G::HostConnection, R::GetPassword).Forward(Comm::GetPassword, Main::GetPasswordDone, 1),
    Keyword(Main::KwGetusername, G::HostConnection, R::GetUserName).Forward(Comm::GetUsername, Main::GetUsernameDone, 1),
    Keyword(Main::KwSetusername, G::HostConnection, R::SetUserName).ForwardAnswered(Comm::SetUsername),
    Keyword(Main::KwKeytimeout, G::Terminal, R::KeyTimeout).ForwardAnswered(Comm::KeyTimeout),
    Keyword(Main::KwBaud, G::Console, R::Baud),
    Keyword(Main::KwHideterm, G::Terminal, R::HideTerm),
    Keyword(Main::KwUnhideterm, G::Terminal, R::UnhideTerm),
    Keyword(Main::KwHidecmdhist, G::Terminal, R::HideCmdHist),
    Keyword(Main::KwUnhidecmdhist, G::Terminal, R::UnhideCmdHist),
    Keyword(Main::KwDialog, G::Terminal, R::Dialog),
    Keyword(Main::KwBell, G::Terminal, R::Bell),
    // Automation jobs: a run goes to the script thread and completes when it
    // ends; the window completes its own jobs at once.
    RunJob(Main::AutoRun),
    Job(Main::AutoSetMode).Forward(Comm::Mode, Main::ModeSet),
    Job(Main::AutoConnect).Forward(Comm::Connect, Main::ConnectDone).Focus(),
    Job(Main::AutoDisconnect).Forward(Comm::Disconnect, Main::DisconnectDone),
    Job(Main::AutoLogon).Forward(Comm::Logon, Main::LogonDone),
    Job(Main::AutoLogoff).Forward(Comm::Logoff, Main::LogoffDone),
    Job(Main::AutoHostCommand).Forward(Comm::HostCommand, Main::HostCommandDone).HostCommand(),
    Job(Main::AutoHostCommandTimeout).ForwardAnswered(Comm::HostCmdTimeout),
    Job(Main::AutoOpenLog),
    Job(Main::AutoCloseLog),
    Job(Main::AutoReset),
    Job(Main::AutoTerminalSize),
    Job(Main::AutoBreak).Forward(Comm::Break, Main::BreakDone).Focus(),
    Job(Main::AutoChangeSession),
    Keyword(Main::KwLegacyMenu, G::Terminal, R::KavaneMenu).Calls(KeywordCall::NoArguments).Fills(1),
    // Keywords of the script host alone.
    HostOnly(G::Terminal, R::Title, KeywordCall::AnswerTrue),
    HostOnly(G::Terminal, R::EditFile, KeywordCall::EditFile),
    HostOnly(G::Terminal, R::ViewFile, KeywordCall::EditFile),
};

// Tests the handling and not just the completion field, since a ScriptRun row fills that field as
// well.
bool AnsweredByCompletion(const Request& request) {
    return request.handling == Handling::ForwardWithCompletion || request.handling == Handling::ArmCompletion;
}

}  // namespace

// Gives the rows in table order, including those with number 0 or a null keyword, so a caller
// walking them has to allow for both.
std::span<const Request> Requests() { return kRequests; }

const Request* FindRequest(int32_t number) {
    // The HostOnly rows all carry number 0; without this check a zero would match one of them
    // instead of finding nothing.
    if (number == 0) return nullptr;
    for (const Request& request : kRequests)
        if (request.number == number) return &request;
    return nullptr;
}

// Class and keyword must both match, so the same word may stand in two classes. The null test
// comes first so that Equals is never handed the missing name of a job row.
const Request* FindKeywordRequest(int32_t keywordClass, const ZELstring& keyword) {
    for (const Request& request : kRequests)
        if (request.keyword != nullptr && request.keywordClass == keywordClass && keyword.Equals(request.keyword))
            return &request;
    return nullptr;
}

// Several requests can share a completion: WaitForDone belongs to KwSendwaitfor and KwWaitfor, and
// the first of them is returned. The result therefore does not tell which request was sent. Rows
// sharing a completion agree on register count, focus and host command flag, and a new row should
// keep to that, because only the first one's values are seen here.
const Request* FindCompletion(int32_t number) {
    if (number == 0) return nullptr;
    for (const Request& request : kRequests)
        if (AnsweredByCompletion(request) && request.completion == number) return &request;
    return nullptr;
}

}  // namespace msg
