// The compiler's parsers below the statement level: expressions, operands,
// array subscripts, constant expressions and the arguments of keywords,
// procedures, functions and arrays checked against their signatures.
#include "Zelbuild.h"

#include "Zelbuild_parser.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zelsyms_exptree.h"
#include "Zeltoks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Message codes of the parsers.
constexpr int32_t ErrorArrayBoolean = 27;
constexpr int32_t ErrorBooleanExpression = 28;
constexpr int32_t ErrorBooleanVariable = 29;
constexpr int32_t ErrorArrayInteger = 36;
constexpr int32_t ErrorIntegerOrString = 37;
constexpr int32_t ErrorIntegerExpression = 38;
constexpr int32_t ErrorIntegerVariable = 39;
constexpr int32_t ErrorKeyword = 40;
constexpr int32_t ErrorLabelName = 41;
constexpr int32_t ErrorOperandExpected = 43;
constexpr int32_t ErrorSameType = 47;
constexpr int32_t ErrorArrayString = 48;
constexpr int32_t ErrorStringExpression = 49;
constexpr int32_t ErrorStringVariable = 50;
constexpr int32_t ErrorTrapName = 52;
constexpr int32_t ErrorVariableName = 53;
constexpr int32_t ErrorBadSignature = 85;
constexpr int32_t ErrorBracesNeedString = 89;
constexpr int32_t WarningConsecutiveUnary = 307;

bool Between(int32_t id, int32_t low, int32_t high) { return id >= low && id <= high; }

// The range spans declared arrays and array parameters passed by reference, so both get brackets
// and subscripts.
bool IsArray(int32_t id) { return Between(id, tokenid::IntegerArray, tokenid::StringArrayByReference); }

// The made-up token borrows the file and line of a real one, so that messages about it point into
// the source.
token Operator(const token& at, int32_t id, const char* text) {
    token t;
    t.set(text, tokenkind::Operator, id, at.file, at.line, 0, "", returntype::None);
    return t;
}

// The return type follows from the id: boolean for a boolean literal, integer for any other.
// String literals are therefore built elsewhere.
token Literal(const token& at, int32_t id, int32_t value, const char* text) {
    token t;
    t.set(text, tokenkind::Literal, id, at.file, at.line, value, "",
          id == tokenid::BooleanLiteral ? returntype::Boolean : returntype::Integer);
    return t;
}

// How a unary operator is written into the tree: a constant left operand
// and a two-operand operator.
struct UnaryRow {
    int32_t id;          // the token that starts it
    int32_t operandId;   // the constant operand's literal id (its value is -1)
    int32_t operatorId;  // the operator that follows
    const char* operatorText;
};
// Writing -x as -1 * x lets the tree handle unary operators with two-operand nodes. NOT b becomes
// -1 xor b, which turns -1 into 0 and 0 into -1. Negation carries an id of its own, not that of
// multiplication.
const UnaryRow Unaries[] = {
    {tokenid::Minus, tokenid::IntegerLiteral, exptree::NegationId, "*"},
    {tokenid::Tilde, tokenid::IntegerLiteral, tokenid::Tilde, "^"},
    {tokenid::Not, tokenid::BooleanLiteral, tokenid::Not, "xor"},
};

const UnaryRow* FindUnary(int32_t id) {
    for (const UnaryRow& row : Unaries)
        if (row.id == id) return &row;
    return nullptr;
}

// The variable a by-reference letter of a signature accepts: the ids of the
// variable and of the reference parameter, and the message otherwise.
struct ReferenceRow {
    char letter;
    int32_t variableId;
    int32_t referenceId;
    int32_t message;
};
const ReferenceRow References[] = {
    {'I', tokenid::IntegerVariable, tokenid::IntegerByReference, ErrorIntegerVariable},
    {'B', tokenid::BooleanVariable, tokenid::BooleanByReference, ErrorBooleanVariable},
    {'S', tokenid::StringVariable, tokenid::StringByReference, ErrorStringVariable},
};

// The arrays an array letter accepts, as References.
const ReferenceRow ArrayReferences[] = {
    {'I', tokenid::IntegerArray, tokenid::IntegerArrayByReference, ErrorArrayInteger},
    {'B', tokenid::BooleanArray, tokenid::BooleanArrayByReference, ErrorArrayBoolean},
    {'S', tokenid::StringArray, tokenid::StringArrayByReference, ErrorArrayString},
};

