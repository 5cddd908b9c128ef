// Keywords that the application carries out: connecting to the network
// element and talking to it, user names and passwords, operating modes, the
// reply-handling and report switches, the terminal's mark and lines, the
// capture log. Each handler takes its parameters, writes the arguments into
// the host's registers (texts as texts, integers as their four bytes), asks
// the host by request class and name, and reads the answer back from the
// registers. A refused request raises the error flags and keeps the code the
// application left, so IFERROR and the error-code keywords see why.
//
// The helpers at the top serve every forwarding keyword, the screen and file
// keywords too.
#include "Kairteng.h"

#include "zel.h"
#include "zel_codes.h"
#include "zel_registers.h"

#include <algorithm>
#include <cinttypes>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int32_t SeverityOfFaults = KAIseverity::Keyword;

}  // namespace

// ---------------------------------------------------------------- shared helpers

ZELstring& KAIrteng::Register(int32_t index) { return host->Registers[size_t(index)]; }

// The handlers write their arguments into the registers first and pass as count how many of them
// the application is to read. The answer registers are worth reading only after true: after a
// refusal they may still hold the arguments just written.
bool KAIrteng::AskHost(int32_t requestClass, const char* name, int32_t count) {
    if (host->HostRequest(requestClass, ZELstring(name), count)) return true;
    SetError(ZELerror::General);
    return false;
}

// For keywords that take nothing from the line. ScanIdentifier gives the length of the name at
// position, so the result is the first place after it, and the handler must store that in position
// itself.
int32_t KAIrteng::PastName(ZELstring* line, int32_t position) {
    ZELstring name;
    return position + ScanIdentifier(line, name, position);
}

// With countMessage set, count is a format whose %s takes that message's text, as in "%s -
// @CONNECT". With 0 it is the finished sentence, and it goes through "%s" so that a percent sign
// in it would not be read as a format.
void KAIrteng::CountFault(const KAIfaulttexts& texts) {
    if (texts.countMessage != 0)
        ReportFormatted(ZELerror::KavaneParameterSyntax, SeverityOfFaults, texts.count,
                        MessageText(texts.countMessage).c_str());
    else
        ReportFormatted(ZELerror::KavaneParameterSyntax, SeverityOfFaults, "%s", texts.count);
}

// number counts from 1. A keyword that gave no evaluate text gets its count text instead, so the
// null pointer is not used as a format.
void KAIrteng::EvaluateFault(const KAIfaulttexts& texts, int32_t number) {
    if (texts.evaluate == nullptr) {
        CountFault(texts);
        return;
    }
    ReportFormatted(ZELerror::KavaneParse, SeverityOfFaults, texts.evaluate, int(number));
}

// Takes the parameters unevaluated, as the script wrote them, for keywords that need a variable's
// name or a bare word; the others pass the result on to EvaluateRawList. position must stand on
// the keyword's name. It stays there when the list cannot be read, but has already moved past the
// list when only the number of parameters is wrong.
bool KAIrteng::TakeRawList(ZELstring* line, int32_t& position, int32_t min, int32_t max,
                           bool bracketsRequired, const KAIfaulttexts& texts, std::vector<ZELstring>& raw) {
    raw.clear();
    ZELstring name;
    const int32_t nameLength = ScanIdentifier(line, name, position);
    int32_t n = 0;
    const int32_t length = EvaluateParameters(line, &n, position, &name);
    // Zero is a list that could not be read. A negative length is a keyword without a usable
    // bracket list, which passes only where the brackets may be left out.
    if (length == 0 || (length < 0 && bracketsRequired)) {
        CountFault(texts);
        return false;
    }
    // A positive length is counted from the start of the name and so covers name and list
    // together; without brackets only the name is stepped over.
    position += length < 0 ? nameLength : length;
    // The values leave the stack before their number is checked. Otherwise a wrong count would
    // leave them there for the next keyword to take as its own.
    raw = PopValues(n);
    if (n < min || n > max) {
        CountFault(texts);
        return false;
    }
    return true;
}

