// Routines (subroutine, trap, procedure, function), assignments, inc, dec,
// clear, ordered, and the library statements.
//
// A routine's body is compiled where it is declared: the program branches
// over it, and it is reached only by its calls.
#include "Zelbuild.h"

#include "Zelbuild_parser.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zelsyms_exptree.h"
#include "Zeltoks.h"

#include <algorithm>

namespace {

// Room taken by the branch in front of a routine's body. With the branch at 100 the body starts at
// 108, and that is the address calls use, so this must change together with the size of such an
// instruction.
constexpr int32_t InstructionWithOperand = 8;
// Parameters of one routine: at most this many signature characters.
constexpr int32_t MaxSignatureLength = 20;
// Commas between the brackets of an array parameter: one fewer than its dimensions.
constexpr int32_t MaxArrayParameterCommas = 9;

// The instruction that stores a value into a variable, by symbol id.
struct Store {
    int32_t id;
    // Emitted with the variable's dataOffset as operand. For a by-reference id that slot holds the
    // offset of the caller's variable, which is why those rows need the indirect opcodes.
    int32_t opcode;
};
// Booleans share the integer opcodes. A symbol whose id has no row here cannot be assigned:
// ParseSet reports it as soon as the lookup fails.
constexpr Store Stores[] = {
    {tokenid::IntegerFunction, OP_iPOPd},          {tokenid::BooleanFunction, OP_iPOPd},
    {tokenid::StringFunction, OP_sPOPd},           {tokenid::IntegerVariable, OP_iPOPd},
    {tokenid::BooleanVariable, OP_iPOPd},          {tokenid::StringVariable, OP_sPOPd},
    {tokenid::IntegerByReference, OP_iPOPid},      {tokenid::BooleanByReference, OP_iPOPid},
    {tokenid::StringByReference, OP_sPOPid},       {tokenid::IntegerArray, OP_aiPOPd},
    {tokenid::BooleanArray, OP_aiPOPd},            {tokenid::StringArray, OP_asPOPd},
    {tokenid::IntegerArrayByReference, OP_aiPOPid}, {tokenid::BooleanArrayByReference, OP_aiPOPid},
    {tokenid::StringArrayByReference, OP_asPOPid},
};

// The instruction that empties a variable, by symbol id.
constexpr Store Clears[] = {
    {tokenid::IntegerFunction, OP_iCLEARd},        {tokenid::BooleanFunction, OP_iCLEARd},
    {tokenid::StringFunction, OP_sCLEARd},         {tokenid::IntegerVariable, OP_iCLEARd},
    {tokenid::BooleanVariable, OP_iCLEARd},        {tokenid::StringVariable, OP_sCLEARd},
    {tokenid::IntegerByReference, OP_iCLEARid},    {tokenid::BooleanByReference, OP_iCLEARid},
    {tokenid::StringByReference, OP_sCLEARid},     {tokenid::IntegerArray, OP_aCLEARd},
    {tokenid::BooleanArray, OP_aCLEARd},           {tokenid::StringArray, OP_aCLEARd},
    {tokenid::IntegerArrayByReference, OP_aCLEARid}, {tokenid::BooleanArrayByReference, OP_aCLEARid},
    {tokenid::StringArrayByReference, OP_aCLEARid},
};

// inc and dec: what they accept and how they load and store it.
struct Counter {
    int32_t id;
    int32_t push;
    int32_t pop;
    int32_t increment;  // without an amount; 0 where the value must be loaded
    // Zero in the same rows as increment. ParseIncDec sends arrays down the load, add and store
    // path, so a zero is never emitted as an opcode.
    int32_t decrement;
};
// Boolean and string ids are left out on purpose of the lookup: a missing row is how ParseIncDec
// recognizes an operand that is not an integer.
constexpr Counter Counters[] = {
    {tokenid::IntegerVariable, OP_iPUSHd, OP_iPOPd, OP_iINCd, OP_iDECd},
    {tokenid::IntegerFunction, OP_iPUSHd, OP_iPOPd, OP_iINCd, OP_iDECd},
    {tokenid::IntegerByReference, OP_iPUSHid, OP_iPOPid, OP_INCid, OP_DECid},
    {tokenid::IntegerArray, OP_aiPUSHd, OP_aiPOPd, 0, 0},
    {tokenid::IntegerArrayByReference, OP_aiPUSHid, OP_aiPOPid, 0, 0},
};

// Returns a pointer into the table itself, so it stays valid after the call; null means the id has
// no row, and callers must test for it.
template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], int32_t id) {
    for (const Row& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

// Relies on the array ids being contiguous, by value and by reference. An unrelated id placed
// within that range would be parsed as if it took subscripts.
bool IsArray(int32_t id) { return id >= tokenid::IntegerArray && id <= tokenid::StringArrayByReference; }

// Depends in the same way on the three function ids standing next to each other.
bool IsFunctionResult(int32_t id) {
    return id >= tokenid::IntegerFunction && id <= tokenid::StringFunction;
}

// The type a type keyword names, or -1.
int32_t NamedType(int32_t keywordId) {
    // The result also indexes the three-element tables of ids and signature letters, which are
    // laid out integer, boolean, string. Callers must turn away None before using it as an index.
    switch (keywordId) {
    case zelword::Integer: return returntype::Integer;
    case zelword::Boolean: return returntype::Boolean;
    case zelword::String: return returntype::String;
    default: return returntype::None;
    }
}

}  // namespace

// A function's name stands for its result variable only while its body is being compiled. The
// whole stack of open bodies is searched, not just its top, so the result of an enclosing function
// still being compiled counts too.
bool ZELc::IsOwnFunctionResult(const token& t) const {
    return IsFunctionResult(t.id) &&
           std::find(functionBodies_.begin(), functionBodies_.end(), t.text) != functionBodies_.end();
}

// Compiles the body into a segment of its own first, because the branch over it needs the finished
// size. The branch, the body and its return are then joined and appended to the caller's code.
void ZELc::ParseRoutine(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    const bool trap = keyword.id == zelword::Trap;
    token name;
    if (tokens->expect(&name, tokenid::Name, "a name", scope) != tokenid::Name) {
        SkipLine(name, scope);
        return;
    }
    // Starts at offset 0 because the branch is emitted into this segment. ParseBody is given the 8
    // instead, so that addresses inside the body already allow for the branch ahead of it.
    ZELcodesegment routine(code, 0, true);
    // Both flags must be set before ParseBody receives the segment, as the body's statements are
    // compiled against it.
    routine.inRoutine = true;
    routine.inTrap = trap;
    auto body = ParseBody(routine, InstructionWithOperand, scope, true);
    // Tested before the return instruction is added; afterwards the size could no longer be zero.
    if (body->size() == 0)
        ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyBlock, " after '%s'", keyword.text.c_str());
    // A trap needs its own return instruction. It belongs to the body, so the size taken for the
    // branch below includes it.
    body->emit(true, trap ? OP_RETTRAP : OP_RTS);
    routine.emit(true, OP_BRAi, body->size());
    name.set(name.text, tokenkind::Name, trap ? tokenid::Trap : tokenid::Subroutine, name.file,
             name.line, 0, ZELstring(), returntype::None);
    // Read after the branch is emitted and before the body is appended, so it is the address of
    // the body's first instruction.
    name.codeOffset = routine.location();
    // The name enters the scope after its body has been compiled, unlike in ParseProcedure, where
    // it is added first.
    scope->Add(name, !trap, 0);
    routine.append(true, body.get());
    code.append(true, &routine);
}

