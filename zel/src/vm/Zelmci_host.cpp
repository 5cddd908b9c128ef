// Host service keywords: commands and data sent to the network element and
// the waits for its answers, logging on and off, connections, modes with their
// user names and passwords, the reply-handling and report switches, external
// commands, the application's DOCMD commands and host-name look-up.
//
// The engine owns no connection: each keyword puts its arguments into the
// host's registers from register 0 up, names itself in ZEL::HostRequest and
// reads the answers back from the registers. Integers travel in a register as
// their four bytes, least significant first; booleans as integers (TRUE -1).
// A refused request raises the error flag with the code the application left
// in ZEL::LastError. Every keyword removes exactly its arguments and pushes
// one result when it is a function, whatever the outcome.
#include "Zelmci.h"
#include "Zelcomon_truth.h"

#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"
#include "zel_registers.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <iterator>
#include <netdb.h>
#include <vector>

namespace {

using zeltruth::True;
using zeltruth::False;


// The words of the ORDERED switch, by the value the compiler pushes.
const char* const kOrderedWords[] = {"OFF", "ON", "ALL"};


// ---------------------------------------------------------------- session

void mci_MODE(ZELmci& vm) { vm.TextRequest(ZELgroup::HostConnection, ZELrequest::Mode); }

void mci_BREAK(ZELmci& vm) { vm.PlainRequest(ZELgroup::HostConnection, ZELrequest::Break); }

void mci_LOGOFF(ZELmci& vm) { vm.PlainRequest(ZELgroup::HostConnection, ZELrequest::Logoff); }

void mci_EXEC(ZELmci& vm) { vm.TextRequest(ZELgroup::Execute, ZELrequest::Execute); }

void mci_DISCONNECT(ZELmci& vm) { vm.OptionalTextRequest(ZELgroup::HostConnection, ZELrequest::Disconnect); }

void mci_GETMODE(ZELmci& vm) { vm.TextAnswer(ZELgroup::HostConnection, ZELrequest::GetMode, 0); }

void mci_REPLYLEN(ZELmci& vm) { vm.IntegerAnswer(ZELgroup::HostConnection, ZELrequest::ReplyLen, 0); }

void mci_REPLY(ZELmci& vm) {
    vm.Register(ZELregister::Reply::Line).SetIntegerBytes(vm.Pop());
    vm.TextAnswer(ZELgroup::HostConnection, ZELrequest::Reply, 1);
}

// The values as text, joined without separators; a piece that would take the
// command beyond 255 characters raises 700 and nothing is sent.
void mci_HOSTCMD(ZELmci& vm) {
    const int32_t count = vm.Pop();
    ZELstring command, piece;
    bool tooLong = false;
    for (int32_t i = 0; i < count / 2; ++i) {
        vm.PopAsText(piece);
        if (command.Length() + piece.Length() > ZELstring::MaxLength) {
            vm.SetError(ZELerror::StringTooLong);
            tooLong = true;
            continue;
        }
        command.Append(piece);
    }
    vm.Stack().discard(count % 2);
    if (tooLong) return;
    vm.Register(ZELregister::Argument) = command;
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::HostCmd, 1);
}

void mci_HOSTCMDTO(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t total = count >= 1 ? vm.Pop() : 0;
    const int32_t inactivity = count >= 2 ? vm.Pop() : 0;
    if (count > 2) vm.Stack().discard(count - 2);
    vm.Register(ZELregister::HostCmdTimeout::Total).SetIntegerBytes(total);
    vm.Register(ZELregister::HostCmdTimeout::Inactivity).SetIntegerBytes(inactivity);
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::HostCmdTimeout, 2);
}

void mci_SCAN(ZELmci& vm) {
    const int32_t count = vm.Pop();
    vm.Register(ZELregister::Scan::Text) = count >= 1 ? vm.PopString() : ZELstring();
    const int32_t column = count >= 2 ? vm.Pop() : -1;
    if (count > 2) vm.Stack().discard(count - 2);
    if (!vm.AskHost(ZELgroup::HostConnection, ZELrequest::Scan, 1)) {
        vm.Push(0);
        return;
    }
    if (column >= 0) vm.WriteInteger(column, vm.Register(ZELregister::Scan::Column).IntegerBytes());
    vm.Push(vm.Register(ZELregister::Scan::Line).IntegerBytes());
}

