// KAIrteng: the engine that runs Kavane command files straight from their
// text, one logical line at a time, with no compile step. The host drives it as
// it drives the virtual machine; the loader lays the file out in the compiled
// image's layout (header, one file record, a line table, the text as code), so
// the host, the editor and the breakpoint machinery see the same tables.
//
// The engine is split by concern:
//   Kairteng.cpp             state, loader, run and execute loops, debugger slots
//   Kairteng_reader.cpp      characters, physical and logical lines, the line
//                            interpreter, variable substitution, quoted text
//   Kairteng_evaluate.cpp    the expression evaluator and its scanners
//   Kairteng_dispatch.cpp    keyword look-up, the dispatcher, error reporting
//   Kairteng_parameters.cpp  parameter lists and signature checks
//   Kaikeywords.cpp          the keyword, signature and handler tables (data)
//
// Every value is text of at most 255 characters; numbers are decimal texts of
// 32-bit integers. Failures never throw: they are reported with a code and a
// severity, and the execute loop decides from the gravest severity of a line
// whether the script goes on, asks the host, or halts.
#pragma once

#include "Kaistate.h"
#include "Kaivariables.h"
#include "Rteng.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class ZELenginehost;

// Keyword ids the reader and the dispatcher name (the table is Kaikeywords).
namespace KAIkeyword {
inline constexpr int32_t Else = 26;
inline constexpr int32_t EndMarker = 28;
inline constexpr int32_t VarExist = 249;
}  // namespace KAIkeyword

// Severities of a reported error, 8 the gravest.
namespace KAIseverity {
inline constexpr int32_t None = 1;
inline constexpr int32_t Minor = 2;
inline constexpr int32_t Keyword = 4;
inline constexpr int32_t Fatal = 8;
}  // namespace KAIseverity

class KAIrteng : public RTeng {
public:
    static constexpr int32_t IncludeDepth = 20;
    static constexpr int32_t LineLimit = ZELstring::MaxLength;
    // Evaluations nested deeper than this (brackets, function calls in
    // parameters) are refused rather than run the thread's stack out.
    static constexpr int32_t NestingLimit = 100;
    // Substitutions of braced names allowed while one line is read: a value
    // that names itself in braces would otherwise be substituted for ever.
    static constexpr int32_t SubstitutionBudget = 1024;

    explicit KAIrteng(ZELenginehost* host);
    ~KAIrteng() override;

