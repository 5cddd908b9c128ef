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
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "Zelmagic_opcodes.h"
#include "zel.h"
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

const ZELrteng::HandlerRow kHostHandlers[] = {
    {OP_MODE, &ZELrteng::Instruction<&ZELrteng::mci_MODE>},
    {OP_HOSTCMD, &ZELrteng::Instruction<&ZELrteng::mci_HOSTCMD>},
    {OP_HOSTCMDTO, &ZELrteng::Instruction<&ZELrteng::mci_HOSTCMDTO>},
    {OP_BREAK, &ZELrteng::Instruction<&ZELrteng::mci_BREAK>},
    {OP_SCAN, &ZELrteng::Instruction<&ZELrteng::mci_SCAN>},
    {OP_REPLY, &ZELrteng::Instruction<&ZELrteng::mci_REPLY>},
    {OP_REPLYLEN, &ZELrteng::Instruction<&ZELrteng::mci_REPLYLEN>},
    {OP_WAITFOR, &ZELrteng::Instruction<&ZELrteng::mci_WAITFOR>},
    {OP_LOGON, &ZELrteng::Instruction<&ZELrteng::mci_LOGON>},
    {OP_LOGOFF, &ZELrteng::Instruction<&ZELrteng::mci_LOGOFF>},
    {OP_SEND, &ZELrteng::Instruction<&ZELrteng::mci_SEND>},
    {OP_SENDWAITFOR, &ZELrteng::Instruction<&ZELrteng::mci_SENDWAITFOR>},
    {OP_MARK, &ZELrteng::Instruction<&ZELrteng::mci_MARK>},
    {OP_CONNECT, &ZELrteng::Instruction<&ZELrteng::mci_CONNECT>},
    {OP_DISCONNECT, &ZELrteng::Instruction<&ZELrteng::mci_DISCONNECT>},
    {OP_GETUSERNAME, &ZELrteng::Instruction<&ZELrteng::mci_GETUSERNAME>},
    {OP_SETUSERNAME, &ZELrteng::Instruction<&ZELrteng::mci_SETUSERNAME>},
    {OP_GETPASSWORD, &ZELrteng::Instruction<&ZELrteng::mci_GETPASSWORD>},
    {OP_SETPASSWORD, &ZELrteng::Instruction<&ZELrteng::mci_SETPASSWORD>},
    {OP_GETMODE, &ZELrteng::Instruction<&ZELrteng::mci_GETMODE>},
    {OP_GETALLMODES, &ZELrteng::Instruction<&ZELrteng::mci_GETALLMODES>},
    {OP_FUNBUSY, &ZELrteng::Instruction<&ZELrteng::mci_FUNBUSY>},
    {OP_ORDERED, &ZELrteng::Instruction<&ZELrteng::mci_ORDERED>},
    {OP_SETREPLY, &ZELrteng::Instruction<&ZELrteng::mci_SETREPLY>},
    {OP_WAITREPLY, &ZELrteng::Instruction<&ZELrteng::mci_WAITREPLY>},
    {OP_CNTRLD, &ZELrteng::Instruction<&ZELrteng::mci_CNTRLD>},
    {OP_PARAMISS, &ZELrteng::Instruction<&ZELrteng::mci_PARAMISS>},
    {OP_REPORT, &ZELrteng::Instruction<&ZELrteng::mci_REPORT>},
    {OP_EXEC, &ZELrteng::Instruction<&ZELrteng::mci_EXEC>},
    {OP_DOCMD, &ZELrteng::Instruction<&ZELrteng::mci_DOCMD>},
    {OP_DOCMDSETATTR, &ZELrteng::Instruction<&ZELrteng::mci_DOCMDSETATTR>},
    {OP_DOCMDGETATTR, &ZELrteng::Instruction<&ZELrteng::mci_DOCMDGETATTR>},
    {OP_RESOLVEIP, &ZELrteng::Instruction<&ZELrteng::mci_RESOLVEIP>},
};

// The words of the ORDERED switch, by the value the compiler pushes.
const char* const kOrderedWords[] = {"OFF", "ON", "ALL"};

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::HostHandlers() { return kHostHandlers; }

// ---------------------------------------------------------------- requests

ZELstring& ZELrteng::Register(int32_t i) { return host->Registers[size_t(i)]; }

