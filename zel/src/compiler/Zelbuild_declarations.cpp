// Declarations of variables, arrays and named constants, calls whose result
// is not wanted, and the draw statement.
#include "Zelbuild.h"

#include "Zelbuild_parser.h"
#include "Zelcomon_array.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zelsyms_exptree.h"
#include "Zeltoks.h"

#include <array>

namespace {

// The type a type keyword declares, or -1.
int32_t DeclaredType(int32_t keywordId) {
    switch (keywordId) {
    case zelword::Integer: return returntype::Integer;
    case zelword::Boolean: return returntype::Boolean;
    case zelword::String: return returntype::String;
    default: return returntype::None;
    }
}

// One bound of an array dimension: a constant integer, else 1 with message 1.
int32_t ParseArrayBound(ZELc& c, ZELcodesegment& code, symboltree* scope) {
    token bound;
    // The type alone is not taken as proof: the root token must also be an integer literal. A
    // bound written 2 * 3 folds to the single literal 6 and passes.
    if (c.ParseConstant(code, scope, bound) == returntype::Integer && bound.id == tokenid::IntegerLiteral)
        return bound.value;
    c.ReportError(bound.file, bound.line, zelbuildmsg::ArrayBoundsNotConstant);
    // The bound of 1 lets the caller finish the dimension, so one bad bound does not stop the rest
    // of the declaration from being read.
    return 1;
}

}  // namespace

// Takes the keyword, then a comma-separated list in which the token after each name picks the
// array or the scalar parser. The next token must be one of the three type keywords, because the
// resulting type indexes the id tables in both parsers.
void ZELc::ParseDeclaration(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    const int32_t type = DeclaredType(keyword.id);
    for (;;) {
        token name;
        if (tokens->expect(&name, tokenid::Name, "a variable name", scope) != tokenid::Name) {
            SkipLine(name, scope);
            return;
        }
        token next;
        if (tokens->peektoken(next, scope) == tokenid::OpenBracket) {
            // On false the array parser has already reported the error and skipped the line, so
            // the list is not continued.
            if (!ParseArrayDeclaration(code, scope, name, type)) return;
        } else {
            ParseScalarDeclaration(code, scope, name, type);
        }
        if (tokens->peektoken(next, scope) != tokenid::Comma) break;
        tokens->gettoken(next, scope, true);
    }
    // The lookahead token may have been read before the names were in scope. With INTEGER a
    // followed by a line starting with a, that second a is peeked while looking for an
    // initialiser, before the variable is added, and has to be looked up again.
    tokens->relookup(scope);
}

// Reads the bracketed bounds into lower and upper pairs, then declares the name with an id for its
// element type. The result is false when the list does not end in a closing bracket; nothing is
// declared then.
bool ZELc::ParseArrayDeclaration(ZELcodesegment& code, symboltree* scope, token& name, int32_t type) {
    token next;
    tokens->gettoken(next, scope, true);  // [
    // Dimension k keeps its lower bound at 2k and its upper bound at 2k + 1. A first dimension of
    // 5 and a second from 0 to 9 are stored as 1, 5, 0, 9.
    std::array<int32_t, 2 * ZELarray::MaxDimensions> bounds{};
    int32_t dimensions = 0;
    while (dimensions < ZELarray::MaxDimensions) {
        int32_t lower = 1;
        int32_t upper = ParseArrayBound(*this, code, scope);
        if (tokens->peektoken(next, scope) == tokenid::Range) {
            tokens->gettoken(next, scope, true);
            // The first bound was read as the upper one, with 1 below it. A range token shows that
            // it was the lower bound, so it moves down and the real upper bound is read.
            lower = upper;
            upper = ParseArrayBound(*this, code, scope);
        }
        // Equal bounds pass and give one element. A range from 5 to 2 is reported, and so is a
        // lone bound of 0, since its lower bound is 1; both carry on as 1 to 1.
        if (upper < lower) {
            ReportError(next.file, next.line, zelbuildmsg::ArrayBoundsOrder);
            lower = upper = 1;
        }
        bounds[size_t(2 * dimensions)] = lower;
        bounds[size_t(2 * dimensions + 1)] = upper;
        ++dimensions;
        tokens->peektoken(next, scope);
        if (next.id == tokenid::CloseBracket) break;
        // The unexpected token stays unread here; the check after the loop takes it and abandons
        // the line.
        if (next.id != tokenid::Comma) {
            ReportError(next.file, next.line, zelbuildmsg::ExpectedCommaOrBracket);
            break;
        }
        // The comma after the last permitted dimension is not taken. The loop ends, the check
        // below finds a comma where the bracket should be, and the message about the number of
        // dimensions follows.
        if (dimensions < ZELarray::MaxDimensions) tokens->gettoken(next, scope, true);
    }
    tokens->gettoken(next, scope, true);
    if (next.id != tokenid::CloseBracket) {
        ReportError(next.file, next.line, zelbuildmsg::ArrayDimensions, "(%d)", ZELarray::MaxDimensions);
        SkipLine(next, scope);
        return false;
    }
    // Indexed by the return type, so the order must stay integer, boolean, string (0, 1, 2).
    static const int32_t arrayIds[] = {tokenid::IntegerArray, tokenid::BooleanArray, tokenid::StringArray};
    name.set(name.text, tokenkind::Name, arrayIds[type], name.file, name.line, 0, ZELstring(), type);
    data->addarray(name, dimensions, bounds.data());
    // The second text gets one i per dimension and serves as the signature of the subscripts: two
    // dimensions give "ii", which the argument parser reads as two integer expressions. Its length
    // is also the rank compared when the array is passed by reference.
    for (int32_t i = 0; i < dimensions; ++i) name.secondText.AppendChar('i');
    scope->Add(name, true, 0);
    return true;
}

