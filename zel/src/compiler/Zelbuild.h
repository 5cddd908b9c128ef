// ZELc: the Zel compiler as one object. It turns a Zel source and the
// libraries it pulls in into a compiled image; the parsers, the symbol tables,
// the expression trees and the segments all report through it: every error
// and warning is counted here and handed to its ZELcompilereports, and its
// ZELcompileoptions steer what the compiler emits.
#pragma once

#include "Zelcomon_string.h"
#include "Zelcompilereports.h"
#include "Zeltoks_token.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZELcodesegment;
class ZELdatasegment;
class ZELctfiles;
class ZELctlabels;
class ZELctlines;
class ZELctscopes;
class ZELctvars;
enum class ZELimagepart : int32_t;
class exptree;
class memblock;
class symboltree;
class tokenfile;
namespace platform {
enum class FileRefusal;
}

class ZELc {
public:
    // Both must outlive the compiler.
    ZELc(ZELcompilereports& reports, const ZELcompileoptions& options);
    ~ZELc();
    ZELc(const ZELc&) = delete;
    ZELc& operator=(const ZELc&) = delete;

    // Count one error or warning and hand it on.
    void Error(int32_t file, int32_t line, const char* text);
    void Warning(int32_t file, int32_t line, const char* text);
    // The text of a message number.
    ZELstring MessageText(int32_t code);

    // Statements within statements and expressions within expressions are
    // parsed by recursion, one level of the thread's stack each. A source
    // that nests deeper than this gets "Nesting too deep" at the line where
    // it does, and the compilation is given up there: the rest of the source
    // reads as ended and nothing more is reported. Chosen so that the
    // deepest compilation stays well inside the smallest stack a compiling
    // thread has (platform::WorkerThread::kStackBytes).
    static constexpr int32_t MaxNesting = 1000;
    // The expression trees of one statement are built whole before their
    // code is emitted, at several hundred bytes a token. A statement whose
    // trees grow past this many nodes (tens of megabytes; a real statement
    // needs a few dozen) gets "Line too long" and the compilation is given up
    // there as for nesting too deep, so memory stays bounded whatever the
    // length of a line.
    static constexpr int64_t MaxExpressionNodes = 100000;
    // True once a compilation was given up for nesting too deep.
    bool Abandoned() const { return abandoned_; }

    // The text of `code`, followed by `tail` formatted with the arguments
    // (a message formatted "%s - '%s'" is ReportError(file, line, code,
    // " - '%s'", name)). Each report is cut to 255 characters.
    void ReportError(int32_t file, int32_t line, int32_t code);
    void ReportError(int32_t file, int32_t line, int32_t code, const char* tail, ...)
        __attribute__((format(printf, 5, 6)));
    void ReportWarning(int32_t file, int32_t line, int32_t code);
    void ReportWarning(int32_t file, int32_t line, int32_t code, const char* tail, ...)
        __attribute__((format(printf, 5, 6)));

    // Expressions, operands and arguments, read from the current token file.
    // Each parses from the current token on and reports through this object.

    // One expression. With a target the finished tree hangs below the
    // target's tail and its code is emitted with the target's; without one
    // the code is emitted at once. The expression's type.
    int32_t ParseExpression(ZELcodesegment& code, symboltree* scope, exptree* target);
    // The operand a resolved name stands for: a variable, constant, array
    // element or function call.
    void ParseOperand(ZELcodesegment& code, symboltree* scope, token& name, exptree& target);
    // An array's subscripts in brackets, one integer expression per dimension.
    void ParseSubscripts(ZELcodesegment& code, symboltree* scope, token& array, exptree& target);
    // An expression folded with named constants inlined, its root copied to
    // `out`: the type when it is constant, -2 when not, -1 when empty.
    int32_t ParseConstant(ZELcodesegment& code, symboltree* scope, token& out);
    // The arguments of `owner` checked against its signature (its second
    // text) and hung below the target's tail so that the virtual machine
    // pops the count word (when the signature has one) and then the first
    // argument first. `bare`: no parentheses around them. The number of
    // words passed.
    int32_t ParseParams(ZELcodesegment& code, symboltree* scope, token& owner, exptree& target,
                        bool bare);