// Handles both kinds of routine that take parameters. The order is parameter list, then name, then
// body: the name needs the finished signature, and the body needs the name so that the routine can
// call itself.
void ZELc::ParseProcedure(ZELcodesegment& code, symboltree* scope) {
    static const int32_t functionIds[] = {tokenid::IntegerFunction, tokenid::BooleanFunction,
                                          tokenid::StringFunction};
    token keyword;
    tokens->gettoken(keyword, scope, true);
    const bool function = keyword.id == zelword::Function;
    int32_t resultType = returntype::None;
    if (function) {
        token type;
        tokens->gettoken(type, scope, true);
        resultType = NamedType(type.id);
        // Has to be turned away here, since resultType later indexes functionIds.
        if (resultType == returntype::None) {
            ReportError(type.file, type.line, zelbuildmsg::FunctionType);
            SkipLine(type, scope);
            return;
        }
    }
    token name;
    if (tokens->expect(&name, tokenid::Name, "a name", scope) != tokenid::Name) {
        SkipLine(name, scope);
        return;
    }
    // Fixed before the branch exists. Nothing else may be emitted into code until the branch is,
    // or this address would be wrong. With code at 200 the entry is 208; a routine of 56 gives a
    // branch of 56, and the program goes on at 264.
    const int32_t entry = code.location() + InstructionWithOperand;
    ZELcodesegment routine(code, InstructionWithOperand, true);
    // The hook is given the routine's segment, so whatever it emits sits at the entry, ahead of
    // the parameter pops, and not in front of the branch as in ParseRoutine.
    StatementHook(routine, keyword);
    ZELstring signature;
    {
        // Parameter names live in this inner table, whose parent is the surrounding scope. It ends
        // with the block, so the names are unknown after the routine, while the routine's own name
        // goes into the outer scope.
        symboltree parameters(*scope);
        ParseParameterList(routine, &parameters, signature);

        if (function) {
            // The result variable; the signature is set once the slot holds
            // its empty initial value.
            name.set(name.text, tokenkind::Name, functionIds[resultType], name.file, name.line, 0,
                     ZELstring(), resultType);
            data->addvar(name);
            name.secondText = signature;
            name.codeOffset = entry;
            scope->Add(name, true, 0);
            // From here until the matching pop the body may assign to the function's name. No path
            // may leave the method in between, or the name would stay assignable in the code that
            // follows.
            functionBodies_.push_back(name.text);
        } else {
            name.set(name.text, tokenkind::Name, tokenid::Procedure, name.file, name.line, 0, signature,
                     returntype::None);
            name.codeOffset = entry;
            scope->Add(name, false, 0);
        }

        routine.inRoutine = true;
        routine.inTrap = false;
        // The offset is 0 because the segment was already created past the branch, and the
        // parameter pops are in it.
        auto body = ParseBody(routine, 0, &parameters, true);
        if (body->size() == 0)
            ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyBlock, " after %s %s",
                          keyword.text.c_str(), name.text.c_str());
        body->emit(true, OP_RTS);
        routine.append(true, body.get());
        // The branch goes into code first and the routine is appended right behind it, which is
        // what makes the entry computed above come true.
        code.emit(true, OP_BRAi, routine.size());
    }
    if (function) functionBodies_.pop_back();
    code.append(true, &routine);
}