// Evaluates one raw text by way of the value stack: CheckParameters works on the top entry in
// place, and the result is copied from there. Both ways out discard that one entry, so the stack
// is as deep afterwards as before. On failure value is left as it was.
bool KAIrteng::EvaluateText(const ZELstring& raw, ZELstring& value) {
    valueStack->pushvalue(raw);
    if (CheckParameters(1, nullptr) != 1) {
        valueStack->discard(1);
        return false;
    }
    value = *valueStack->peekptr(0);
    valueStack->discard(1);
    return true;
}

// Replaces the raw texts by their values in place, starting at from, and stops at the first that
// fails; those before it are already replaced. The reported number counts from the start of the
// list, whatever from is: a failure at index 2 is reported as parameter 3.
bool KAIrteng::EvaluateRawList(std::vector<ZELstring>& raw, size_t from, const KAIfaulttexts& texts) {
    for (size_t i = from; i < raw.size(); ++i) {
        ZELstring value;
        if (!EvaluateText(raw[i], value)) {
            EvaluateFault(texts, int32_t(i) + 1);
            return false;
        }
        raw[i] = value;
    }
    return true;
}

// The counterpart of TakeRawList for keywords that want values only: EvaluateExpression reads and
// evaluates the whole list in one go, so the texts handed back need no further evaluation. On
// false the caller must stop, since values may be empty or have the wrong size.
bool KAIrteng::TakeOwnList(ZELstring* line, int32_t& position, int32_t min, int32_t max,
                           const KAIfaulttexts& texts, std::vector<ZELstring>& values) {
    values.clear();
    int32_t at = PastName(line, position);
    while (IsBlank(line->CharAt(at))) ++at;
    int32_t count = 0;
    // Works on the copy at, not on position, so a list that fails to evaluate leaves position on
    // the keyword's name.
    const int32_t consumed = EvaluateExpression(line, &count, at, 0, false);
    if (consumed < 0) {
        CountFault(texts);
        return false;
    }
    // Popped before the count check for the same reason as in TakeRawList: a wrong number of
    // values must not stay on the stack.
    values = PopValues(count);
    position = at + consumed;
    if (count < min || count > max) {
        CountFault(texts);
        return false;
    }
    return true;
}

// The top of the stack becomes element 0. The handlers use element 0 as the first parameter, so
// they rely on the parameters lying on the stack with the first one on top.
std::vector<ZELstring> KAIrteng::PopValues(int32_t n) {
    std::vector<ZELstring> values;
    // A negative n would turn into a huge size_t and make reserve throw; clamped to 0, it gives an
    // empty list, as the loop does not run either.
    values.reserve(size_t(std::max(n, int32_t(0))));
    for (int32_t i = 0; i < n; ++i) {
        // The copy comes before the discard because peekptr points at the stack's own entry.
        values.push_back(*valueStack->peekptr(0));
        valueStack->discard(1);
    }
    return values;
}

// For keywords whose parameters already lie evaluated on the stack with their number above them.
// It must run before PopValues, which would otherwise take the number for the first value;
// PopValues(PopCount()) keeps that order.
int32_t KAIrteng::PopCount() {
    int32_t count = 0;
    valueStack->popvalue(count);
    return count;
}

// Only the name at the start of raw counts; text after it is not looked at. Text that does not
// begin with a name gives null. A name not yet known is created with the current file and line as
// its origin, so a keyword can bring a variable into being even if its request is refused later.
ZEL_svariable* KAIrteng::VariableNamed(const ZELstring& raw) {
    ZELstring text = raw;
    ZELstring name;
    if (ScanIdentifier(&text, name, 0) == 0 || name.IsEmpty()) return nullptr;
    ZEL_svariable* variable = variables_.Find(name);
    return variable != nullptr ? variable : variables_.Create(name, state.currentFileId, state.currentLine);
}