bool ZELrteng::AskHost(int32_t group, const char* keyword, int32_t count) {
    if (host->HostRequest(group, ZELstring(keyword), count)) return true;
    SetError(ZELerror::General);
    return false;
}

void ZELrteng::PlainRequest(int32_t group, const char* keyword) { AskHost(group, keyword, 0); }

void ZELrteng::TextRequest(int32_t group, const char* keyword) {
    Register(ZELregister::Argument) = PopString();
    AskHost(group, keyword, 1);
}

void ZELrteng::IntegerRequest(int32_t group, const char* keyword) {
    Register(ZELregister::Argument).SetIntegerBytes(Pop());
    AskHost(group, keyword, 1);
}

// ON and OFF travel as the booleans TRUE and FALSE.
void ZELrteng::SwitchRequest(int32_t group, const char* keyword) {
    Register(ZELregister::Argument).SetIntegerBytes(Pop() != 0 ? True : False);
    AskHost(group, keyword, 1);
}

void ZELrteng::OptionalTextRequest(int32_t group, const char* keyword) {
    const int32_t count = Pop();
    Register(ZELregister::Argument).Clear();
    if (count >= 1) Register(ZELregister::Argument) = PopString();
    if (count > 1) valueStack->discard(count - 1);
    AskHost(group, keyword, 1);
}

void ZELrteng::TextAnswer(int32_t group, const char* keyword, int32_t count) {
    if (AskHost(group, keyword, count))
        PushString(Register(ZELregister::Answer));
    else
        PushString(ZELstring());
}

void ZELrteng::IntegerAnswer(int32_t group, const char* keyword, int32_t count) {
    Push(AskHost(group, keyword, count) ? Register(ZELregister::Answer).IntegerBytes() : 0);
}

// ---------------------------------------------------------------- arguments

int32_t ZELrteng::PopTyped(int32_t& integer, ZELstring& text) {
    const int32_t type = Pop();
    integer = 0;
    text.Clear();
    if (type == TypeString)
        text = PopString();
    else
        integer = Pop();
    return type;
}


// ---------------------------------------------------------------- session

void ZELrteng::mci_MODE() { TextRequest(ZELgroup::HostConnection, ZELrequest::Mode); }

void ZELrteng::mci_BREAK() { PlainRequest(ZELgroup::HostConnection, ZELrequest::Break); }

void ZELrteng::mci_LOGOFF() { PlainRequest(ZELgroup::HostConnection, ZELrequest::Logoff); }

void ZELrteng::mci_EXEC() { TextRequest(ZELgroup::Execute, ZELrequest::Execute); }

void ZELrteng::mci_DISCONNECT() { OptionalTextRequest(ZELgroup::HostConnection, ZELrequest::Disconnect); }

void ZELrteng::mci_GETMODE() { TextAnswer(ZELgroup::HostConnection, ZELrequest::GetMode, 0); }

void ZELrteng::mci_REPLYLEN() { IntegerAnswer(ZELgroup::HostConnection, ZELrequest::ReplyLen, 0); }

void ZELrteng::mci_REPLY() {
    Register(ZELregister::Reply::Line).SetIntegerBytes(Pop());
    TextAnswer(ZELgroup::HostConnection, ZELrequest::Reply, 1);
}

// The values as text, joined without separators; a piece that would take the
// command beyond 255 characters raises 700 and nothing is sent.
void ZELrteng::mci_HOSTCMD() {
    const int32_t count = Pop();
    ZELstring command, piece;
    bool tooLong = false;
    for (int32_t i = 0; i < count / 2; ++i) {
        PopAsText(piece);
        if (command.Length() + piece.Length() > ZELstring::MaxLength) {
            SetError(ZELerror::StringTooLong);
            tooLong = true;
            continue;
        }
        command.Append(piece);
    }
    valueStack->discard(count % 2);
    if (tooLong) return;
    Register(ZELregister::Argument) = command;
    AskHost(ZELgroup::HostConnection, ZELrequest::HostCmd, 1);
}

void ZELrteng::mci_HOSTCMDTO() {
    const int32_t count = Pop();
    const int32_t total = count >= 1 ? Pop() : 0;
    const int32_t inactivity = count >= 2 ? Pop() : 0;
    if (count > 2) valueStack->discard(count - 2);
    Register(ZELregister::HostCmdTimeout::Total).SetIntegerBytes(total);
    Register(ZELregister::HostCmdTimeout::Inactivity).SetIntegerBytes(inactivity);
    AskHost(ZELgroup::HostConnection, ZELrequest::HostCmdTimeout, 2);
}

