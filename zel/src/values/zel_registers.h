// Which of the script host's registers (ZEL::Registers) carries what for each
// host request: the keyword writes its arguments there before it calls
// ZEL::HostRequest and reads the answer back from there; the host that
// serves the request reads and writes the same registers. The Zel and the
// Kavane keywords and every host take the positions from here, so the two
// engines cannot drift apart.
//
// A request's count (the last argument of ZEL::HostRequest) is how many
// registers from register 0 carry arguments. Integers travel as their four
// bytes (ZELstring::SetIntegerBytes), switches as integers. An answer
// usually overwrites an argument's register: the names below say which is
// which. Header only and free of other includes, like zel_codes.h.
#pragma once

#include <cstdint>

namespace ZELregister {

// MODE, EXECUTE, HOSTCMD, SEND, MARK, LOG, SETDEST, KEYTIMEOUT,
// DISCONNECT, FUNBUSY, PARAMISS, REPORT, ESCKEY, CNTRLD and ORDERED: the one
// argument (a text, an integer, a switch or a word).
inline constexpr int32_t Argument = 0;

// GETMODE, GETDEST, GETHEADER, REPLY, REPLYLEN, GETUSERNAME and GETPASSWORD:
// the one answer.
inline constexpr int32_t Answer = 0;

// HOSTCMDTIMEOUT: the total and the inactivity time-out.
namespace HostCmdTimeout {
inline constexpr int32_t Total = 0;
inline constexpr int32_t Inactivity = 1;
}  // namespace HostCmdTimeout

// SCAN: the text looked for; answered with its line and its column.
namespace Scan {
inline constexpr int32_t Text = 0;
inline constexpr int32_t Line = 0;
inline constexpr int32_t Column = 1;
}  // namespace Scan

// REPLY: the line asked for, answered by its text.
namespace Reply {
inline constexpr int32_t Line = 0;
}  // namespace Reply

// LOGON and CONNECT: their texts from register 0 up, as many as given.
namespace Logon {
inline constexpr int32_t First = 0;
inline constexpr int32_t Fields = 3;
}  // namespace Logon
namespace Connect {
inline constexpr int32_t First = 0;
inline constexpr int32_t Fields = 5;
}  // namespace Connect

// WAITFOR: the time-out, the number of patterns and the patterns; answered
// with which pattern matched.
namespace WaitFor {
inline constexpr int32_t Timeout = 0;
inline constexpr int32_t PatternCount = 1;
inline constexpr int32_t FirstPattern = 2;
inline constexpr int32_t Matched = 0;
}  // namespace WaitFor

// SENDWAITFOR: the data sent, then as WAITFOR one register further on.
namespace SendWaitFor {
inline constexpr int32_t Data = 0;
inline constexpr int32_t Timeout = 1;
inline constexpr int32_t PatternCount = 2;
inline constexpr int32_t FirstPattern = 3;
inline constexpr int32_t Matched = 0;
}  // namespace SendWaitFor

// SETUSERNAME and SETPASSWORD: what the name or password is for (a mode, or
// RVX and S12) and the value. GETUSERNAME and GETPASSWORD send the first
// only and are answered in it.
namespace Credential {
inline constexpr int32_t Which = 0;
inline constexpr int32_t Value = 1;
}  // namespace Credential

// GETALLMODES: the number of modes, then one mode a register.
namespace AllModes {
inline constexpr int32_t Count = 0;
inline constexpr int32_t FirstMode = 1;
}  // namespace AllModes

// SETREPLY: OK (true) or FAIL, and the reply's text.
namespace SetReply {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t Text = 1;
}  // namespace SetReply

// GETLOG: the capture-log file and whether the terminal logs into it.
namespace Log {
inline constexpr int32_t File = 0;
inline constexpr int32_t Logging = 1;
}  // namespace Log

// BAUD: the rate, the data bits and the parity (-1 where not given).
namespace Baud {
inline constexpr int32_t Rate = 0;
inline constexpr int32_t DataBits = 1;
inline constexpr int32_t Parity = 2;
}  // namespace Baud

// DOCMD: its values from register 0 up; DOCMDSETATTR and DOCMDGETATTR
// number them from 1.
namespace DoCommand {
inline constexpr int32_t FirstValue = 0;
inline constexpr int32_t OfAttribute(int32_t attribute) { return attribute - 1; }
}  // namespace DoCommand

}  // namespace ZELregister