    // Compiles a source and the libraries it pulls in. The image is laid out
    // into `image` only when it is given and no error was counted (otherwise
    // the buffer is left as it was); it is saved to `outputName` when that is
    // not empty. Every start, error, warning and the end are reported.
    // True when no error was reported.
    bool Compile(memblock* image, const ZELstring& sourceName, const ZELstring& outputName);

    // Statements, read from the current token file into `code` within
    // `scope`. Each reports through this object and goes on after an error.

    // The statements of the main source and of every library it pulls in.
    void ParseProgram(ZELcodesegment& code, symboltree* scope);
    // At the end of a library: back to the file that pulled it in, whose
    // pushed-back token is looked up again in `scope`. False for the main
    // source.
    bool PopTokenFile(ZELcodesegment& code, symboltree* scope);
    // One statement; true when it was the `end` of the open block.
    bool ParseCommand(ZELcodesegment& code, symboltree* scope);
    // ParseCommand, never leaving the token where it stood.
    bool ParseStatement(ZELcodesegment& code, symboltree* scope);
    // With debug information on, the first statement compiled from a source
    // line records the line and emits its line-trace instruction.
    void StatementHook(ZELcodesegment& code, const token& first);
    // A command keyword used as a statement.
    void ParseKeywordStatement(token& keyword, ZELcodesegment& code, symboltree* scope, bool hook);
    // begin ... end in a scope of its own; true when an end closed it.
    bool ParseBlock(ZELcodesegment& code, symboltree* scope);
    // A body compiled into a segment nested in `code` that will stand
    // `extraOffset` bytes behind its current location: a block, or one
    // statement. The caller appends it where it belongs.
    std::unique_ptr<ZELcodesegment> ParseBody(ZELcodesegment& code, int32_t extraOffset,
                                              symboltree* scope, bool block);
    void ParseIf(ZELcodesegment& code, symboltree* scope);
    void ParseFor(ZELcodesegment& code, symboltree* scope);
    void ParseWhile(ZELcodesegment& code, symboltree* scope);
    void ParseRepeat(ZELcodesegment& code, symboltree* scope);
    void ParseLoopExit(ZELcodesegment& code, symboltree* scope);
    void ParseLabel(ZELcodesegment& code, symboltree* scope);
    void ParseJump(ZELcodesegment& code, symboltree* scope);
    void ParseRefDeclaration(ZELcodesegment& code, symboltree* scope);
    // `variable` = label or subroutine; in a declaration also the form
    // defaultvalue = name, which stores the code offset at compile time.
    void ParseRefAssignment(ZELcodesegment& code, symboltree* scope, const token& variable,
                            bool declaration);

    // Declarations, calls and drawing.
    void ParseDeclaration(ZELcodesegment& code, symboltree* scope);
    void ParseConstantDeclaration(ZELcodesegment& code, symboltree* scope);
    void ParseCall(ZELcodesegment& code, symboltree* scope);
    void ParseDraw(ZELcodesegment& code, symboltree* scope);

    // Routines, assignments and libraries.
    void ParseRoutine(ZELcodesegment& code, symboltree* scope);
    void ParseProcedure(ZELcodesegment& code, symboltree* scope);
    void ParseSet(ZELcodesegment& code, symboltree* scope, bool withKeyword);
    void ParseSessionAssignment(ZELcodesegment& code, symboltree* scope);
    void ParseIncDec(ZELcodesegment& code, symboltree* scope);
    void ParseClear(ZELcodesegment& code, symboltree* scope);
    void ParseOrdered(ZELcodesegment& code, symboltree* scope);
    void ParseLibrary(ZELcodesegment& code, symboltree* scope);
    void UseLibrary(ZELcodesegment& code, symboltree* scope);

