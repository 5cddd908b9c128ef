// The numbers and names that the engine, its hosts and the scripts share:
// the groups of keywords (which also route a host request), the names under
// which a keyword asks its host for work in ZEL::HostRequest, and the message
// codes of run-time errors that keywords raise and hosts leave in
// ZEL::LastError. Header only and free of other includes, so that every layer
// and every application host can use it.
#pragma once

#include <cstdint>

// Keyword groups: the group bits of the keyword table. A host accepts a
// keyword whose bit is in its ZEL::KeywordGroups; the same numbers name the
// group of a host request, though a keyword does not always ask under its own
// row's group (BAUD belongs to Terminal but asks under Console).
namespace ZELgroup {
inline constexpr int32_t Core = 0x1;          // the core language
inline constexpr int32_t Console = 0x1;       // as a request group: the console and terminal
inline constexpr int32_t Streams = 0x2;
inline constexpr int32_t Messages = 0x4;
inline constexpr int32_t Terminal = 0x8;      // terminal and user-interface services
inline constexpr int32_t Withdrawn = 0x10;    // keywords no longer supported
inline constexpr int32_t Replies = 0x20;      // reply handling
inline constexpr int32_t Reports = 0x40;      // parameter-missing and report switches
inline constexpr int32_t HostConnection = 0x80;
inline constexpr int32_t Execute = 0x100;
inline constexpr int32_t DoCommand = 0x200;   // DOCMD: the request name is the script's own
inline constexpr int32_t All = 0x3FF;
// What the application's script host accepts.
inline constexpr int32_t ScriptHost = Core | Terminal | Replies | Reports | HostConnection | Execute | DoCommand;
// The groups whose hidden keywords may be only a warning (ZEL::WarnHiddenKeywords).
inline constexpr int32_t HideWarnable = Terminal | Replies | Reports | HostConnection;
}  // namespace ZELgroup