// The type an expression letter demands, and the message when it differs.
struct ExpressionRow {
    char letter;
    bool typed;      // the expression's type is passed above its value
    bool repeats;    // the letter stays: any number of further arguments
    int32_t types;   // bit per accepted type (1 integer, 2 boolean, 4 string); 7 any
    int32_t message;
};
// An accepted set of 5 is 1 + 4, integer or string. A message of 0 switches the type check off,
// which is why the : letter has its own comparison in the parser.
const ExpressionRow Expressions[] = {
    {'i', false, false, 1, ErrorIntegerExpression},
    {'b', false, false, 2, ErrorBooleanExpression},
    {'s', false, false, 4, ErrorStringExpression},
    {'d', true, false, 5, ErrorIntegerOrString},
    {'?', true, false, 7, 0},
    {'*', true, true, 7, 0},
    {':', false, true, 7, 0},  // the type of the argument before it
    {'D', true, true, 5, ErrorIntegerOrString},
};

const ExpressionRow* FindExpression(char letter) {
    for (const ExpressionRow& row : Expressions)
        if (row.letter == letter) return &row;
    return nullptr;
}

// The range test comes first because a missing type is negative and cannot be a shift count. For
// types 5, a string (2) tests bit 4 and passes; a boolean (1) tests bit 2 and fails.
bool Accepts(const ExpressionRow& row, int32_t type) {
    return type >= 0 && type <= 2 && (row.types & (1 << type)) != 0;
}

// The letters that make a signature pass a count word, and that may be
// followed by any number of arguments.
constexpr const char* OpenEnded = "*:D|";
// Both sets hold the same four letters but answer different questions: one is asked about the
// letter at hand while reading, the other about the whole signature when the count is added.
constexpr const char* Counted = "|*:D";

// The null character is excluded because strchr would match it against the end of the letter set.
bool HasAny(const ZELstring& s, const char* letters) {
    for (int32_t i = 0; i < s.Length(); ++i)
        if (s.Data()[i] != '\0' && std::strchr(letters, s.Data()[i]) != nullptr) return true;
    return false;
}

// Reads the arguments of one owner against its signature. Each argument is
// its own small tree, queued in signature order and attached at the end.
class ArgumentParser {
public:
    // The signature is the owner's second text, so the owner must carry it before parsing starts.
    // The owner is held by reference and has to outlive the parser. With bare set, the caller
    // deals with any brackets itself.
    ArgumentParser(ZELc& compiler, ZELcodesegment& code, symboltree* scope, token& owner,
                   bool bare)
        : compiler_(compiler), code_(code), scope_(scope), owner_(owner), bare_(bare),
          signature_(owner.secondText) {
        bool array = IsArray(owner.id);
        open_ = array ? tokenid::OpenBracket : tokenid::OpenParen;
        close_ = array ? tokenid::CloseBracket : tokenid::CloseParen;
    }

    // Attaching runs even when no arguments were opened, so a counted signature still gets its
    // count word, 0 in that case. The result counts stack words, not arguments.
    int32_t parse(exptree& target) {
        if (opening()) walk();
        attach(target);
        return words_;
    }

private:
    tokenfile& tokens() { return *compiler_.tokens; }
    const char* closeText() const { return close_ == tokenid::CloseBracket ? "']'" : "')'"; }
    int32_t length() const { return signature_.Length(); }
    char at(int32_t i) const { return i < length() ? signature_.Data()[i] : '\0'; }

    // Step 1; false when the call has no arguments and no closing at all.
    bool opening() {
        if (bare_) return true;
        char first = at(0);
        bool mayOmit = ((owner_.kind == tokenkind::Command ||
                         owner_.kind == tokenkind::CompilerKeyword ||
                         owner_.id == tokenid::Procedure) &&
                        (first == '\0' || first == '*' || first == '|')) ||
                       first == 'D';
        // Parentheses may be left out by commands, compiler keywords and procedures whose
        // signature is empty or starts with * or |, and by any owner whose signature starts with
        // D. Everything else must open its list.
        if (!mayOmit) {
            tokens().expect(nullptr, open_, open_ == tokenid::OpenBracket ? "'['" : "'('", scope_);
            return true;
        }
        token next;
        // With no opening bracket there are no arguments, and the token stays for whoever reads
        // next. An empty pair is also accepted: an empty signature then goes straight to the
        // closing bracket.
        if (tokens().peektoken(next, scope_) != open_) return false;
        tokens().gettoken(next, scope_, true);
        return true;
    }