// Declares each parameter, emits the pop that fills it and adds its letters to the signature. An
// integer by value, a string by reference and a two-dimensional boolean array give "iS[B1". The
// pops follow declaration order, so a call must leave the first argument on top of the stack.
void ZELc::ParseParameterList(ZELcodesegment& routine, symboltree* parameters, ZELstring& signature) {
    static const char valueLetters[] = "ibs";
    static const char referenceLetters[] = "IBS";
    static const int32_t valueIds[] = {tokenid::IntegerVariable, tokenid::BooleanVariable,
                                       tokenid::StringVariable};
    static const int32_t referenceIds[] = {tokenid::IntegerByReference, tokenid::BooleanByReference,
                                           tokenid::StringByReference};
    static const int32_t arrayIds[] = {tokenid::IntegerArrayByReference, tokenid::BooleanArrayByReference,
                                       tokenid::StringArrayByReference};

    // Without the parenthesis the signature stays empty, and the caller goes on to compile the
    // body as for a routine without parameters.
    if (tokens->expect(nullptr, tokenid::OpenParen, "(", parameters) != tokenid::OpenParen) return;
    bool byReference = false;
    for (;;) {
        token word;
        tokens->gettoken(word, parameters, true);
        if (word.id == zelword::ByRef) {
            byReference = true;
            tokens->gettoken(word, parameters, true);
        }
        // Reached for an empty list, and also when the closing parenthesis directly follows a
        // semicolon.
        if (word.id == tokenid::CloseParen) return;
        const int32_t type = NamedType(word.id);
        if (type == returntype::None) {
            ReportError(word.file, word.line, zelbuildmsg::ParameterType, " but got '%s'", word.text.c_str());
            return;
        }
        for (;;) {
            token name;
            tokens->expect(&name, tokenid::Name, "a parameter name", parameters);
            token next;
            int32_t commas = -1;  // not an array
            if (tokens->peektoken(next, parameters) == tokenid::OpenBracket) {
                tokens->gettoken(next, parameters, true);
                // Counts commas, not dimensions: [] leaves 0 for one dimension, [,,] gives 2 for
                // three.
                commas = 0;
                while (tokens->gettoken(next, parameters, true) == tokenid::Comma) ++commas;
                if (next.id != tokenid::CloseBracket)
                    ReportError(next.file, next.line, zelbuildmsg::UnexpectedToken, " - '%s' expected %s",
                                next.text.c_str(), "]");
                // Parsing goes on and the array is still declared by reference, so its uses in the
                // body resolve.
                if (!byReference) ReportError(name.file, name.line, zelbuildmsg::ArrayParameterNotByReference);
                if (commas > MaxArrayParameterCommas) {
                    ReportError(name.file, name.line, zelbuildmsg::TooManyArrayParameterDimensions);
                    // Keeps the count within 0 to 9, since the signature stores it as a single
                    // digit character.
                    commas = MaxArrayParameterCommas;
                }
            }
            if (signature.Length() >= MaxSignatureLength) {
                ReportError(name.file, name.line, zelbuildmsg::TooManyParameters, " (%d maximum)",
                            MaxSignatureLength);
            } else if (name.id == tokenid::Name) {
                const bool array = commas >= 0;
                const int32_t id = array ? arrayIds[type] : byReference ? referenceIds[type] : valueIds[type];
                name.set(name.text, tokenkind::Name, id, name.file, name.line, 0, ZELstring(), type);
                data->addvar(name);
                if (array) {
                    // One 'i' for each dimension, so two commas give "iii". It is filled in after
                    // addvar, in the same order as a function's signature in ParseProcedure.
                    for (int32_t i = 0; i <= commas; ++i) name.secondText.AppendChar('i');
                    signature.AppendChar('[');
                    signature.AppendChar(referenceLetters[type]);
                    signature.AppendChar(char('0' + commas));
                } else {
                    signature.AppendChar(byReference ? referenceLetters[type] : valueLetters[type]);
                }
                const bool byValue = !array && !byReference;
                parameters->Add(name, byValue, 0);
                // A reference parameter's word holds the referenced data offset.
                routine.emit(true, byValue && type == returntype::String ? OP_sPOPd : OP_iPOPd, name.dataOffset);
            }
            tokens->gettoken(next, parameters, true);
            if (next.id == tokenid::Comma) continue;
            if (next.id == tokenid::Semicolon) {
                // Each group after a semicolon starts again by value; a comma leaves the flag as
                // it was.
                byReference = false;
                break;
            }
            if (next.id != tokenid::CloseParen)
                ReportError(next.file, next.line, zelbuildmsg::ParameterSeparator, " but got '%s'",
                            next.text.c_str());
            return;
        }
    }
}

