// The statement parser: dispatch on a statement's first token, the statement
// hook that records lines, keyword statements, blocks, the control-flow
// statements, labels and jumps.
//
// Bodies that must stand somewhere other than where they are parsed are
// compiled into nested code segments that know the location they will have,
// so every code offset they hand out is final. Relative branches count bytes
// from the word after their operand; absolute jumps hold code offsets.
#include "Zelbuild.h"

#include "Zelbuild_parser.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zelsyms_exptree.h"
#include "Zeltoks.h"

namespace {

// An instruction word followed by one operand.
constexpr int32_t InstructionWithOperand = 8;

// Tests ids by range, so it depends on the order in which the token ids are numbered. An id placed
// between IntegerFunction and StringByReference, or between IntegerArray and
// StringArrayByReference, becomes the start of an assignment in ParseCommand without a change
// here.
bool IsAssignable(int32_t id) {
    return id == tokenid::LabelReference || id == tokenid::SubroutineReference ||
           (id >= tokenid::IntegerFunction && id <= tokenid::StringByReference) ||
           (id >= tokenid::IntegerArray && id <= tokenid::StringArrayByReference);
}

// The parsers of the compiler keywords that begin a statement, by token id.
struct StatementParser {
    int32_t id;
    // A null pointer marks a keyword that ParseCommand handles before it searches the table; the
    // search passes over such an entry.
    void (ZELc::*parse)(ZELcodesegment&, symboltree*);
};

// Passes true because SET has only been peeked at and is still the next token. ParseCommand passes
// false when the statement starts directly with the target.
void ParseSetStatement(ZELc& c, ZELcodesegment& code, symboltree* scope) { c.ParseSet(code, scope, true); }

}  // namespace

// Compiles one statement into `code`, choosing the parser from a peeked token. The result is true
// only when the statement was the END of the block being parsed, and that is what stops the loop
// in ParseBlock; every other outcome, errors included, returns false.
bool ZELc::ParseCommand(ZELcodesegment& code, symboltree* scope) {
    static const StatementParser parsers[] = {
        {zelword::Begin, nullptr},  // handled below: its result matters
        {zelword::Integer, &ZELc::ParseDeclaration},
        {zelword::Boolean, &ZELc::ParseDeclaration},
        {zelword::String, &ZELc::ParseDeclaration},
        {zelword::Constant, &ZELc::ParseConstantDeclaration},
        {zelword::Inc, &ZELc::ParseIncDec},
        {zelword::Dec, &ZELc::ParseIncDec},
        {zelword::Clear, &ZELc::ParseClear},
        {zelword::Ordered, &ZELc::ParseOrdered},
        {zelword::Label, &ZELc::ParseLabel},
        {zelword::LabelRef, &ZELc::ParseRefDeclaration},
        {zelword::SubroutineRef, &ZELc::ParseRefDeclaration},
        {zelword::Subroutine, &ZELc::ParseRoutine},
        {zelword::Trap, &ZELc::ParseRoutine},
        {zelword::Goto, &ZELc::ParseJump},
        {zelword::Gosub, &ZELc::ParseJump},
        {zelword::Procedure, &ZELc::ParseProcedure},
        {zelword::Function, &ZELc::ParseProcedure},
        {zelword::Call, &ZELc::ParseCall},
        {zelword::If, &ZELc::ParseIf},
        {zelword::IfError, &ZELc::ParseIf},
        {zelword::For, &ZELc::ParseFor},
        {zelword::While, &ZELc::ParseWhile},
        {zelword::Repeat, &ZELc::ParseRepeat},
        {zelword::EndLoop, &ZELc::ParseLoopExit},
        {zelword::NextLoop, &ZELc::ParseLoopExit},
        {zelword::Draw, &ZELc::ParseDraw},
        {zelword::Library, &ZELc::ParseLibrary},
        {zelword::UseLibraryFile, &ZELc::UseLibrary},
    };

    token first;
    // The token is only peeked at, because the parsers in the table read their own keyword to get
    // its file and line. Branches that finish the statement here, such as END and RETURN, must
    // take it themselves.
    tokens->peektoken(first, scope);
    // Statements recurse through ParseBody and ParseBlock back into this function. The guard lives
    // until the function returns, so it spans the nested statements too, and a statement it does
    // not let in is not parsed.
    const NestingLevel level(*this);
    if (!level.Entered()) return false;
    switch (first.kind) {
    case tokenkind::Command:
        tokens->gettoken(first, scope, true);
        ParseKeywordStatement(first, code, scope, true);
        return false;
    case tokenkind::CompilerKeyword:
        if (first.id == zelword::Begin) {
            // The result of ParseBlock must not be passed on: it is true for a properly closed
            // inner block, and returning it would also end the block around this one.
            ParseBlock(code, scope);
            return false;
        }
        if (first.id == zelword::End) {
            tokens->gettoken(first, scope, true);
            StatementHook(code, first);
            if (code.inBlock) return true;
            ReportError(first.file, first.line, zelbuildmsg::EndWithoutBegin);
            return false;
        }
        if (first.id == zelword::Return) {
            tokens->gettoken(first, scope, true);
            StatementHook(code, first);
            if (!code.inRoutine) {
                ReportError(first.file, first.line, zelbuildmsg::ReturnOutsideRoutine);
            } else {
                // Trap routines and ordinary routines return with different instructions. Both
                // flags are inherited by nested segments, so a RETURN deep inside an IF or a loop
                // still picks the right one.
                code.emit(true, code.inTrap ? OP_RETTRAP : OP_RTS);
            }
            return false;
        }
        if (first.id == zelword::Set) {
            ParseSetStatement(*this, code, scope);
            return false;
        }
        for (const StatementParser& parser : parsers) {
            if (parser.id != first.id || parser.parse == nullptr) continue;
            (this->*parser.parse)(code, scope);
            return false;
        }
        tokens->gettoken(first, scope, true);
        ReportError(first.file, first.line, zelbuildmsg::InternalError, " - does not support '%s'",
                    first.text.c_str());
        return false;
    case tokenkind::Name:
        if (IsAssignable(first.id)) {
            ParseSet(code, scope, false);
            return false;
        }
        if (first.id == tokenid::Procedure) {
            ParseCall(code, scope);
            return false;
        }
        break;
    case tokenkind::Operator:
        // {name} = value assigns a session variable, with or without set.
        if (first.id == tokenid::OpenBrace) {
            ParseSet(code, scope, false);
            return false;
        }
        break;
    default:
        break;
    }
    ReportError(first.file, first.line, zelbuildmsg::ExpectedStatement, " '%s'", first.text.c_str());
    SkipLine(first, scope);
    return false;
}