    void close() {
        if (!bare_) tokens().expect(nullptr, close_, closeText(), scope_);
    }

    // Step 2: the signature, letter by letter.
    void walk() {
        // The position moves along the signature while words_ tells whether an argument came
        // before, and so whether a comma is due. For "i*" and the arguments (1, "a"), i adds one
        // word, * takes the comma and adds two, and the closing bracket ends the list with 3
        // words.
        int32_t pos = 0;
        for (;;) {
            if (pos >= length()) {
                close();
                return;
            }
            if (std::strchr(OpenEnded, at(pos)) != nullptr) {
                token next;
                int32_t id = tokens().peektoken(next, scope_);
                // At an open-ended letter the source decides: a comma promises another argument,
                // anything else must be the closing bracket.
                if (words_ > 0) {
                    if (id != tokenid::Comma) {
                        close();
                        return;
                    }
                    // The comma is taken here, so argument() starts at the expression itself.
                    tokens().gettoken(next, scope_, true);
                } else if (id == close_ && !bare_) {
                    tokens().gettoken(next, scope_, true);
                    return;
                }
            } else if (words_ > 0) {
                // A fixed letter demands its argument, so a missing comma is an error and not the
                // end of the list.
                tokens().expect(nullptr, tokenid::Comma, "','", scope_);
            }
            if (!argument(pos)) return;
        }
    }

    // One argument at the position; false when the signature is broken.
    bool argument(int32_t& pos) {
        // The | marks a place where the list may end and is stepped over once another argument is
        // known to follow. The dot restarts the signature, so "is|." reads integer and string
        // pairs for as long as commas follow. The | test must come first for that pair of
        // characters to work.
        if (at(pos) == '|') ++pos;
        if (at(pos) == '.') pos = 0;
        char letter = at(pos);
        if (const ExpressionRow* row = FindExpression(letter)) {
            expression(*row);
            // A repeating letter keeps the position, so the next round meets it again.
            if (!row->repeats) ++pos;
            return true;
        }
        switch (letter) {
        case 'I':
        case 'B':
        case 'S':
        case '&':
            variable(letter);
            ++pos;
            return true;
        case '[':
            // Three characters belong together: the bracket, the type letter and a digit one less
            // than the number of dimensions. "[I1" asks for an integer array of two dimensions. A
            // signature cut short yields a null character, which is refused as a bad parameter.
            if (arrayReference(at(pos + 1), at(pos + 2) - '0')) {
                pos += 3;
                return true;
            }
            break;
        case 'L':
        case 'T':
            labelReference(letter);
            ++pos;
            return true;
        case '\'': {
            int32_t end = pos + 1;
            while (end < length() && at(end) != '\'') ++end;
            if (end < length()) {
                // The text between the quotes is a word the source must contain at this point.
                // Without a closing quote the signature counts as broken.
                literalWord(signature_.SubString(pos + 1, end - pos - 1));
                pos = end + 1;
                return true;
            }
            break;
        }
        default:
            break;
        }
        compiler_.ReportError(owner_.file, owner_.line, ErrorBadSignature,
                              " - bad parameter character '%c'", letter == '\0' ? ' ' : letter);
        return false;
    }

    std::unique_ptr<exptree> newTree() {
        return std::make_unique<exptree>(compiler_, code_, scope_);
    }

    void queue(const token& t) {
        auto tree = newTree();
        tree->add(t);
        queued_.push_back(std::move(tree));
    }

    // Reports a wrong argument at the owner's place, naming the argument's number.
    void wrong(int32_t message, const token& where) {
        compiler_.ReportError(where.file, where.line, message, " %d of '%s'", int(words_),
                              owner_.text.c_str());
    }

