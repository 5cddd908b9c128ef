// Expressions and function calls: a state machine over the tokens that
// checks operands and operators alternate and brackets close.
#include <cstdio>

#include "chartypes.h"
#include "checker.h"

namespace kasyntax {

namespace {

// A plus or minus moves operand to afterunary, which differs only in refusing another sign. In
// function a function name has been taken and the next token decides between a call and a
// variable.
enum class state { operand, afterunary, function, operatorexpected };

std::string format(const char* pattern, const char* text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, text);
    return buffer;
}

bool isfunction(int kind) { return kind >= kBoolFunction && kind <= kTextFunction; }

// A command whose name also names a function (GETDATE, GETDIR ...) has the
// function in the row right after its own.
int functionrowof(int commandRow) {
    const int next = commandRow + 1;
    if (!isfunction(keywordkind(next))) return -1;
    return comparenames(keywordname(commandRow), keywordname(next)) == 0 ? next : -1;
}

}  // namespace

// Returns 0 for a good expression and a negative number at the first error, which has then been
// reported. Outside brackets the token that ends the expression stays in the ring for the caller;
// inside them the closing bracket is taken too.
int checker::ParseExpression(int context) {
    const bool inbrackets = context == tok::kOpen;
    state now = state::operand;
    token function;
    int previousid = 0;
    for (;;) {
        token t;
        switch (now) {
            case state::operand:
            case state::afterunary: {
                fifo_.gettoken(t);
                if (t.id == tok::kOpen) {
                    // The nested call takes everything up to and including its own closing
                    // bracket, so the whole group counts as one operand here.
                    const int nested = ParseExpression(tok::kOpen);
                    if (nested < 0) return nested;
                    previousid = tok::kClose;
                    now = state::operatorexpected;
                    continue;
                }
                previousid = t.id;
                // Tilde and NOT leave the state as it is, while a sign changes it. So "~~a"
                // passes, but "-~-a" is refused at its second minus.
                if (t.id == tok::kPlus || t.id == tok::kMinus) {
                    if (now == state::afterunary) {
                        reporterror("Repeated unary operator in expression");
                        return -2;
                    }
                    now = state::afterunary;
                } else if (t.id == tok::kTilde) {
                } else if (t.id == tok::kNot) {
                    if (peekid() != tok::kOpen) reportwarning("May require brackets to ensure correct precedence");
                } else if (t.kind == kCommand || t.kind == kSyntaxCommand) {
                    const int functionrow = functionrowof(t.value);
                    if (functionrow >= 0) {
                        // The token keeps its text but takes kind, id and row from the function,
                        // because parsefunction tests the kind and reads the parameter limits by
                        // row.
                        function = t;
                        function.kind = static_cast<std::uint8_t>(keywordkind(functionrow));
                        function.id = static_cast<std::int16_t>(keywordid(functionrow));
                        function.value = functionrow;
                        now = state::function;
                    } else if (peekid() != tok::kOpen) {
                        reportwarning(format("Assuming %s is a variable - not a command", t.text));
                        now = state::operatorexpected;
                    } else {
                        reporterror("Commands cannot take the place of operands");
                        reporterror("Bad operand in expression");
                        return -3;
                    }
                } else if (isfunction(t.kind)) {
                    function = t;
                    now = state::function;
                } else if (t.kind == kReserved) {
                    reportwarning(format("Variable %s is also a reserved word", t.text));
                    now = state::operatorexpected;
                } else if (t.kind == kLiteral || t.kind == kIdentifier) {
                    now = state::operatorexpected;
                } else {
                    // An expression that breaks off after an operator, as in "a +", ends up here,
                    // as does a second operator in "a * / b". The offending token has already been
                    // taken.
                    reporterror("Bad operand in expression");
                    return -3;
                }
                break;
            }
            case state::function:
                // The bracket is only peeked at, since parsefunction expects it itself. Setting
                // previousid to a closing bracket makes a call count as bracketed for the AND, OR
                // and XOR warning below.
                if (peekid() == tok::kOpen) {
                    if (parsefunction(function, function.value) < 0) return -8;
                    previousid = tok::kClose;
                } else if (function.id == tok::kReplylen) {
                    reportwarning("Function replylen may require () in future versions");
                } else {
                    reportwarning(format("Assuming %s is a variable - use () if function required", function.text));
                }
                now = state::operatorexpected;
                break;
            case state::operatorexpected: {
                // Peeking leaves a comma, a reserved word or a closing bracket for the caller,
                // which checks for it next.
                fifo_.peektoken(t);
                if ((t.kind >= kCommand && t.kind <= kTextFunction) || t.kind == kLiteral || t.kind == kIdentifier) {
                    reporterror("Missing operator in expression");
                    return -2;
                }
                // A bracketed group cannot end at a comma, so "(a, b)" reports a missing bracket.
                // Function arguments are not affected: their opening bracket is taken elsewhere
                // and each is parsed with kNoContext.
                const bool ends = t.id == tok::kComma || t.kind == kEnd || t.kind == kReserved ||
                                  (t.id == tok::kClose && !inbrackets);
                if (ends) {
                    if (!inbrackets) return 0;
                    reporterror("Missing ) in expression");
                    return -4;
                }
                fifo_.gettoken(t);
                if (t.id == tok::kClose) return 0;
                if (t.id == tok::kOpen) {
                    reporterror("Unexpected ( in expression - wanted an operator");
                    return -3;
                }
                // "(a = 1) and (b = 2)" stays silent because previousid is a closing bracket and
                // an opening one follows. "a = 1 and b = 2" warns, as previousid is then the id of
                // the number.
                if ((t.id == tok::kAnd || t.id == tok::kXor || t.id == tok::kOr) &&
                    !(previousid == tok::kClose && peekid() == tok::kOpen))
                    reportwarning("May require brackets to ensure correct precedence");
                previousid = t.id;
                now = state::operand;
                break;
            }
        }
    }
}

// The name itself has been taken already; the ring stands at what follows it. Returns 0 or -1, and
// row supplies the parameter limits.
int checker::parsefunction(const token& function, int row) {
    if (!isfunction(function.kind)) {
        reporterror("Function expected");
        return -1;
    }
    if (function.id == tok::kPos || function.id == tok::kAdvance) {
        bool good = expecttoken(tok::kOpen, "(");
        // The parse stands left of && so that it runs even after an earlier failure. Turned round,
        // the tokens of this argument would stay in the ring and upset the checks that follow.
        good = ParseExpression(kNoContext) >= 0 && good;
        if (expecttoken(tok::kComma, ","))
            continueline();
        else
            good = false;
        good = ParseExpression(kNoContext) >= 0 && good;
        // The third argument is optional. LAST is tried before an expression, so that the word is
        // not read as an operand.
        if (takecomma()) {
            if (function.id == tok::kAdvance)
                good = expecttoken(tok::kSingle, "SINGLE") && good;
            else if (!takeif(tok::kLast))
                good = ParseExpression(kNoContext) >= 0 && good;
        }
        good = expecttoken(tok::kClose, ")") && good;
        return good ? 0 : -1;
    }
    if (keywordmax(row) != 0) return ParseParams(row) < 0 ? -1 : 0;
    // A function without parameters may be followed by an empty pair of brackets or by none.
    if (takeif(tok::kOpen)) return expecttoken(tok::kClose, ")") ? 0 : -1;
    return 0;
}

}  // namespace kasyntax