// Gives the index of the matching word, or -1 once a fault has been reported, so callers just stop
// on a negative result. The fault text names parameter 1, so it suits only a keyword's first
// parameter, and texts.invalid must be set, with a %s for the value.
int32_t KAIrteng::BareWord(const ZELstring& raw, std::initializer_list<const char*> words,
                           const KAIfaulttexts& texts) {
    auto indexOf = [&words](const ZELstring& text) {
        int32_t index = 0;
        for (const char* word : words) {
            if (text.Equals(word)) return index;
            ++index;
        }
        return int32_t(-1);
    };
    // The text as written is tried before it is evaluated, so an unquoted on matches ON at once
    // and is not looked up as a variable. Only other texts are evaluated: a variable that holds
    // "off" matches OFF on the second try, at index 1 of ON and OFF.
    const int32_t asWritten = indexOf(raw.Upper());
    if (asWritten >= 0) return asWritten;
    ZELstring value;
    if (!EvaluateText(raw, value)) {
        EvaluateFault(texts, 1);
        return -1;
    }
    const int32_t evaluated = indexOf(value.Upper());
    if (evaluated < 0) ReportFormatted(ZELerror::KavaneParse, SeverityOfFaults, texts.invalid, value.c_str());
    return evaluated;
}

// The true is the handler's own result and goes with the value left on the stack; handlers here
// that push nothing return false. That lets a function keyword end with one return.
bool KAIrteng::PushText(const ZELstring& text) {
    valueStack->pushvalue(text);
    return true;
}

// Used as PushAnswer(AskHost(...)): the request runs first, as the argument, and only then is the
// answer register read. A refusal pushes the empty text, so the expression around the keyword
// still finds a value.
bool KAIrteng::PushAnswer(bool answered) { return PushText(answered ? Register(ZELregister::Answer) : ZELstring()); }