    void expression(const ExpressionRow& row) {
        token first;
        // The first token is remembered before the expression consumes it, so that type errors
        // point to where the argument starts.
        tokens().peektoken(first, scope_);
        auto tree = newTree();
        int32_t type = compiler_.ParseExpression(code_, scope_, tree.get());
        if (row.typed) {
            char text[64];
            // A typed argument takes two words, so in a list of such arguments the third starts at
            // words_ = 4 and is named 4 / 2 + 1 = 3.
            std::snprintf(text, sizeof text, "PARAMETER %d's TYPE", int(words_ / 2 + 1));
            // The type is queued before its value. Attaching reverses the queue, which puts the
            // value on the stack first and the type above it.
            queue(Literal(first, tokenid::IntegerLiteral, type, text));
            ++words_;
        }
        queued_.push_back(std::move(tree));
        ++words_;
        if (row.letter == ':') {
            // The comparison is with the direct neighbour. With "i:" and the arguments 1, 2, "x",
            // the message names 3 and 2.
            if (type != previous_)
                compiler_.ReportError(first.file, first.line, ErrorSameType,
                                      " %d and %d of '%s'", int(words_), int(words_ - 1),
                                      owner_.text.c_str());
        } else if (row.message != 0 && !Accepts(row, type)) {
            // A parameter of any type has nothing to object to: an argument
            // without a type failed in its own expression, which said so.
            wrong(row.message, first);
        }
        // Recorded even after a mismatch, so 1, "a", "b" under "i:" is reported once, at "a".
        // Variables passed by reference do not change it.
        previous_ = type;
    }

    // A variable passed by reference: a variable as the integer of its data
    // offset, a reference parameter as the data offset it holds.
    void queueReference(const token& v, bool isReference) {
        if (!isReference) {
            queue(Literal(v, tokenid::IntegerLiteral, v.dataOffset, v.text.c_str()));
            return;
        }
        // The parameter's own slot holds an integer offset whatever type it refers to. Relabelling
        // a copy as a plain integer variable makes the tree push that offset and not the value
        // behind it.
        token holder = v;
        holder.id = tokenid::IntegerVariable;
        holder.returnType = returntype::Integer;
        queue(holder);
    }

    void variable(char letter) {
        // Counted before the checks, so a message names the argument being read.
        ++words_;
        token v;
        tokens().gettoken(v, scope_, true);
        if (letter == '&') {
            bool any = Between(v.id, tokenid::IntegerVariable, tokenid::StringByReference);
            if (!any) {
                // Nothing is queued for a wrong argument, so the words no longer match the queue.
                // Compile writes an image only when no errors were counted.
                wrong(ErrorVariableName, v);
                return;
            }
            // Integer, boolean, string in the order of the ids.
            int32_t type = (v.id - tokenid::IntegerVariable) % 3;
            // The remainder by 3 gives the same type for a variable and a reference parameter.
            // This holds while both groups list their types in the same order and start a multiple
            // of three apart.
            queue(Literal(v, tokenid::IntegerLiteral, type, "VARIABLE TYPE"));
            ++words_;
            queueReference(v, v.id >= tokenid::IntegerByReference);
            return;
        }
        for (const ReferenceRow& row : References) {
            if (row.letter != letter) continue;
            if (v.id != row.variableId && v.id != row.referenceId) {
                wrong(row.message, v);
                return;
            }
            queueReference(v, v.id == row.referenceId);
        }
    }

    // False is kept for a broken signature. A wrong argument is reported here and still returns
    // true, so that the remaining arguments are read.
    bool arrayReference(char letter, int32_t rank) {
        const ReferenceRow* row = nullptr;
        for (const ReferenceRow& r : ArrayReferences)
            if (r.letter == letter) row = &r;
        if (row == nullptr || rank < 0 || rank > 9) return false;
        ++words_;
        token v;
        tokens().gettoken(v, scope_, true);
        // The second text of an array has one letter per dimension, so a rank digit of 1 requires
        // a length of 2.
        bool matches = (v.id == row->variableId || v.id == row->referenceId) &&
                       v.secondText.Length() == rank + 1;
        if (!matches) {
            compiler_.ReportError(v.file, v.line, row->message,
                                  " %d of '%s' (must be %d dimensional)", int(words_),
                                  owner_.text.c_str(), int(rank + 1));
            return true;
        }
        queueReference(v, v.id == row->referenceId);
        return true;
    }