// Records where a statement starts and emits a trace instruction when the line table's Add returns
// true. The location is taken before the emit, so the record points at the trace instruction
// itself: with the segment at 100, the line is recorded at 100 and the statement's own code
// follows the three words at 112. Without DebugInfo nothing is emitted, so code offsets differ
// between the two settings.
void ZELc::StatementHook(ZELcodesegment& code, const token& first) {
    if (!options.DebugInfo) return;
    int32_t location = code.location();
    if (lines->Add(first.file, first.line, location)) code.emit(true, OP_TRACELINE, first.file, first.line);
}

void ZELc::ParseKeywordStatement(token& keyword, ZELcodesegment& code, symboltree* scope, bool hook) {
    if (hook) StatementHook(code, keyword);
    exptree call(*this, code, scope);
    call.add(keyword);
    ParseParams(code, scope, keyword, call, false);
    // The test comes after ParseParams so that the parameters of a removed DEBUG are still
    // consumed and parsing goes on behind them. The tree is dropped without generate, and the hook
    // has emitted nothing either, since it depends on the same option.
    if (keyword.id == zelword::Debug && !options.DebugInfo) {
        ReportWarning(keyword.file, keyword.line, zelbuildmsg::DebugRemoved);
        return;
    }
    call.generate(true);
}

// Parses statements until END, and returns whether that END was found. The loop also stops at the
// error limit or when the last open token file runs out; the error then names the line of the
// BEGIN, not the place where the source ended.
bool ZELc::ParseBlock(ZELcodesegment& code, symboltree* scope) {
    token begin;
    tokens->expect(&begin, zelword::Begin, "BEGIN", scope);
    StatementHook(code, begin);
    // Saved and restored because blocks nest within one segment: after an inner END the outer
    // block must still accept its own.
    const bool wasInBlock = code.inBlock;
    code.inBlock = true;
    bool closed = false;
    {
        // Statements of the block are parsed against this child scope, so names they declare go
        // into it rather than into the scope around the block.
        symboltree block(*scope);
        while (!ErrorLimitReached() && !closed) {
            token next;
            if (tokens->peektoken(next, &block) == tokenid::EndOfFile) {
                // A block opened in a library may end in the file that used it.
                if (!PopTokenFile(code, &block)) break;
                continue;
            }
            closed = ParseStatement(code, &block);
        }
    }
    code.inBlock = wasInBlock;
    if (!closed) ReportError(begin.file, begin.line, zelbuildmsg::BeginWithoutEnd);
    return closed;
}