// Serves assignments with and without the leading keyword. The value is computed first and any
// subscripts last, so the store instruction finds the subscripts on top of the stack and the value
// beneath them.
void ZELc::ParseSet(ZELcodesegment& code, symboltree* scope, bool withKeyword) {
    token first;
    tokens->peektoken(first, scope);
    if (withKeyword) tokens->gettoken(first, scope, true);
    token next;
    if (tokens->peektoken(next, scope) == tokenid::OpenBrace) {
        ParseSessionAssignment(code, scope);
        return;
    }
    token variable;
    tokens->gettoken(variable, scope, true);
    StatementHook(code, withKeyword ? first : variable);

    // Must come before the table lookup: these ids have no row in Stores and would be reported as
    // not assignable.
    if (variable.id == tokenid::LabelReference || variable.id == tokenid::SubroutineReference) {
        ParseRefAssignment(code, scope, variable, false);
        return;
    }
    // The function ids do have rows in Stores, so without this test any code could store into a
    // function's result.
    if (IsFunctionResult(variable.id) && !IsOwnFunctionResult(variable)) {
        const bool assigned = tokens->peektoken(next, scope) == tokenid::Equal;
        ReportError(variable.file, variable.line,
                    assigned ? zelbuildmsg::FunctionResultOutsideBody : zelbuildmsg::FunctionResultAsCommand);
        SkipLine(variable, scope);
        return;
    }
    const Store* store = FindRow(Stores, variable.id);
    if (store == nullptr) {
        ReportError(variable.file, variable.line, zelbuildmsg::NotAssignable, " - '%s'", variable.text.c_str());
        SkipLine(variable, scope);
        return;
    }
    exptree subscripts(*this, code, scope);
    // The subscripts are held back as a tree here; their code is generated after the value's.
    if (IsArray(variable.id)) ParseSubscripts(code, scope, variable, subscripts);
    tokens->expect(nullptr, tokenid::Equal, "=", scope);
    if (ParseExpression(code, scope, nullptr) != variable.returnType)
        ReportError(variable.file, variable.line, zelbuildmsg::AssignmentType);
    if (IsArray(variable.id)) subscripts.generate(true);
    // Also emitted after a type error, which has been reported by then; the whole statement has
    // been read, so no line needs skipping.
    code.emit(true, store->opcode, variable.dataOffset);
}