void ZELrteng::mci_SCAN() {
    const int32_t count = Pop();
    Register(ZELregister::Scan::Text) = count >= 1 ? PopString() : ZELstring();
    const int32_t column = count >= 2 ? Pop() : -1;
    if (count > 2) valueStack->discard(count - 2);
    if (!AskHost(ZELgroup::HostConnection, ZELrequest::Scan, 1)) {
        Push(0);
        return;
    }
    if (column >= 0) WriteInteger(column, Register(ZELregister::Scan::Column).IntegerBytes());
    Push(Register(ZELregister::Scan::Line).IntegerBytes());
}

// LOGON and CONNECT empty all their registers and fill those of the
// arguments given; the count tells the application how many there are.
void ZELrteng::mci_LOGON() {
    const int32_t count = Pop();
    constexpr int32_t Fields = ZELregister::Logon::Fields;
    for (int32_t i = 0; i < Fields; ++i) Register(ZELregister::Logon::First + i).Clear();
    const int32_t given = count < Fields ? count : Fields;
    for (int32_t i = 0; i < given; ++i) Register(ZELregister::Logon::First + i) = PopString();
    valueStack->discard(count - given);
    AskHost(ZELgroup::HostConnection, ZELrequest::Logon, given);
}

void ZELrteng::mci_CONNECT() {
    const int32_t count = Pop();
    constexpr int32_t Fields = ZELregister::Connect::Fields;
    for (int32_t i = 0; i < Fields; ++i) Register(ZELregister::Connect::First + i).Clear();
    const int32_t given = count < Fields ? count : Fields;
    for (int32_t i = 0; i < given; ++i) Register(ZELregister::Connect::First + i) = PopString();
    valueStack->discard(count - given);
    AskHost(ZELgroup::HostConnection, ZELrequest::Connect, given);
}