namespace {

constexpr int32_t ClassConsole = ZELgroup::Console;
constexpr int32_t ClassTerminal = ZELgroup::Terminal;
constexpr int32_t ClassReplies = ZELgroup::Replies;
constexpr int32_t ClassReports = ZELgroup::Reports;
constexpr int32_t ClassConnection = ZELgroup::HostConnection;

// The script host knows no such request: the keyword only raises the error flags.
constexpr char ResponseTimeout[] = "RESPONSETO";

ZELstring Decimal(int32_t value) {
    ZELstring text;
    text.SetInteger(value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- user names and passwords

namespace {
// A password travels in register 1 only: no text reported here holds it.
void SendPassword(KAIrteng& engine, const ZELstring& kind, const ZELstring* password) {
    engine.Register(ZELregister::Credential::Which) = kind;
    // Without a password the register is cleared rather than left alone, or the text of an earlier
    // request would go out as the password.
    if (password != nullptr)
        engine.Register(ZELregister::Credential::Value) = *password;
    else
        engine.Register(ZELregister::Credential::Value).Clear();
    engine.AskHost(ClassConnection, ZELrequest::SetPassword, 2);
}
}  // namespace

bool KAIrteng::mci_RVXPWORD(ZELstring*, int32_t&, bool) {
    // The list has to live until SendPassword returns, because a pointer to its first element is
    // passed. No parameter at all is passed as null.
    const std::vector<ZELstring> values = PopValues(PopCount());
    SendPassword(*this, ZELstring("RVX"), values.empty() ? nullptr : &values[0]);
    return false;
}

bool KAIrteng::mci_SYSPWORD(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    SendPassword(*this, ZELstring("S12"), values.empty() ? nullptr : &values[0]);
    return false;
}

bool KAIrteng::mci_SETPASSWORD(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @SETPASSWORD parameter/s"}, values)) return false;
    // Here the script names the kind itself, where the two keywords above have it fixed.
    SendPassword(*this, values[0], &values[1]);
    return false;
}

// GETPASSWORD and GETUSERNAME ([value]): register 0 the value or cleared.
namespace {
bool AskWithOptionalValue(KAIrteng& engine, ZELstring* line, int32_t& position, const char* name,
                          const KAIrteng::KAIfaulttexts& texts) {
    std::vector<ZELstring> raw;
    // The brackets are required even when empty, so the name alone is a count fault. After a fault
    // nothing is pushed and the result is false.
    if (!engine.TakeRawList(line, position, 0, 1, true, texts, raw) || !engine.EvaluateRawList(raw, 0, texts))
        return false;
    if (raw.empty())
        engine.Register(ZELregister::Credential::Which).Clear();
    else
        engine.Register(ZELregister::Credential::Which) = raw[0];
    return engine.PushAnswer(engine.AskHost(ClassConnection, name, 1));
}
}  // namespace

bool KAIrteng::mci_GETPASSWORD(ZELstring* line, int32_t& position, bool) {
    return AskWithOptionalValue(*this, line, position, ZELrequest::GetPassword,
                                {"Error processing parameter for GETPASSWORD", 0,
                                 "Unable to evaluate parameter %d of GETPASSWORD"});
}

bool KAIrteng::mci_GETUSERNAME(ZELstring* line, int32_t& position, bool) {
    return AskWithOptionalValue(*this, line, position, ZELrequest::GetUserName,
                                {"Error processing parameter for GETUSERNAME", 0,
                                 "Unable to evaluate parameter %d of GETUSERNAME"});
}

bool KAIrteng::mci_SETUSERNAME(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @SETUSERNAME parameter/s"}, values)) return false;
    Register(ZELregister::Credential::Which) = values[0];
    Register(ZELregister::Credential::Value) = values[1];
    AskHost(ClassConnection, ZELrequest::SetUserName, 2);
    return false;
}

// ---------------------------------------------------------------- connections

bool KAIrteng::mci_CONNECT(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - @CONNECT", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter %d of @CONNECT"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 5, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // Only the registers of parameters that were given are written; the rest keep what they held.
    // The count in the request therefore matters: with two parameters two registers are filled and
    // the count is 2.
    for (size_t i = 0; i < raw.size(); ++i) Register(ZELregister::Connect::First + int32_t(i)) = raw[i];
    AskHost(ClassConnection, ZELrequest::Connect, int32_t(raw.size()));
    return false;
}

bool KAIrteng::mci_DISCONNECT(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter of @DISCONNECT", 0,
                              "Unable to evaluate parameter %d of @DISCONNECT"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // The count sent is 1 either way, so a missing parameter reaches the application as an empty
    // text, not as whatever the register held before.
    if (raw.empty())
        Register(ZELregister::Argument).Clear();
    else
        Register(ZELregister::Argument) = raw[0];
    AskHost(ClassConnection, ZELrequest::Disconnect, 1);
    return false;
}

bool KAIrteng::mci_LOGON(ZELstring* line, int32_t& position, bool) {
    // position moves before the request, so the line goes on after the keyword even when the
    // application refuses.
    position = PastName(line, position);
    AskHost(ClassConnection, ZELrequest::Logon, 0);
    return false;
}

bool KAIrteng::mci_LOGOFF(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    AskHost(ClassConnection, ZELrequest::Logoff, 0);
    return false;
}

bool KAIrteng::mci_BREAK(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    AskHost(ClassConnection, ZELrequest::Break, 0);
    return false;
}

bool KAIrteng::mci_DTRBREAK(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    // This one goes to the terminal class, whereas BREAK goes to the connection class.
    AskHost(ClassTerminal, ZELrequest::DtrBreak, 0);
    return false;
}

// BAUD (rate [, data bits [, parity [, unused]]]) or BAUD("rate,bits,parity").
bool KAIrteng::mci_BAUD(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - @BAUD", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter %d of @BAUD"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 4, false, texts, raw)) return false;
    // A bare EVEN, ODD or NONE in third place is a text, not a variable.
    if (raw.size() == 3 && raw[2].CharAt(0) != '"' && raw[2].CharAt(0) != '\'') {
        // This must come before EvaluateRawList, which would try to evaluate the bare word. It
        // applies only to a list of exactly three, and to whatever unquoted text stands third: a 2
        // becomes '2' and is still read as the number 2 further down.
        ZELstring quoted("'");
        quoted.Append(raw[2]);
        quoted.AppendChar('\'');
        raw[2] = quoted;
    }
    if (!EvaluateRawList(raw, 0, texts)) return false;

    std::vector<ZELstring> settings = raw;
    // A single parameter with a comma in it is the one-string form. A single one without a comma
    // is just the rate and skips the splitting.
    if (raw.size() == 1 && raw[0].FindChar(",", 1, true) >= 0) {
        settings.clear();
        ZELstring part;
        const ZELstring& text = raw[0];
        // The loop runs one step past the last character so that the end of the text closes the
        // last part as a comma would. "9600,8,EVEN" gives three parts; "9600,8," also gives three,
        // but the last is empty and is turned down below.
        for (int32_t i = 0; i <= text.Length(); ++i) {
            if (i < text.Length() && text.CharAt(i) != ',') {
                part.AppendChar(text.CharAt(i));
                continue;
            }
            part.Trim();
            settings.push_back(part);
            part.Clear();
        }
        bool complete = settings.size() == 3;
        for (const ZELstring& setting : settings) complete = complete && !setting.IsEmpty();
        if (!complete) {
            ReportError("Incorrect parameter string passed to @BAUD", ZELerror::KavaneParse, SeverityOfFaults);
            return false;
        }
    }

    Register(ZELregister::Baud::Rate).SetIntegerBytes(settings[0].ToInteger());
    // A setting the script left out is sent as -1, for the data bits as for the parity.
    Register(ZELregister::Baud::DataBits).SetIntegerBytes(settings.size() > 1 ? settings[1].ToInteger() : -1);
    int32_t parity = -1;
    if (settings.size() > 2) {
        const ZELstring word = settings[2].Upper();
        // Words become numbers: EVEN 2, ODD 1, NONE 0. Other text is taken as a number and passed
        // on without a range check.
        parity = word.Equals("EVEN") ? 2 : word.Equals("ODD") ? 1 : word.Equals("NONE") ? 0 : word.ToInteger();
    }
    Register(ZELregister::Baud::Parity).SetIntegerBytes(parity);
    // Asks the host directly, not through AskHost, so that a refusal sets BaudFailed where AskHost
    // would set the general code.
    if (!host->HostRequest(ClassConsole, ZELstring(ZELrequest::Baud), 3)) SetError(ZELerror::BaudFailed);
    return false;
}

// ---------------------------------------------------------------- modes

bool KAIrteng::mci_MODE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @MODE parameter"}, values)) return false;
    Register(ZELregister::Argument) = values[0];
    AskHost(ClassConnection, ZELrequest::Mode, 1);
    return false;
}