// ParseSet has only peeked at the brace, so it is still there to be read. The name is kept as a
// tree while the value's code is emitted, then generated, leaving the name on top of the value for
// the final instruction.
void ZELc::ParseSessionAssignment(ZELcodesegment& code, symboltree* scope) {
    token brace;
    tokens->gettoken(brace, scope, true);
    StatementHook(code, brace);
    exptree name(*this, code, scope);
    if (ParseExpression(code, scope, &name) != returntype::String)
        ReportError(brace.file, brace.line, zelbuildmsg::SessionNameNotString);
    tokens->expect(nullptr, tokenid::CloseBrace, "}", scope);
    tokens->expect(nullptr, tokenid::Equal, "=", scope);
    if (ParseExpression(code, scope, nullptr) != returntype::String)
        ReportError(brace.file, brace.line, zelbuildmsg::SessionValueNotString);
    name.generate(true);
    code.emit(true, OP_dsPOP);
}

// A plain variable without an amount takes one instruction. Otherwise the value is loaded, changed
// and stored: for dec(a[3], 2) with a[3] at 10 the code pushes 3, loads 10, pushes 2, subtracts to
// 8, pushes 3 again and stores.
void ZELc::ParseIncDec(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    const bool increment = keyword.id == zelword::Inc;
    tokens->expect(nullptr, tokenid::OpenParen, "(", scope);
    token variable;
    tokens->gettoken(variable, scope, true);
    if (IsFunctionResult(variable.id) && !IsOwnFunctionResult(variable)) {
        ReportError(variable.file, variable.line, zelbuildmsg::FunctionResultOutsideBody);
        SkipLine(variable, scope);
        return;
    }
    const Counter* counter = FindRow(Counters, variable.id);
    if (counter == nullptr) {
        ReportError(variable.file, variable.line, zelbuildmsg::ExpectedIntegerParameter,
                    " 1 of %s but got '%s'", keyword.text.c_str(), variable.text.c_str());
        SkipLine(variable, scope);
        return;
    }
    token next;
    // For an array the next token is still its opening bracket, so this cannot see an amount; the
    // comma is looked for again once the subscripts have been read.
    const bool amount = tokens->peektoken(next, scope) == tokenid::Comma;
    const bool array = IsArray(variable.id);
    if (!amount && !array) {
        code.emit(true, increment ? counter->increment : counter->decrement, variable.dataOffset);
    } else {
        exptree subscripts(*this, code, scope);
        if (array) {
            ParseSubscripts(code, scope, variable, subscripts);
            // Generated once for the load and again before the store, since each of the two
            // instructions takes its own subscripts from the stack.
            subscripts.generate(true);
        }
        const bool withAmount = tokens->peektoken(next, scope) == tokenid::Comma;
        if (withAmount) tokens->gettoken(next, scope, true);
        // The old value is pushed before the amount, because subtraction depends on that order.
        code.emit(true, counter->push, variable.dataOffset);
        if (!withAmount) {
            code.emit(true, OP_iPUSHi, 1);
        } else if (ParseExpression(code, scope, nullptr) != returntype::Integer) {
            ReportError(next.file, next.line, zelbuildmsg::ExpectedIntegerParameter, " 2 of %s",
                        keyword.text.c_str());
        }
        code.emit(true, increment ? OP_iADD : OP_iSUB);
        if (array) subscripts.generate(true);
        code.emit(true, counter->pop, variable.dataOffset);
    }
    tokens->expect(nullptr, tokenid::CloseParen, ")", scope);
}