    ZELcompilereports& reports;
    const ZELcompileoptions& options;
    // The source being read; it owns the files that included it (its parent chain).
    std::unique_ptr<tokenfile> tokens;
    // The compile-time tables of the image, filled by the scopes and parsers.
    std::unique_ptr<ZELctscopes> scopes;
    std::unique_ptr<ZELctlabels> labels;
    std::unique_ptr<ZELctvars> variables;
    std::unique_ptr<ZELctfiles> files;
    std::unique_ptr<ZELctlines> lines;
    std::unique_ptr<ZELdatasegment> data;  // every variable, constant and literal of the program
    int32_t errorCount = 0;
    int32_t warningCount = 0;

private:
    // One level of nesting, held while a statement or an expression is
    // parsed: Entered() is false when the level is one too many (reported,
    // and the compilation given up) or the compilation was given up before.
    class NestingLevel {
    public:
        explicit NestingLevel(ZELc& compiler);
        ~NestingLevel();
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
        bool Entered() const { return entered_; }

    private:
        ZELc& compiler_;
        bool entered_;
    };

    // Reports message `code` at the current position of the source and gives
    // the compilation up: the rest reads as ended, nothing more is reported.
    void GiveUp(int32_t code);
    bool ErrorLimitReached() const;
    // After an error in a statement on the line of `at`: skips the rest of
    // that line, unless reading has already gone on to a later line.
    void SkipLine(const token& at, symboltree* scope);
    // "Too many errors - compilation aborted", once per compilation.
    void ReportAbort();
    // The image laid out in `image`; false when the block could not take it.
    bool WriteImage(memblock& image, ZELcodesegment& code);
    // The five tables appended to `image`, each announced to `beginPart`
    // before its rows.
    void WriteTables(memblock& image, const std::function<void(ZELimagepart)>& beginPart);
    // The image written to `outputName` straight from the tables and the
    // segments, without laying it out whole in memory first.
    bool SaveImageParts(ZELcodesegment& code, const ZELstring& outputName);
    // Writes the image beside `outputName` and renames it into place, so a
    // failed save leaves an earlier image untouched.
    bool SaveImage(const memblock& image, const ZELstring& outputName);
    // Frees what a compilation made, in the order the tables depend on.
    void FreeCompilation();

    // What a loop statement compiles inside the frame ParseLoop gives it.
    using LoopBody = void (ZELc::*)(ZELcodesegment& loop, symboltree* scope, const token& keyword);
    void ParseLoop(ZELcodesegment& code, symboltree* scope, LoopBody body);
    void ForLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword);
    void WhileLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword);
    void RepeatLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword);
    // Defines a compiler-made loop label at `offset` in `scope`.
    void DefineLoopLabel(symboltree* scope, const ZELstring& name, int32_t offset, const token& at);
    // Queues a reference of `id` to `name` whose placeholder lies at a code
    // offset (or, for label and subroutine reference variables, a data offset).
    void QueueReference(symboltree* scope, const ZELstring& name, int32_t id, int32_t offset,
                        const token& at);
    // A function's result variable is a variable only inside its own body.
    bool IsOwnFunctionResult(const token& t) const;
    // The parameters of a procedure or function: declared in `parameters`,
    // popped by code in `routine`, their letters appended to `signature`.
    void ParseParameterList(ZELcodesegment& routine, symboltree* parameters, ZELstring& signature);
    // False when the declaration was given up and its line skipped.
    bool ParseArrayDeclaration(ZELcodesegment& code, symboltree* scope, token& name, int32_t type);
    void ParseScalarDeclaration(ZELcodesegment& code, symboltree* scope, token& name, int32_t type);
    // Opens a library by its name or through the search paths; the
    // name that opened, or an empty text.
    ZELstring OpenLibrary(tokenfile& library, const ZELstring& name, platform::FileRefusal& refusal);
    // Why a script file was not read, to follow its name in message 54:
    // " (is not a regular file)", " (is larger than the limit of 4096 KB)",
    // or nothing for a file that is missing or empty.
    std::string RefusalNote(platform::FileRefusal refusal) const;

    bool abortReported_ = false;
    int32_t nesting_ = 0;
    bool abandoned_ = false;
    // The functions whose bodies are being compiled, innermost last: their
    // result variables may be assigned.
    std::vector<tokentext> functionBodies_;

    void Report(bool error, int32_t file, int32_t line, int32_t code, const char* tail,
                va_list args) __attribute__((format(printf, 6, 0)));
};