bool KAIrteng::mci_GETMODE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    // Both limits are 0 and brackets are required, so only GETMODE() with nothing inside passes.
    if (!TakeRawList(line, position, 0, 0, true, {"%s - GETMODE", ZELerror::KavaneEmptyParameters}, raw))
        return false;
    return PushAnswer(AskHost(ClassConnection, ZELrequest::GetMode, 0));
}

// ---------------------------------------------------------------- sending and waiting

// The values joined: a text that would reach 256 characters is not sent.
bool KAIrteng::mci_SEND(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, INT32_MAX, {"Error processing @SEND parameters"}, values)) return false;
    ZELstring joined;
    for (const ZELstring& value : values) {
        // Tested before the text is added, so nothing cut short is sent: 200 characters and 55
        // more still fit, 200 and 56 more set the error and the host is not asked.
        if (joined.Length() + value.Length() > ZELstring::MaxLength) {
            SetError(ZELerror::StringTooLong);
            return false;
        }
        joined.Append(value);
    }
    Register(ZELregister::Argument) = joined;
    AskHost(ClassConnection, ZELrequest::Send, 1);
    return false;
}

// A failed wait that the communications program gave a reason for has been
// told to the script through the error code: the engine does not stop to
// ask about it.
namespace {
// Tells whether the application left a code with its refusal. It has to be read straight after the
// failed request, before another one can change LastError.
bool CommsFailed(KAIrteng& engine) { return engine.host->LastError != 0; }
}  // namespace