// LOGON and CONNECT empty all their registers and fill those of the
// arguments given; the count tells the application how many there are.
void mci_LOGON(ZELmci& vm) {
    const int32_t count = vm.Pop();
    constexpr int32_t Fields = ZELregister::Logon::Fields;
    for (int32_t i = 0; i < Fields; ++i) vm.Register(ZELregister::Logon::First + i).Clear();
    const int32_t given = count < Fields ? count : Fields;
    for (int32_t i = 0; i < given; ++i) vm.Register(ZELregister::Logon::First + i) = vm.PopString();
    vm.Stack().discard(count - given);
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::Logon, given);
}

void mci_CONNECT(ZELmci& vm) {
    const int32_t count = vm.Pop();
    constexpr int32_t Fields = ZELregister::Connect::Fields;
    for (int32_t i = 0; i < Fields; ++i) vm.Register(ZELregister::Connect::First + i).Clear();
    const int32_t given = count < Fields ? count : Fields;
    for (int32_t i = 0; i < given; ++i) vm.Register(ZELregister::Connect::First + i) = vm.PopString();
    vm.Stack().discard(count - given);
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::Connect, given);
}

// Data to send: strings as they are, integers as one character (the low
// byte). Data beyond 255 characters raises 700 and nothing is sent.
void mci_SEND(ZELmci& vm) {
    const int32_t count = vm.Pop();
    ZELstring& data = vm.Register(ZELregister::Argument);
    data.Clear();
    bool tooLong = false;
    for (int32_t i = 0; i < count / 2; ++i) {
        int32_t integer;
        ZELstring text;
        if (vm.PopTyped(integer, text) == ZELmci::TypeString) {
            if (data.Length() + text.Length() <= ZELstring::MaxLength)
                data.Append(text);
            else
                tooLong = true;
        } else if (data.Length() < ZELstring::MaxLength) {
            data.AppendChar(char(integer & 0xFF));
        } else {
            tooLong = true;
        }
    }
    vm.Stack().discard(count % 2);
    if (tooLong) {
        vm.SetError(ZELerror::StringTooLong);
        return;
    }
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::Send, 1);
}

// The patterns of WAITFOR and SENDWAITFOR into registers from `first` on;
// false (650 raised) when a string pattern is empty.
bool PatternsIntoRegisters(ZELmci& vm, int32_t count, int32_t first) {
    bool sound = true;
    for (int32_t i = 0; i < count; ++i) {
        int32_t integer;
        ZELstring text;
        ZELstring& pattern = vm.Register(first + i);
        if (vm.PopTyped(integer, text) == ZELmci::TypeString) {
            pattern = text;
            if (text.IsEmpty()) sound = false;
        } else {
            const char byte = char(integer & 0xFF);
            pattern.SetBytes(&byte, 1);
        }
    }
    if (!sound) vm.SetError(ZELerror::BadPattern);
    return sound;
}

// A refused wait with a code of the application's own is reported by the
// error flag only: the engine does not ask the host about it again.
void WaitAnswer(ZELmci& vm, const char* keyword, int32_t count) {
    if (vm.AskHost(ZELgroup::HostConnection, keyword, count)) {
        vm.Push(vm.Register(ZELregister::WaitFor::Matched).IntegerBytes());
        return;
    }
    if (vm.Host().LastError != 0) vm.SkipNextCheck();
    vm.Push(0);
}

