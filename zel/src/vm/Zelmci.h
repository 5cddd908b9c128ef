// ZELmci: the virtual machine as the keyword libraries see it.
//
// A Zel keyword is carried out by a free function of its library (strings,
// system, files, streams ...), each library in its own unit with its own
// table of handlers. The virtual machine stores every library's rows into
// its instruction table by opcode, so a keyword costs the same one table
// step as any instruction. A handler reaches the machine only through this
// interface: the value stack its arguments and results travel on, the
// script's variables by data offset, the error flag and run-time faults, the
// host, and the state the libraries keep from one keyword to the next.
//
// This header is the keyword libraries' one way to the script host: they
// include it, never the host's own header.
#pragma once

#include "Rteng.h"
#include "Zelcomon_array.h"
#include "Zelcomon_string.h"
#include "Zelpats.h"
#include "Zelenginehost.h"
#include "zel_codes.h"
#include "zelstack.h"

#include <cstdint>
#include <map>
#include <span>

class ZELheldmessage;
class ZELstreams;

class ZELmci;

// A keyword's handler: it takes exactly its arguments off the value stack
// (the first on top, the count word above it when the keyword's signature
// has optional parts) and pushes its result, also when it fails.
using ZELmcihandler = void (*)(ZELmci& vm);

struct ZELmcirow {
    int32_t opcode;
    ZELmcihandler handler;
};

// Each library's table of handlers, defined by the library's unit.
namespace zelmci {
std::span<const ZELmcirow> StringKeywords();
std::span<const ZELmcirow> SystemKeywords();
std::span<const ZELmcirow> FileKeywords();
std::span<const ZELmcirow> StreamKeywords();
std::span<const ZELmcirow> UiKeywords();
std::span<const ZELmcirow> DatabaseKeywords();
std::span<const ZELmcirow> FtpXmlKeywords();
std::span<const ZELmcirow> HostKeywords();
std::span<const ZELmcirow> ConsoleKeywords();
std::span<const ZELmcirow> MessageKeywords();
}  // namespace zelmci

class ZELmci {
public:
    // The run-time type tags that sit above a value of run-time type.
    static constexpr int32_t TypeInteger = RTeng::TypeInteger;
    static constexpr int32_t TypeBoolean = RTeng::TypeBoolean;
    static constexpr int32_t TypeString = RTeng::TypeString;

    ZELmci(const ZELmci&) = delete;
    ZELmci& operator=(const ZELmci&) = delete;

    // ---- the value stack

    // Pops an integer; a failed pop ends the run through the stack's failure.
    int32_t Pop() {
        int32_t value = 0;
        stack_.popvalue(value);
        return value;
    }
    void Push(int32_t value) { stack_.pushvalue(value); }
    // A string argument, copied and its entry dropped.
    ZELstring PopString() {
        ZELstring value = StackString(0);
        stack_.discard(1);
        return value;
    }
    void PushString(const ZELstring& value) { stack_.pushvalue(value); }
    // A copy of the n-th entry below the top as a string. An integer entry
    // shares its bytes with a string's length word, so the length is held to
    // 0..255 before anything reads the characters.
    ZELstring StackString(int32_t n) {
        const ZELstring* entry = stack_.peekptr(n);
        ZELstring copy;
        copy.SetBytes(entry->Data(), entry->Length());
        return copy;
    }
    // The integer of the n-th entry below the top (0 = top), left in place.
    int32_t PeekInteger(int32_t n) { return stack_.peekinteger(n); }
    ZELstack& Stack() { return stack_; }
    // Pops a type tag and the value under it, as text.
    void PopAsText(ZELstring& out) { engine_.PopAsText(out); }

    // ---- the script's variables, by the data offset a by-reference argument
    // gives. An offset outside the data ends the run (false, nothing changed).

    // A view on the array whose head lies at `head` (invalid when the head
    // is unsound).
    virtual ZELarray ArrayAt(int32_t head) = 0;
    virtual bool ReadInteger(int32_t offset, int32_t& value) = 0;
    virtual bool WriteInteger(int32_t offset, int32_t value) = 0;
    virtual bool ReadString(int32_t offset, ZELstring& value) = 0;
    virtual bool StoreString(int32_t offset, const ZELstring& value) = 0;
    // The data offset of an item that lies in the script's data (an array's
    // element).
    virtual int32_t DataOffsetOf(const void* item) = 0;

    // ---- errors