    // ---- the engine's slots
    bool LoadScript(ZELstring name) override;
    bool GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) override;
    bool Run(int32_t count) override;
    bool SetBreakpoint(int32_t fileId, int32_t line, bool on) override;
    bool GotoLabel(ZELstring label, int32_t fileId, int32_t line) override;
    ZELvariable* GetWatchVariable(int32_t index) override;
    bool RewindLine() override;
    void Start() override;
    void TakeArguments() override;
    void Execute() override;
    void Unload() override;
    void Reset() override;
    // The line being run is the last: the script halts after it whatever
    // its error policy and the host's answers say.
    void RequestBreak() override { breakRequest = true; }

    // ---- state of the flow keywords
    static void ClearState(KAIstateinformation& state);
    static void NewGosubFrame(KAIgosubframe& frame);
    static void FreeGosubFrame(KAIgosubframe& frame);

    // ---- line reader
    char ReadChar();
    char PeekChar();
    char SkipToLineEnd();
    bool ReadPhysicalLine(ZELstring& line);
    bool PeekPhysicalLine(ZELstring& line);
    static int32_t FindCommentStart(const ZELstring& line);
    static void CutComment(ZELstring& line);
    bool ReadLogicalLine(ZELstring& line);
    void BeginLine();
    void InterpretLine(ZELstring* line, int32_t position, int32_t initialState);
    // 2 replaced (or, strict, a missing name left in place), 1 declined (no
    // brace, no closing brace or, not strict, no such variable), 0 failed.
    int32_t SubstituteVariables(ZELstring* line, int32_t position, bool strict,
                                bool inParameterList, bool forVarExist);
    int32_t ExtractQuoted(ZELstring* line, ZELstring& out, char closing, int32_t start);
    void EndOfFile();

    // ---- expressions
    int32_t EvaluateExpression(ZELstring* line, int32_t* count, int32_t start, int32_t mode,
                               bool insideRelation);
    int32_t ScanIdentifier(ZELstring* line, ZELstring& name, int32_t position);
    int32_t ParseNumber(const ZELstring& line, ZELstring& text, int32_t maxDigits, bool& isCharacter,
                        int32_t position);
    static int32_t ScanOperator(const ZELstring& line, int32_t& code, int32_t position);
    static ZELstring OperatorText(int32_t code);
    bool IsCallAhead(ZELstring* line, const ZELstring& name, int32_t position);
    bool EvalArithmetic(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right);
    bool EvalRelational(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right);
    bool EvalLogical(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right);
    bool EvalBitwise(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right);

    // ---- keywords and reporting
    bool LookupKeyword(ZELstring name, int32_t* id);
    bool FindVariable(ZELstring name, ZEL_svariable** variable);
    int32_t ExecuteKeyword(ZELstring* line, int32_t id, int32_t position, char* result);
    void ReportError(const ZELstring& text, int32_t code, int32_t severity);
    void PushErrorText(const ZELstring& text);
    void ReportWarning(int32_t fileId, int32_t line, const ZELstring& text);
    void WarnNotImplemented(const char* keyword);

    // ---- parameters
    bool ParseParameters(ZELstring* line, int32_t* count, int32_t* position, const ZELstring* name,
                         const ZELstring* signature, bool bracketsRequired);
    int32_t EvaluateParameters(ZELstring* line, int32_t* count, int32_t start, const ZELstring* name);
    int32_t CheckParameters(int32_t n, const ZELstring* signature);
    bool MatchSignature(int32_t n, int32_t* index, const ZELstring& signature, int32_t* position,
                        bool* variableCount);
    bool NextSignatureElement(const ZELstring& signature, ZELstring* element, int32_t* position);
    // A checked variable parameter: the reference an entry carries in its bytes.
    static ZELstring VariableReference(ZEL_svariable* variable);
    // Null unless the entry refers to a variable of the list.
    ZEL_svariable* ReferencedVariable(const ZELstring& entry);

    // ---- keywords forwarded to the host: comms and session (Kairteng_hostkw.cpp)
    // The texts a keyword reports for faults of its parameter list (code 952,
    // or 950 for the last two, severity 4). `count` may hold one %s for the
    // text of message `countMessage`; `evaluate` one %d for the parameter's
    // number (null: the count text); `invalid` one %s for the wrong value.
    struct KAIfaulttexts {
        const char* count;
        int32_t countMessage = 0;
        const char* evaluate = nullptr;
        const char* invalid = nullptr;
    };
    // The helpers every forwarding keyword shares (the screen and file
    // keywords use them too).
    ZELstring& Register(int32_t index);
    // HostRequest; a refusal raises the error flags and keeps the host's code.
    bool AskHost(int32_t requestClass, const char* name, int32_t count);
    // The position after the keyword's name at the position.
    int32_t PastName(ZELstring* line, int32_t position);
    void CountFault(const KAIfaulttexts& texts);
    void EvaluateFault(const KAIfaulttexts& texts, int32_t number);
    // The raw texts of the bracketed list after the name, first first; the
    // position moves past the list (or the name when there is none). False,
    // with the count fault reported, for a malformed list, a missing list
    // where one is required, or a count outside min..max.
    bool TakeRawList(ZELstring* line, int32_t& position, int32_t min, int32_t max, bool bracketsRequired,
                     const KAIfaulttexts& texts, std::vector<ZELstring>& raw);
    // One raw text evaluated as an expression.
    bool EvaluateText(const ZELstring& raw, ZELstring& value);
    // Evaluates raw[from..] in place; false, with the evaluation fault
    // reported, at the first that fails.
    bool EvaluateRawList(std::vector<ZELstring>& raw, size_t from, const KAIfaulttexts& texts);
    // The values of the bracketed list after the name, evaluated directly as
    // a list, first first; false, with the count fault reported, when it
    // cannot be evaluated or the count lies outside min..max. The position
    // moves past the list.
    bool TakeOwnList(ZELstring* line, int32_t& position, int32_t min, int32_t max, const KAIfaulttexts& texts,
                     std::vector<ZELstring>& values);
    // The n checked values that the dispatcher left, first first.
    std::vector<ZELstring> PopValues(int32_t n);
    // The count entry on top of a checked list.
    int32_t PopCount();
    // The variable named by the identifier at the start of a raw text,
    // created when missing; null when the text starts with no identifier.
    ZEL_svariable* VariableNamed(const ZELstring& raw);
    // The index of the bare word (or of the upper-cased value of the raw text
    // as an expression) among the words; -1 with the fault reported when the
    // text cannot be evaluated or is none of them.
    int32_t BareWord(const ZELstring& raw, std::initializer_list<const char*> words, const KAIfaulttexts& texts);
    bool PushText(const ZELstring& text);
    // A request's answer in register 0 pushed, or the empty text when refused.
    bool PushAnswer(bool answered);
    // The handlers: command handlers move the position past their list;
    // functions answer whether they pushed their value.
    bool mci_RVXPWORD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SYSPWORD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SETPASSWORD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETPASSWORD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SETUSERNAME(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETUSERNAME(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CONNECT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DISCONNECT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_LOGON(ZELstring* line, int32_t& position, bool wanted);
    bool mci_LOGOFF(ZELstring* line, int32_t& position, bool wanted);
    bool mci_BREAK(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DTRBREAK(ZELstring* line, int32_t& position, bool wanted);
    bool mci_BAUD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MODE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETMODE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SEND(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SENDWAITFOR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_WAITFOR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_WAITREPLY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CNTRLD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SETREPLY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ORDERED(ZELstring* line, int32_t& position, bool wanted);
    bool mci_PARAMISS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_REPORT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_RESPONSETO(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ESCKEY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_KEYTIMEOUT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SETDEST(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETDEST(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETHEADER(ZELstring* line, int32_t& position, bool wanted);
    bool mci_LOG(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETLOG(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MARK(ZELstring* line, int32_t& position, bool wanted);
    bool mci_REPLY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_REPLYLEN(ZELstring* line, int32_t& position, bool wanted);

    // ---- screen, dialog and event keywords (Kairteng_screen.cpp)
    bool mci_BELL(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CLRSCR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DRAW(ZELstring* line, int32_t& position, bool wanted);
    bool mci_WINDOW(ZELstring* line, int32_t& position, bool wanted);
    bool mci_WINDEND(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FORM(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MENU(ZELstring* line, int32_t& position, bool wanted);
    bool mci_INPUT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_INKEY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_KEYPRESS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_PROMPT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_UPPERCASEINPUT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_HIDE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_UNHIDE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_HIDETERM(ZELstring* line, int32_t& position, bool wanted);
    bool mci_UNHIDETERM(ZELstring* line, int32_t& position, bool wanted);
    bool mci_HIDECMDHIST(ZELstring* line, int32_t& position, bool wanted);
    bool mci_UNHIDECMDHIST(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CMDHIST(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FUNKEY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FUNBUSY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_TEXTEVSET(ZELstring* line, int32_t& position, bool wanted);
    bool mci_TIMEEVSET(ZELstring* line, int32_t& position, bool wanted);
    bool mci_EVDELETE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_EVSETPRI(ZELstring* line, int32_t& position, bool wanted);
    bool mci_EVLOADED(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETSCHED(ZELstring* line, int32_t& position, bool wanted);
    bool mci_INHISTORY(ZELstring* line, int32_t& position, bool wanted);

    // ---- file keywords (Kairteng_files.cpp)
    // The open data file of that name; null with error 602.
    kafile* DataFileNamed(const ZELstring& name);
    // GETDIR and SAVEDIR: the text pushed (function) or stored in the variable (command).
    bool GiveFolder(const char* keyword, const ZELstring& folder, bool wanted);
    bool mci_FILEOPEN(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILECLOSE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILESTART(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILEEND(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILELNSTART(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILESEEKCH(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILESEEKLN(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILESCANCH(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILESCANLN(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILEWRITECH(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILEWRITELN(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILECHPOS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILELNPOS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILEREADCH(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FILEREADLN(ZELstring* line, int32_t& position, bool wanted);
    bool mci_OPENREAD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_READ(ZELstring* line, int32_t& position, bool wanted);
    bool mci_WRITE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ERASE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_RENAME(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MKDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_RMDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CHDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SAVEDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DISKFREE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_EDITFILE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_VIEWFILE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SELFILE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CLOSE(ZELstring* line, int32_t& position, bool wanted);

    // ---- the variable list (its keywords come later; the list is the engine's)
    KAIvariablelist& Variables() { return variables_; }

    // ---- labels and jumps (Kairteng_labels.cpp)
    // Moves the read position just after the line of the label: the cached
    // place, else the first label of that name after the read position, else
    // the first from the top; false, position unchanged, when there is none.
    // limit (0 = none): the search of the text stops there.
    bool FindLabel(ZELstring upperName, int32_t limit = 0);
    bool LookupLabel(const ZELstring& name, int32_t& position);
    bool mci_LABEL(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GOTO(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GOSUB(ZELstring* line, int32_t& position, bool wanted);
    bool mci_RETURN(ZELstring* line, int32_t& position, bool wanted);
    // Just after the keyword's name, found from the position without regard
    // to case; -1 when the line does not hold it there.
    static int32_t AfterName(const ZELstring& line, int32_t position, const char* name);

    // ---- loops and conditions (Kairteng_loops.cpp)
    bool mci_FOR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_NEXT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ENDFOR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_IF(ZELstring* line, int32_t& position, bool wanted);
    bool mci_IFERROR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ELSE(ZELstring* line, int32_t& position, bool wanted);
    // Moves the read position after the first NEXT line of the variable
    // below it; false, position unchanged, when there is none.
    bool FindNext(ZELstring name);
    // Pushes a result on the frame's IF-result stack; false (reported) when
    // it is full.
    bool PushIfResult(bool taken);
    void SkipThenPart(ZELstring rest);

    // ---- variable keywords (Kairteng_variablekw.cpp)
    bool mci_SET(ZELstring* line, int32_t& position, bool wanted);
    bool mci_INC(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DEC(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FLUSHVAR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_FLUSHALL(ZELstring* line, int32_t& position, bool wanted);
    bool mci_VAREXIST(ZELstring* line, int32_t& position, bool wanted);
    // INC (direction 1) and DEC (-1), with 32-bit wrap-around.
    bool StepVariable(int32_t direction);

    // ---- script control (Kairteng_control.cpp)
    bool mci_INCLUDE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_EXECUTE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_STOP(ZELstring* line, int32_t& position, bool wanted);
    bool mci_QUIT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_PAUSE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_RESTART(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ENDMARKER(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CHECK(ZELstring* line, int32_t& position, bool wanted);
    bool mci_TRACE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_COMMENT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_COMMENTTML(ZELstring* line, int32_t& position, bool wanted);
    bool EvaluateOwnList(ZELstring* line, int32_t at, int32_t minimum, int32_t maximum, int32_t& n,
                         int32_t& length, int32_t& failed);
    void WriteComment(int32_t target);

    // ---- string functions (Kairteng_strings.cpp)
    bool mci_CHR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_CONCAT(ZELstring* line, int32_t& position, bool wanted);
    bool mci_COPY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DECIMAL(ZELstring* line, int32_t& position, bool wanted);
    bool mci_HEX(ZELstring* line, int32_t& position, bool wanted);
    bool mci_INSET(ZELstring* line, int32_t& position, bool wanted);
    bool mci_LENGTH(ZELstring* line, int32_t& position, bool wanted);
    bool mci_LOWCASE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_ORD(ZELstring* line, int32_t& position, bool wanted);
    bool mci_POS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_TRIM(ZELstring* line, int32_t& position, bool wanted);
    bool mci_UPCASE(ZELstring* line, int32_t& position, bool wanted);
    // Drops the top n entries and pushes the result; true.
    bool GiveResult(int32_t n, const ZELstring& result);
    // Evaluates the bracketed list right after the function's name; with
    // minimum to maximum values they are left on the stack (n of them, the
    // first on top) and the position moves past the list; otherwise the
    // error text is reported (952) and nothing is left.
    bool EvaluateFunctionList(ZELstring* line, int32_t& position, const char* name, int32_t minimum,
                              int32_t maximum, const char* error, int32_t& n);

    // ---- dates, delays and system values (Kairteng_dates.cpp)
    bool mci_ADVANCE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_REGRESS(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETDATE(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DEL5MSEC(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DELAY(ZELstring* line, int32_t& position, bool wanted);
    bool mci_DELAYSEC(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETERRORFLAG(ZELstring* line, int32_t& position, bool wanted);
    bool mci_GETNAME(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MEMAVAIL(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SESSION(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SESSIONDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_MACHINEDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_PROGRAMDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_USERDIR(ZELstring* line, int32_t& position, bool wanted);
    bool mci_VERSION(ZELstring* line, int32_t& position, bool wanted);
    bool mci_SCAN(ZELstring* line, int32_t& position, bool wanted);
    bool MoveDateTime(bool forward);
    bool Delay(ZELstring* line, int32_t& position, const char* name, int32_t unitMs);
    bool EmptyList(ZELstring* line, int32_t& position, const char* name);
    bool GiveFolder(const char* name, int32_t hostString, bool wanted);

    // ---- state
    bool haltDecision = false;
    std::atomic<bool> breakRequest{false};
    KAIstateinformation state;
    bool suppressCheckOnce = false;
    bool braceFailed = false;

    // The code offset of the loaded image (0 when none) and the read position.
    int32_t CodeOffset() const;
    int32_t ReadPosition() const;
    void SetReadPosition(int32_t position);

private:
    // printf into the engine's message buffer, cut to fit; the buffer's text.
    const char* Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportFormatted(int32_t code, int32_t severity, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ZELstring MessageText(int32_t code);

    void SendErrorTexts();
    void CheckLineErrors();
    void PushIncludingState();
    void PopIncludingState();
    void BuildImage(memblock& file, int32_t fileId, const ZELstring& name);
    void RewriteVarExist(ZELstring* line);
    bool RunKeywordLine(ZELstring* line, int32_t position, bool readHere);
    bool SendHostCommand(ZELstring* line, int32_t position, bool readHere);

    // Evaluator pieces.
    struct Scan;
    bool ScanStep(Scan& scan);
    bool ReadLiteral(Scan& scan);
    bool ApplyOperator(Scan& scan);
    bool ReadRightOperand(Scan& scan, int32_t op, ZELstring& right);
    bool ReadPrimary(Scan& scan, int32_t op, ZELstring& value);
    bool CallFunction(ZELstring* line, int32_t& position, const ZELstring& name, ZELstring& value,
                      bool& called);
    bool EvaluateOne(ZELstring* line, int32_t& position, int32_t mode, bool insideRelation,
                     ZELstring& value);
    bool Substitute(ZELstring* line, int32_t position);
    int32_t SubstituteAt(ZELstring* line, int32_t position, bool strict, bool inParameterList,
                         bool forVarExist, int32_t* resume);
    bool SpendSubstitution();

    // Parameter pieces.
    bool MatchItem(int32_t n, int32_t* index, const ZELstring& element, int32_t& at,
                   bool* variableCount, bool& evaluated);
    bool MatchValueItem(int32_t index, char item, bool& evaluated);
    bool MatchVariableItem(int32_t index, char item);
    bool MatchPhrase(int32_t index, const ZELstring& phrase);

    KAIvariablelist variables_;
    std::unique_ptr<bytestack> includeStack_;
    int32_t substitutionsLeft_ = SubstitutionBudget;
    int32_t nesting_ = 0;
    // Where the script last halted before a line (breakpoint or trace
    // answer): going on from there runs that line instead of halting again.
    int32_t haltedAt_ = -1;
};