// Takes a bare name and reads no subscripts, so an array is emptied as a whole, with the same
// instruction for each element type. After an error the closing parenthesis is still expected.
void ZELc::ParseClear(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    tokens->expect(nullptr, tokenid::OpenParen, "(", scope);
    token variable;
    tokens->gettoken(variable, scope, true);
    if (IsFunctionResult(variable.id) && !IsOwnFunctionResult(variable)) {
        ReportError(variable.file, variable.line, zelbuildmsg::FunctionResultOutsideBody);
    } else if (const Store* clear = FindRow(Clears, variable.id)) {
        code.emit(true, clear->opcode, variable.dataOffset);
    } else {
        ReportError(variable.file, variable.line, zelbuildmsg::CannotClear, " - '%s'", variable.text.c_str());
    }
    tokens->expect(nullptr, tokenid::CloseParen, ")", scope);
}

void ZELc::ParseOrdered(ZELcodesegment& code, symboltree* scope) {
    static const char* const modes[] = {"OFF", "ON", "ALL"};
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    tokens->expect(nullptr, tokenid::OpenParen, "(", scope);
    // The mode words are read as written: ALL is a keyword of a group that
    // not every host has.
    token word;
    tokens->gettoken(word, scope, false);
    // Makes the mode words match in any letter case.
    word.text.ToUpper();
    int32_t mode = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (word.text.Equals(modes[i])) mode = i;
    if (mode < 0) {
        ReportError(word.file, word.line, zelbuildmsg::ExpectedKeyword,
                    " 1 of 'ORDERED' (Expected keywords: OFF, ON or ALL )");
    } else {
        // The mode is the word's position in modes, so OFF pushes 0, ON 1 and ALL 2. Reordering
        // that array would change the generated code.
        code.emit(true, OP_iPUSHi, mode);
        code.emit(true, OP_ORDERED);
    }
    tokens->expect(nullptr, tokenid::CloseParen, ")", scope);
}

// Meets the library statement in a file compiled directly. For a file brought in by another,
// UseLibrary has read the statement and set the flag itself, so one found here is a repeat.
void ZELc::ParseLibrary(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    if (tokens->libraryDeclared()) {
        ReportError(keyword.file, keyword.line, zelbuildmsg::LibraryRepeated);
        SkipLine(keyword, scope);
        return;
    }
    tokens->setLibraryDeclared(true);
    // The keyword just read is counted, so a count of 1 means that nothing stood before it.
    if (tokens->tokenCount() > 1) ReportError(keyword.file, keyword.line, zelbuildmsg::LibraryNotFirst);
    token name;
    if (tokens->gettoken(name, scope, false) != tokenid::Name)
        ReportError(name.file, name.line, zelbuildmsg::LibraryNameMissing);
}