    // Raises the error flag with a code (0 keeps the host's stored code); the
    // script goes on.
    void SetError(int32_t code) { engine_.SetError(code); }
    // Ends the run with a run-time error; the text goes to the host's debug
    // output.
    void Fault(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The flag that IFERROR tests; SetError raises it along with the check.
    bool ErrorFlag() const { return engine_.errorFlag; }
    void SetErrorFlag(bool on) { engine_.errorFlag = on; }
    // Whether a raised error leads to the run-time check (CHECK ON / OFF).
    bool CheckEnabled() const { return engine_.checkEnabled; }
    // The next run-time check is skipped: the host has already reported the
    // error it answered with.
    void SkipNextCheck() { engine_.skipNextCheck = true; }
    // A line of the host's debug output at level 0.
    void Debug0(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- the host

    ZELenginehost& Host() { return host_; }
    // The host register i, which must exist.
    ZELstring& Register(int32_t i) { return host_.Registers[size_t(i)]; }

    // Requests to the host: the arguments in the registers from register 0
    // up, the request named by its keyword, the answers back in the
    // registers. A refused request raises the error flag with the code the
    // host stored for it; AskHost then answers false.
    bool AskHost(int32_t group, const char* keyword, int32_t count);
    // A request without arguments or results.
    void PlainRequest(int32_t group, const char* keyword);
    // A request with one text or integer argument from the stack.
    void TextRequest(int32_t group, const char* keyword);
    void IntegerRequest(int32_t group, const char* keyword);
    // ON and OFF travel as the booleans TRUE and FALSE.
    void SwitchRequest(int32_t group, const char* keyword);
    // A request with an optional text argument (empty when omitted).
    void OptionalTextRequest(int32_t group, const char* keyword);
    // Requests whose answer, text or integer, is pushed as the keyword's
    // result ("" or 0 when refused).
    void TextAnswer(int32_t group, const char* keyword, int32_t count);
    void IntegerAnswer(int32_t group, const char* keyword, int32_t count);
    // A typed argument: its tag, then an integer value or a string.
    int32_t PopTyped(int32_t& integer, ZELstring& text);

    // ---- the run

    // Sleeps for ms milliseconds; true, early, when a pause is asked for.
    bool Wait(int32_t ms) { return engine_.Wait(ms); }
    bool StopRequested() const { return engine_.stopRequested; }
    // The path of the running script's image or source.
    virtual const ZELstring& ScriptPath() = 0;
    // The code offset of the instruction of the keyword that runs.
    virtual int32_t InstructionStart() = 0;
    // Whether the application rewound the engine onto the instruction that
    // starts at `instruction` while it answered a request: the user
    // cancelled, and the keyword keeps its arguments for the retry.
    virtual bool Rewound(int32_t instruction) = 0;
    // Leaves the execute loop after this keyword, paused or stopped.
    virtual void Halt(bool pause) = 0;
    // Pauses on `instruction`, so that resuming runs it again.
    virtual void PauseOn(int32_t instruction) = 0;
    // The name of the label at a code offset, when it is a label of the
    // program's top level; otherwise 513 (no label there) or 501 (a label
    // inside a routine) raised and an empty name.
    virtual bool TopLevelLabel(int32_t codeOffset, ZELstring& name) = 0;
    // 0 to 2^32 - 1 from the engine's own generator, seeded at every run.
    virtual uint32_t Random() = 0;
    // Whether the operator's answers to INKEY, INPUT and forms are turned to
    // upper case (UPPERCASEINPUT).
    bool UpperCaseInput() const { return engine_.upperCaseInput; }
    void SetUpperCaseInput(bool on) { engine_.upperCaseInput = on; }
    // A scratch buffer of the engine's, for texts the libraries build.
    char* TextBuffer() { return engine_.textBuffer; }

    // ---- the state the libraries keep between keywords, held by the
    // engine, which closes the files and streams and drops the patterns and
    // messages when a run is reset.

    // The script's twenty data files, and the one OPENREAD opened.
    ZELfiles& DataFiles() { return engine_.dataFiles; }
    ZELstring& OpenReadName() { return engine_.openReadName; }
    virtual ZELstreams& Streams() = 0;
    // Named text values that live as long as the engine.
    virtual std::map<ZELstring, ZELstring>& SessionVariables() = 0;
    // The message being built and the one last received.
    virtual ZELheldmessage& CurrentMessage() = 0;
    virtual ZELheldmessage& ReceivedMessage() = 0;

    // ---- text patterns: the ones scripts create by handle, and the level
    // and case flag that new patterns and the searches compile with.

    virtual ZELpatterns& Patterns() = 0;
    int32_t PatternLevel() const { return engine_.patternLevel; }
    int32_t PatternCaseFlag() const { return engine_.patternCaseFlag; }
    void SetPatternLevel(int32_t level, int32_t caseFlag) {
        engine_.patternLevel = level;
        engine_.patternCaseFlag = caseFlag;
    }

protected:
    explicit ZELmci(RTeng& engine) : engine_(engine), host_(*engine.host), stack_(*engine.valueStack) {}
    ~ZELmci() = default;

    // Ends the run: the fault's code is raised and `text` reported.
    virtual void FaultWith(int32_t code, const ZELstring& text) = 0;

private:
    RTeng& engine_;
    ZELenginehost& host_;
    ZELstack& stack_;
};
