// ZELc: the Zel compiler as one object. It turns a Zel source and the
// libraries it pulls in into a compiled image; the parsers, the symbol tables,
// the expression trees and the segments all reach the host through it: every
// error and warning is counted here and handed to the host, and the host's
// options steer what the compiler emits.
#pragma once

#include "Zelcomon_string.h"

#include <cstdarg>
#include <cstdint>

class ZEL;
class ZELcodesegment;
class ZELdatasegment;
class ZELctfiles;
class ZELctlabels;
class ZELctlines;
class ZELctscopes;
class ZELctvars;
class exptree;
class symboltree;
class token;
class tokenfile;

class ZELc {
public:
    explicit ZELc(ZEL* host);
    ~ZELc();
    ZELc(const ZELc&) = delete;
    ZELc& operator=(const ZELc&) = delete;

    // Count one error or warning and hand it to the host.
    void Error(int32_t file, int32_t line, const char* text);
    void Warning(int32_t file, int32_t line, const char* text);
    // The host's text for a message number.
    ZELstring MessageText(int32_t code);

    // The text of `code`, followed by `tail` formatted with the arguments
    // (a message formatted "%s - '%s'" is ReportError(file, line, code,
    // " - '%s'", name)). The host cuts each report to 255 characters.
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

    ZEL* host;
    tokenfile* tokens = nullptr;  // the source being read
    // The compile-time tables of the image, filled by the scopes and parsers.
    ZELctscopes* scopes = nullptr;
    ZELctlabels* labels = nullptr;
    ZELctvars* variables = nullptr;
    ZELctfiles* files = nullptr;
    ZELctlines* lines = nullptr;
    ZELdatasegment* data = nullptr;  // owned: every variable, constant and literal of the program
    int32_t errorCount = 0;
    int32_t warningCount = 0;

private:
    void Report(bool error, int32_t file, int32_t line, int32_t code, const char* tail,
                va_list args) __attribute__((format(printf, 6, 0)));
};