// SENDWAITFOR (text, time-out, pattern [, pattern]): which pattern matched.
bool KAIrteng::mci_SENDWAITFOR(ZELstring*, int32_t&, bool wanted) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    int32_t matched = 0;
    bool patternsUsable = true;
    // The patterns start at index 2, after the text and the time-out. One empty pattern is enough
    // to drop the whole request, so the text is not sent either and the result stays 0.
    for (size_t i = 2; i < values.size(); ++i) patternsUsable = patternsUsable && !values[i].IsEmpty();
    if (!patternsUsable) {
        SetError(ZELerror::BadPattern);
    } else {
        const int32_t patterns = int32_t(values.size()) - 2;
        Register(ZELregister::SendWaitFor::Data) = values[0];
        Register(ZELregister::SendWaitFor::Timeout).SetIntegerBytes(values[1].ToInteger());
        Register(ZELregister::SendWaitFor::PatternCount).SetIntegerBytes(patterns);
        for (int32_t i = 0; i < patterns; ++i) Register(ZELregister::SendWaitFor::FirstPattern + i) = values[size_t(2 + i)];
        // The count covers the registers up to and including the last pattern: four values mean
        // two patterns, so FirstPattern + 2. The match is read only after success, which leaves 0
        // as the result of a refused request.
        if (AskHost(ClassConnection, ZELrequest::SendWaitFor, ZELregister::SendWaitFor::FirstPattern + patterns))
            matched = Register(ZELregister::SendWaitFor::Matched).IntegerBytes();
        else if (CommsFailed(*this))
            suppressCheckOnce = true;
    }
    // Used as a statement, the keyword leaves nothing on the stack; the error code and flags are
    // set the same way in both uses.
    if (!wanted) return false;
    return PushText(Decimal(matched));
}

// WAITFOR (pattern [, time-out]).
bool KAIrteng::mci_WAITFOR(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @WAITFOR", 0,
                              "Unable to evaluate parameter %d of @WAITFOR"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 2, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // Checked before any register is written, so an empty pattern does not reach the application.
    if (raw[0].IsEmpty()) {
        SetError(ZELerror::BadPattern);
        return false;
    }
    // A time-out the script left out is sent as 0.
    Register(ZELregister::WaitFor::Timeout).SetIntegerBytes(raw.size() > 1 ? raw[1].ToInteger() : 0);
    Register(ZELregister::WaitFor::PatternCount).SetIntegerBytes(1);
    Register(ZELregister::WaitFor::FirstPattern) = raw[0];
    if (AskHost(ClassConnection, ZELrequest::WaitFor, ZELregister::WaitFor::FirstPattern + 1))
        Register(ZELregister::WaitFor::Matched).Clear();
    else if (CommsFailed(*this))
        suppressCheckOnce = true;
    return false;
}

bool KAIrteng::mci_WAITREPLY(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    // Any refusal skips the next check, with or without a code from the application, unlike the
    // two waits above, which first look at LastError.
    if (!AskHost(ClassReplies, ZELrequest::WaitReply, 0)) suppressCheckOnce = true;
    return false;
}

// ---------------------------------------------------------------- switches for the communications program

bool KAIrteng::mci_CNTRLD(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - @CNTRLD", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter %d of @CNTRLD",
                              "Parameter 1 of @CNTRLD '%s' is invalid, if provided it must be WAIT"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw)) return false;
    if (!raw.empty() && BareWord(raw[0], {"WAIT"}, texts) < 0) return false;
    // The integer is -1 with WAIT and 0 without. BareWord has already stopped on any other word,
    // so the presence of a parameter is enough to tell.
    Register(ZELregister::Argument).SetIntegerBytes(raw.empty() ? 0 : -1);
    AskHost(ClassReplies, ZELrequest::CntrlD, 1);
    return false;
}

