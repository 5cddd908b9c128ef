/*
 * Maps a script keyword to the message that carries it and the action that handles it. The data is
 * a constant table grouped by keyword class, and one lookup function searches it with the class
 * and the keyword the caller has at hand. A route only describes what is to be done; nothing is
 * sent or run here, so the caller acts on the route it gets back.
 */
#include "hosts/ScriptKeywordRoutes.h"

#include "bus/MessageCatalogue.h"

namespace hosts {
namespace {

using A = KeywordAction;
namespace M = msg::Main;
namespace G = ZELgroup;
namespace R = ZELrequest;

// Each row gives the keyword class, the keyword, the message number and the action. The number is
// 0 in the rows whose action is EditFile or AnswerTrue, so the action has to be looked at before
// the number is used as a message. Different keywords may share a number: Menu and MenuArray both
// carry KwMenu, and a receiver can't tell them apart by the number alone. Most rows use the plain
// Request action; KeyPress is the one row with RequestAfterPause, and the three menu keywords use
// RequestNoArguments.
constexpr KeywordRoute kRoutes[] = {
    {G::Console, R::ClrScr, M::KwClrscr, A::Request},
    {G::Console, R::Draw, M::KwDraw, A::Request},
    {G::Console, R::InKey, M::KwInkey, A::Request},
    {G::Console, R::Input, M::KwInput, A::Request},
    {G::Console, R::Baud, M::KwBaud, A::Request},
    {G::Console, R::Prompt, M::KwPrompt, A::Request},

    {G::Terminal, R::Bell, M::KwBell, A::Request},
    {G::Terminal, R::Close, M::KwClose, A::Request},
    {G::Terminal, R::CmdHist, M::KwCmdhist, A::Request},
    {G::Terminal, R::EditFile, 0, A::EditFile},
    {G::Terminal, R::EscKey, M::KwEsckey, A::Request},
    {G::Terminal, R::EvDelete, M::KwEvdelete, A::Request},
    {G::Terminal, R::EvLoaded, M::KwEvloaded, A::Request},
    {G::Terminal, R::EvSetPri, M::KwEvsetpri, A::Request},
    {G::Terminal, R::Form, M::KwForm, A::Request},
    {G::Terminal, R::Dialog, M::KwDialog, A::Request},
    {G::Terminal, R::FunKey, M::KwFunkey, A::Request},
    {G::Terminal, R::GetDest, M::KwGetdest, A::Request},
    {G::Terminal, R::GetEventLog, M::KwGeteventlog, A::Request},
    {G::Terminal, R::GetHeader, M::KwGetheader, A::Request},
    {G::Terminal, R::GetLog, M::KwGetlog, A::Request},
    {G::Terminal, R::GetSched, M::KwGetsched, A::Request},
    {G::Terminal, R::Hide, M::KwHide, A::Request},
    {G::Terminal, R::HideTerm, M::KwHideterm, A::Request},
    {G::Terminal, R::HideCmdHist, M::KwHidecmdhist, A::Request},
    {G::Terminal, R::KeyPress, M::KwKeypress, A::RequestAfterPause},
    {G::Terminal, R::KeyTimeout, M::KwKeytimeout, A::Request},
    {G::Terminal, R::Log, M::KwLog, A::Request},
    {G::Terminal, R::Menu, M::KwMenu, A::RequestNoArguments},
    {G::Terminal, R::MenuArray, M::KwMenu, A::RequestNoArguments},
    {G::Terminal, R::KavaneMenu, M::KwLegacyMenu, A::RequestNoArguments},
    {G::Terminal, R::SelFile, M::KwSelfile, A::Request},
    {G::Terminal, R::SetDest, M::KwSetdest, A::Request},
    {G::Terminal, R::TextEvSet, M::KwTextevset, A::Request},
    {G::Terminal, R::TimeEvSet, M::KwTimeevset, A::Request},
    {G::Terminal, R::Title, 0, A::AnswerTrue},
    {G::Terminal, R::Unhide, M::KwUnhide, A::Request},
    {G::Terminal, R::UnhideTerm, M::KwUnhideterm, A::Request},
    {G::Terminal, R::UnhideCmdHist, M::KwUnhidecmdhist, A::Request},
    {G::Terminal, R::ViewFile, 0, A::EditFile},
    {G::Terminal, R::WindEnd, M::KwWindend, A::Request},
    {G::Terminal, R::Window, M::KwWindow, A::Request},

    {G::Replies, R::CntrlD, M::KwCntrld, A::Request},
    {G::Replies, R::FunBusy, M::KwFunbusy, A::Request},
    {G::Replies, R::Ordered, M::KwOrdered, A::Request},
    {G::Replies, R::SetReply, M::KwSetreply, A::Request},
    {G::Replies, R::WaitReply, M::KwWaitreply, A::Request},

    {G::Reports, R::ParaMiss, M::KwParamiss, A::Request},
    {G::Reports, R::Report, M::KwReport, A::Request},

    {G::HostConnection, R::Break, M::KwBreak, A::Request},
    {G::HostConnection, R::Connect, M::KwConnect, A::Request},
    {G::HostConnection, R::Disconnect, M::KwDisconnect, A::Request},
    {G::HostConnection, R::GetAllModes, M::KwGetallmodes, A::Request},
    {G::HostConnection, R::GetMode, M::KwGetmode, A::Request},
    {G::HostConnection, R::GetPassword, M::KwGetpassword, A::Request},
    {G::HostConnection, R::GetUserName, M::KwGetusername, A::Request},
    {G::HostConnection, R::HostCmd, M::KwHostcmd, A::Request},
    {G::HostConnection, R::HostCmdTimeout, M::KwHostcmdtimeout, A::Request},
    {G::HostConnection, R::Logoff, M::KwLogoff, A::Request},
    {G::HostConnection, R::Logon, M::KwLogon, A::Request},
    {G::HostConnection, R::Mark, M::KwMark, A::Request},
    {G::HostConnection, R::Mode, M::KwMode, A::Request},
    {G::HostConnection, R::Reply, M::KwReply, A::Request},
    {G::HostConnection, R::ReplyLen, M::KwReplylen, A::Request},
    {G::HostConnection, R::Scan, M::KwScan, A::Request},
    {G::HostConnection, R::Send, M::KwSend, A::Request},
    {G::HostConnection, R::SendWaitFor, M::KwSendwaitfor, A::Request},
    {G::HostConnection, R::SetPassword, M::KwSetpassword, A::Request},
    {G::HostConnection, R::SetUserName, M::KwSetusername, A::Request},
    {G::HostConnection, R::Trace, M::KwTrace, A::Request},
    {G::HostConnection, R::WaitFor, M::KwWaitfor, A::Request},

    {G::Execute, R::Execute, M::KwExecute, A::Request},

    {G::DoCommand, R::GetPid, M::KwGetpid, A::Request},
};

}  // namespace

// Walks the table from the top and answers the first row where both the class and the keyword
// match, so a keyword asked for under the wrong class is not found, and a second row with the same
// pair would never be reached. The class is compared first, which spares the string comparison for
// rows of other classes. The pointer refers to the constant table, stays valid for the whole run
// and must not be freed; callers have to handle nullptr, the answer for a keyword without a route.
const KeywordRoute* FindKeywordRoute(int32_t keywordClass, const ZELstring& keyword) {
    for (const KeywordRoute& route : kRoutes)
        if (route.keywordClass == keywordClass && keyword.Equals(route.keyword)) return &route;
    return nullptr;
}

}  // namespace hosts