// The names a keyword sends with ZEL::HostRequest, by the group it sends.
namespace ZELrequest {
// ZELgroup::Console
inline constexpr char Baud[] = "BAUD";
inline constexpr char ClrScr[] = "CLRSCR";
inline constexpr char Draw[] = "DRAW";
inline constexpr char InKey[] = "INKEY";
inline constexpr char Input[] = "INPUT";
inline constexpr char Prompt[] = "PROMPT";
// The first register of a DRAW request: what to draw.
inline constexpr char DrawBox[] = "BOX";
inline constexpr char DrawCursor[] = "CUP";
inline constexpr char DrawHigh[] = "HIGH";
inline constexpr char DrawLow[] = "LOW";
inline constexpr char DrawInverse[] = "INV";

// ZELgroup::Terminal
inline constexpr char Bell[] = "BELL";
inline constexpr char Close[] = "CLOSE";
inline constexpr char CmdHist[] = "CMDHIST";
inline constexpr char Dialog[] = "DIALOG";
inline constexpr char DtrBreak[] = "DTRBREAK";
inline constexpr char EditFile[] = "EDITFILE";
inline constexpr char EscKey[] = "ESCKEY";
inline constexpr char EvDelete[] = "EVDELETE";
inline constexpr char EvLoaded[] = "EVLOADED";
inline constexpr char EvSetPri[] = "EVSETPRI";
inline constexpr char Form[] = "FORM";
inline constexpr char FunKey[] = "FUNKEY";
inline constexpr char GetDest[] = "GETDEST";
inline constexpr char GetEventLog[] = "GETEVENTLOG";
inline constexpr char GetHeader[] = "GETHEADER";
inline constexpr char GetLog[] = "GETLOG";
inline constexpr char GetPrint[] = "GETPRINT";
inline constexpr char GetSched[] = "GETSCHED";
inline constexpr char Hide[] = "HIDE";
inline constexpr char HideCmdHist[] = "HIDECMDHIST";
inline constexpr char HideTerm[] = "HIDETERM";
inline constexpr char KavaneMenu[] = "KAVANEMENU";
inline constexpr char KeyPress[] = "KEYPRESS";
inline constexpr char KeyTimeout[] = "KEYTIMEOUT";
inline constexpr char Log[] = "LOG";
inline constexpr char Menu[] = "MENU";
inline constexpr char MenuArray[] = "MENUARRAY";
inline constexpr char Printer[] = "PRINTER";
inline constexpr char SelFile[] = "SELFILE";
inline constexpr char SelPrint[] = "SELPRINT";
inline constexpr char SetDest[] = "SETDEST";
inline constexpr char TextEvSet[] = "TEXTEVSET";
inline constexpr char TimeEvSet[] = "TIMEEVSET";
inline constexpr char Title[] = "TITLE";
inline constexpr char Unhide[] = "UNHIDE";
inline constexpr char UnhideCmdHist[] = "UNHIDECMDHIST";
inline constexpr char UnhideTerm[] = "UNHIDETERM";
inline constexpr char ViewFile[] = "VIEWFILE";
inline constexpr char WindEnd[] = "WINDEND";
inline constexpr char Window[] = "WINDOW";

// ZELgroup::Replies
inline constexpr char CntrlD[] = "CNTRLD";
inline constexpr char FunBusy[] = "FUNBUSY";
inline constexpr char Ordered[] = "ORDERED";
inline constexpr char SetReply[] = "SETREPLY";
inline constexpr char WaitReply[] = "WAITREPLY";

// ZELgroup::Reports
inline constexpr char ParaMiss[] = "PARAMISS";
inline constexpr char Report[] = "REPORT";

// ZELgroup::HostConnection
inline constexpr char Break[] = "BREAK";
inline constexpr char Connect[] = "CONNECT";
inline constexpr char Disconnect[] = "DISCONNECT";
inline constexpr char GetAllModes[] = "GETALLMODES";
inline constexpr char GetMode[] = "GETMODE";
inline constexpr char GetPassword[] = "GETPASSWORD";
inline constexpr char GetUserName[] = "GETUSERNAME";
inline constexpr char HostCmd[] = "HOSTCMD";
inline constexpr char HostCmdTimeout[] = "HOSTCMDTIMEOUT";
inline constexpr char Logoff[] = "LOGOFF";
inline constexpr char Logon[] = "LOGON";
inline constexpr char Mark[] = "MARK";
inline constexpr char Mode[] = "MODE";
inline constexpr char Reply[] = "REPLY";
inline constexpr char ReplyLen[] = "REPLYLEN";
inline constexpr char Scan[] = "SCAN";
inline constexpr char Send[] = "SEND";
inline constexpr char SendWaitFor[] = "SENDWAITFOR";
inline constexpr char SetPassword[] = "SETPASSWORD";
inline constexpr char SetUserName[] = "SETUSERNAME";
inline constexpr char Trace[] = "TRACE";
inline constexpr char WaitFor[] = "WAITFOR";

// ZELgroup::Execute
inline constexpr char Execute[] = "EXECUTE";

// ZELgroup::DoCommand: DOCMD sends the script's own command name; this is
// the one the application itself defines.
inline constexpr char GetPid[] = "GETPID";

// The communications program's own DOCMD commands, which its host serves:
// the all-OK event, the three settings files, the shared table and the
// directory look-up. Their values come in registers 0 up (DOCMD's own
// order) and their answers go back in registers 0 and 1 (DOCMDGETATTR 1
// and 2).
inline constexpr char SetAllOk[] = "SETALLOK";
inline constexpr char GetQorvaneIniInfo[] = "GETQORVANEINIINFO";
inline constexpr char SetQorvaneIniInfo[] = "SETQORVANEINIINFO";
inline constexpr char GetSessionIniInfo[] = "GETSESSIONINIINFO";
inline constexpr char SetSessionIniInfo[] = "SETSESSIONINIINFO";
inline constexpr char GetUmodIniInfo[] = "GETUMODINIINFO";
inline constexpr char GetShared[] = "GETSHARED";
inline constexpr char SetShared[] = "SETSHARED";
inline constexpr char LdapSearch[] = "LDAPSEARCH";
}  // namespace ZELrequest