// Handles three forms: no initialiser, a compiled value stored in the data segment, and an
// assignment that emits code. The name starts with value 0 and an empty second text, which remain
// if no compiled value is accepted.
void ZELc::ParseScalarDeclaration(ZELcodesegment& code, symboltree* scope, token& name, int32_t type) {
    static const int32_t variableIds[] = {tokenid::IntegerVariable, tokenid::BooleanVariable,
                                          tokenid::StringVariable};
    name.set(name.text, tokenkind::Name, variableIds[type], name.file, name.line, 0, ZELstring(), type);
    token next;
    tokens->peektoken(next, scope);
    if (next.id == zelword::DefaultValue) {
        tokens->gettoken(next, scope, true);
        tokens->expect(nullptr, tokenid::Equal, "= after COMPILEDVALUE", scope);
        token initial;
        // A value of the wrong type is reported, yet the variable is still declared below, so
        // later uses of the name find it.
        if (ParseConstant(code, scope, initial) == type) {
            if (type == returntype::String) {
                name.secondText = initial.secondText;
            } else {
                name.value = initial.value;
            }
        } else {
            ReportError(name.file, name.line, zelbuildmsg::InitialValueType, " - '%s'", name.text.c_str());
        }
        // The compiled value has to be in the token before the data segment takes the variable.
        data->addvar(name);
        scope->Add(name, true, 0);
        return;
    }
    data->addvar(name);
    scope->Add(name, true, 0);
    if (next.id != tokenid::Equal) return;
    // The assignment runs each time the declaration is executed; the
    // expression may already use the variable.
    tokens->gettoken(next, scope, true);
    // Without a target tree the expression emits its code at once and leaves its value on the
    // stack for the pop below. INTEGER n = 5 thus becomes a push of 5 and a pop into n's data
    // offset.
    if (ParseExpression(code, scope, nullptr) != type)
        ReportError(name.file, name.line, zelbuildmsg::AssignmentExpressionType, " - '%s'", name.text.c_str());
    // Booleans share the integer pop; strings alone need their own.
    code.emit(true, type == returntype::String ? OP_sPOPd : OP_iPOPd, name.dataOffset);
}

// Reads one type and then a list of name = value pairs. Each value is worked out during
// compilation, so no assignment code is emitted for it.
void ZELc::ParseConstantDeclaration(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    token next;
    tokens->peektoken(next, scope);
    int32_t declared = DeclaredType(next.id);
    // With the type missing, the token is left unread because it may be the first name, and
    // integer is assumed for the comparisons below.
    if (declared == returntype::None) {
        ReportError(next.file, next.line, zelbuildmsg::ConstantTypeMissing);
        declared = returntype::Integer;
    } else {
        tokens->gettoken(next, scope, true);
    }
    static const int32_t constantIds[] = {tokenid::IntegerConstant, tokenid::BooleanConstant,
                                          tokenid::StringConstant};
    for (;;) {
        token name;
        tokens->gettoken(name, scope, false);
        if (name.id != tokenid::Name) {
            ReportError(name.file, name.line, zelbuildmsg::NameNotValid, " - '%s'", name.text.c_str());
            SkipLine(name, scope);
            return;
        }
        tokens->expect(nullptr, tokenid::Equal, "=", scope);
        token value;
        const int32_t type = ParseConstant(code, scope, value);
        if (type >= returntype::Integer && type != declared)
            Error(name.file, name.line, "Initialising expression does not return expected type");
        // A negative type means that no usable constant came back, and the name stays undeclared.
        // A mismatch still declares it: a string value under an integer declaration gets
        // constantIds[2].
        if (type >= returntype::Integer) {
            // The constant takes the type of its value.
            name.set(name.text, tokenkind::Name, constantIds[type], name.file, name.line, value.value,
                     type == returntype::String ? value.secondText : tokentext(), type);
            data->addvar(name);
            scope->Add(name, false, 0);
        } else {
            ReportError(name.file, name.line, zelbuildmsg::ConstantNotConstant);
        }
        if (tokens->peektoken(next, scope) != tokenid::Comma) break;
        tokens->gettoken(next, scope, true);
    }
    // Reading the last value already peeked at the following token, before that constant was added
    // to the scope.
    tokens->relookup(scope);
}