// Compiles a body into a segment of its own for the caller to append. `extraOffset` is the number
// of bytes the caller will still put between the present end of `code` and the body: with `code`
// ending at 100 and an extra offset of 8, the body starts at 108. Emitting any other amount before
// the append would make the labels, line records and absolute jumps inside the body wrong.
std::unique_ptr<ZELcodesegment> ZELc::ParseBody(ZELcodesegment& code, int32_t extraOffset,
                                                symboltree* scope, bool block) {
    auto body = std::make_unique<ZELcodesegment>(code, extraOffset, true);
    if (block) {
        ParseBlock(*body, scope);
    } else {
        ParseCommand(*body, scope);
    }
    return body;
}

// Lays out the condition, a branch over the THEN part, the THEN part, and for ELSE a closing
// branch plus the ELSE part. IFERROR reads no condition and uses its own branch instruction
// instead. Both parts are compiled first, because the branch in front needs the final size of the
// THEN part.
void ZELc::ParseIf(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    if (keyword.id == zelword::If &&
        ParseExpression(code, scope, nullptr) != returntype::Boolean)
        ReportError(keyword.file, keyword.line, zelbuildmsg::ConditionNotBoolean);
    tokens->expect(nullptr, zelword::Then, "THEN", scope);

    auto thenPart = ParseBody(code, InstructionWithOperand, scope, false);
    // Must be checked before the closing branch is added below, which would make an empty part
    // look filled.
    if (thenPart->size() == 0) ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyAfterThen);
    std::unique_ptr<ZELcodesegment> elsePart;
    token next;
    if (tokens->peektoken(next, scope) == zelword::Else) {
        tokens->gettoken(next, scope, true);
        // The two instructions are the branch in front of the THEN part and the one that closes
        // it. If the condition ends at 100 and the THEN part has 20 bytes, that part fills 108 to
        // 128, the closing branch 128 to 136, and the ELSE part starts at 136, which is 100 + 20 +
        // 16.
        elsePart = ParseBody(code, thenPart->size() + 2 * InstructionWithOperand, scope, false);
        if (elsePart->size() == 0) ReportWarning(next.file, next.line, zelbuildmsg::EmptyAfterElse);
        thenPart->emit(true, OP_BRAi, elsePart->size());
    }
    // The size now includes the closing branch, so a false condition lands on the ELSE part and
    // not on the branch over it. In the example above the operand is 28, counted from 108, which
    // gives 136.
    code.emit(true, keyword.id == zelword::If ? OP_BIFZi : OP_BIFNEi, thenPart->size());
    code.append(true, thenPart.get());
    // Without ELSE the pointer is null, and append then adds nothing.
    code.append(true, elsePart.get());
}

void ZELc::DefineLoopLabel(symboltree* scope, const ZELstring& name, int32_t offset, const token& at) {
    token label;
    label.set(name, tokenkind::Name, tokenid::Label, at.file, at.line, 0, ZELstring(), returntype::None);
    label.codeOffset = offset;
    // Made by the compiler: never in the label table, never reported unused.
    scope->Add(label, false, 1);
}

// Queues a word to be filled in once the target's code offset is known. `id` decides where that
// word lies: for a reference variable `offset` is a data offset, for a plain label or subroutine
// it is the code offset of an operand.
void ZELc::QueueReference(symboltree* scope, const ZELstring& name, int32_t id, int32_t offset,
                          const token& at) {
    token reference;
    reference.set(name, tokenkind::Name, id, at.file, at.line, -1, ZELstring(), returntype::None);
    if (id == tokenid::LabelReference || id == tokenid::SubroutineReference) {
        reference.dataOffset = offset;
    } else {
        reference.codeOffset = offset;
    }
    scope->AddReference(reference, false);
}