// The words the communications program's host leaves in a register to say
// how a DOCMD command went.
namespace ZELanswer {
inline constexpr char Ok[] = "OK";
inline constexpr char BadKey[] = "BADKEY";  // no such key, or a value that stands for none
inline constexpr char Failed[] = "FAILED";  // an unknown command, or a value not stored
}  // namespace ZELanswer

// Message codes of run-time errors (the message table holds their texts).
// Codes from FirstApplicationCode up are the application's own.
namespace ZELerror {
inline constexpr int32_t General = 0;  // no other information: the code the host left stands

inline constexpr int32_t FatalInternal = 500;  // a damaged image or an engine fault
inline constexpr int32_t BadLabel = 501;
inline constexpr int32_t RoutineFailed = 502;
inline constexpr int32_t BadArgumentNumber = 503;
inline constexpr int32_t BadInsetType = 504;
inline constexpr int32_t BadInterval = 505;
inline constexpr int32_t BadEnvironmentVariable = 506;
inline constexpr int32_t DivideByZero = 507;
inline constexpr int32_t IndexOutOfBounds = 508;
inline constexpr int32_t NotACharacter = 509;
inline constexpr int32_t BadBufferSize = 510;
inline constexpr int32_t MenuCancelled = 511;
inline constexpr int32_t TooManyMenuItems = 512;
inline constexpr int32_t NotALabel = 513;
inline constexpr int32_t EventDeleteFailed = 514;
inline constexpr int32_t TooManyDoCommandValues = 515;
inline constexpr int32_t DoCommandIndex = 516;
inline constexpr int32_t NothingToExecute = 517;
inline constexpr int32_t TrapSetError = 518;
inline constexpr int32_t BadDateTime = 519;
inline constexpr int32_t KeywordNotImplemented = 520;
inline constexpr int32_t ArgumentOutOfRange = 521;
inline constexpr int32_t SecondDimensionNotTwo = 522;
inline constexpr int32_t ExpectedHexDigits = 523;

inline constexpr int32_t FileNameEmpty = 600;
inline constexpr int32_t FileOperationFailed = 601;
inline constexpr int32_t FileNotOpen = 602;
inline constexpr int32_t SeekFailed = 603;

inline constexpr int32_t BadPattern = 650;
inline constexpr int32_t TooManyPatterns = 651;
inline constexpr int32_t BadPatternHandle = 652;
inline constexpr int32_t BadPatternLevel = 653;
inline constexpr int32_t NoMatch = 654;

inline constexpr int32_t StringTooLong = 700;
inline constexpr int32_t NoSessionVariable = 701;

inline constexpr int32_t StreamNotCreated = 750;
inline constexpr int32_t StreamError = 751;
inline constexpr int32_t BadStreamHandle = 752;
inline constexpr int32_t SendFailed = 753;
inline constexpr int32_t ReadFailed = 754;
inline constexpr int32_t BadBufferLine = 755;
inline constexpr int32_t BaudFailed = 756;

inline constexpr int32_t DatabaseNotLoggedOn = 800;
inline constexpr int32_t DatabaseClientMissing = 801;
inline constexpr int32_t DatabaseConnectionsExhausted = 802;
inline constexpr int32_t SqlTextTooLong = 803;
inline constexpr int32_t BadSqlStatement = 804;
inline constexpr int32_t SqlNotPrepared = 805;

inline constexpr int32_t MessagingNotAvailable = 900;
inline constexpr int32_t MessageFailed = 901;
inline constexpr int32_t BadMessageAttribute = 902;

inline constexpr int32_t KavaneParse = 950;
inline constexpr int32_t KavaneInternal = 951;
inline constexpr int32_t KavaneParameterSyntax = 952;
inline constexpr int32_t KavaneEmptyParameters = 953;

inline constexpr int32_t FirstApplicationCode = 1000;
}  // namespace ZELerror
