// The execute loop of the virtual machine.
//
// The loop keeps the program counter and the value-stack depth in locals and
// dispatches on the path that the loader chose for the word at the program
// counter (Zelrteng_decode.cpp), through a table of labels. The loader has
// checked every operand and static jump target, so the fast paths use them
// as they stand; the common instruction sequences have one fused path each.
// A fast path runs only when what a run decides is sound: stack entries of
// the expected kind, the stack far from full, offsets read from the data
// inside it, no trace, step or breakpoint. Anything else (an error to raise,
// a keyword, a word the loader found no instruction at) stores the machine
// state and runs the instruction's own handler, which checks, raises and
// faults as it always has; the fast paths compute exactly what those
// handlers compute.
//
// The run-state flags that other threads set (pause, stop, break) and the
// errors that handlers raise are looked at after every handler, after every
// jump, call and return, and before the first instruction: a loop cannot run
// without passing one of those points, so a pause ends it within one pass.
#include "Zelrteng.h"

#include "LittleEndian.h"
#include "Zelcomon_int32.h"
#include "Zelcomon_truth.h"
#include "Zelmagic_opcodes.h"
#include "Zelrteng_paths.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>
#include <cstring>

namespace {

using Kind = ZELstack::Kind;

// Call-frame kinds, as the control handlers push them.
constexpr int32_t SubroutineCall = 0;
constexpr int32_t ProcedureCall = 1;

constexpr int32_t OpcodeMask = 0x1FF;

inline int32_t Word(const unsigned char* at) { return platform::ReadInt32LE(at); }

// <0, 0 or >0 as ZELstring::Compare orders: unsigned bytes, then length.
inline int CompareBytes(const char* a, int32_t la, const char* b, int32_t lb) {
    const int c = std::memcmp(a, b, size_t(la < lb ? la : lb));
    if (c != 0) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

}  // namespace

namespace zelframe {
// The entries of a call frame, bottom first, and the bits of its flags word.
enum Entry : int32_t { Line, FileId, LastError, Trap, Return, Flags };
enum Flag : int32_t { Procedure = 1, ErrorFlag = 2, CheckEnabled = 4 };
}  // namespace zelframe

bool ZELrteng::PushFrame(int32_t kind, int32_t returnOffset) {
    int32_t* frame = state.returnStack->reserve(CallFrameSize);
    if (frame == nullptr) return false;
    frame[zelframe::Line] = state.line;
    frame[zelframe::FileId] = state.fileId;
    frame[zelframe::LastError] = host->LastError;
    frame[zelframe::Trap] = state.armedTrap;
    frame[zelframe::Return] = returnOffset;
    frame[zelframe::Flags] = (kind == ProcedureCall ? zelframe::Procedure : 0) |
                             (errorFlag.load(std::memory_order_relaxed) ? zelframe::ErrorFlag : 0) |
                             (checkEnabled ? zelframe::CheckEnabled : 0);
    return true;
}

int32_t ZELrteng::PopFrame() {
    const int32_t* frame = state.returnStack->take(CallFrameSize);
    const int32_t flags = frame[zelframe::Flags];
    checkEnabled = (flags & zelframe::CheckEnabled) != 0;
    state.armedTrap = frame[zelframe::Trap];
    if (errorFlag.load(std::memory_order_relaxed)) {
        // The callee's error reaches the caller's check and trap.
        SetError(host->LastError);
    } else {
        // The flags are shared with other threads: written only when set.
        if ((flags & zelframe::ErrorFlag) != 0) errorFlag = true;
        host->LastError = frame[zelframe::LastError];
    }
    state.fileId = frame[zelframe::FileId];
    state.line = frame[zelframe::Line];
    return frame[zelframe::Return];
}

// The fetch loop; see the top of this file.
void ZELrteng::Execute() {
    host->QuitRequested = false;
    host->ExitStatus = 0;
    inExecuteLoop = true;
    running = true;
    // A pause or stop asked for from another thread before the loop began
    // must not be lost by setting running above.
    if (pauseRequested || stopRequested) running = false;
    if (state.codeBase == nullptr || state.codeSize < 4) Fault(ZELerror::BadLabel, "ZELrteng - no code to execute");
    RunInstructions();
    inExecuteLoop = false;
    running = false;
}

// Each fast path ends in a dispatch of its own, so that the processor
// predicts each instruction's successor from its own history; GCC would merge
// those dispatch sites into one unless told not to.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-gcse", "no-crossjumping")))
#endif
void ZELrteng::RunInstructions() {
    static const void* const labels[] = {
        &&slow,      &&end,       &&TRACELINE, &&iPUSHi,    &&iPUSHd,    &&iPOPd,      &&iINCd,
        &&iDECd,     &&iCLEARd,   &&iSETd,     &&iPUSHid,   &&iPOPid,    &&INCid,      &&DECid,
        &&iCLEARid,  &&iADD,      &&iSUB,      &&iMUL,      &&iDIV,      &&iMOD,       &&iAND,
        &&iOR,       &&iXOR,      &&iEQ,       &&iNEQ,      &&iGT,       &&iLT,        &&iGTEQ,
        &&iLTEQ,     &&XOR,       &&EQ,        &&NEQ,       &&OR,        &&AND,        &&POP,
        &&JMPi,      &&BRAi,      &&BIFZi,     &&JIFZi,     &&JSRi,      &&JPROCi,     &&RTS,
        &&aiPUSHd,   &&aiPOPd,    &&sPUSHd,    &&sPUSHVALd, &&sPOPd,     &&sADD,       &&sEQ,
        &&sNEQ,      &&sGT,       &&sLT,       &&sGTEQ,     &&sLTEQ,     &&STRLEN,
        &&KiADD,     &&KiSUB,     &&KiMUL,     &&KiDIV,     &&KiMOD,     &&KiAND,      &&KiOR,
        &&KiXOR,     &&KiEQ,      &&KiNEQ,     &&KiGT,      &&KiLT,      &&KiGTEQ,     &&KiLTEQ,
        &&iEQbr,     &&iNEQbr,    &&iGTbr,     &&iLTbr,     &&iGTEQbr,   &&iLTEQbr,
        &&KiEQbr,    &&KiNEQbr,   &&KiGTbr,    &&KiLTbr,    &&KiGTEQbr,  &&KiLTEQbr,
        &&VKiEQbr,   &&VKiNEQbr,  &&VKiGTbr,   &&VKiLTbr,   &&VKiGTEQbr, &&VKiLTEQbr,
        &&VKiADD,    &&VKiSUB,    &&VKiMUL,    &&VKiAND,    &&VKiOR,     &&VKiXOR,
        &&ViADD,     &&iINCdJMPi, &&iDECdJMPi, &&VaiPUSHd,  &&VaiPOPd,   &&sADDsPOPd,
        &&KiADDpop,  &&KiSUBpop,  &&KiMULpop,  &&KiDIVpop,  &&KiMODpop,  &&KiANDpop,   &&KiORpop,
        &&KiXORpop,  &&iADDpop,   &&VViADD,
#define LINE_LABEL(path) &&L##path,
        ZEL_LINE_FUSED_PATHS(LINE_LABEL)
#undef LINE_LABEL
    };
    static_assert(sizeof labels / sizeof labels[0] == zelpath::Count, "one label for every path");
    // Kept in a register: GCC would otherwise rebuild the table's address
    // before every dispatch.
    const void* const* table = labels;
    asm("" : "+r"(table));

    ZELstack& stack = *valueStack;
    ZELstack::Slot* const slots = stack.slots();
    ZELstring* const strings = stack.strings();

    // The machine state in locals, loaded from the engine by `reload`.
    const unsigned char* code = nullptr;
    unsigned char* data = nullptr;
    const Decoded* decoded = nullptr;
    const std::atomic<uint8_t>* breakpoints = nullptr;
    uint32_t codeSize = 0, dataSize = 0;
    uint32_t pc = 0;
    int32_t depth = 0;
    // Pushes take the fast path while depth < quiet (no overflow, no report).
    int32_t quiet = 0;
    int32_t word = 0;

    // The data offset holds `extent` bytes inside the data section.
    auto fits = [&](int32_t offset, int64_t extent) {
        return offset >= 0 && int64_t(offset) + extent <= int64_t(dataSize);
    };
    // The string at a data offset as the value stack reads it in place: an
    // aligned, sound length word and its characters and NUL in the data.
    auto dataString = [&](int32_t offset, const char*& chars, int32_t& length) {
        if (!fits(offset, 4) || (offset & 3) != 0 || (reinterpret_cast<uintptr_t>(data + offset) & 3) != 0)
            return false;
        length = Word(data + offset);
        if (length < 0 || length > ZELstring::MaxLength || !fits(offset, 4 + length + 1)) return false;
        chars = reinterpret_cast<const char*>(data + offset + 4);
        return true;
    };
    // The string of a stack slot, read in place; false for an integer slot,
    // an unsound reference or an unsound length.
    auto slotString = [&](int32_t at, const char*& chars, int32_t& length) {
        const ZELstack::Slot& slot = slots[at];
        if (slot.kind == Kind::String) {
            length = strings[at].Length();
            chars = strings[at].Data();
            return length >= 0 && length <= ZELstring::MaxLength;
        }
        return slot.kind == Kind::Offset && dataString(slot.word, chars, length);
    };
    // The data offset of the element of the one-dimensional integer array
    // that the loader described in `entry`, for the index; -1 outside its
    // bounds (the handler then raises the error).
    auto element = [](const Decoded& entry, int32_t index) -> int64_t {
        const uint32_t at = uint32_t(index) - uint32_t(entry.lower);
        if (at >= uint32_t(entry.count)) return -1;
        return int64_t(entry.elements) + int64_t(at) * 4;
    };

    // The program counter is always the first word of an instruction that
    // the loader decoded, or the word after the last one.
#define DISPATCH() goto* table[decoded[pc >> 2].path]
#define ENTRY decoded[pc >> 2]
#define OPERAND(k) Word(code + pc + 4 * (k))
#define INTEGERS(n) (depth >= (n) && slots[depth - 1].kind == Kind::Integer && \
                     ((n) < 2 || slots[depth - 2].kind == Kind::Integer))
#define PUSH_INTEGER(v)                             \
    do {                                            \
        slots[depth].word = (v);                    \
        slots[depth].kind = Kind::Integer;          \
        ++depth;                                    \
    } while (0)

reload:
    code = state.codeBase;
    data = state.dataBase;
    decoded = state.decoded.data();
    breakpoints = state.breakpoints.get();
    codeSize = uint32_t(state.codeSize);
    dataSize = uint32_t(state.dataSize);
    pc = uint32_t(state.programCounter);
    depth = stack.depth();
    quiet = stack.quietlimit();
    // A handler may have left the counter anywhere: outside the code or
    // between words, which the careful path handles.
    if ((pc & 3) != 0 || pc >= codeSize || decoded == nullptr) [[unlikely]] {
    check_careful:
        if (!running.load(std::memory_order_relaxed)) goto leave;
        if (checkPending.load(std::memory_order_relaxed) || stack.failed()) goto pending;
        goto careful;
    }

check:
    if (!running.load(std::memory_order_relaxed)) goto leave;
    if (checkPending.load(std::memory_order_relaxed) || stack.failed()) [[unlikely]]
        goto pending;
    DISPATCH();

pending:
    state.programCounter = int32_t(pc);
    stack.setdepth(depth);
    if (!HandlePendingCheck()) goto leave;
    goto reload;

// The word after the last instruction.
end:
// A counter that the loader did not decode: it is checked, then the handler
// of the word there runs.
careful:
    if (pc > codeSize - 4 || codeSize < 4) {
        Fault(ZELerror::BadLabel, "ZELrteng - program counter %" PRId32 " outside the %" PRId32 " bytes of code",
              int32_t(pc), state.codeSize);
        state.programCounter = int32_t(pc);
        goto leave;
    }

// The instruction's own handler, with the machine state stored around it.
slow:
    word = Word(code + pc);
    state.programCounter = int32_t(pc + 4);
    stack.setdepth(depth);
    table_[word & OpcodeMask](*this);
    goto reload;

leave:
    stack.setdepth(depth);
    state.programCounter = int32_t(pc);
    // A handler that ended the run left the counter where it wants it.
    return;

// The line's marker: the line is recorded, a breakpoint or a trace going to
// its handler first.
#define LINE()                                                                  \
    do {                                                                        \
        if (breakpoints[pc >> 2].load(std::memory_order_relaxed) != 0 ||        \
            host->Trace.load(std::memory_order_relaxed))                        \
            goto slow;                                                          \
        state.fileId = OPERAND(1);                                              \
        state.line = OPERAND(2);                                                \
        pc += 12;                                                               \
    } while (0)

TRACELINE:
    LINE();
    DISPATCH();

// The marker and the line's first step: the step's own path goes on at its
// instruction, with no dispatch between.
#define LINE_THEN(path) \
    L##path:            \
    LINE();             \
    goto path;
    ZEL_LINE_FUSED_PATHS(LINE_THEN)
#undef LINE_THEN

iPUSHi:
    if (depth >= quiet) goto slow;
    PUSH_INTEGER(OPERAND(1));
    pc += 8;
    DISPATCH();

iPUSHd:
    if (depth >= quiet) goto slow;
    PUSH_INTEGER(Word(data + OPERAND(1)));
    pc += 8;
    DISPATCH();

iPOPd:
    if (!INTEGERS(1)) goto slow;
    platform::WriteInt32LE(data + OPERAND(1), slots[--depth].word);
    pc += 8;
    DISPATCH();

#define STEP(by)                                                                        \
    do {                                                                                \
        unsigned char* const item = data + OPERAND(1);                                  \
        platform::WriteInt32LE(item, ZELint32::Add(Word(item), by));                    \
    } while (0)

iINCd:
    STEP(1);
    pc += 8;
    DISPATCH();

iDECd:
    STEP(-1);
    pc += 8;
    DISPATCH();

// The step at the foot of a for loop and its jump back.
iINCdJMPi:
    STEP(1);
    pc = uint32_t(ENTRY.target);
    goto check;

iDECdJMPi:
    STEP(-1);
    pc = uint32_t(ENTRY.target);
    goto check;

iCLEARd:
    platform::WriteInt32LE(data + OPERAND(1), 0);
    pc += 8;
    DISPATCH();

iSETd:
    platform::WriteInt32LE(data + OPERAND(1), OPERAND(2));
    pc += 12;
    DISPATCH();

// The indirect forms: the operand is the data offset of a word that holds
// the variable's data offset, which only the run knows.
#define INDIRECT(name)                                  \
    const int32_t name = Word(data + OPERAND(1));       \
    if (!fits(name, 4)) goto slow

iPUSHid: {
    INDIRECT(d);
    if (depth >= quiet) goto slow;
    PUSH_INTEGER(Word(data + d));
    pc += 8;
    DISPATCH();
}

iPOPid: {
    INDIRECT(d);
    if (!INTEGERS(1)) goto slow;
    platform::WriteInt32LE(data + d, slots[--depth].word);
    pc += 8;
    DISPATCH();
}

INCid: {
    INDIRECT(d);
    platform::WriteInt32LE(data + d, ZELint32::Add(Word(data + d), 1));
    pc += 8;
    DISPATCH();
}

DECid: {
    INDIRECT(d);
    platform::WriteInt32LE(data + d, ZELint32::Sub(Word(data + d), 1));
    pc += 8;
    DISPATCH();
}

iCLEARid: {
    INDIRECT(d);
    platform::WriteInt32LE(data + d, 0);
    pc += 8;
    DISPATCH();
}

// The integer operations as their handlers compute them, on a and b (b the
// operand on top).
#define I_ADD ZELint32::Add(a, b)
#define I_SUB ZELint32::Sub(a, b)
#define I_MUL ZELint32::Mul(a, b)
#define I_DIV (b == -1 ? ZELint32::Sub(0, a) : a / b)
#define I_MOD (b == -1 ? 0 : a % b)
#define I_AND ZELint32::And(a, b)
#define I_OR ZELint32::Or(a, b)
#define I_XOR ZELint32::Xor(a, b)
#define I_EQ (a == b)
#define I_NEQ (a != b)
#define I_GT (a > b)
#define I_LT (a < b)
#define I_GTEQ (a >= b)
#define I_LTEQ (a <= b)

// Two integers popped (b on top), one result pushed in a's place.
#define BINARY(expression)                                      \
    do {                                                        \
        if (!INTEGERS(2) || depth - 2 >= quiet) goto slow;      \
        const int32_t a = slots[depth - 2].word;                \
        const int32_t b = slots[depth - 1].word;                \
        slots[depth - 2].word = (expression);                   \
        --depth;                                                \
        pc += 4;                                                \
        DISPATCH();                                             \
    } while (0)

iADD:
    BINARY(I_ADD);
iSUB:
    BINARY(I_SUB);
iMUL:
    BINARY(I_MUL);
iAND:
    BINARY(I_AND);
iOR:
    BINARY(I_OR);
iXOR:
    BINARY(I_XOR);
iEQ:
    BINARY(I_EQ ? 1 : 0);
iNEQ:
    BINARY(I_NEQ ? 1 : 0);
iGT:
    BINARY(I_GT ? 1 : 0);
iLT:
    BINARY(I_LT ? 1 : 0);
iGTEQ:
    BINARY(I_GTEQ ? 1 : 0);
iLTEQ:
    BINARY(I_LTEQ ? 1 : 0);
XOR:
    BINARY((a != 0) != (b != 0) ? zeltruth::True : zeltruth::False);
EQ:
    BINARY((a != 0) == (b != 0) ? zeltruth::True : zeltruth::False);
NEQ:
    BINARY((a != 0) != (b != 0) ? zeltruth::True : zeltruth::False);
OR:
    BINARY((a != 0) || (b != 0) ? zeltruth::True : zeltruth::False);
AND:
    BINARY((a != 0) && (b != 0) ? zeltruth::True : zeltruth::False);

// A zero divisor raises an error: the handler does that.
iDIV:
    if (INTEGERS(2) && slots[depth - 1].word == 0) goto slow;
    BINARY(I_DIV);
iMOD:
    if (INTEGERS(2) && slots[depth - 1].word == 0) goto slow;
    BINARY(I_MOD);

// iPUSHi k and the operation on the value under it, as one step: b is the
// constant (never 0 for a division, which the loader left unfused). The
// constant's push needs the room it would have taken.
#define CONSTANT(expression)                                                    \
    do {                                                                        \
        if (!INTEGERS(1) || depth >= quiet) goto slow;                          \
        const int32_t a = slots[depth - 1].word;                                \
        const int32_t b = OPERAND(1);                                           \
        slots[depth - 1].word = (expression);                                   \
        pc += 12;                                                               \
        DISPATCH();                                                             \
    } while (0)

KiADD:
    CONSTANT(I_ADD);
KiSUB:
    CONSTANT(I_SUB);
KiMUL:
    CONSTANT(I_MUL);
KiDIV:
    CONSTANT(I_DIV);
KiMOD:
    CONSTANT(I_MOD);
KiAND:
    CONSTANT(I_AND);
KiOR:
    CONSTANT(I_OR);
KiXOR:
    CONSTANT(I_XOR);
KiEQ:
    CONSTANT(I_EQ ? 1 : 0);
KiNEQ:
    CONSTANT(I_NEQ ? 1 : 0);
KiGT:
    CONSTANT(I_GT ? 1 : 0);
KiLT:
    CONSTANT(I_LT ? 1 : 0);
KiGTEQ:
    CONSTANT(I_GTEQ ? 1 : 0);
KiLTEQ:
    CONSTANT(I_LTEQ ? 1 : 0);

// The same with the iPOPd after the operation: the result goes into the
// variable and nothing is left behind.
#define CONSTANT_STORE(expression)                                              \
    do {                                                                        \
        if (!INTEGERS(1) || depth >= quiet) goto slow;                          \
        const int32_t a = slots[depth - 1].word;                                \
        const int32_t b = OPERAND(1);                                           \
        platform::WriteInt32LE(data + OPERAND(4), (expression));                \
        --depth;                                                                \
        pc += 20;                                                               \
        DISPATCH();                                                             \
    } while (0)

KiADDpop:
    CONSTANT_STORE(I_ADD);
KiSUBpop:
    CONSTANT_STORE(I_SUB);
KiMULpop:
    CONSTANT_STORE(I_MUL);
KiDIVpop:
    CONSTANT_STORE(I_DIV);
KiMODpop:
    CONSTANT_STORE(I_MOD);
KiANDpop:
    CONSTANT_STORE(I_AND);
KiORpop:
    CONSTANT_STORE(I_OR);
KiXORpop:
    CONSTANT_STORE(I_XOR);

// iADD and the iPOPd after it: the sum goes into the variable.
iADDpop: {
    if (!INTEGERS(2) || depth - 2 >= quiet) goto slow;
    const int32_t a = slots[depth - 2].word;
    const int32_t b = slots[depth - 1].word;
    platform::WriteInt32LE(data + OPERAND(2), I_ADD);
    depth -= 2;
    pc += 12;
    DISPATCH();
}

// A comparison and the BIFZi after it: the branch is taken at once, and
// nothing is left behind. `length` is the sequence's bytes.
#define BRANCH_ON(holds, length)                                                \
    do {                                                                        \
        if (holds) {                                                            \
            pc += (length);                                                     \
            DISPATCH();                                                         \
        }                                                                       \
        pc = uint32_t(ENTRY.target);                                            \
        goto check;                                                             \
    } while (0)

// The comparison of the two integers on top.
#define COMPARE_BRANCH(holds)                                                   \
    do {                                                                        \
        if (!INTEGERS(2) || depth - 2 >= quiet) goto slow;                      \
        const int32_t a = slots[depth - 2].word;                                \
        const int32_t b = slots[depth - 1].word;                                \
        depth -= 2;                                                             \
        BRANCH_ON(holds, 12);                                                   \
    } while (0)

iEQbr:
    COMPARE_BRANCH(I_EQ);
iNEQbr:
    COMPARE_BRANCH(I_NEQ);
iGTbr:
    COMPARE_BRANCH(I_GT);
iLTbr:
    COMPARE_BRANCH(I_LT);
iGTEQbr:
    COMPARE_BRANCH(I_GTEQ);
iLTEQbr:
    COMPARE_BRANCH(I_LTEQ);

// The integer on top against the constant.
#define CONSTANT_BRANCH(holds)                                                  \
    do {                                                                        \
        if (!INTEGERS(1) || depth >= quiet) goto slow;                          \
        const int32_t a = slots[depth - 1].word;                                \
        const int32_t b = OPERAND(1);                                           \
        --depth;                                                                \
        BRANCH_ON(holds, 20);                                                   \
    } while (0)

KiEQbr:
    CONSTANT_BRANCH(I_EQ);
KiNEQbr:
    CONSTANT_BRANCH(I_NEQ);
KiGTbr:
    CONSTANT_BRANCH(I_GT);
KiLTbr:
    CONSTANT_BRANCH(I_LT);
KiGTEQbr:
    CONSTANT_BRANCH(I_GTEQ);
KiLTEQbr:
    CONSTANT_BRANCH(I_LTEQ);

// The variable against the constant: nothing touches the stack but its room
// for the two pushes is needed all the same.
#define VARIABLE_BRANCH(holds)                                                  \
    do {                                                                        \
        if (depth + 1 >= quiet) goto slow;                                      \
        const int32_t a = Word(data + OPERAND(1));                              \
        const int32_t b = OPERAND(3);                                           \
        BRANCH_ON(holds, 28);                                                   \
    } while (0)

VKiEQbr:
    VARIABLE_BRANCH(I_EQ);
VKiNEQbr:
    VARIABLE_BRANCH(I_NEQ);
VKiGTbr:
    VARIABLE_BRANCH(I_GT);
VKiLTbr:
    VARIABLE_BRANCH(I_LT);
VKiGTEQbr:
    VARIABLE_BRANCH(I_GTEQ);
VKiLTEQbr:
    VARIABLE_BRANCH(I_LTEQ);

// iPUSHd v, iPUSHi k and the operation: v op k pushed.
#define VARIABLE_CONSTANT(expression)                                           \
    do {                                                                        \
        if (depth + 1 >= quiet) goto slow;                                      \
        const int32_t a = Word(data + OPERAND(1));                              \
        const int32_t b = OPERAND(3);                                           \
        PUSH_INTEGER(expression);                                               \
        pc += 20;                                                               \
        DISPATCH();                                                             \
    } while (0)

VKiADD:
    VARIABLE_CONSTANT(I_ADD);
VKiSUB:
    VARIABLE_CONSTANT(I_SUB);
VKiMUL:
    VARIABLE_CONSTANT(I_MUL);
VKiAND:
    VARIABLE_CONSTANT(I_AND);
VKiOR:
    VARIABLE_CONSTANT(I_OR);
VKiXOR:
    VARIABLE_CONSTANT(I_XOR);

// iPUSHd v and iADD: v added to the integer on top.
ViADD: {
    if (!INTEGERS(1) || depth >= quiet) goto slow;
    const int32_t a = slots[depth - 1].word;
    const int32_t b = Word(data + OPERAND(1));
    slots[depth - 1].word = I_ADD;
    pc += 12;
    DISPATCH();
}

// iPUSHd v, iPUSHd w and iADD: v + w pushed, with the room the two pushes
// would have taken.
VViADD: {
    if (depth + 1 >= quiet) goto slow;
    const int32_t a = Word(data + OPERAND(1));
    const int32_t b = Word(data + OPERAND(3));
    PUSH_INTEGER(I_ADD);
    pc += 20;
    DISPATCH();
}

POP:
    if (depth < 1) goto slow;
    --depth;
    pc += 4;
    DISPATCH();

// Jumps look at the run-state flags: every loop passes one.
JMPi:
BRAi:
    pc = uint32_t(ENTRY.target);
    goto check;

BIFZi:
JIFZi:
    if (!INTEGERS(1)) goto slow;
    if (slots[--depth].word != 0) {
        pc += 8;
        DISPATCH();
    }
    pc = uint32_t(ENTRY.target);
    goto check;

JSRi:
    if (!PushFrame(SubroutineCall, int32_t(pc + 8))) goto slow;
    pc = uint32_t(ENTRY.target);
    goto check;

JPROCi:
    if (!PushFrame(ProcedureCall, int32_t(pc + 8))) goto slow;
    pc = uint32_t(ENTRY.target);
    // A procedure starts without an error. The flags are shared with other
    // threads: they are written only when set, a full store being costly.
    if (errorFlag.load(std::memory_order_relaxed) || checkPending.load(std::memory_order_relaxed))
        ClearError(0);
    else
        host->LastError = 0;
    goto check;

// The return offset comes off the return stack, where a trap's entry may
// lie as well: one that is not an instruction's first word goes through the
// careful path.
RTS: {
    const longstack& frames = *state.returnStack;
    if (frames.depth() < CallFrameSize || uint32_t(frames.peek(zelframe::Flags - zelframe::Return)) > codeSize - 4)
        goto slow;
    pc = uint32_t(PopFrame());
    if ((pc & 3) != 0) goto check_careful;
    goto check;
}

aiPUSHd: {
    if (!INTEGERS(1) || depth - 1 >= quiet) goto slow;
    const int64_t at = element(ENTRY, slots[depth - 1].word);
    if (at < 0) goto slow;
    slots[depth - 1].word = Word(data + at);
    pc += 8;
    DISPATCH();
}

aiPOPd: {
    if (!INTEGERS(2)) goto slow;
    const int64_t at = element(ENTRY, slots[depth - 1].word);
    if (at < 0) goto slow;
    platform::WriteInt32LE(data + at, slots[depth - 2].word);
    depth -= 2;
    pc += 8;
    DISPATCH();
}

// iPUSHd v, then aiPUSHd or aiPOPd: the element at the variable's index.
VaiPUSHd: {
    if (depth >= quiet) goto slow;
    const int64_t at = element(ENTRY, Word(data + OPERAND(1)));
    if (at < 0) goto slow;
    PUSH_INTEGER(Word(data + at));
    pc += 16;
    DISPATCH();
}

VaiPOPd: {
    if (!INTEGERS(1) || depth >= quiet) goto slow;
    const int64_t at = element(ENTRY, Word(data + OPERAND(1)));
    if (at < 0) goto slow;
    platform::WriteInt32LE(data + at, slots[--depth].word);
    pc += 16;
    DISPATCH();
}

sPUSHd: {
    const int32_t d = OPERAND(1);
    const char* chars;
    int32_t length;
    if (depth >= quiet || !dataString(d, chars, length)) goto slow;
    slots[depth].word = d;
    slots[depth].kind = Kind::Offset;
    ++depth;
    pc += 8;
    DISPATCH();
}

sPUSHVALd: {
    const int32_t d = OPERAND(1);
    const char* chars;
    int32_t length;
    if (depth >= quiet || !dataString(d, chars, length)) goto slow;
    strings[depth].SetBytes(chars, length);
    slots[depth].kind = Kind::String;
    ++depth;
    pc += 8;
    DISPATCH();
}

sPOPd: {
    const int32_t d = OPERAND(1);
    const char* chars;
    int32_t length;
    if (depth < 1 || !slotString(depth - 1, chars, length) || !fits(d, 4 + length + 1)) goto slow;
    unsigned char* item = data + d;
    std::memmove(item + 4, chars, size_t(length));
    platform::WriteInt32LE(item, length);
    item[4 + length] = '\0';
    --depth;
    pc += 8;
    DISPATCH();
}

// a + b; a result longer than 255 characters raises an error (the handler).
#define STRING_SUM(a, la, b, lb)                                                            \
    const char *a, *b;                                                                      \
    int32_t la, lb;                                                                         \
    if (depth < 2 || depth - 2 >= quiet || !slotString(depth - 2, a, la) ||                 \
        !slotString(depth - 1, b, lb) || la + lb > ZELstring::MaxLength)                    \
    goto slow

// The sum left on the stack in a's place.
#define PUSH_SUM()                                                                          \
    do {                                                                                    \
        ZELstring& sum = strings[depth - 2];                                                \
        if (slots[depth - 2].kind == Kind::Offset) sum.SetBytes(a, la);                     \
        sum.SetLength(la + lb);                                                             \
        std::memmove(sum.Data() + la, b, size_t(lb));                                      \
        slots[depth - 2].kind = Kind::String;                                               \
        --depth;                                                                            \
        pc += 4;                                                                            \
        DISPATCH();                                                                         \
    } while (0)

sADD: {
    STRING_SUM(a, la, b, lb);
    PUSH_SUM();
}

// sADD and the sPOPd after it: when a refers to the string stored into, b
// is appended there in place and the sum is never built on the stack.
sADDsPOPd: {
    STRING_SUM(a, la, b, lb);
    const ZELstack::Slot& left = slots[depth - 2];
    const int32_t length = la + lb;
    if (left.kind == Kind::Offset && OPERAND(2) == left.word && fits(left.word, 4 + length + 1)) {
        unsigned char* item = data + left.word;
        std::memmove(item + 4 + la, b, size_t(lb));
        platform::WriteInt32LE(item, length);
        item[4 + length] = '\0';
        depth -= 2;
        pc += 12;
        DISPATCH();
    }
    PUSH_SUM();
}

#define COMPARE(holds)                                                                   \
    do {                                                                                 \
        const char *a, *b;                                                               \
        int32_t la, lb;                                                                  \
        if (depth < 2 || depth - 2 >= quiet || !slotString(depth - 2, a, la) ||          \
            !slotString(depth - 1, b, lb))                                               \
            goto slow;                                                                   \
        const int c = CompareBytes(a, la, b, lb);                                        \
        slots[depth - 2].word = (holds) ? 1 : 0;                                         \
        slots[depth - 2].kind = Kind::Integer;                                           \
        --depth;                                                                         \
        pc += 4;                                                                         \
        DISPATCH();                                                                      \
    } while (0)

sEQ:
    COMPARE(c == 0);
sNEQ:
    COMPARE(c != 0);
sGT:
    COMPARE(c > 0);
sLT:
    COMPARE(c < 0);
sGTEQ:
    COMPARE(c >= 0);
sLTEQ:
    COMPARE(c <= 0);

// LENGTH(text): a keyword of a fixed signature, so no count word.
STRLEN: {
    const char* chars;
    int32_t length;
    if (depth < 1 || depth - 1 >= quiet || !slotString(depth - 1, chars, length)) goto slow;
    slots[depth - 1].word = length;
    slots[depth - 1].kind = Kind::Integer;
    pc += 4;
    DISPATCH();
}

#undef COMPARE
#undef PUSH_SUM
#undef STRING_SUM
#undef VARIABLE_CONSTANT
#undef VARIABLE_BRANCH
#undef CONSTANT_BRANCH
#undef COMPARE_BRANCH
#undef BRANCH_ON
#undef CONSTANT_STORE
#undef CONSTANT
#undef BINARY
#undef I_LTEQ
#undef I_GTEQ
#undef I_LT
#undef I_GT
#undef I_NEQ
#undef I_EQ
#undef I_XOR
#undef I_OR
#undef I_AND
#undef I_MOD
#undef I_DIV
#undef I_MUL
#undef I_SUB
#undef I_ADD
#undef INDIRECT
#undef STEP
#undef PUSH_INTEGER
#undef LINE
#undef INTEGERS
#undef OPERAND
#undef ENTRY
#undef DISPATCH
}