// Every loop statement: the loop gets a code segment of its own carrying its
// next-pass and exit labels (which ENDLOOP and NEXTLOOP jump to), its keyword
// is read and its line hooked, `body` compiles the loop between head and
// tail (defining the next-pass label where the next pass starts), and the
// loop is appended to `code` with its exit label behind it.
void ZELc::ParseLoop(ZELcodesegment& code, symboltree* scope, LoopBody body) {
    // The extra offset is 0, so the loop starts at the present end of `code`, and nothing may be
    // emitted to `code` until the loop is appended.
    ZELcodesegment loop(code, 0, true);
    // The new labels replace the copies inherited from an outer loop in this segment only. Bodies
    // opened from it copy them in turn, so ENDLOOP and NEXTLOOP reach the innermost loop, while
    // `code` keeps the labels of the outer one.
    scope->NewLoopLabel(loop.nextLabel);
    scope->NewLoopLabel(loop.exitLabel);
    const ZELstring exitLabel = loop.exitLabel;
    token keyword;
    tokens->gettoken(keyword, scope, true);
    // Hooked before the body function notes its head, so the trace instruction runs once on entry
    // and is not repeated by the jump back.
    StatementHook(loop, keyword);
    (this->*body)(loop, scope, keyword);
    code.append(true, &loop);
    DefineLoopLabel(scope, exitLabel, code.location(), keyword);
}

void ZELc::ParseFor(ZELcodesegment& code, symboltree* scope) { ParseLoop(code, scope, &ZELc::ForLoop); }
void ZELc::ParseWhile(ZELcodesegment& code, symboltree* scope) { ParseLoop(code, scope, &ZELc::WhileLoop); }
void ZELc::ParseRepeat(ZELcodesegment& code, symboltree* scope) { ParseLoop(code, scope, &ZELc::RepeatLoop); }

// FOR [INTEGER] variable = start TO|DOWNTO end body: the variable set, the
// body, then the tail that compares, steps and jumps back.
void ZELc::ForLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword) {
    token variable;
    token next;
    if (tokens->peektoken(next, scope) == zelword::Integer) {
        tokens->gettoken(next, scope, true);
        tokens->expect(&variable, tokenid::Name, "a new integer variable name", scope);
        variable.set(variable.text, tokenkind::Name, tokenid::IntegerVariable, variable.file,
                     variable.line, 0, ZELstring(), returntype::Integer);
        // addvar fills in dataOffset, so it has to run before the variable is entered in the scope
        // and before the instructions below use the offset.
        data->addvar(variable);
        scope->Add(variable, true, 0);
    } else {
        tokens->expect(&variable, tokenid::IntegerVariable, "an integer variable name", scope);
    }
    tokens->expect(nullptr, tokenid::Equal, "=", scope);
    if (ParseExpression(loop, scope, nullptr) != returntype::Integer)
        ReportError(keyword.file, keyword.line, zelbuildmsg::ForStartNotInteger);
    loop.emit(true, OP_iPOPd, variable.dataOffset);

    token direction;
    tokens->gettoken(direction, scope, true);
    const bool down = direction.id == zelword::DownTo;
    if (!down && direction.id != zelword::To)
        ReportError(direction.file, direction.line, zelbuildmsg::ForDirection);
    // Taken after the start value has been stored; jumping any further back would reset the
    // variable on every pass.
    const int32_t head = loop.location();

    // The tail stands behind the body, whose size is not known yet.
    ZELcodesegment tail(loop, 0, false);
    // The end expression is part of the tail, so it is evaluated again each time the tail is
    // reached. The tail's own location is unknown, which is harmless for its branch, counted
    // relatively, and for its jump, whose target `head` is already final.
    tail.emit(true, OP_iPUSHd, variable.dataOffset);
    if (ParseExpression(tail, scope, nullptr) != returntype::Integer)
        ReportError(keyword.file, keyword.line, zelbuildmsg::ForEndNotInteger);
    tail.emit(true, down ? OP_iGT : OP_iLT);
    // Skips the step and the jump, 16 bytes in all. FOR i = 1 TO 3 runs the body for 1, 2 and 3;
    // then 3 < 3 is false and the loop ends with i still 3. The test stands behind the body, so
    // FOR i = 5 TO 3 runs it once.
    tail.emit(true, OP_BIFZi, 2 * InstructionWithOperand);
    tail.emit(true, down ? OP_iDECd : OP_iINCd, variable.dataOffset);
    tail.emit(true, OP_JMPi, head);

    auto body = ParseBody(loop, 0, scope, false);
    if (body->size() == 0) ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyAfterFor);
    loop.append(true, body.get());
    // NEXTLOOP must land on the tail, so that the variable is still compared and stepped before
    // the next pass.
    DefineLoopLabel(scope, loop.nextLabel, loop.location(), keyword);
    loop.append(true, &tail);
}