bool KAIrteng::mci_SETREPLY(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - SETREPLY", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter 1 of @SETREPLY",
                              "Parameter 1 of @SETREPLY '%s' is invalid, if provided it must be either OK or FAIL"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 2, 2, false, texts, raw)) return false;
    const int32_t word = BareWord(raw[0], {"OK", "FAIL"}, texts);
    if (word < 0) return false;
    ZELstring text;
    if (!EvaluateText(raw[1], text)) {
        // The evaluate text in texts is fixed to parameter 1, so a failure of the second parameter
        // needs its own message.
        ReportFormatted(ZELerror::KavaneParse, SeverityOfFaults, "Unable to evaluate parameter %d of @SETREPLY", 2);
        return false;
    }
    // BareWord gives the place in the list, OK 0 and FAIL 1, while the register wants 1 for OK and
    // 0 for FAIL, so the index cannot be sent as it is. Both parameters are settled before the
    // first register is written.
    Register(ZELregister::SetReply::Ok).SetIntegerBytes(word == 0 ? 1 : 0);
    Register(ZELregister::SetReply::Text) = text;
    AskHost(ClassReplies, ZELrequest::SetReply, 2);
    return false;
}

bool KAIrteng::mci_ORDERED(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - @ORDERED", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter %d of @ORDERED",
                              "Parameter 1 of ORDERED '%s' is invalid, if provided it must be either ON or OFF"};
    static const char* const words[] = {"ON", "OFF", "ALL"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 1, false, texts, raw)) return false;
    const int32_t word = BareWord(raw[0], {words[0], words[1], words[2]}, texts);
    if (word < 0) return false;
    // The word itself is sent, in the capitals of the table and not as the script wrote it.
    // BareWord is given the words in table order, so its index leads back to the right one.
    Register(ZELregister::Argument) = words[word];
    AskHost(ClassReplies, ZELrequest::Ordered, 1);
    return false;
}

// PARAMISS, REPORT and ESCKEY (ON or OFF): 1 or 0 in register 0.
namespace {
void SendSwitch(KAIrteng& engine, ZELstring* line, int32_t& position, int32_t requestClass, const char* name,
                const KAIrteng::KAIfaulttexts& texts) {
    std::vector<ZELstring> raw;
    if (!engine.TakeRawList(line, position, 1, 1, false, texts, raw)) return;
    const int32_t word = engine.BareWord(raw[0], {"ON", "OFF"}, texts);
    if (word < 0) return;
    // ON is index 0 in the list but 1 in the register, hence the comparison. A fault returns
    // before this point and leaves the application's switch as it was.
    engine.Register(ZELregister::Argument).SetIntegerBytes(word == 0 ? 1 : 0);
    engine.AskHost(requestClass, name, 1);
}
}  // namespace

bool KAIrteng::mci_PARAMISS(ZELstring* line, int32_t& position, bool) {
    SendSwitch(*this, line, position, ClassReports, ZELrequest::ParaMiss,
               {"%s - @PARAMISS", ZELerror::KavaneParameterSyntax, "Unable to evaluate parameter %d of @PARAMISS",
                "Parameter 1 of @PARAMISS '%s' is invalid, it must be either ON or OFF"});
    return false;
}

bool KAIrteng::mci_REPORT(ZELstring* line, int32_t& position, bool) {
    SendSwitch(*this, line, position, ClassReports, ZELrequest::Report,
               {"%s - @REPORT", ZELerror::KavaneParameterSyntax, "Unable to evaluate parameter %d of @REPORT",
                "Parameter 1 of @REPORT '%s' is invalid, it must be either ON or OFF"});
    return false;
}

bool KAIrteng::mci_ESCKEY(ZELstring* line, int32_t& position, bool) {
    SendSwitch(*this, line, position, ClassTerminal, ZELrequest::EscKey,
               {"%s - @ESCKEY", ZELerror::KavaneParameterSyntax, "Unable to evaluate parameter %d of @ESCKEY",
                "Parameter 1 of @ESCKEY '%s' is invalid, it must be either ON or OFF"});
    return false;
}

bool KAIrteng::mci_RESPONSETO(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @RESPONSETO parameter/s"}, values)) return false;
    // The parameter is still evaluated and counted first, so a malformed list is reported as a
    // fault of the list and no request is made.
    Register(ZELregister::Argument).SetIntegerBytes(values[0].ToInteger());
    AskHost(ClassReports, ResponseTimeout, 1);
    return false;
}