    void labelReference(char letter) {
        ++words_;
        token v;
        tokens().gettoken(v, scope_, false);
        // A plain name is accepted as well, so a label need not be known yet when it is passed.
        bool name = v.id == tokenid::Name || v.id == tokenid::Label || v.id == tokenid::Trap;
        if (!name) {
            compiler_.ReportError(v.file, v.line, letter == 'L' ? ErrorLabelName : ErrorTrapName,
                                  " %d of '%s' but got '%s'", int(words_), owner_.text.c_str(),
                                  v.text.c_str());
            return;
        }
        token reference;
        // The reference takes its id from the signature letter, not from the token read, and
        // carries the value -1.
        reference.set(v.text, tokenkind::Name, letter == 'L' ? tokenid::Label : tokenid::Trap,
                      v.file, v.line, -1, "", returntype::None);
        queue(reference);
    }

    void literalWord(ZELstring word) {
        word.ToUpper();
        token v;
        tokens().gettoken(v, scope_, true);
        // Both sides are brought to upper case, so the keyword may be written in any case.
        if (v.text.Upper() != tokentext(word)) {
            compiler_.ReportError(v.file, v.line, ErrorKeyword,
                                  " %d of '%s' (Expected keyword = '%s')", int(words_),
                                  owner_.text.c_str(), word.c_str());
            return;
        }
        ++words_;
        token text;
        text.set("", tokenkind::Literal, tokenid::StringLiteral, v.file, v.line, 0, v.secondText,
                 returntype::String);
        queue(text);
    }

    // Step 3: last argument first, each followed by a comma; the count last.
    void attach(exptree& target) {
        // For "i*" with (1, "a") the queue holds 1, the type 2 and "a"; they are attached as "a",
        // 2, 1, and the count 3 follows. The callee thus finds the count first and then the
        // arguments in source order.
        for (auto tree = queued_.rbegin(); tree != queued_.rend(); ++tree) {
            target.adopt(**tree);
            target.add(Operator(owner_, tokenid::Comma, ","));
        }
        if (HasAny(signature_, Counted)) {
            char text[300];
            std::snprintf(text, sizeof text, "NUMBER OF ARGUMENTS FOR '%s'", owner_.text.c_str());
            target.add(Literal(owner_, tokenid::IntegerLiteral, words_, text));
        }
    }

    ZELc& compiler_;
    ZELcodesegment& code_;
    symboltree* scope_;
    token& owner_;
    bool bare_;
    ZELstring signature_;
    int32_t open_;
    int32_t close_;
    // Stack words so far, not arguments: a typed argument or an & variable adds two.
    int32_t words_ = 0;
    int32_t previous_ = -1;
    std::vector<std::unique_ptr<exptree>> queued_;
};

}  // namespace

// Serves built-in keywords, declared procedures and functions, arrays and the draw items alike;
// the owner's id, kind and second text decide how the list is read.
int32_t ZELc::ParseParams(ZELcodesegment& code, symboltree* scope, token& owner, exptree& target,
                          bool bare) {
    return ArgumentParser(*this, code, scope, owner, bare).parse(target);
}

void ZELc::ParseSubscripts(ZELcodesegment& code, symboltree* scope, token& array,
                           exptree& target) {
    // The array's id selects brackets, and its one i per dimension demands exactly that many
    // integer subscripts.
    ParseParams(code, scope, array, target, false);
}

// The caller has already taken the name; this adds it to the tree as one operand, with its
// arguments or subscripts if it has any.
void ZELc::ParseOperand(ZELcodesegment& code, symboltree* scope, token& name, exptree& target) {
    int32_t id = name.id;
    if (id == tokenid::SubroutineReference ||
        Between(id, tokenid::IntegerVariable, tokenid::StringConstant)) {
        target.add(name);
        return;
    }
    if (Between(id, tokenid::IntegerFunction, tokenid::StringFunction) || IsArray(id)) {
        // The arguments or subscripts in a tree of their own (its commas
        // have no type), then the call or the element's push, whose type the
        // operand takes.
        exptree arguments(*this, code, scope);
        if (IsArray(id)) {
            ParseSubscripts(code, scope, name, arguments);
        } else {
            ParseParams(code, scope, name, arguments, false);
        }
        // For declared functions and arrays the arguments go in before the name, the reverse of
        // built-in functions, whose token is added first.
        exptree operand(*this, code, scope);
        operand.adopt(arguments);
        operand.add(name);
        target.adopt(operand);
        return;
    }
    ReportError(name.file, name.line, ErrorOperandExpected, " - '%s'", name.text.c_str());
}