// Tries the name as given, then each search folder in order, and returns the path that opened. An
// empty string means that none did, and it is then that refusal gives the reason.
ZELstring ZELc::OpenLibrary(tokenfile& library, const ZELstring& name, platform::FileRefusal& refusal) {
    refusal = platform::FileRefusal::CannotOpen;
    // The first file found that was refused says why, not the folders
    // searched after it that hold none.
    auto open = [&](const ZELstring& path) {
        if (library.open(path)) return true;
        // CannotOpen stands for having nothing more specific yet. Once another reason is recorded,
        // later attempts leave it alone.
        if (refusal == platform::FileRefusal::CannotOpen) refusal = library.refusal();
        return false;
    };
    if (open(name)) return name;
    for (const ZELstring& folder : options.SearchPaths) {
        // Also protects the look at the last character below, which would fall before the start of
        // an empty string.
        if (folder.IsEmpty()) continue;
        ZELstring path = folder;
        // A folder written without its closing separator still names a folder.
        const char last = folder.c_str()[folder.Length() - 1];
        // "lib" becomes "lib/" before the name is added; a folder already ending in either kind of
        // slash is kept as it is.
        if (last != '/' && last != '\\') path.AppendChar('/');
        path.Append(name);
        if (open(path)) return path;
    }
    return ZELstring();
}

// Opens the library beside the current file and checks its first two tokens. The current token
// source is replaced at the very end, so a rejected library leaves compilation where it was.
void ZELc::UseLibrary(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    token file;
    // The file is needed while compiling, so the name must come down to a string literal; a string
    // known at run time is no use.
    if (ParseConstant(code, scope, file) != returntype::String || file.id != tokenid::StringLiteral) {
        ReportError(keyword.file, keyword.line, zelbuildmsg::LibraryNameNotConstant);
        return;
    }
    const ZELstring& name = file.secondText;
    auto library = std::make_unique<tokenfile>(*this);
    platform::FileRefusal refusal;
    const ZELstring opened = OpenLibrary(*library, name, refusal);
    if (opened.IsEmpty()) {
        ReportError(keyword.file, keyword.line, zelbuildmsg::FileNotLoaded, " - '%s'%s", name.c_str(),
                    RefusalNote(refusal).c_str());
        return;
    }
    // Reports now refer to the library. Each rejection below has to switch them back to the
    // current file, because tokens has not changed.
    reports.CompileStarted(library->fileNumber(), opened);

    token declaration;
    token libraryName;
    library->gettoken(declaration, scope, true);
    library->gettoken(libraryName, scope, false);
    if (declaration.id != zelword::Library || libraryName.id != tokenid::Name) {
        ReportError(keyword.file, keyword.line, zelbuildmsg::NotALibrary, " - '%s'", opened.c_str());
        reports.CompileStarted(tokens->fileNumber(), tokens->fileName());
        return;
    }
    // Library names, like all names, are the same in any letter case.
    libraryName.text.ToUpper();
    // Compared by declared name and not by path, so copies of one library in two folders count as
    // the same.
    if (files->HasLibrary(libraryName.text)) {
        ReportWarning(keyword.file, keyword.line, zelbuildmsg::LibraryAlreadyUsed, " '%s'.",
                      libraryName.text.c_str());
        reports.CompileStarted(tokens->fileNumber(), tokens->fileName());
        return;
    }
    // The declaration was read above and will not pass through ParseLibrary, so the flag is set
    // here for a second one to be noticed.
    library->setLibraryDeclared(true);
    // Recorded before its statements are compiled, so a library that uses itself, directly or
    // through another, gets the warning instead of being opened without end.
    files->Add(ZELfilerecord{library->fileNumber(), opened, libraryName.text});
    // Its statements are compiled here; the program loop returns to this file
    // at its end.
    library->setParent(std::move(tokens));
    tokens = std::move(library);
}