void mci_WAITFOR(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t patterns = (count - 1) / 2;
    vm.Register(ZELregister::WaitFor::Timeout).SetIntegerBytes(vm.Pop());
    vm.Register(ZELregister::WaitFor::PatternCount).SetIntegerBytes(patterns);
    if (vm.Host().RegisterCount - ZELregister::WaitFor::FirstPattern < patterns) {
        vm.Stack().discard(count - 1);
        vm.SetError(ZELerror::TooManyPatterns);
        vm.Push(0);
        return;
    }
    const bool sound = PatternsIntoRegisters(vm, patterns, ZELregister::WaitFor::FirstPattern);
    vm.Stack().discard((count - 1) % 2);
    if (!sound) {
        vm.Push(0);
        return;
    }
    WaitAnswer(vm, ZELrequest::WaitFor, ZELregister::WaitFor::FirstPattern + patterns);
}

void mci_SENDWAITFOR(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t patterns = (count - 3) / 2;
    if (vm.Host().RegisterCount - ZELregister::SendWaitFor::FirstPattern < patterns) {
        vm.Stack().discard(count);
        vm.SetError(ZELerror::TooManyPatterns);
        vm.Push(0);
        return;
    }
    int32_t integer;
    ZELstring text;
    if (vm.PopTyped(integer, text) == ZELmci::TypeString) {
        vm.Register(ZELregister::SendWaitFor::Data) = text;
    } else {
        const char byte = char(integer & 0xFF);
        vm.Register(ZELregister::SendWaitFor::Data).SetBytes(&byte, 1);
    }
    vm.Register(ZELregister::SendWaitFor::Timeout).SetIntegerBytes(vm.Pop());
    vm.Register(ZELregister::SendWaitFor::PatternCount).SetIntegerBytes(patterns);
    const bool sound = PatternsIntoRegisters(vm, patterns, ZELregister::SendWaitFor::FirstPattern);
    vm.Stack().discard((count - 3) % 2);
    if (!sound) {
        vm.Push(0);
        return;
    }
    WaitAnswer(vm, ZELrequest::SendWaitFor, ZELregister::SendWaitFor::FirstPattern + patterns);
}

void mci_MARK(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t offset = count >= 1 ? vm.Pop() : 0;
    if (count > 1) vm.Stack().discard(count - 1);
    vm.Register(ZELregister::Argument).SetIntegerBytes(offset);
    vm.AskHost(ZELgroup::HostConnection, ZELrequest::Mark, 1);
}

// ---------------------------------------------------------------- modes and credentials

void Credential(ZELmci& vm, const char* keyword) {
    const int32_t count = vm.Pop();
    vm.Register(ZELregister::Credential::Which).Clear();
    if (count >= 1) vm.Register(ZELregister::Credential::Which) = vm.PopString();
    if (count > 1) vm.Stack().discard(count - 1);
    vm.TextAnswer(ZELgroup::HostConnection, keyword, 1);
}

void SetCredential(ZELmci& vm, const char* keyword) {
    vm.Register(ZELregister::Credential::Which) = vm.PopString();
    vm.Register(ZELregister::Credential::Value) = vm.PopString();
    vm.AskHost(ZELgroup::HostConnection, keyword, 2);
}

void mci_GETUSERNAME(ZELmci& vm) { Credential(vm, ZELrequest::GetUserName); }

void mci_GETPASSWORD(ZELmci& vm) { Credential(vm, ZELrequest::GetPassword); }

void mci_SETUSERNAME(ZELmci& vm) { SetCredential(vm, ZELrequest::SetUserName); }

void mci_SETPASSWORD(ZELmci& vm) { SetCredential(vm, ZELrequest::SetPassword); }

// The application answers the number of modes in register 0 and the modes in
// registers 1 to n; they go into the array's elements 1 to n.
void mci_GETALLMODES(ZELmci& vm) {
    const int32_t countVariable = vm.Pop();
    const int32_t head = vm.Pop();
    if (!vm.AskHost(ZELgroup::HostConnection, ZELrequest::GetAllModes, 0)) {
        vm.WriteInteger(countVariable, 0);
        vm.Push(False);
        return;
    }
    const int32_t modes = vm.Register(ZELregister::AllModes::Count).IntegerBytes();
    ZELarray array = vm.ArrayAt(head);
    if (!array.IsStringArray()) {
        vm.Fault(ZELerror::FatalInternal, "ZELrteng - GETALLMODES without a string array at data offset %" PRId32, head);
        return;
    }
    bool complete = true;
    for (int32_t i = 1; i <= modes && ZELregister::AllModes::FirstMode + i - 1 < vm.Host().RegisterCount; ++i) {
        const int32_t index[] = {i};
        const ZELstring& named = vm.Register(ZELregister::AllModes::FirstMode + i - 1);
        char* element = array.ElementAt(index);
        if (element == nullptr) {
            vm.SetError(ZELerror::IndexOutOfBounds);
            complete = false;
            continue;
        }
        ZELstring mode;
        mode.Clear();
        mode.SetBytes(named.Data(), named.Length());
        std::memcpy(element, &mode, sizeof mode);
    }
    vm.WriteInteger(countVariable, modes);
    vm.Push(complete ? True : False);
}