bool KAIrteng::mci_KEYTIMEOUT(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter for @KEYTIMEOUT", 0,
                              "Unable to evaluate parameter %d of @KEYTIMEOUT"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 1, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    Register(ZELregister::Argument).SetIntegerBytes(raw[0].ToInteger());
    AskHost(ClassTerminal, ZELrequest::KeyTimeout, 1);
    return false;
}

// ---------------------------------------------------------------- destination, header, capture log

bool KAIrteng::mci_SETDEST(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter for @SETDEST", 0,
                              "Unable to evaluate parameter %d of @SETDEST"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // As with DISCONNECT, a missing parameter is sent as an empty text with the count still 1.
    if (raw.empty())
        Register(ZELregister::Argument).Clear();
    else
        Register(ZELregister::Argument) = raw[0];
    AskHost(ClassTerminal, ZELrequest::SetDest, 1);
    return false;
}

bool KAIrteng::mci_GETDEST(ZELstring*, int32_t&, bool) {
    // Reads neither the line nor the stack and leaves position alone, unlike GETHEADER below,
    // which takes its own empty brackets from the line.
    return PushAnswer(AskHost(ClassTerminal, ZELrequest::GetDest, 0));
}

bool KAIrteng::mci_GETHEADER(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 0, true, {"No parameters required for GETHEADER"}, raw)) return false;
    return PushAnswer(AskHost(ClassTerminal, ZELrequest::GetHeader, 0));
}

bool KAIrteng::mci_LOG(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @LOG parameter"}, values)) return false;
    Register(ZELregister::Argument) = values[0];
    AskHost(ClassTerminal, ZELrequest::Log, 1);
    return false;
}

// GETLOG ([variable]): the capture-log file; the variable says whether the
// terminal logs into it.
bool KAIrteng::mci_GETLOG(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, true, {"Error processing parameter for GETLOG"}, raw)) return false;
    ZEL_svariable* variable = nullptr;
    // The parameter is used as a name and not evaluated. It is settled before the host is asked,
    // so a bad name ends the keyword without a request.
    if (!raw.empty() && (variable = VariableNamed(raw[0])) == nullptr) {
        ReportError("Unable to obtain valid variable name from parameter 1 of GETLOG", ZELerror::KavaneParse,
                    SeverityOfFaults);
        return false;
    }
    const bool answered = AskHost(ClassTerminal, ZELrequest::GetLog, 0);
    // Any nonzero integer from the application becomes "1", so scripts can compare with 1. After a
    // refusal the variable keeps its value.
    if (answered && variable != nullptr) variable->Value() = Decimal(Register(ZELregister::Log::Logging).IntegerBytes() != 0 ? 1 : 0);
    return PushAnswer(answered);
}

// ---------------------------------------------------------------- the terminal's lines

bool KAIrteng::mci_MARK(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @MARK", 0, "Unable to evaluate parameter 1 of @MARK"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // Without a parameter the integer sent is 0, the same as for an explicit 0.
    Register(ZELregister::Argument).SetIntegerBytes(raw.empty() ? 0 : raw[0].ToInteger());
    AskHost(ClassConnection, ZELrequest::Mark, 1);
    return false;
}

bool KAIrteng::mci_REPLY(ZELstring*, int32_t&, bool) {
    // Exactly one value is taken and no count is popped, so here the stack must hold the parameter
    // alone on top, without a number above it.
    const std::vector<ZELstring> values = PopValues(1);
    Register(ZELregister::Reply::Line).SetIntegerBytes(values[0].ToInteger());
    return PushAnswer(AskHost(ClassConnection, ZELrequest::Reply, 1));
}

bool KAIrteng::mci_REPLYLEN(ZELstring*, int32_t&, bool) {
    if (!AskHost(ClassConnection, ZELrequest::ReplyLen, 0)) return PushText(ZELstring());
    // The answer is an integer in its four bytes, so it is turned into decimal text here;
    // PushAnswer would push the bare bytes. A refusal gives the empty text, which a script can
    // tell from a length of 0.
    return PushText(Decimal(Register(ZELregister::Answer).IntegerBytes()));
}