// Alternates between operand and operator until no operator follows, adding tokens in source
// order; ranking the operators is left to the tree. For -a + 2 it adds -1, *, a, + and 2. Without
// a target the code is emitted at once; with one the tree is handed over. Both ways return the
// type.
int32_t ZELc::ParseExpression(ZELcodesegment& code, symboltree* scope, exptree* target) {
    // Parentheses, braces and arguments come back into this method, so the depth is bounded here.
    // A refused level returns without taking a token.
    const NestingLevel level(*this);
    if (!level.Entered()) return returntype::None;
    exptree tree(*this, code, scope);
    for (;;) {
        // Operand phase; unary operators repeat it.
        const UnaryRow* previousUnary = nullptr;
        // The node count is not tied to this tree, so enclosing expressions still being built
        // count towards the limit too.
        if (exptree::expnode::Live() > MaxExpressionNodes) GiveUp(zelbuildmsg::LineTooLong);
        for (;;) {
            token t;
            int32_t id = tokens->peektoken(t, scope);
            if (const UnaryRow* unary = FindUnary(id)) {
                tokens->gettoken(t, scope, true);
                // In - - a the second minus brings the warning, but both are still written into
                // the tree.
                if (previousUnary != nullptr)
                    ReportWarning(t.file, t.line, WarningConsecutiveUnary);
                previousUnary = unary;
                tree.add(Literal(t, unary->operandId, -1, "-1"));
                tree.add(Operator(t, unary->operatorId, unary->operatorText));
                continue;
            }
            if (t.kind == tokenkind::Function) {
                tokens->gettoken(t, scope, true);
                exptree call(*this, code, scope);
                call.add(t);
                ParseParams(code, scope, t, call, false);
                tree.adopt(call);
            } else if (t.kind == tokenkind::Literal) {
                tokens->gettoken(t, scope, true);
                tree.add(t);
            } else if (t.kind == tokenkind::Name) {
                tokens->gettoken(t, scope, true);
                ParseOperand(code, scope, t, tree);
            } else if (id == tokenid::OpenParen) {
                tokens->gettoken(t, scope, true);
                // The inner expression is finished as a tree of its own and then adopted, so (a +
                // b) * c keeps its grouping.
                ParseExpression(code, scope, &tree);
                tokens->expect(nullptr, tokenid::CloseParen, "')'", scope);
            } else if (id == tokenid::OpenBrace) {
                tokens->gettoken(t, scope, true);
                exptree session(*this, code, scope);
                // Braces act as a function of one string operand that returns a string; the
                // made-up token goes in before the operand, as with built-in functions.
                token braces;
                braces.set("{}", tokenkind::Function, exptree::SessionVariableId, t.file, t.line, -1,
                           "", returntype::String);
                session.add(braces);
                if (ParseExpression(code, scope, &session) != returntype::String)
                    ReportError(t.file, t.line, ErrorBracesNeedString);
                tokens->expect(nullptr, tokenid::CloseBrace, "'}'", scope);
                tree.adopt(session);
            } else {
                // Left for whoever reads on: it may begin the next statement.
                ReportError(t.file, t.line, ErrorOperandExpected, " - '%s'", t.text.c_str());
            }
            // The operator phase also follows a missing operand. In a + * b the star is reported
            // and left, then taken as the operator before b, so reading goes on.
            break;
        }
        // Operator phase.
        token op;
        int32_t id = tokens->peektoken(op, scope);
        // A comma, closing bracket or following statement is no operator; it ends the expression
        // and stays unread for the caller.
        if (!Between(id, tokenid::Multiply, tokenid::Or)) break;
        tokens->gettoken(op, scope, true);
        tree.add(op);
    }

    // Folding depends on the option here, while ParseConstant folds regardless, since it needs a
    // value in either case.
    tree.fold(options.FoldConstants);
    if (target == nullptr) return tree.generate(true);
    // The type is worked out without emitting code, and before the nodes go to the target, whose
    // owner generates them later.
    int32_t type = tree.generate(false);
    target->adopt(tree);
    return type;
}

// Evaluates an expression during compilation. Passing a tree keeps code from being emitted;
// folding is then forced and the root token copied out. Callers must check the returned type
// before using the value.
int32_t ZELc::ParseConstant(ZELcodesegment& code, symboltree* scope, token& out) {
    exptree tree(*this, code, scope);
    ParseExpression(code, scope, &tree);
    int32_t type = tree.fold(true);
    tree.roottoken(out);
    return type;
}
