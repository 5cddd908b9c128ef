// Every message number that travels on the bus, who reads it and what
// answers it. The communications program is bound to the shell by these
// numbers and cells alone, so none of them may change.
//
// Cells: a message's attributes 0 to 4. A "text" cell is the attribute's
// bytes; an "int" cell a 32-bit integer in four bytes, least significant
// first; a "byte" cell one byte (MessageCells.h reads and writes them).
#pragma once

#include <cstdint>

namespace msg {

// The queues, by index, and the names the main window gives them.
enum QueueIndex : int32_t { MainQueue = 0, CommQueue = 1, UserQueue = 2, AutoQueue = 3 };
constexpr int32_t kQueueCount = 4;
constexpr int32_t kPoolSize = 300;
constexpr const char* kQueueNames[kQueueCount] = {"0 MAIN :", "1 COMM :", "2 USER :", "3 AUTO :"};

// Queue 0, read by the main window on the GUI thread.
namespace Main {
// From the communications program (and its host's output).
constexpr int32_t DebugLine = 100;           // a0 text
constexpr int32_t TerminalOutput = 101;      // a0 text
constexpr int32_t ConnectDone = 102;         // result cells; a2 " - " a3 joins the reconnect list
constexpr int32_t DisconnectDone = 103;      // result cells
constexpr int32_t LogonDone = 104;           // result cells
constexpr int32_t LogoffDone = 105;          // result cells
constexpr int32_t HostCommandDone = 106;     // result cells
constexpr int32_t HistoryCommand = 107;      // a0 text, a1 text
constexpr int32_t CommsProgramMissing = 108; // none: the program must end
constexpr int32_t BreakDone = 109;           // result cells
constexpr int32_t ModeSet = 110;             // result cells; a2 text, a3 int mode bookkeeping
constexpr int32_t ModeNotice = 111;          // a0 text, a1 text
constexpr int32_t StatusText = 112;          // a0 text
constexpr int32_t PrintoutText = 113;        // a0 text
constexpr int32_t SendDone = 114;            // result cells
constexpr int32_t WaitForDone = 115;         // result cells; a2 to register 0
constexpr int32_t ReplyComplete = 116;       // result cells (armed by WAITREPLY)
constexpr int32_t TextEventSetDone = 117;    // result cells; a2 to register 0
constexpr int32_t RunEventScript = 118;      // a0 text script, a1 text label, a2 text what, a3 int index, a4 int text event; sent blocking
constexpr int32_t EventLogDone = 119;        // result cells; a2, a3 to registers 0, 1
constexpr int32_t TextEventEntry = 120;      // a0..a3
constexpr int32_t TerminalRequest = 121;     // a0 int
constexpr int32_t TimeEventSetDone = 122;    // result cells; a2 to register 0
constexpr int32_t TimeEventEntry = 123;      // a0..a3
constexpr int32_t GetSchedDone = 124;        // result cells; a2 to register 0
constexpr int32_t EvLoadedDone = 125;        // result cells; a2 to register 0
constexpr int32_t DestinationNotice = 126;   // a0 text destination, a1 int connected, a2 text via
constexpr int32_t HeaderAndExchange = 127;   // a0 text header, a1 text vendor, a2 text subset
constexpr int32_t CommsReady = 128;          // none
constexpr int32_t ScriptDialogBox = 129;     // as the dialog reads it
constexpr int32_t CommsVersion = 130;        // a0 text
constexpr int32_t CntrldDone = 131;          // result cells
constexpr int32_t AddAppMessage = 132;       // a0 int code, a1 text
constexpr int32_t StopUserScript = 133;      // none
constexpr int32_t GetPasswordDone = 134;     // result cells; a2 to register 0
constexpr int32_t GetUsernameDone = 135;     // result cells; a2 to register 0
constexpr int32_t SaveRestoreFocus = 136;    // a0 int: non-zero saves, zero restores
constexpr int32_t ModeList = 137;            // a0, a1, a2 text
constexpr int32_t TerminalMark = 138;        // a0 int
constexpr int32_t OptionValue = 139;         // a0 int

// From the user-script host on the script thread ("waits": sent and
// answered by Signal(UserQueue)).
constexpr int32_t CompileError = 200;        // waits; a0 int file, a1 int line, a2 text
constexpr int32_t CompileWarning = 201;      // a0 int file, a1 int line, a2 text
constexpr int32_t CompileFinished = 202;     // a0 int file, a1 text name, a2 int errors, a3 int warnings
constexpr int32_t ScriptOutput = 203;        // a0 text, a1 byte, a2 byte
constexpr int32_t ScriptDebugLine = 204;     // a0 text, a1 byte
constexpr int32_t RunEnded = 205;            // waits; a0 int -1 success or 0, a1 int last error
constexpr int32_t TraceLine = 207;           // waits; a0 int file, a1 int line, a2 byte stop
constexpr int32_t FileLoaded = 217;          // waits; a0 int file, a1 text name, a2 byte first
constexpr int32_t RuntimeError = 219;        // waits; a0 int file, a1 int line, a2 byte ask, a3 int code, a4 text
constexpr int32_t CompileStarted = 265;      // a0 int file, a1 text name
constexpr int32_t PatternLevel = 267;        // a0 int level, a1 int flag
constexpr int32_t ScriptLoaded = 269;        // waits; a0 byte 1 loaded, a1 text name
constexpr int32_t FileUnloaded = 270;        // a0 int file, a1 text name, a2 byte
constexpr int32_t CommandLineRunEnded = 271; // waits; a0 int -1 success or 0, a1 int last error
constexpr int32_t RunAboutToStart = 283;     // waits; none

// Keyword requests of the user-script host: a0..a4 are the keyword's
// registers 0..4; every one waits. 206, 208 and 227 are not used.
constexpr int32_t KwLogon = 209;
constexpr int32_t KwLogoff = 210;
constexpr int32_t KwHostcmd = 211;
constexpr int32_t KwConnect = 212;
constexpr int32_t KwDisconnect = 213;
constexpr int32_t KwMode = 214;
constexpr int32_t KwHide = 215;
constexpr int32_t KwUnhide = 216;
constexpr int32_t KwLog = 218;
constexpr int32_t KwInput = 220;
constexpr int32_t KwClose = 221;
constexpr int32_t KwGetlog = 222;
constexpr int32_t KwGetmode = 223;
constexpr int32_t KwSelfile = 224;
constexpr int32_t KwPrompt = 225;
constexpr int32_t KwCmdhist = 226;
constexpr int32_t KwSetdest = 228;
constexpr int32_t KwGetdest = 229;
constexpr int32_t KwSend = 230;
constexpr int32_t KwSendwaitfor = 231;
constexpr int32_t KwFunbusy = 232;
constexpr int32_t KwOrdered = 233;
constexpr int32_t KwParamiss = 234;
constexpr int32_t KwReport = 235;
constexpr int32_t KwSetreply = 236;
constexpr int32_t KwSetpassword = 237;
constexpr int32_t KwMark = 238;
constexpr int32_t KwReply = 239;
constexpr int32_t KwReplylen = 240;
constexpr int32_t KwScan = 241;
constexpr int32_t KwWaitfor = 242;
constexpr int32_t KwWaitreply = 243;
constexpr int32_t KwTextevset = 244;
constexpr int32_t KwEvdelete = 245;
constexpr int32_t KwGeteventlog = 246;
constexpr int32_t KwEvsetpri = 247;
constexpr int32_t KwTimeevset = 248;
constexpr int32_t KwGetsched = 249;
constexpr int32_t KwEvloaded = 250;
constexpr int32_t KwGetheader = 251;
constexpr int32_t KwHostcmdtimeout = 252;
constexpr int32_t KwMenu = 253;  // MENU and MENUARRAY
constexpr int32_t KwKeypress = 254;
constexpr int32_t KwDraw = 255;
constexpr int32_t KwWindow = 256;
constexpr int32_t KwWindend = 257;
constexpr int32_t KwForm = 258;
constexpr int32_t KwClrscr = 259;
constexpr int32_t KwFunkey = 260;
constexpr int32_t KwBreak = 261;
constexpr int32_t KwExecute = 262;
constexpr int32_t KwCntrld = 263;
constexpr int32_t KwInkey = 264;
constexpr int32_t KwGetpid = 266;
constexpr int32_t KwEsckey = 268;
constexpr int32_t KwGetallmodes = 272;
constexpr int32_t KwTrace = 273;
constexpr int32_t KwGetpassword = 274;
constexpr int32_t KwGetusername = 275;
constexpr int32_t KwSetusername = 276;
constexpr int32_t KwKeytimeout = 277;
constexpr int32_t KwBaud = 278;
constexpr int32_t KwHideterm = 279;
constexpr int32_t KwUnhideterm = 280;
constexpr int32_t KwHidecmdhist = 281;
constexpr int32_t KwUnhidecmdhist = 282;
constexpr int32_t KwDialog = 284;
constexpr int32_t KwBell = 285;
constexpr int32_t KwLegacyMenu = 400;

// Automation requests: posted to AUTO by the automation object and
// forwarded unchanged to MAIN (AutoReset goes to MAIN directly). Each
// carries its JobID and automation object.
constexpr int32_t AutoRun = 300;
constexpr int32_t AutoSetMode = 301;
constexpr int32_t AutoConnect = 302;
constexpr int32_t AutoDisconnect = 303;
constexpr int32_t AutoLogon = 304;
constexpr int32_t AutoLogoff = 305;
constexpr int32_t AutoHostCommand = 306;
constexpr int32_t AutoHostCommandTimeout = 307;
constexpr int32_t AutoOpenLog = 308;
constexpr int32_t AutoCloseLog = 309;
constexpr int32_t AutoReset = 310;
constexpr int32_t AutoTerminalSize = 311;
constexpr int32_t AutoBreak = 312;
constexpr int32_t AutoChangeSession = 313;

// From the serial port's dialog and stream.
constexpr int32_t PortSettingsRead = 500;   // a0 text port
constexpr int32_t PortSettingsApply = 501;  // a0 text port, a1 int baud, a2 int byte size, a3 int parity index
constexpr int32_t PortSettingsShow = 502;   // a0 text port, a1 int baud, a2 int byte size, a3 int parity
}  // namespace Main

// Queue 1, read by the communications program.
namespace Comm {
constexpr int32_t SendBytes = 1;          // a0 text: bytes for the connection
constexpr int32_t Connect = 2;            // completion 102
constexpr int32_t Disconnect = 3;         // completion 103
constexpr int32_t Logon = 4;              // completion 104
constexpr int32_t Logoff = 5;             // completion 105
constexpr int32_t TerminalSize = 6;       // a0 text of 2 bytes
constexpr int32_t HostCommand = 7;        // a0 text, a1 int -1 when a completion (106) is expected
constexpr int32_t AutoLogon = 10;         // a0 int
constexpr int32_t Mode = 11;              // completion 110
constexpr int32_t KeyTimeout = 12;
constexpr int32_t Shutdown = 13;
constexpr int32_t Send = 15;              // completion 114
constexpr int32_t SendWaitFor = 16;       // completion 115
constexpr int32_t Funbusy = 17;
constexpr int32_t Ordered = 18;
constexpr int32_t Paramiss = 19;
constexpr int32_t Report = 20;
constexpr int32_t SetReply = 21;
constexpr int32_t GetPassword = 22;       // completion 134
constexpr int32_t SetPassword = 23;
constexpr int32_t GetUsername = 24;       // completion 135
constexpr int32_t SetUsername = 25;
constexpr int32_t WaitFor = 26;           // completion 115
constexpr int32_t TextEvSet = 27;         // completion 117
constexpr int32_t EvDelete = 28;
constexpr int32_t UserScriptEnded = 29;   // the run-ended message's cells
constexpr int32_t CloseLog = 30;
constexpr int32_t GetEventLog = 31;       // completion 119
constexpr int32_t EvSetPri = 32;
constexpr int32_t TimeEvSet = 33;         // completion 122
constexpr int32_t GetSched = 34;          // completion 124
constexpr int32_t EvLoaded = 35;          // completion 125
constexpr int32_t Reset = 38;
constexpr int32_t HostCmdTimeout = 39;
constexpr int32_t Break = 41;             // completion 109
constexpr int32_t Startup = 42;
constexpr int32_t Cntrld = 43;            // completion 131
constexpr int32_t PatternLevel = 44;      // a0 int level, a1 int flag
constexpr int32_t EscKey = 45;
constexpr int32_t NoUserScript = 46;
constexpr int32_t ConnectionMenu = 47;    // a0 text, a1 text
constexpr int32_t Options = 49;
constexpr int32_t CancelRequest = 50;     // a0 int the identity of the request no one waits for any more
constexpr int32_t EventStarted = 51;      // a0 int the index of the event whose script the window starts
constexpr int32_t DataArrived = 1000;     // pushed without duplicates
constexpr int32_t ConnectionDropped = 1001;  // duplicates allowed
}  // namespace Comm

// Queue 2, read by the script thread.
namespace User {
constexpr int32_t LoadScript = 8;       // a0 text script, a1 text label, a2 "EVENT" for an event script
constexpr int32_t RunOrStep = 9;        // a0 text script, a1 text label, a2 int, a3 int, a4 text single-step flag
constexpr int32_t Shutdown = 14;
constexpr int32_t Reset = 36;
constexpr int32_t RunCommandLine = 37;  // a0 text run text
}  // namespace User

// Which of these numbers are requests, how each is handled and what
// answers it: RequestTable.h.

// The error number of a request given up by the operator (Pause, Stop, an
// automation client's stop), as the communications program gives it too,
// with the text "Cancelled by the operator".
constexpr int32_t kErrorCancelled = 1110;

// The result cells of a completion.
constexpr int32_t kResultCell = 0;       // int, non-zero = success
constexpr int32_t kErrorCell = 1;        // int error number
constexpr int32_t kFirstResultCell = 2;  // text
constexpr int32_t kSecondResultCell = 3; // text

}  // namespace msg