// WHILE condition DO body: the test at the head, the jump back after the body.
void ZELc::WhileLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword) {
    const int32_t head = loop.location();
    // The next pass starts with the condition, so NEXTLOOP jumps to the head and tests it again.
    DefineLoopLabel(scope, loop.nextLabel, head, keyword);
    if (ParseExpression(loop, scope, nullptr) != returntype::Boolean)
        ReportError(keyword.file, keyword.line, zelbuildmsg::WhileNotBoolean);
    tokens->expect(nullptr, zelword::Do, "DO", scope);
    // Room is left for the branch emitted below, once the body's size is known. If the condition
    // ends at 120, the body starts at 128.
    auto body = ParseBody(loop, InstructionWithOperand, scope, false);
    if (body->size() == 0) ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyAfterDo);
    body->emit(true, OP_JMPi, head);
    // The size includes the jump back just added, so a false condition lands right behind the
    // loop: with a body of 40 bytes starting at 128, at 168.
    loop.emit(true, OP_BIFZi, body->size());
    loop.append(true, body.get());
}

// REPEAT body UNTIL condition: the test after the body jumps back while false.
void ZELc::RepeatLoop(ZELcodesegment& loop, symboltree* scope, const token& keyword) {
    const int32_t head = loop.location();
    auto body = ParseBody(loop, 0, scope, false);
    if (body->size() == 0) ReportWarning(keyword.file, keyword.line, zelbuildmsg::EmptyAfterRepeat);
    token until;
    tokens->expect(&until, zelword::Until, "UNTIL", scope);
    // The hook goes into the body's segment, because `loop` has not yet grown by the body and
    // would record a location that is too low. It follows the empty check, since a trace
    // instruction would make an empty body look filled.
    StatementHook(*body, until);
    loop.append(true, body.get());
    // NEXTLOOP jumps to the condition, past the trace instruction of UNTIL, so the test still
    // decides whether another pass follows.
    DefineLoopLabel(scope, loop.nextLabel, loop.location(), keyword);
    if (ParseExpression(loop, scope, nullptr) != returntype::Boolean)
        ReportError(until.file, until.line, zelbuildmsg::UntilNotBoolean);
    loop.emit(true, OP_JIFZi, head);
}

// Compiles ENDLOOP and NEXTLOOP as jumps to the labels the segment inherited from its loop;
// outside a loop these are empty and the statement is refused. ENDLOOP may name a label in
// parentheses, which replaces the innermost exit as the target.
void ZELc::ParseLoopExit(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    if (code.exitLabel.IsEmpty() || code.nextLabel.IsEmpty()) {
        ReportError(keyword.file, keyword.line, zelbuildmsg::EndWithoutBegin);
        SkipLine(keyword, scope);
        return;
    }
    StatementHook(code, keyword);
    ZELstring target = keyword.id == zelword::EndLoop ? code.exitLabel : code.nextLabel;
    token next;
    if (keyword.id == zelword::EndLoop && tokens->peektoken(next, scope) == tokenid::OpenParen) {
        tokens->gettoken(next, scope, true);
        token name;
        tokens->expect(&name, tokenid::Name, "a label name", scope);
        tokens->expect(nullptr, tokenid::CloseParen, ")", scope);
        target = name.text;
    }
    // The exit label is not defined until the loop has been appended, so -1 holds the operand's
    // place. The reference points at the operand and not at the opcode: for a jump emitted at 200
    // it is 204.
    int32_t at = code.emit(true, OP_JMPi, -1);
    QueueReference(scope, target, tokenid::Label, at + 4, keyword);
}

void ZELc::ParseLabel(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    if (code.inRoutine) ReportWarning(keyword.file, keyword.line, zelbuildmsg::LabelInRoutine);
    token name;
    if (tokens->expect(&name, tokenid::Name, "a name", scope) != tokenid::Name) return;
    name.set(name.text, tokenkind::Name, tokenid::Label, name.file, name.line, 0, ZELstring(),
             returntype::None);
    // Taken after the hook, so a jump to the label lands behind the trace instruction of the LABEL
    // line.
    name.codeOffset = code.location();
    scope->Add(name, true, 0);
}

