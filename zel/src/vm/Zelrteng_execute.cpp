// The execute loop of the virtual machine.
//
// The loop keeps the program counter and the value-stack depth in locals and
// dispatches each instruction word through a table of labels. The
// instructions that scripts run most (integer and string data, arithmetic,
// comparisons, jumps, calls, one-dimensional integer arrays, the line trace)
// have a fast path here that runs only when everything it needs is sound:
// operands inside the code, data offsets inside the data, stack entries of
// the expected kind, the stack far from full, no trace, step or breakpoint.
// Anything else (an error to raise, a damaged operand, a keyword) stores the
// machine state and runs the instruction's own handler, which checks,
// raises and faults as it always has; the fast paths compute exactly what
// those handlers compute.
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
#include "zel.h"
#include "zel_codes.h"

#include <array>
#include <cinttypes>
#include <cstring>

namespace {

using Kind = ZELstack::Kind;

// Instructions with a fast path, each with its place in the label table of
// the loop (the order of the labels there).
enum Fast : uint8_t {
    Slow,
    FastTRACELINE,
    FastiPUSHi,
    FastiPUSHd,
    FastiPOPd,
    FastiINCd,
    FastiDECd,
    FastiCLEARd,
    FastiSETd,
    FastiPUSHid,
    FastiPOPid,
    FastINCid,
    FastDECid,
    FastiCLEARid,
    FastiADD,
    FastiSUB,
    FastiMUL,
    FastiDIV,
    FastiMOD,
    FastiAND,
    FastiOR,
    FastiXOR,
    FastiEQ,
    FastiNEQ,
    FastiGT,
    FastiLT,
    FastiGTEQ,
    FastiLTEQ,
    FastXOR,
    FastEQ,
    FastNEQ,
    FastOR,
    FastAND,
    FastPOP,
    FastJMPi,
    FastBRAi,
    FastBIFZi,
    FastJIFZi,
    FastJSRi,
    FastJPROCi,
    FastRTS,
    FastaiPUSHd,
    FastaiPOPd,
    FastsPUSHd,
    FastsPUSHVALd,
    FastsPOPd,
    FastsADD,
    FastsEQ,
    FastsNEQ,
    FastsGT,
    FastsLT,
    FastsGTEQ,
    FastsLTEQ,
    FastSTRLEN,
    FastCount
};

constexpr std::array<uint8_t, 512> FastIndex() {
    std::array<uint8_t, 512> index{};
    const std::pair<int32_t, Fast> rows[] = {
        {OP_TRACELINE, FastTRACELINE}, {OP_iPUSHi, FastiPUSHi},   {OP_iPUSHd, FastiPUSHd},
        {OP_iPOPd, FastiPOPd},         {OP_iINCd, FastiINCd},     {OP_iDECd, FastiDECd},
        {OP_iCLEARd, FastiCLEARd},     {OP_iSETd, FastiSETd},     {OP_iPUSHid, FastiPUSHid},
        {OP_iPOPid, FastiPOPid},       {OP_INCid, FastINCid},     {OP_DECid, FastDECid},
        {OP_iCLEARid, FastiCLEARid},   {OP_iADD, FastiADD},       {OP_iSUB, FastiSUB},
        {OP_iMUL, FastiMUL},           {OP_iDIV, FastiDIV},       {OP_iMOD, FastiMOD},
        {OP_iAND, FastiAND},           {OP_iOR, FastiOR},         {OP_iXOR, FastiXOR},
        {OP_iEQ, FastiEQ},             {OP_iNEQ, FastiNEQ},       {OP_iGT, FastiGT},
        {OP_iLT, FastiLT},             {OP_iGTEQ, FastiGTEQ},     {OP_iLTEQ, FastiLTEQ},
        {OP_XOR, FastXOR},             {OP_EQ, FastEQ},           {OP_NEQ, FastNEQ},
        {OP_OR, FastOR},               {OP_AND, FastAND},         {OP_POP, FastPOP},
        {OP_JMPi, FastJMPi},           {OP_BRAi, FastBRAi},       {OP_BIFZi, FastBIFZi},
        {OP_JIFZi, FastJIFZi},         {OP_JSRi, FastJSRi},       {OP_JPROCi, FastJPROCi},
        {OP_RTS, FastRTS},             {OP_aiPUSHd, FastaiPUSHd}, {OP_aiPOPd, FastaiPOPd},
        {OP_sPUSHd, FastsPUSHd},       {OP_sPUSHVALd, FastsPUSHVALd}, {OP_sPOPd, FastsPOPd},
        {OP_sADD, FastsADD},           {OP_sEQ, FastsEQ},         {OP_sNEQ, FastsNEQ},
        {OP_sGT, FastsGT},             {OP_sLT, FastsLT},         {OP_sGTEQ, FastsGTEQ},
        {OP_sLTEQ, FastsLTEQ},         {OP_STRLEN, FastSTRLEN},
    };
    for (const auto& [opcode, fast] : rows) index[size_t(opcode)] = fast;
    return index;
}

constexpr std::array<uint8_t, 512> kFastIndex = FastIndex();

// Call-frame kinds, as the control handlers push them.
constexpr int32_t SubroutineCall = 0;
constexpr int32_t ProcedureCall = 1;

constexpr int32_t OpcodeMask = 0x1FF;
constexpr int32_t BreakpointBit = 0x200;
constexpr int32_t HeadSize = ZELarray::HeadSize;

inline int32_t Word(const unsigned char* at) { return platform::ReadInt32LE(at); }

// <0, 0 or >0 as ZELstring::Compare orders: unsigned bytes, then length.
inline int CompareBytes(const char* a, int32_t la, const char* b, int32_t lb) {
    const int c = std::memcmp(a, b, size_t(la < lb ? la : lb));
    if (c != 0) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// The result of the integer operation `opcode` on a and b as its handler
// computes it; false for an opcode outside the set or a zero divisor (an
// error that the handler raises).
inline bool IntegerOperation(int32_t opcode, int32_t a, int32_t b, int32_t& result) {
    switch (opcode) {
    case OP_iADD: result = ZELint32::Add(a, b); return true;
    case OP_iSUB: result = ZELint32::Sub(a, b); return true;
    case OP_iMUL: result = ZELint32::Mul(a, b); return true;
    case OP_iAND: result = ZELint32::And(a, b); return true;
    case OP_iOR: result = ZELint32::Or(a, b); return true;
    case OP_iXOR: result = ZELint32::Xor(a, b); return true;
    case OP_iDIV:
        if (b == 0) return false;
        result = b == -1 ? ZELint32::Sub(0, a) : a / b;
        return true;
    case OP_iMOD:
        if (b == 0) return false;
        result = b == -1 ? 0 : a % b;
        return true;
    case OP_iEQ: result = a == b; return true;
    case OP_iNEQ: result = a != b; return true;
    case OP_iGT: result = a > b; return true;
    case OP_iLT: result = a < b; return true;
    case OP_iGTEQ: result = a >= b; return true;
    case OP_iLTEQ: result = a <= b; return true;
    default: return false;
    }
}

inline bool IsComparison(int32_t opcode) { return opcode >= OP_iEQ && opcode <= OP_iLTEQ; }

}  // namespace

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
    static const void* const labels[FastCount] = {
        &&slow,       &&TRACELINE, &&iPUSHi,   &&iPUSHd,  &&iPOPd,    &&iINCd,     &&iDECd,
        &&iCLEARd,    &&iSETd,     &&iPUSHid,  &&iPOPid,  &&INCid,    &&DECid,     &&iCLEARid,
        &&iADD,       &&iSUB,      &&iMUL,     &&iDIV,    &&iMOD,     &&iAND,      &&iOR,
        &&iXOR,       &&iEQ,       &&iNEQ,     &&iGT,     &&iLT,      &&iGTEQ,     &&iLTEQ,
        &&XOR,        &&EQ,        &&NEQ,      &&OR,      &&AND,      &&POP,       &&JMPi,
        &&BRAi,       &&BIFZi,     &&JIFZi,    &&JSRi,    &&JPROCi,   &&RTS,       &&aiPUSHd,
        &&aiPOPd,     &&sPUSHd,    &&sPUSHVALd, &&sPOPd,  &&sADD,     &&sEQ,       &&sNEQ,
        &&sGT,        &&sLT,       &&sGTEQ,    &&sLTEQ,   &&STRLEN,
    };
    const void* table[512];
    for (size_t i = 0; i < 512; ++i) table[i] = labels[kFastIndex[i]];

