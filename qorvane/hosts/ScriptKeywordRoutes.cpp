#include "hosts/ScriptKeywordRoutes.h"

#include "bus/MessageCatalogue.h"

namespace hosts {
namespace {

using A = KeywordAction;
namespace M = msg::Main;

constexpr KeywordRoute kRoutes[] = {
    {kClassConsole, "CLRSCR", M::KwClrscr, A::Request},
    {kClassConsole, "DRAW", M::KwDraw, A::Request},
    {kClassConsole, "INKEY", M::KwInkey, A::Request},
    {kClassConsole, "INPUT", M::KwInput, A::Request},
    {kClassConsole, "BAUD", M::KwBaud, A::Request},
    {kClassConsole, "PROMPT", M::KwPrompt, A::Request},

    {kClassWindows, "BELL", M::KwBell, A::Request},
    {kClassWindows, "CLOSE", M::KwClose, A::Request},
    {kClassWindows, "CMDHIST", M::KwCmdhist, A::Request},
    {kClassWindows, "EDITFILE", 0, A::EditFile},
    {kClassWindows, "ESCKEY", M::KwEsckey, A::Request},
    {kClassWindows, "EVDELETE", M::KwEvdelete, A::Request},
    {kClassWindows, "EVLOADED", M::KwEvloaded, A::Request},
    {kClassWindows, "EVSETPRI", M::KwEvsetpri, A::Request},
    {kClassWindows, "FORM", M::KwForm, A::Request},
    {kClassWindows, "DIALOG", M::KwDialog, A::Request},
    {kClassWindows, "FUNKEY", M::KwFunkey, A::Request},
    {kClassWindows, "GETDEST", M::KwGetdest, A::Request},
    {kClassWindows, "GETEVENTLOG", M::KwGeteventlog, A::Request},
    {kClassWindows, "GETHEADER", M::KwGetheader, A::Request},
    {kClassWindows, "GETLOG", M::KwGetlog, A::Request},
    {kClassWindows, "GETSCHED", M::KwGetsched, A::Request},
    {kClassWindows, "HIDE", M::KwHide, A::Request},
    {kClassWindows, "HIDETERM", M::KwHideterm, A::Request},
    {kClassWindows, "HIDECMDHIST", M::KwHidecmdhist, A::Request},
    {kClassWindows, "KEYPRESS", M::KwKeypress, A::RequestAfterPause},
    {kClassWindows, "KEYTIMEOUT", M::KwKeytimeout, A::Request},
    {kClassWindows, "LOG", M::KwLog, A::Request},
    {kClassWindows, "MENU", M::KwMenu, A::RequestNoArguments},
    {kClassWindows, "MENUARRAY", M::KwMenu, A::RequestNoArguments},
    {kClassWindows, "KAVANEMENU", M::KwLegacyMenu, A::RequestNoArguments},
    {kClassWindows, "SELFILE", M::KwSelfile, A::Request},
    {kClassWindows, "SETDEST", M::KwSetdest, A::Request},
    {kClassWindows, "TEXTEVSET", M::KwTextevset, A::Request},
    {kClassWindows, "TIMEEVSET", M::KwTimeevset, A::Request},
    {kClassWindows, "TITLE", 0, A::AnswerTrue},
    {kClassWindows, "UNHIDE", M::KwUnhide, A::Request},
    {kClassWindows, "UNHIDETERM", M::KwUnhideterm, A::Request},
    {kClassWindows, "UNHIDECMDHIST", M::KwUnhidecmdhist, A::Request},
    {kClassWindows, "VIEWFILE", 0, A::EditFile},
    {kClassWindows, "WINDEND", M::KwWindend, A::Request},
    {kClassWindows, "WINDOW", M::KwWindow, A::Request},

    {kClassReplies, "CNTRLD", M::KwCntrld, A::Request},
    {kClassReplies, "FUNBUSY", M::KwFunbusy, A::Request},
    {kClassReplies, "ORDERED", M::KwOrdered, A::Request},
    {kClassReplies, "SETREPLY", M::KwSetreply, A::Request},
    {kClassReplies, "WAITREPLY", M::KwWaitreply, A::Request},

    {kClassReports, "PARAMISS", M::KwParamiss, A::Request},
    {kClassReports, "REPORT", M::KwReport, A::Request},

    {kClassSession, "BREAK", M::KwBreak, A::Request},
    {kClassSession, "CONNECT", M::KwConnect, A::Request},
    {kClassSession, "DISCONNECT", M::KwDisconnect, A::Request},
    {kClassSession, "GETALLMODES", M::KwGetallmodes, A::Request},
    {kClassSession, "GETMODE", M::KwGetmode, A::Request},
    {kClassSession, "GETPASSWORD", M::KwGetpassword, A::Request},
    {kClassSession, "GETUSERNAME", M::KwGetusername, A::Request},
    {kClassSession, "HOSTCMD", M::KwHostcmd, A::Request},
    {kClassSession, "HOSTCMDTIMEOUT", M::KwHostcmdtimeout, A::Request},
    {kClassSession, "LOGOFF", M::KwLogoff, A::Request},
    {kClassSession, "LOGON", M::KwLogon, A::Request},
    {kClassSession, "MARK", M::KwMark, A::Request},
    {kClassSession, "MODE", M::KwMode, A::Request},
    {kClassSession, "REPLY", M::KwReply, A::Request},
    {kClassSession, "REPLYLEN", M::KwReplylen, A::Request},
    {kClassSession, "SCAN", M::KwScan, A::Request},
    {kClassSession, "SEND", M::KwSend, A::Request},
    {kClassSession, "SENDWAITFOR", M::KwSendwaitfor, A::Request},
    {kClassSession, "SETPASSWORD", M::KwSetpassword, A::Request},
    {kClassSession, "SETUSERNAME", M::KwSetusername, A::Request},
    {kClassSession, "TRACE", M::KwTrace, A::Request},
    {kClassSession, "WAITFOR", M::KwWaitfor, A::Request},

    {kClassExecute, "EXECUTE", M::KwExecute, A::Request},

    {kClassDoCommand, "GETPID", M::KwGetpid, A::Request},
};

}  // namespace

const KeywordRoute* FindKeywordRoute(int32_t keywordClass, const ZELstring& keyword) {
    for (const KeywordRoute& route : kRoutes)
        if (route.keywordClass == keywordClass && keyword.Equals(route.keyword)) return &route;
    return nullptr;
}

}  // namespace hosts