void ZELc::ParseJump(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    const bool isGoto = keyword.id == zelword::Goto;
    if (isGoto && code.inRoutine) ReportWarning(keyword.file, keyword.line, zelbuildmsg::GotoInRoutine);

    token next;
    if (tokens->peektoken(next, scope) == tokenid::OpenParen) {
        // The target is a string computed at run time, searched for by name
        // from this scope outwards.
        token computed = keyword;
        computed.text = isGoto ? "GOTO (runtime resolved version)" : "GOSUB (runtime resolved version)";
        computed.kind = tokenkind::CompilerKeyword;
        computed.secondText = "s";
        exptree argument(*this, code, scope);
        ParseParams(code, scope, computed, argument, false);
        argument.generate(true);
        code.emit(true, isGoto ? OP_DGOTO : OP_DGOSUB, scope->Number());
        return;
    }

    token target;
    tokens->gettoken(target, scope, true);
    // A reference variable holds its target at run time, so the instruction gets the variable's
    // data offset and nothing is left to resolve. GOSUB also accepts an integer variable here;
    // GOTO does not.
    const bool indirect = isGoto ? target.id == tokenid::LabelReference
                                 : (target.id == tokenid::SubroutineReference ||
                                    target.id == tokenid::IntegerVariable);
    if (indirect) {
        code.emit(true, isGoto ? OP_JMPd : OP_JSRd, target.dataOffset);
        return;
    }
    if (target.kind != tokenkind::Name) {
        ReportError(target.file, target.line, zelbuildmsg::UnexpectedToken, " - '%s' expected %s",
                    target.text.c_str(), isGoto ? "a label name" : "a subroutine name");
        return;
    }
    int32_t at = code.emit(true, isGoto ? OP_JMPi : OP_JSRi, -1);
    // The name need not be known yet, which is what lets a jump go forward to a label or
    // subroutine declared later.
    QueueReference(scope, target.text, isGoto ? tokenid::Label : tokenid::Subroutine, at + 4, target);
}

void ZELc::ParseRefDeclaration(ZELcodesegment& code, symboltree* scope) {
    token keyword;
    tokens->gettoken(keyword, scope, true);
    StatementHook(code, keyword);
    const int32_t id = keyword.id == zelword::LabelRef ? tokenid::LabelReference : tokenid::SubroutineReference;
    for (;;) {
        token name;
        if (tokens->expect(&name, tokenid::Name, "a variable name", scope) != tokenid::Name) {
            SkipLine(name, scope);
            return;
        }
        name.set(name.text, tokenkind::Name, id, name.file, name.line, -1, ZELstring(), returntype::None);
        // Gives the variable its data offset, which ParseRefAssignment needs when a value follows
        // the name.
        data->addvar(name);
        scope->Add(name, true, 0);
        token next;
        tokens->peektoken(next, scope);
        if (next.id == tokenid::Equal || next.id == zelword::DefaultValue)
            ParseRefAssignment(code, scope, name, true);
        // Peeks again because the assignment may have consumed tokens since the last look.
        if (tokens->peektoken(next, scope) != tokenid::Comma) break;
        tokens->gettoken(next, scope, true);
    }
    tokens->relookup(scope);
}

// Handles three sources: a compiled default, allowed only in a declaration, which emits no code;
// another variable of the same kind, whose word is copied at run time; and a label or subroutine
// name, whose offset is filled into an instruction later.
void ZELc::ParseRefAssignment(ZELcodesegment& code, symboltree* scope, const token& variable,
                              bool declaration) {
    const bool labels = variable.id == tokenid::LabelReference;
    const char* what = labels ? "a label name" : "a subroutine name";
    token next;
    if (declaration && tokens->peektoken(next, scope) == zelword::DefaultValue) {
        tokens->expect(nullptr, zelword::DefaultValue, "compiledvalue", scope);
        tokens->expect(nullptr, tokenid::Equal, "=", scope);
        token name;
        if (tokens->expect(&name, tokenid::Name, what, scope) != tokenid::Name) return;
        // The code offset is written into the variable's data word when the
        // references are resolved.
        QueueReference(scope, name.text, variable.id, variable.dataOffset, name);
        return;
    }
    tokens->expect(nullptr, tokenid::Equal, "=", scope);
    token source;
    tokens->gettoken(source, scope, true);
    if (source.id == variable.id) {
        code.emit(true, OP_iPUSHd, source.dataOffset);
        code.emit(true, OP_iPOPd, variable.dataOffset);
        return;
    }
    if (source.kind != tokenkind::Name) {
        ReportError(source.file, source.line, zelbuildmsg::UnexpectedToken, " - '%s' expected %s",
                    source.text.c_str(), what);
        return;
    }
    // Three words: opcode, the variable's data offset, and the target still to be filled in. The
    // placeholder is the third word, hence the 8: for an instruction at 300 the reference is 308.
    int32_t at = code.emit(true, OP_iSETd, variable.dataOffset, -1);
    QueueReference(scope, source.text, labels ? tokenid::Label : tokenid::Subroutine, at + 8, source);
}