// Data to send: strings as they are, integers as one character (the low
// byte). Data beyond 255 characters raises 700 and nothing is sent.
void ZELrteng::mci_SEND() {
    const int32_t count = Pop();
    ZELstring& data = Register(ZELregister::Argument);
    data.Clear();
    bool tooLong = false;
    for (int32_t i = 0; i < count / 2; ++i) {
        int32_t integer;
        ZELstring text;
        if (PopTyped(integer, text) == TypeString) {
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
    valueStack->discard(count % 2);
    if (tooLong) {
        SetError(ZELerror::StringTooLong);
        return;
    }
    AskHost(ZELgroup::HostConnection, ZELrequest::Send, 1);
}

bool ZELrteng::PatternsIntoRegisters(int32_t count, int32_t first) {
    bool sound = true;
    for (int32_t i = 0; i < count; ++i) {
        int32_t integer;
        ZELstring text;
        ZELstring& pattern = Register(first + i);
        if (PopTyped(integer, text) == TypeString) {
            pattern = text;
            if (text.IsEmpty()) sound = false;
        } else {
            const char byte = char(integer & 0xFF);
            pattern.SetBytes(&byte, 1);
        }
    }
    if (!sound) SetError(ZELerror::BadPattern);
    return sound;
}

// A refused wait with a code of the application's own is reported by the
// error flag only: the engine does not ask the host about it again.
void ZELrteng::WaitAnswer(const char* keyword, int32_t count) {
    if (AskHost(ZELgroup::HostConnection, keyword, count)) {
        Push(Register(ZELregister::WaitFor::Matched).IntegerBytes());
        return;
    }
    if (host->LastError != 0) skipNextCheck = true;
    Push(0);
}

void ZELrteng::mci_WAITFOR() {
    const int32_t count = Pop();
    const int32_t patterns = (count - 1) / 2;
    Register(ZELregister::WaitFor::Timeout).SetIntegerBytes(Pop());
    Register(ZELregister::WaitFor::PatternCount).SetIntegerBytes(patterns);
    if (host->RegisterCount - ZELregister::WaitFor::FirstPattern < patterns) {
        valueStack->discard(count - 1);
        SetError(ZELerror::TooManyPatterns);
        Push(0);
        return;
    }
    const bool sound = PatternsIntoRegisters(patterns, ZELregister::WaitFor::FirstPattern);
    valueStack->discard((count - 1) % 2);
    if (!sound) {
        Push(0);
        return;
    }
    WaitAnswer(ZELrequest::WaitFor, ZELregister::WaitFor::FirstPattern + patterns);
}

void ZELrteng::mci_SENDWAITFOR() {
    const int32_t count = Pop();
    const int32_t patterns = (count - 3) / 2;
    if (host->RegisterCount - ZELregister::SendWaitFor::FirstPattern < patterns) {
        valueStack->discard(count);
        SetError(ZELerror::TooManyPatterns);
        Push(0);
        return;
    }
    int32_t integer;
    ZELstring text;
    if (PopTyped(integer, text) == TypeString) {
        Register(ZELregister::SendWaitFor::Data) = text;
    } else {
        const char byte = char(integer & 0xFF);
        Register(ZELregister::SendWaitFor::Data).SetBytes(&byte, 1);
    }
    Register(ZELregister::SendWaitFor::Timeout).SetIntegerBytes(Pop());
    Register(ZELregister::SendWaitFor::PatternCount).SetIntegerBytes(patterns);
    const bool sound = PatternsIntoRegisters(patterns, ZELregister::SendWaitFor::FirstPattern);
    valueStack->discard((count - 3) % 2);
    if (!sound) {
        Push(0);
        return;
    }
    WaitAnswer(ZELrequest::SendWaitFor, ZELregister::SendWaitFor::FirstPattern + patterns);
}

void ZELrteng::mci_MARK() {
    const int32_t count = Pop();
    const int32_t offset = count >= 1 ? Pop() : 0;
    if (count > 1) valueStack->discard(count - 1);
    Register(ZELregister::Argument).SetIntegerBytes(offset);
    AskHost(ZELgroup::HostConnection, ZELrequest::Mark, 1);
}

// ---------------------------------------------------------------- modes and credentials

void ZELrteng::Credential(const char* keyword) {
    const int32_t count = Pop();
    Register(ZELregister::Credential::Which).Clear();
    if (count >= 1) Register(ZELregister::Credential::Which) = PopString();
    if (count > 1) valueStack->discard(count - 1);
    TextAnswer(ZELgroup::HostConnection, keyword, 1);
}

void ZELrteng::SetCredential(const char* keyword) {
    Register(ZELregister::Credential::Which) = PopString();
    Register(ZELregister::Credential::Value) = PopString();
    AskHost(ZELgroup::HostConnection, keyword, 2);
}

void ZELrteng::mci_GETUSERNAME() { Credential(ZELrequest::GetUserName); }

void ZELrteng::mci_GETPASSWORD() { Credential(ZELrequest::GetPassword); }

void ZELrteng::mci_SETUSERNAME() { SetCredential(ZELrequest::SetUserName); }

void ZELrteng::mci_SETPASSWORD() { SetCredential(ZELrequest::SetPassword); }

// The application answers the number of modes in register 0 and the modes in
// registers 1 to n; they go into the array's elements 1 to n.
void ZELrteng::mci_GETALLMODES() {
    const int32_t countVariable = Pop();
    const int32_t head = Pop();
    if (!AskHost(ZELgroup::HostConnection, ZELrequest::GetAllModes, 0)) {
        WriteInteger(countVariable, 0);
        Push(False);
        return;
    }
    const int32_t modes = Register(ZELregister::AllModes::Count).IntegerBytes();
    ZELarray array = ArrayAt(head);
    if (!array.IsStringArray()) {
        Fault(ZELerror::FatalInternal, "ZELrteng - GETALLMODES without a string array at data offset %" PRId32, head);
        return;
    }
    bool complete = true;
    for (int32_t i = 1; i <= modes && ZELregister::AllModes::FirstMode + i - 1 < host->RegisterCount; ++i) {
        const int32_t index[] = {i};
        const ZELstring& named = Register(ZELregister::AllModes::FirstMode + i - 1);
        char* element = array.ElementAt(index);
        if (element == nullptr) {
            SetError(ZELerror::IndexOutOfBounds);
            complete = false;
            continue;
        }
        ZELstring mode;
        mode.Clear();
        mode.SetBytes(named.Data(), named.Length());
        std::memcpy(element, &mode, sizeof mode);
    }
    WriteInteger(countVariable, modes);
    Push(complete ? True : False);
}

// ---------------------------------------------------------------- replies and reports

void ZELrteng::mci_FUNBUSY() { IntegerRequest(ZELgroup::Replies, ZELrequest::FunBusy); }

void ZELrteng::mci_ORDERED() {
    const int32_t value = Pop();
    if (value < 0 || value >= int32_t(std::size(kOrderedWords))) {
        SetError(ZELerror::ArgumentOutOfRange);
        return;
    }
    Register(ZELregister::Argument) = kOrderedWords[value];
    AskHost(ZELgroup::Replies, ZELrequest::Ordered, 1);
}

void ZELrteng::mci_SETREPLY() {
    Register(ZELregister::SetReply::Ok).SetIntegerBytes(Pop() != 0 ? True : False);
    Register(ZELregister::SetReply::Text) = PopString();
    AskHost(ZELgroup::Replies, ZELrequest::SetReply, 2);
}

void ZELrteng::mci_WAITREPLY() {
    if (!AskHost(ZELgroup::Replies, ZELrequest::WaitReply, 0) && host->LastError != 0) skipNextCheck = true;
}

// CNTRLD, or CNTRLD WAIT: the word itself arrives as an (empty) string.
void ZELrteng::mci_CNTRLD() {
    const int32_t count = Pop();
    valueStack->discard(count);
    Register(ZELregister::Argument).SetIntegerBytes(count >= 1 ? True : False);
    AskHost(ZELgroup::Replies, ZELrequest::CntrlD, 1);
}

void ZELrteng::mci_PARAMISS() { SwitchRequest(ZELgroup::Reports, ZELrequest::ParaMiss); }

void ZELrteng::mci_REPORT() { SwitchRequest(ZELgroup::Reports, ZELrequest::Report); }

// ---------------------------------------------------------------- DOCMD

// The command string names the request; its values go into registers 0 to
// n - 1, strings as text and everything else as integers.
void ZELrteng::mci_DOCMD() {
    const int32_t count = Pop();
    const int32_t values = (count - 1) / 2;
    if (values > host->RegisterCount) {
        valueStack->discard(count);
        SetError(ZELerror::TooManyDoCommandValues);
        return;
    }
    const ZELstring command = PopString();
    for (int32_t i = 0; i < values; ++i) {
        int32_t integer;
        ZELstring text;
        ZELstring& value = Register(ZELregister::DoCommand::FirstValue + i);
        if (PopTyped(integer, text) == TypeString)
            value = text;
        else
            value.SetIntegerBytes(integer);
    }
    valueStack->discard((count - 1) % 2);
    if (!host->HostRequest(ZELgroup::DoCommand, command, values)) SetError(ZELerror::General);
}

void ZELrteng::mci_DOCMDSETATTR() {
    const int32_t attribute = Pop();
    int32_t integer;
    ZELstring text;
    const int32_t type = PopTyped(integer, text);
    const int32_t index = ZELregister::DoCommand::OfAttribute(attribute);
    if (attribute < 1 || index >= host->RegisterCount) {
        SetError(ZELerror::DoCommandIndex);
        return;
    }
    if (type == TypeString)
        Register(index) = text;
    else
        Register(index).SetIntegerBytes(integer);
}

void ZELrteng::mci_DOCMDGETATTR() {
    const int32_t attribute = Pop();
    const int32_t type = Pop();
    const int32_t variable = Pop();
    const int32_t index = ZELregister::DoCommand::OfAttribute(attribute);
    if (attribute < 1 || index >= host->RegisterCount) {
        SetError(ZELerror::General);
        return;
    }
    if (type == TypeString)
        StoreString(variable, Register(index));
    else
        WriteInteger(variable, Register(index).IntegerBytes());
}

// ---------------------------------------------------------------- RESOLVEIP

// The official name of a host and its aliases; the text itself when the
// resolver does not know it, without an error.
void ZELrteng::mci_RESOLVEIP() {
    const int32_t count = Pop();
    const ZELstring address = PopString();
    const int32_t head = count >= 2 ? Pop() : -1;
    if (count > 2) valueStack->discard(count - 2);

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
        ZELarray array = head >= 0 ? ArrayAt(head) : ZELarray(nullptr, 0);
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
    PushString(result);
}