    ZELstack& stack = *valueStack;
    ZELstack::Slot* const slots = stack.slots();
    ZELstring* const strings = stack.strings();

    // The machine state in locals, loaded from the engine by `reload`.
    const unsigned char* code = nullptr;
    unsigned char* data = nullptr;
    uint32_t codeSize = 0, dataSize = 0;
    // Fast paths read up to three words from pc unchecked: pc <= fastEnd.
    int64_t fastEnd = -1;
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
    // A code offset a jump may go to.
    auto target = [&](int64_t offset) { return offset >= 0 && offset <= int64_t(codeSize) - 4; };
    auto branchTarget = [&](int64_t count) { return int64_t(pc) + 4 + (count + 4) / 4 * 4; };
    // The element of the one-dimensional integer array whose head is at
    // `head`, for the index; -1 when the array is of another shape or
    // unsound, or the index lies outside (the handler then decides).
    auto integerElement = [&](int32_t head, int32_t index) -> int64_t {
        if (!fits(head, HeadSize)) return -1;
        const unsigned char* h = data + head;
        const int32_t lower = Word(h + 12), upper = Word(h + 16);
        const int64_t extent = int64_t(upper) - lower + 1;
        if (Word(h) != 1 || Word(h + 4) != ZELarray::IntegerElementSize || extent < 1 ||
            Word(h + 8) != extent * 4 || !fits(head, HeadSize + extent * 4))
            return -1;
        if (index < lower || index > upper) return -1;
        return int64_t(head) + HeadSize + (int64_t(index) - lower) * 4;
    };

#define DISPATCH()                                          \
    do {                                                    \
        if (int64_t(pc) > fastEnd) [[unlikely]] goto careful; \
        word = Word(code + pc);                             \
        goto* table[word & OpcodeMask];                     \
    } while (0)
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
    codeSize = uint32_t(state.codeSize);
    dataSize = uint32_t(state.dataSize);
    fastEnd = int64_t(state.codeSize) - 12;
    pc = uint32_t(state.programCounter);
    depth = stack.depth();
    quiet = stack.quietlimit();

check:
    if (!running.load(std::memory_order_relaxed)) goto leave;
    if (checkPending.load(std::memory_order_relaxed) || stack.failed()) [[unlikely]] {
        state.programCounter = int32_t(pc);
        stack.setdepth(depth);
        if (!HandlePendingCheck()) goto leave;
        goto reload;
    }
    DISPATCH();

// Near the end of the code: the counter is checked, then the handler runs.
careful:
    if (pc > codeSize - 4 || codeSize < 4) {
        Fault(ZELerror::BadLabel, "ZELrteng - program counter %" PRId32 " outside the %" PRId32 " bytes of code",
              int32_t(pc), state.codeSize);
        state.programCounter = int32_t(pc);
        goto leave;
    }
    word = Word(code + pc);

// The instruction's own handler, with the machine state stored around it.
slow:
    state.programCounter = int32_t(pc + 4);
    stack.setdepth(depth);
    (this->*table_[word & OpcodeMask])();
    goto reload;

leave:
    stack.setdepth(depth);
    state.programCounter = int32_t(pc);
    // A handler that ended the run left the counter where it wants it.
    return;

TRACELINE:
    if ((word & BreakpointBit) != 0 || host->Trace) goto slow;
    state.fileId = OPERAND(1);
    state.line = OPERAND(2);
    pc += 12;
    DISPATCH();

// A constant followed by an integer operation on the value under it is
// folded into that operation, and a comparison so folded into the BIFZi
// after it: the compiler emits both for expressions with a constant and for
// the test at the foot of every for loop.
iPUSHi: {
    if (depth >= quiet) goto slow;
    const int32_t constant = OPERAND(1);
    int32_t result;
    if (depth >= 1 && slots[depth - 1].kind == Kind::Integer && int64_t(pc) + 8 <= fastEnd &&
        IntegerOperation(OPERAND(2) & OpcodeMask, slots[depth - 1].word, constant, result)) {
        if ((OPERAND(3) & OpcodeMask) == OP_BIFZi && IsComparison(OPERAND(2) & OpcodeMask)) {
            const int64_t to = int64_t(pc) + 12 + 4 + (int64_t(OPERAND(4)) + 4) / 4 * 4;
            if (target(to)) {
                --depth;
                if (result != 0) {
                    pc += 20;
                    DISPATCH();
                }
                pc = uint32_t(to);
                goto check;
            }
        }
        slots[depth - 1].word = result;
        pc += 12;
        DISPATCH();
    }
    PUSH_INTEGER(constant);
    pc += 8;
    DISPATCH();
}

iPUSHd: {
    const int32_t d = OPERAND(1);
    if (depth >= quiet || !fits(d, 4)) goto slow;
    PUSH_INTEGER(Word(data + d));
    pc += 8;
    DISPATCH();
}

iPOPd: {
    const int32_t d = OPERAND(1);
    if (!INTEGERS(1) || !fits(d, 4)) goto slow;
    platform::WriteInt32LE(data + d, slots[--depth].word);
    pc += 8;
    DISPATCH();
}

// The step at the foot of a for loop: a JMPi after it is taken at once.
#define STEP(by)                                                            \
    do {                                                                    \
        const int32_t d = OPERAND(1);                                       \
        if (!fits(d, 4)) goto slow;                                         \
        platform::WriteInt32LE(data + d, ZELint32::Add(Word(data + d), by)); \
        if ((OPERAND(2) & OpcodeMask) == OP_JMPi && int64_t(pc) + 4 <= fastEnd && target(OPERAND(3))) { \
            pc = uint32_t(OPERAND(3));                                      \
            goto check;                                                     \
        }                                                                   \
        pc += 8;                                                            \
        DISPATCH();                                                         \
    } while (0)

iINCd:
    STEP(1);
iDECd:
    STEP(-1);

iCLEARd: {
    const int32_t d = OPERAND(1);
    if (!fits(d, 4)) goto slow;
    platform::WriteInt32LE(data + d, 0);
    pc += 8;
    DISPATCH();
}

iSETd: {
    const int32_t d = OPERAND(1);
    if (!fits(d, 4)) goto slow;
    platform::WriteInt32LE(data + d, OPERAND(2));
    pc += 12;
    DISPATCH();
}

// The indirect forms: the operand is the data offset of a word that holds
// the variable's data offset.
#define INDIRECT(name)                              \
    const int32_t reference = OPERAND(1);           \
    if (!fits(reference, 4)) goto slow;             \
    const int32_t name = Word(data + reference);    \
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
    BINARY(ZELint32::Add(a, b));
iSUB:
    BINARY(ZELint32::Sub(a, b));
iMUL:
    BINARY(ZELint32::Mul(a, b));
iAND:
    BINARY(ZELint32::And(a, b));
iOR:
    BINARY(ZELint32::Or(a, b));
iXOR:
    BINARY(ZELint32::Xor(a, b));
// A comparison followed by BIFZi branches at once, leaving nothing behind.
#define COMPARISON(holds)                                                   \
    do {                                                                    \
        if (!INTEGERS(2) || depth - 2 >= quiet) goto slow;                  \
        const int32_t a = slots[depth - 2].word;                            \
        const int32_t b = slots[depth - 1].word;                            \
        if ((OPERAND(1) & OpcodeMask) == OP_BIFZi) {                        \
            const int64_t to = int64_t(pc) + 8 + (int64_t(OPERAND(2)) + 4) / 4 * 4; \
            if (target(to)) {                                               \
                depth -= 2;                                                 \
                if (holds) {                                                \
                    pc += 12;                                               \
                    DISPATCH();                                             \
                }                                                           \
                pc = uint32_t(to);                                          \
                goto check;                                                 \
            }                                                               \
        }                                                                   \
        slots[depth - 2].word = (holds) ? 1 : 0;                            \
        --depth;                                                            \
        pc += 4;                                                            \
        DISPATCH();                                                         \
    } while (0)

iEQ:
    COMPARISON(a == b);
iNEQ:
    COMPARISON(a != b);
iGT:
    COMPARISON(a > b);
iLT:
    COMPARISON(a < b);
iGTEQ:
    COMPARISON(a >= b);
iLTEQ:
    COMPARISON(a <= b);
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
    BINARY(b == -1 ? ZELint32::Sub(0, a) : a / b);
iMOD:
    if (INTEGERS(2) && slots[depth - 1].word == 0) goto slow;
    BINARY(b == -1 ? 0 : a % b);

POP:
    if (depth < 1) goto slow;
    --depth;
    pc += 4;
    DISPATCH();

// Jumps look at the run-state flags: every loop passes one.
JMPi: {
    const int32_t to = OPERAND(1);
    if (!target(to)) goto slow;
    pc = uint32_t(to);
    goto check;
}

BRAi: {
    const int64_t to = branchTarget(OPERAND(1));
    if (!target(to)) goto slow;
    pc = uint32_t(to);
    goto check;
}

BIFZi: {
    if (!INTEGERS(1)) goto slow;
    if (slots[depth - 1].word != 0) {
        --depth;
        pc += 8;
        DISPATCH();
    }
    const int64_t to = branchTarget(OPERAND(1));
    if (!target(to)) goto slow;
    --depth;
    pc = uint32_t(to);
    goto check;
}

JIFZi: {
    if (!INTEGERS(1)) goto slow;
    if (slots[depth - 1].word != 0) {
        --depth;
        pc += 8;
        DISPATCH();
    }
    const int32_t to = OPERAND(1);
    if (!target(to)) goto slow;
    --depth;
    pc = uint32_t(to);
    goto check;
}

// A call frame of eight entries, as PushCallFrame pushes it.
#define CALL(kind)                                                              \
    const int32_t to = OPERAND(1);                                              \
    longstack& frames = *state.returnStack;                                     \
    if (!target(to) || !frames.hasroom(CallFrameSize)) goto slow;               \
    frames.push(state.line);                                                    \
    frames.push(state.fileId);                                                  \
    frames.push(host->LastError);                                               \
    frames.push(errorFlag.load(std::memory_order_relaxed) ? 1 : 0);             \
    frames.push(state.armedTrap);                                               \
    frames.push(checkEnabled ? 1 : 0);                                          \
    frames.push(int32_t(pc + 8));                                               \
    frames.push(kind);                                                          \
    pc = uint32_t(to)

JSRi: {
    CALL(SubroutineCall);
    goto check;
}

JPROCi: {
    CALL(ProcedureCall);
    // A procedure starts without an error. The flags are shared with other
    // threads: they are written only when set, a full store being costly.
    if (errorFlag.load(std::memory_order_relaxed) || checkPending.load(std::memory_order_relaxed))
        ClearError(0);
    else
        host->LastError = 0;
    goto check;
}

RTS: {
    longstack& frames = *state.returnStack;
    if (frames.depth() < CallFrameSize || !target(frames.peek(1))) goto slow;
    int32_t kind, returnOffset, checkOn, trap, savedFlag, savedError, fileId, line;
    frames.pop(kind);
    frames.pop(returnOffset);
    frames.pop(checkOn);
    frames.pop(trap);
    frames.pop(savedFlag);
    frames.pop(savedError);
    frames.pop(fileId);
    frames.pop(line);
    pc = uint32_t(returnOffset);
    checkEnabled = checkOn != 0;
    state.armedTrap = trap;
    if (errorFlag.load(std::memory_order_relaxed)) {
        // The callee's error reaches the caller's check and trap.
        SetError(host->LastError);
    } else {
        if (savedFlag != 0) errorFlag = true;
        host->LastError = savedError;
    }
    state.fileId = fileId;
    state.line = line;
    goto check;
}

aiPUSHd: {
    if (!INTEGERS(1) || depth - 1 >= quiet) goto slow;
    const int64_t element = integerElement(OPERAND(1), slots[depth - 1].word);
    if (element < 0) goto slow;
    slots[depth - 1].word = Word(data + element);
    pc += 8;
    DISPATCH();
}

aiPOPd: {
    if (!INTEGERS(2)) goto slow;
    const int64_t element = integerElement(OPERAND(1), slots[depth - 1].word);
    if (element < 0) goto slow;
    platform::WriteInt32LE(data + element, slots[depth - 2].word);
    depth -= 2;
    pc += 8;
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
// Followed by a store into the string that a refers to, b is appended there
// in place: the sum is never built on the stack.
sADD: {
    const char *a, *b;
    int32_t la, lb;
    if (depth < 2 || depth - 2 >= quiet || !slotString(depth - 2, a, la) || !slotString(depth - 1, b, lb) ||
        la + lb > ZELstring::MaxLength)
        goto slow;
    const int32_t length = la + lb;
    const ZELstack::Slot& left = slots[depth - 2];
    if ((Word(code + pc + 4) & OpcodeMask) == OP_sPOPd && left.kind == Kind::Offset &&
        OPERAND(2) == left.word && fits(left.word, 4 + length + 1)) {
        unsigned char* item = data + left.word;
        std::memmove(item + 4 + la, b, size_t(lb));
        platform::WriteInt32LE(item, length);
        item[4 + length] = '\0';
        depth -= 2;
        pc += 12;
        DISPATCH();
    }
    ZELstring& sum = strings[depth - 2];
    if (left.kind == Kind::Offset) sum.SetBytes(a, la);
    sum.SetLength(length);
    std::memmove(sum.Data() + la, b, size_t(lb));
    slots[depth - 2].kind = Kind::String;
    --depth;
    pc += 4;
    DISPATCH();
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
#undef COMPARISON
#undef STEP
#undef CALL
#undef BINARY
#undef INDIRECT
#undef PUSH_INTEGER
#undef INTEGERS
#undef OPERAND
#undef DISPATCH
}