// ---------------------------------------------------------------- replies and reports

void mci_FUNBUSY(ZELmci& vm) { vm.IntegerRequest(ZELgroup::Replies, ZELrequest::FunBusy); }

void mci_ORDERED(ZELmci& vm) {
    const int32_t value = vm.Pop();
    if (value < 0 || value >= int32_t(std::size(kOrderedWords))) {
        vm.SetError(ZELerror::ArgumentOutOfRange);
        return;
    }
    vm.Register(ZELregister::Argument) = kOrderedWords[value];
    vm.AskHost(ZELgroup::Replies, ZELrequest::Ordered, 1);
}

void mci_SETREPLY(ZELmci& vm) {
    vm.Register(ZELregister::SetReply::Ok).SetIntegerBytes(vm.Pop() != 0 ? True : False);
    vm.Register(ZELregister::SetReply::Text) = vm.PopString();
    vm.AskHost(ZELgroup::Replies, ZELrequest::SetReply, 2);
}

void mci_WAITREPLY(ZELmci& vm) {
    if (!vm.AskHost(ZELgroup::Replies, ZELrequest::WaitReply, 0) && vm.Host().LastError != 0) vm.SkipNextCheck();
}

// CNTRLD, or CNTRLD WAIT: the word itself arrives as an (empty) string.
void mci_CNTRLD(ZELmci& vm) {
    const int32_t count = vm.Pop();
    vm.Stack().discard(count);
    vm.Register(ZELregister::Argument).SetIntegerBytes(count >= 1 ? True : False);
    vm.AskHost(ZELgroup::Replies, ZELrequest::CntrlD, 1);
}

void mci_PARAMISS(ZELmci& vm) { vm.SwitchRequest(ZELgroup::Reports, ZELrequest::ParaMiss); }

void mci_REPORT(ZELmci& vm) { vm.SwitchRequest(ZELgroup::Reports, ZELrequest::Report); }

// ---------------------------------------------------------------- DOCMD

// The command string names the request; its values go into registers 0 to
// n - 1, strings as text and everything else as integers.
void mci_DOCMD(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t values = (count - 1) / 2;
    if (values > vm.Host().RegisterCount) {
        vm.Stack().discard(count);
        vm.SetError(ZELerror::TooManyDoCommandValues);
        return;
    }
    const ZELstring command = vm.PopString();
    for (int32_t i = 0; i < values; ++i) {
        int32_t integer;
        ZELstring text;
        ZELstring& value = vm.Register(ZELregister::DoCommand::FirstValue + i);
        if (vm.PopTyped(integer, text) == ZELmci::TypeString)
            value = text;
        else
            value.SetIntegerBytes(integer);
    }
    vm.Stack().discard((count - 1) % 2);
    if (!vm.Host().HostRequest(ZELgroup::DoCommand, command, values)) vm.SetError(ZELerror::General);
}

void mci_DOCMDSETATTR(ZELmci& vm) {
    const int32_t attribute = vm.Pop();
    int32_t integer;
    ZELstring text;
    const int32_t type = vm.PopTyped(integer, text);
    const int32_t index = ZELregister::DoCommand::OfAttribute(attribute);
    if (attribute < 1 || index >= vm.Host().RegisterCount) {
        vm.SetError(ZELerror::DoCommandIndex);
        return;
    }
    if (type == ZELmci::TypeString)
        vm.Register(index) = text;
    else
        vm.Register(index).SetIntegerBytes(integer);
}

