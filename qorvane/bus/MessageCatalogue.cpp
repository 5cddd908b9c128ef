/*
 * Holds two constant tables that tell how a request is handled and what its completion delivers. A
 * request number is looked up with FindRoute; where the route names a completion, that number can
 * be looked up with FindCompletion once the answer arrives. For example, KwWaitfor (242) is
 * forwarded as Comm::WaitFor (26) and completes with WaitForDone (115), whose rule has a count of
 * 1. Neither lookup changes anything, and the pointers they return refer to the tables themselves,
 * so they stay valid for the whole run and must not be deleted.
 */
#include "bus/MessageCatalogue.h"

#include <algorithm>
#include <iterator>

namespace msg {
namespace {

using H = Handling;

// Sorted by request number (FindRoute searches it by halves).
constexpr RequestRoute kRoutes[] = {
    {Main::KwLogon, H::ForwardWithCompletion, Comm::Logon, Main::LogonDone, false},
    {Main::KwLogoff, H::ForwardWithCompletion, Comm::Logoff, Main::LogoffDone, false},
    {Main::KwHostcmd, H::ForwardWithCompletion, Comm::HostCommand, Main::HostCommandDone, true},
    {Main::KwConnect, H::ForwardWithCompletion, Comm::Connect, Main::ConnectDone, false},
    {Main::KwDisconnect, H::ForwardWithCompletion, Comm::Disconnect, Main::DisconnectDone, false},
    {Main::KwMode, H::ForwardWithCompletion, Comm::Mode, Main::ModeSet, false},
    {Main::KwHide, H::Window, 0, 0, false},
    {Main::KwUnhide, H::Window, 0, 0, false},
    {Main::KwLog, H::Window, 0, 0, false},
    {Main::KwInput, H::Window, 0, 0, false},
    {Main::KwClose, H::Window, 0, 0, false},
    {Main::KwGetlog, H::Window, 0, 0, false},
    {Main::KwGetmode, H::Window, 0, 0, false},
    {Main::KwSelfile, H::Window, 0, 0, false},
    {Main::KwPrompt, H::Window, 0, 0, false},
    {Main::KwCmdhist, H::Window, 0, 0, false},
    {Main::KwSetdest, H::Window, 0, 0, false},
    {Main::KwGetdest, H::Window, 0, 0, false},
    {Main::KwSend, H::ForwardWithCompletion, Comm::Send, Main::SendDone, false},
    {Main::KwSendwaitfor, H::ForwardWithCompletion, Comm::SendWaitFor, Main::WaitForDone, false},
    {Main::KwFunbusy, H::ForwardAnswered, Comm::Funbusy, 0, false},
    {Main::KwOrdered, H::ForwardAnswered, Comm::Ordered, 0, false},
    {Main::KwParamiss, H::ForwardAnswered, Comm::Paramiss, 0, false},
    {Main::KwReport, H::ForwardAnswered, Comm::Report, 0, false},
    {Main::KwSetreply, H::ForwardAnswered, Comm::SetReply, 0, false},
    {Main::KwSetpassword, H::ForwardAnswered, Comm::SetPassword, 0, false},
    {Main::KwMark, H::Window, 0, 0, false},
    {Main::KwReply, H::Window, 0, 0, false},
    {Main::KwReplylen, H::Window, 0, 0, false},
    {Main::KwScan, H::Window, 0, 0, false},
    {Main::KwWaitfor, H::ForwardWithCompletion, Comm::WaitFor, Main::WaitForDone, false},
    {Main::KwWaitreply, H::ArmCompletion, 0, Main::ReplyComplete, false},
    {Main::KwTextevset, H::ForwardWithCompletion, Comm::TextEvSet, Main::TextEventSetDone, false},
    {Main::KwEvdelete, H::ForwardAnswered, Comm::EvDelete, 0, false},
    {Main::KwGeteventlog, H::ForwardWithCompletion, Comm::GetEventLog, Main::EventLogDone, false},
    {Main::KwEvsetpri, H::ForwardAnswered, Comm::EvSetPri, 0, false},
    {Main::KwTimeevset, H::ForwardWithCompletion, Comm::TimeEvSet, Main::TimeEventSetDone, false},
    {Main::KwGetsched, H::ForwardWithCompletion, Comm::GetSched, Main::GetSchedDone, false},
    {Main::KwEvloaded, H::ForwardWithCompletion, Comm::EvLoaded, Main::EvLoadedDone, false},
    {Main::KwGetheader, H::Window, 0, 0, false},
    {Main::KwHostcmdtimeout, H::ForwardAnswered, Comm::HostCmdTimeout, 0, false},
    {Main::KwMenu, H::Window, 0, 0, false},
    {Main::KwKeypress, H::Window, 0, 0, false},
    {Main::KwDraw, H::Window, 0, 0, false},
    {Main::KwWindow, H::Window, 0, 0, false},
    {Main::KwWindend, H::Window, 0, 0, false},
    {Main::KwForm, H::Window, 0, 0, false},
    {Main::KwClrscr, H::Window, 0, 0, false},
    {Main::KwFunkey, H::Window, 0, 0, false},
    {Main::KwBreak, H::ForwardWithCompletion, Comm::Break, Main::BreakDone, false},
    {Main::KwExecute, H::Window, 0, 0, false},
    {Main::KwCntrld, H::ForwardWithCompletion, Comm::Cntrld, Main::CntrldDone, false},
    {Main::KwInkey, H::Window, 0, 0, false},
    {Main::KwGetpid, H::Window, 0, 0, false},
    {Main::KwEsckey, H::ForwardAnswered, Comm::EscKey, 0, false},
    {Main::KwGetallmodes, H::Window, 0, 0, false},
    {Main::KwTrace, H::Window, 0, 0, false},
    {Main::KwGetpassword, H::ForwardWithCompletion, Comm::GetPassword, Main::GetPasswordDone, false},
    {Main::KwGetusername, H::ForwardWithCompletion, Comm::GetUsername, Main::GetUsernameDone, false},
    {Main::KwSetusername, H::ForwardAnswered, Comm::SetUsername, 0, false},
    {Main::KwKeytimeout, H::ForwardAnswered, Comm::KeyTimeout, 0, false},
    {Main::KwBaud, H::Window, 0, 0, false},
    {Main::KwHideterm, H::Window, 0, 0, false},
    {Main::KwUnhideterm, H::Window, 0, 0, false},
    {Main::KwHidecmdhist, H::Window, 0, 0, false},
    {Main::KwUnhidecmdhist, H::Window, 0, 0, false},
    {Main::KwDialog, H::Window, 0, 0, false},
    {Main::KwBell, H::Window, 0, 0, false},
    // Automation jobs: the run becomes USER 37 and completes with 271; the
    // others the window completes at once.
    {Main::AutoRun, H::Window, 0, Main::CommandLineRunEnded, false},
    {Main::AutoSetMode, H::ForwardWithCompletion, Comm::Mode, Main::ModeSet, false},
    {Main::AutoConnect, H::ForwardWithCompletion, Comm::Connect, Main::ConnectDone, false},
    {Main::AutoDisconnect, H::ForwardWithCompletion, Comm::Disconnect, Main::DisconnectDone, false},
    {Main::AutoLogon, H::ForwardWithCompletion, Comm::Logon, Main::LogonDone, false},
    {Main::AutoLogoff, H::ForwardWithCompletion, Comm::Logoff, Main::LogoffDone, false},
    {Main::AutoHostCommand, H::ForwardWithCompletion, Comm::HostCommand, Main::HostCommandDone, true},
    {Main::AutoHostCommandTimeout, H::ForwardAnswered, Comm::HostCmdTimeout, 0, false},
    {Main::AutoOpenLog, H::Window, 0, 0, false},
    {Main::AutoCloseLog, H::Window, 0, 0, false},
    {Main::AutoReset, H::Window, 0, 0, false},
    {Main::AutoTerminalSize, H::Window, 0, 0, false},
    {Main::AutoBreak, H::ForwardWithCompletion, Comm::Break, Main::BreakDone, false},
    {Main::AutoChangeSession, H::Window, 0, 0, false},
    {Main::KwLegacyMenu, H::Window, 0, 0, false},
};

// The middle number agrees with the count of text results that the catalogue sends to registers:
// WaitForDone has 1, for a2 to register 0, and EventLogDone has 2, for a2 and a3 to registers 0
// and 1. Every completion named by a ForwardWithCompletion or ArmCompletion route has a row here,
// and a new route of those kinds needs one too, or FindCompletion gives null for its answer.
// Several requests may share a row: KwConnect and AutoConnect both end in ConnectDone, so the
// completion number alone doesn't tell which request was answered.
constexpr CompletionRule kCompletions[] = {
    {Main::ConnectDone, 0, true},       {Main::DisconnectDone, 0, false}, {Main::LogonDone, 0, false},
    {Main::LogoffDone, 0, false},       {Main::HostCommandDone, 0, false}, {Main::BreakDone, 0, true},
    {Main::ModeSet, 0, false},          {Main::SendDone, 0, false},       {Main::WaitForDone, 1, false},
    {Main::ReplyComplete, 0, false},    {Main::TextEventSetDone, 1, false}, {Main::EventLogDone, 2, false},
    {Main::TimeEventSetDone, 1, false}, {Main::GetSchedDone, 1, false},   {Main::EvLoadedDone, 1, false},
    {Main::CntrldDone, 0, true},        {Main::GetPasswordDone, 1, false}, {Main::GetUsernameDone, 1, false},
};

}  // namespace

// Gives the route of a request number, or null for a number that isn't a request, such as a
// completion or a notice. The search relies on ascending request numbers in kRoutes: a row added
// out of order could make itself or other rows impossible to find, with no error reported.
const RequestRoute* FindRoute(int32_t request) {
    // This finds the first row whose number is not below the request, which need not be an exact
    // match: 217 has no row, so the search stops at KwLog (218).
    const auto found = std::lower_bound(std::begin(kRoutes), std::end(kRoutes), request,
                                        [](const RequestRoute& route, int32_t n) { return route.request < n; });
    // The end test must come first, because a number above the last row, such as 500, leaves
    // nothing to read. The equality test then turns a near miss like 217 into null.
    return found != std::end(kRoutes) && found->request == request ? found : nullptr;
}

// Null means that the number has no completion rule. That includes 0, which routes without a
// completion carry, and CommandLineRunEnded, which AutoRun names although its handling is Window.
const CompletionRule* FindCompletion(int32_t number) {
    // A plain scan from the start, so unlike kRoutes this table may stand in any order; if a
    // number appeared twice, the first row would win.
    for (const CompletionRule& rule : kCompletions) {
        if (rule.number == number) return &rule;
    }
    return nullptr;
}

}  // namespace msg