// Handles a call written as a statement, with or without the leading call keyword. Built-in
// keywords go to the keyword parser, while declared procedures and functions get their arguments
// pushed and then a jump.
void ZELc::ParseCall(ZELcodesegment& code, symboltree* scope) {
    token callee;
    tokens->gettoken(callee, scope, true);
    StatementHook(code, callee);
    if (callee.id == zelword::Call) tokens->gettoken(callee, scope, true);

    if (callee.kind == tokenkind::Command || callee.kind == tokenkind::Function) {
        ParseKeywordStatement(callee, code, scope, false);
        // A built-in function leaves its result on the stack; unless it is dropped, each execution
        // of the statement would leave one more value there.
        if (callee.kind == tokenkind::Function) code.emit(true, OP_POP);
        return;
    }
    // Relies on the procedure id and the function ids forming one unbroken range.
    if (callee.id >= tokenid::Procedure && callee.id <= tokenid::StringFunction) {
        // A function's result stays in its result slot.
        exptree arguments(*this, code, scope);
        ParseParams(code, scope, callee, arguments, false);
        // The argument code must come before the jump, since the callee finds its arguments on the
        // stack.
        arguments.generate(true);
        code.emit(true, OP_JPROCi, callee.codeOffset);
        return;
    }
    ReportError(callee.file, callee.line, zelbuildmsg::ExpectedCommandOrFunction, " '%s'",
                callee.text.c_str());
    SkipLine(callee, scope);
}

namespace {

// The draw items that take arguments, as pseudo-keywords whose signatures the
// argument parser checks and whose instructions the tree emits.
struct DrawItem {
    int32_t id;
    const char* name;
    const char* signature;
    int32_t opcode;
};
// Four integer expressions separated by commas. None of the letters asks for a count word, so the
// instruction gets just the four values.
constexpr DrawItem DrawBoxItem{zelword::DrawBox, "DRAW:BOX", "iiii", OP_DRAWBOX};
constexpr DrawItem DrawCupItem{zelword::DrawCup, "DRAW:CUP", "ii", OP_DRAWCUP};
// The ? letter accepts any type and passes two words, the value and its type above it, so one
// instruction can draw every type.
constexpr DrawItem DrawTextItem{zelword::DrawText, "DRAW", "?", OP_DRAWTEXT};

void ParseDrawItem(ZELc& c, ZELcodesegment& code, symboltree* scope, const token& at, const DrawItem& item) {
    token pseudo;
    // The opcode travels in the token's value and the signature in its second text, where the
    // argument parser looks for it.
    pseudo.set(item.name, tokenkind::Command, item.id, at.file, at.line, item.opcode, item.signature,
               returntype::None);
    pseudo.keyword = true;
    exptree call(c, code, scope);
    call.add(pseudo);
    // The arguments are read bare, because the parentheses belong to the whole draw statement and
    // ParseDraw handles them.
    c.ParseParams(code, scope, pseudo, call, true);
    call.generate(true);
}

void EmitDrawAttribute(ZELc& c, ZELcodesegment& code, const char* attribute) {
    code.emit(true, OP_sPUSHd, c.data->addstring(true, ZELstring(attribute)));
    code.emit(true, OP_DRAWATTR);
}

}  // namespace

// Walks the item list and emits each item as it is read, so an attribute applies to the items
// after it.
void ZELc::ParseDraw(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    tokens->expect(nullptr, tokenid::OpenParen, "(", scope);
    bool attributeSet = false;
    while (!ErrorLimitReached()) {
        token item;
        const int32_t id = tokens->peektoken(item, scope);
        if (id == tokenid::CloseParen || id == tokenid::EndOfFile) break;
        // Commas are simply stepped over between items, so repeated ones draw nothing.
        if (id == tokenid::Comma) {
            tokens->gettoken(item, scope, true);
            continue;
        }
        if (id == zelword::Box || id == zelword::Cup) {
            tokens->gettoken(item, scope, true);
            tokens->expect(nullptr, tokenid::Comma, ",", scope);
            ParseDrawItem(*this, code, scope, item, id == zelword::Box ? DrawBoxItem : DrawCupItem);
            continue;
        }
        if (id == zelword::High || id == zelword::Low || id == zelword::Inv) {
            tokens->gettoken(item, scope, true);
            // The attribute is passed at run time as its name, so the spelling in the source is
            // brought to one case first.
            item.text.ToUpper();
            EmitDrawAttribute(*this, code, item.text.c_str());
            // However many attributes the list sets, one HIGH is emitted at the end: a list of LOW
            // and "a" gives LOW, the text, HIGH.
            attributeSet = true;
            if (tokens->peektoken(item, scope) != tokenid::Comma) break;
            continue;
        }
        // A text item that is no expression (the next statement, say) is
        // reported and left where it stands: the item list ends there.
        const int32_t before = tokens->taken();
        ParseDrawItem(*this, code, scope, item, DrawTextItem);
        if (tokens->taken() == before) break;
    }
    // Drawing goes on in the normal attribute.
    if (attributeSet) EmitDrawAttribute(*this, code, "HIGH");
    tokens->expect(nullptr, tokenid::CloseParen, ")", scope);
}