void mci_DOCMDGETATTR(ZELmci& vm) {
    const int32_t attribute = vm.Pop();
    const int32_t type = vm.Pop();
    const int32_t variable = vm.Pop();
    const int32_t index = ZELregister::DoCommand::OfAttribute(attribute);
    if (attribute < 1 || index >= vm.Host().RegisterCount) {
        vm.SetError(ZELerror::General);
        return;
    }
    if (type == ZELmci::TypeString)
        vm.StoreString(variable, vm.Register(index));
    else
        vm.WriteInteger(variable, vm.Register(index).IntegerBytes());
}

// ---------------------------------------------------------------- RESOLVEIP

// The official name of a host and its aliases; the text itself when the
// resolver does not know it, without an error.
void mci_RESOLVEIP(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring address = vm.PopString();
    const int32_t head = count >= 2 ? vm.Pop() : -1;
    if (count > 2) vm.Stack().discard(count - 2);

    ZELstring result = address;
    hostent entry{};
    hostent* found = nullptr;
    int lookupError = 0;
    std::vector<char> buffer(8192);
    while (gethostbyname_r(address.c_str(), &entry, buffer.data(), buffer.size(), &found,
                           &lookupError) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (found != nullptr && found->h_name != nullptr) {
        result = found->h_name;
        ZELarray array = head >= 0 ? vm.ArrayAt(head) : ZELarray(nullptr, 0);
        for (int32_t i = 0; array.IsStringArray() && found->h_aliases != nullptr &&
                            found->h_aliases[i] != nullptr;
             ++i) {
            const int32_t index[] = {i};
            char* element = array.ElementAt(index);
            if (element == nullptr) continue;
            ZELstring alias;
            alias.Clear();
            alias = found->h_aliases[i];
            std::memcpy(element, &alias, sizeof alias);
        }
    }
    vm.PushString(result);
}

}  // namespace

std::span<const ZELmcirow> zelmci::HostKeywords() {
    static const ZELmcirow rows[] = {
        {OP_MODE, mci_MODE},
        {OP_HOSTCMD, mci_HOSTCMD},
        {OP_HOSTCMDTO, mci_HOSTCMDTO},
        {OP_BREAK, mci_BREAK},
        {OP_SCAN, mci_SCAN},
        {OP_REPLY, mci_REPLY},
        {OP_REPLYLEN, mci_REPLYLEN},
        {OP_WAITFOR, mci_WAITFOR},
        {OP_LOGON, mci_LOGON},
        {OP_LOGOFF, mci_LOGOFF},
        {OP_SEND, mci_SEND},
        {OP_SENDWAITFOR, mci_SENDWAITFOR},
        {OP_MARK, mci_MARK},
        {OP_CONNECT, mci_CONNECT},
        {OP_DISCONNECT, mci_DISCONNECT},
        {OP_GETUSERNAME, mci_GETUSERNAME},
        {OP_SETUSERNAME, mci_SETUSERNAME},
        {OP_GETPASSWORD, mci_GETPASSWORD},
        {OP_SETPASSWORD, mci_SETPASSWORD},
        {OP_GETMODE, mci_GETMODE},
        {OP_GETALLMODES, mci_GETALLMODES},
        {OP_FUNBUSY, mci_FUNBUSY},
        {OP_ORDERED, mci_ORDERED},
        {OP_SETREPLY, mci_SETREPLY},
        {OP_WAITREPLY, mci_WAITREPLY},
        {OP_CNTRLD, mci_CNTRLD},
        {OP_PARAMISS, mci_PARAMISS},
        {OP_REPORT, mci_REPORT},
        {OP_EXEC, mci_EXEC},
        {OP_DOCMD, mci_DOCMD},
        {OP_DOCMDSETATTR, mci_DOCMDSETATTR},
        {OP_DOCMDGETATTR, mci_DOCMDGETATTR},
        {OP_RESOLVEIP, mci_RESOLVEIP},
    };
    return rows;
}
