// Program-control instructions: halting and pausing, chaining to other
// scripts, jumps and branches, calls and returns, @CHECK and traps, the
// script's arguments, and the line-trace instruction that carries breakpoints.
#include "Zelrteng.h"

#include "LittleEndian.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>

namespace {

// Call-frame kinds.
constexpr int32_t SubroutineCall = 0;
constexpr int32_t ProcedureCall = 1;

const ZELrteng::HandlerRow kControlHandlers[] = {
    {OP_STOP, &ZELrteng::Instruction<&ZELrteng::mci_STOP>},
    {OP_POP, &ZELrteng::Instruction<&ZELrteng::mci_POP>},
    {OP_JMPi, &ZELrteng::Instruction<&ZELrteng::mci_JMPi>},
    {OP_JSRi, &ZELrteng::Instruction<&ZELrteng::mci_JSRi>},
    {OP_RTS, &ZELrteng::Instruction<&ZELrteng::mci_RTS>},
    {OP_BIFZi, &ZELrteng::Instruction<&ZELrteng::mci_BIFZi>},
    {OP_BRAi, &ZELrteng::Instruction<&ZELrteng::mci_BRAi>},
    {OP_JIFZi, &ZELrteng::Instruction<&ZELrteng::mci_JIFZi>},
    {OP_BIFNEi, &ZELrteng::Instruction<&ZELrteng::mci_BIFNEi>},
    {OP_CHECK, &ZELrteng::Instruction<&ZELrteng::mci_CHECK>},
    {OP_RETTRAP, &ZELrteng::Instruction<&ZELrteng::mci_RETTRAP>},
    {OP_ARGCOUNT, &ZELrteng::Instruction<&ZELrteng::mci_ARGCOUNT>},
    {OP_ARGVALUE, &ZELrteng::Instruction<&ZELrteng::mci_ARGVALUE>},
    {OP_QUIT, &ZELrteng::Instruction<&ZELrteng::mci_QUIT>},
    {OP_RESTART, &ZELrteng::Instruction<&ZELrteng::mci_RESTART>},
    {OP_RUN, &ZELrteng::Instruction<&ZELrteng::mci_RUN>},
    {OP_JPROCi, &ZELrteng::Instruction<&ZELrteng::mci_JPROCi>},
    {OP_TRACELINE, &ZELrteng::Instruction<&ZELrteng::mci_TRACELINE>},
    {OP_JSRd, &ZELrteng::Instruction<&ZELrteng::mci_JSRd>},
    {OP_INCLUDE, &ZELrteng::Instruction<&ZELrteng::mci_INCLUDE>},
    {OP_EOSUB, &ZELrteng::Instruction<&ZELrteng::mci_EOSUB>},
    {OP_PAUSE, &ZELrteng::Instruction<&ZELrteng::mci_PAUSE>},
    {OP_EOF, &ZELrteng::Instruction<&ZELrteng::mci_EOF>},
    {OP_JMPd, &ZELrteng::Instruction<&ZELrteng::mci_JMPd>},
    {OP_DGOTO, &ZELrteng::Instruction<&ZELrteng::mci_DGOTO>},
    {OP_DGOSUB, &ZELrteng::Instruction<&ZELrteng::mci_DGOSUB>},
};

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::ControlHandlers() { return kControlHandlers; }

// ---------------------------------------------------------------- halting

// Instructions that stop or pause step back onto their own word, so that a
// resumed script meets them again.

void ZELrteng::mci_NOP() {
    Debug0("ZELrteng::mci_NOP - Internal error");
    SetError(ZELerror::FatalInternal);
    faulted_ = true;
    stopRequested = true;
    running = false;
    state.programCounter -= 4;
}

void ZELrteng::mci_STOP() {
    Halt(host->DebugMode);
    state.programCounter -= 4;
}

void ZELrteng::mci_QUIT() {
    const int32_t count = Pop();
    if (count == 1)
        host->ExitStatus = Pop();
    else if (count > 1)
        valueStack->discard(count);
    Halt(false);
    state.programCounter -= 4;
    host->QuitRequested = true;
}

void ZELrteng::mci_PAUSE() { Halt(true); }

void ZELrteng::mci_EOF() {
    if (includes_.empty())
        Halt(host->DebugMode);
    else
        running = false;  // Run goes back to the including script
    state.programCounter -= 4;
}

void ZELrteng::mci_EOSUB() {
    if (includes_.empty()) pauseRequested = true;
    running = false;
    state.programCounter -= 4;
}

void ZELrteng::mci_RESTART() {
    valueStack->reset();
    state.returnStack->clear();
    state.programCounter = 0;
}

// ---------------------------------------------------------------- chaining

// Count n on top; under it the file name, then optionally the start label,
// then the script's arguments.
void ZELrteng::IncludeOrRun(bool include) {
    const int32_t n = Pop();
    if (n < 0 || n > valueStack->depth()) {
        Fault(ZELerror::FatalInternal, "ZELrteng - %s with %" PRId32 " arguments on a stack of %" PRId32,
              include ? "INCLUDE" : "RUN", n, valueStack->depth());
        return;
    }
    if (include) startLabel.Clear();
    auto value = [&](int32_t k) {
        const ZELstring* entry = valueStack->peekptr(k);
        ZELstring copy;
        copy.SetBytes(entry->Data(), entry->Length());
        return copy;
    };
    if (n > 0)
        host->Registers[0] = value(0);
    else
        host->Registers[0].Clear();
    if (n > 1) startLabel = value(1);
    for (int32_t k = 2; k < n && k + 1 < host->RegisterCount; ++k) host->Registers[size_t(k - 1)] = value(k);
    pendingArgumentCount = n - 1 > 1 ? n - 1 : 1;
    valueStack->discard(n);
    startLabel.Truncate(StartLabelLength);
    if (host->Registers[0].IsEmpty()) {
        SetError(ZELerror::FileNameEmpty);
        return;
    }
    (include ? includePending : runPending) = true;
    running = false;
}

void ZELrteng::mci_INCLUDE() { IncludeOrRun(true); }

void ZELrteng::mci_RUN() { IncludeOrRun(false); }

// ---------------------------------------------------------------- jumps

void ZELrteng::mci_POP() { valueStack->discard(1); }

void ZELrteng::mci_JMPi() {
    int32_t target;
    if (NextOperand(target)) JumpTo(target);
}

void ZELrteng::mci_JMPd() {
    int32_t offset, target;
    if (!NextOperand(offset) || !ReadInteger(offset, target)) return;
    if (target < 0)
        SetError(ZELerror::BadLabel);
    else
        JumpTo(target);
}

void ZELrteng::mci_BRAi() {
    const int32_t operandOffset = state.programCounter;
    int32_t count;
    if (NextOperand(count)) BranchBy(operandOffset, count);
}

void ZELrteng::mci_BIFZi() {
    const int32_t operandOffset = state.programCounter;
    int32_t count;
    if (!NextOperand(count)) return;
    if (Pop() == 0) BranchBy(operandOffset, count);
}

void ZELrteng::mci_JIFZi() {
    int32_t target;
    if (!NextOperand(target)) return;
    if (Pop() == 0) JumpTo(target);
}

void ZELrteng::mci_BIFNEi() {
    const int32_t operandOffset = state.programCounter;
    int32_t count;
    if (!NextOperand(count)) return;
    if (!errorFlag && !BranchBy(operandOffset, count)) return;
    ClearError(host->LastError);
}

// ---------------------------------------------------------------- calls

// Pushes a call frame and jumps. The target and the room on the return
// stack are checked first, so a refused call leaves the stack as it was.
bool ZELrteng::PushCallFrame(int32_t kind, int32_t target) {
    if (target < 0 || target > state.codeSize - 4) return JumpTo(target);
    if (!PushFrame(kind, state.programCounter)) {
        Fault(ZELerror::BadLabel, "ZELrteng - return stack overflow calling %" PRId32 " (%" PRId32 " entries in use)",
              target, state.returnStack->depth());
        return false;
    }
    return JumpTo(target);
}

void ZELrteng::mci_JSRi() {
    int32_t target;
    if (NextOperand(target)) PushCallFrame(SubroutineCall, target);
}

void ZELrteng::mci_JSRd() {
    int32_t offset, target;
    if (!NextOperand(offset) || !ReadInteger(offset, target)) return;
    if (target < 0)
        SetError(ZELerror::BadLabel);
    else
        PushCallFrame(SubroutineCall, target);
}

void ZELrteng::mci_JPROCi() {
    int32_t target;
    if (NextOperand(target) && PushCallFrame(ProcedureCall, target)) ClearError(0);
}

void ZELrteng::mci_RTS() {
    const longstack& frames = *state.returnStack;
    if (frames.depth() < CallFrameSize) {
        Fault(ZELerror::BadLabel, "ZELrteng - return without a call (%" PRId32 " return-stack entries)", frames.depth());
        return;
    }
    JumpTo(PopFrame());
}

// ---------------------------------------------------------------- checks and traps

// CHECK(on [, trap]): count on top, then on, then the trap's code offset.
void ZELrteng::mci_CHECK() {
    const int32_t count = Pop();
    const bool on = Pop() != 0;
    const int32_t trap = count >= 2 ? Pop() : NoTrap;
    if (count > 2) valueStack->discard(count - 2);
    checkEnabled = on;
    state.armedTrap = trap;
    if (!on) ClearError(0);
}

void ZELrteng::mci_RETTRAP() {
    longstack& frames = *state.returnStack;
    if (frames.depth() < TrapFrameSize) {
        Fault(ZELerror::BadLabel, "ZELrteng - return from a trap that was not entered (%" PRId32 " return-stack entries)",
              frames.depth());
        return;
    }
    int32_t returnOffset, trap;
    frames.pop(returnOffset);
    frames.pop(trap);
    if (!JumpTo(returnOffset)) return;
    state.armedTrap = trap;
    if (!errorFlag) return;
    host->LastError = ZELerror::TrapSetError;
    bool stop = checkEnabled;
    host->RuntimeError(state.fileId, state.line, checkEnabled, false, stop);
    if (stop) Halt(true);
}

// ---------------------------------------------------------------- arguments

void ZELrteng::mci_ARGCOUNT() { Push(state.argumentCount); }

void ZELrteng::mci_ARGVALUE() {
    const int32_t n = Pop();
    if (n == 0) {
        valueStack->pushvalue(host->HostStrings[0]);
    } else if (n >= 1 && n <= state.argumentCount) {
        valueStack->pushvalue(state.arguments[n - 1]);
    } else {
        SetError(ZELerror::BadArgumentNumber);
        valueStack->pushvalue(ZELstring());
    }
}

// ---------------------------------------------------------------- line trace

// Two operands: file id and line. A breakpoint on the marker halts the
// script before the line's first instruction when breakpoints are on.
void ZELrteng::mci_TRACELINE() {
    const int32_t marker = state.programCounter - 4;
    bool stop = host->Breakpoints && state.breakpoints != nullptr &&
                state.breakpoints[size_t(marker / 4)].load(std::memory_order_relaxed) != 0;
    int32_t fileId, line;
    if (!NextOperand(fileId) || !NextOperand(line)) return;
    state.fileId = fileId;
    state.line = line;
    if (host->Trace || stop) host->TraceLine(fileId, line, stop);
    if (stop) Halt(true);
}

// ---------------------------------------------------------------- computed jumps

// The operand is the scope of the jump; the label name comes off the stack
// and is looked up in that scope and its parents. An unknown name raises 501
// and the script goes on with the next instruction.
void ZELrteng::JumpToNamed(char kind, bool call) {
    int32_t scope;
    if (!NextOperand(scope)) return;
    ZELstring name = PopString();
    const int32_t target = ZELimage::FindSymbol(state.labels, state.scopes, scope, name.Upper(), kind);
    if (target < 0) {
        SetError(ZELerror::BadLabel);
        return;
    }
    if (call)
        PushCallFrame(SubroutineCall, target);
    else
        JumpTo(target);
}

void ZELrteng::mci_DGOTO() { JumpToNamed('L', false); }
void ZELrteng::mci_DGOSUB() { JumpToNamed('R', true); }
