// ZELrteng: the Zel virtual machine. It loads a compiled Zel image (or has a
// source compiled into one in memory) and executes it in place: a fetch loop
// over 32-bit instruction words that dispatches each word's opcode (its low 9
// bits) through a table of 512 handlers: the machine's own instructions
// (control flow, data moves, arithmetic) are its member functions, the
// keywords the free functions of the keyword libraries, which see the
// machine through ZELmci (Zelmci.h).
//
// The image is outside input. Every operand that the code hands the machine is
// checked before it is used: the loader checks the operands written in the
// code once (data offsets name an item inside the data section, array
// operands a sound array, jumps and branches the first word of an
// instruction) and refuses an image that fails; the machine checks what the
// run computes (computed jump targets, returns and traps must name a word of
// the code, offsets read from the data an item inside it, return-stack pops
// must find the entries they take). A violation there ends the run with a
// run-time error; nothing is read or written outside the image.
//
// The engine runs on the thread that calls Run. Other threads call only
// Pause, Resume and Stop (and the host's Break); the loop looks at the flags
// they set after every jump, call, return and keyword, so no loop escapes them.
#pragma once

#include "LittleEndian.h"
#include "Memblock.h"
#include "Rteng.h"
#include "Zelcomon_array.h"
#include "Zelcomon_image.h"
#include "Zelcomon_string.h"
#include "Zelmci.h"
#include "Zelpats.h"
#include "Zelstrms.h"
#include "zel_message.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

class ZELwatchregistry;

// The return stack: call frames and trap returns.
class longstack {
public:
    static constexpr int32_t Capacity = 100;

    // False, with nothing pushed, when the stack is full.
    bool push(int32_t value) {
        if (top_ >= Capacity) return false;
        entries_[top_++] = value;
        return true;
    }
    // False, with value 0, when the stack is empty.
    bool pop(int32_t& value) {
        if (top_ <= 0) {
            value = 0;
            return false;
        }
        value = entries_[--top_];
        return true;
    }
    bool hasroom(int32_t n) const { return n <= Capacity - top_; }
    // The n entries pushed next, bottom first, or null (nothing pushed) when
    // they do not fit.
    int32_t* reserve(int32_t n) {
        if (n > Capacity - top_) return nullptr;
        top_ += n;
        return entries_ + top_ - n;
    }
    // The n entries on top, bottom first, popped; the caller checks the depth.
    const int32_t* take(int32_t n) {
        top_ -= n;
        return entries_ + top_;
    }
    // The n-th entry below the top (0 = top); the caller checks the depth.
    int32_t peek(int32_t n) const { return entries_[top_ - 1 - n]; }
    int32_t depth() const { return top_; }
    void clear() { top_ = 0; }

private:
    int32_t entries_[Capacity] = {};
    int32_t top_ = 0;
};

class ZELrteng final : public RTeng, public ZELmci {
public:
    using Handler = ZELmcihandler;
    using HandlerRow = ZELmcirow;
    using RTeng::PopAsText;
    using RTeng::SetError;
    using RTeng::TypeBoolean;
    using RTeng::TypeInteger;
    using RTeng::TypeString;
    using RTeng::Wait;

    // The table entry of one of the machine's own instructions.
    template <void (ZELrteng::*Method)()>
    static void Instruction(ZELmci& vm) {
        (static_cast<ZELrteng&>(vm).*Method)();
    }

    static constexpr int32_t MaxIncludes = 20;
    static constexpr int32_t MaxArguments = 20;
    static constexpr int32_t StartLabelLength = 30;
    // Return-stack entries of a subroutine or procedure call and of a trap entry.
    static constexpr int32_t CallFrameSize = 6;
    static constexpr int32_t TrapFrameSize = 2;
    static constexpr int32_t NoTrap = -1;

    // One code word as the execute loop sees it, worked out when the image is
    // loaded (Zelrteng_decode.cpp). The first word of an instruction with a
    // fast path names that path, or the path of the common sequence that
    // starts there, and carries what the loader computed for it: a jump's
    // target, an array's bounds and first element. Every other word has path
    // 0: its instruction's own handler, which checks everything itself.
    struct Decoded {
        uint32_t path = 0;
        int32_t target = 0;
        int32_t lower = 0;     // array: the lower bound,
        int32_t count = 0;     // the number of elements
        int32_t elements = 0;  // and the data offset of the first
    };

    // The execution state of one script. It owns its image and return stack
    // and moves with them: the engine holds the running script's, the include
    // stack those of the scripts that include it.
    struct ZELstateinformation {
        std::unique_ptr<memblock> image;
        ZELfileheader header;
        unsigned char* imageBase;
        ZELfiletable files;
        ZELscopetable scopes;
        ZELlabeltable labels;
        ZELlinetable lines;
        ZELvariabletable variables;
        unsigned char* codeBase;
        int32_t codeSize;
        unsigned char* dataBase;
        int32_t dataSize;
        // One entry per code word and one for the end of the code.
        std::vector<Decoded> decoded;
        // One flag per code word, as many as `decoded`: a breakpoint on the
        // line whose marker starts at that word. Kept beside the code, never
        // in it, so that a breakpoint cannot change what the loader checked.
        // The debugger sets them from another thread while the loop reads.
        std::unique_ptr<std::atomic<uint8_t>[]> breakpoints;
        // Code offset of the next word to fetch.
        int32_t programCounter;
        std::unique_ptr<longstack> returnStack;
        int32_t armedTrap;
        int32_t line;
        int32_t fileId;
        ZELstring path;
        int32_t argumentCount;
        ZELstring arguments[MaxArguments];
    };

    explicit ZELrteng(ZELenginehost* host);
    ~ZELrteng() override;

    bool LoadScript(ZELstring name) override;
    bool GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) override;
    bool IsFileInScript(ZELstring name, ZELstring& firstPath) override;
    bool Run(int32_t count) override;
    // Whether the last run was ended by a fault (a bad operand, an instruction
    // this program does not carry) rather than by the script.
    bool Faulted() const { return faulted_; }
    bool SetBreakpoint(int32_t fileId, int32_t line, bool on) override;
    bool GotoLabel(ZELstring label, int32_t fileId, int32_t line) override;
    ZELvariable* GetWatchVariable(int32_t index) override;
    bool RewindLine() override;
    void Start() override;
    void TakeArguments() override;
    void Execute() override;
    void Unload() override;
    void Reset() override;

    static void ClearState(ZELstateinformation& state);

    // Whether the instruction table passed its self-check at construction.
    bool TableValid() const { return tableValid_; }
    // The handler of an opcode (low 9 bits of the word).
    Handler HandlerOf(int32_t word) const { return table_[word & OpcodeMask]; }
    int32_t IncludeDepth() const { return int32_t(includes_.size()); }
    // Whether scripts loaded from now on run on the loop's fast paths and
    // fused sequences (the default). Tests switch them off to run the same
    // programs through each instruction's own handler and compare.
    void UseFastPaths(bool on) { fastPaths_ = on; }

    // Named text values that live as long as the engine.
    std::map<ZELstring, ZELstring> sessionVariables;
    ZELstateinformation state;
    // The message being built and the one last received; each goes back to
    // the pool of the queue it came from when the engine lets it go.
    ZELheldmessage currentMessage;
    ZELheldmessage receivedMessage;
    // The script's stream handles.
    std::unique_ptr<ZELstreams> streams;
    ZELpatterns patterns;

    // The engine as the keyword libraries see it.
    ZELpatterns& Patterns() override { return patterns; }
    ZELstreams& Streams() override { return *streams; }
    std::map<ZELstring, ZELstring>& SessionVariables() override { return sessionVariables; }
    ZELheldmessage& CurrentMessage() override { return currentMessage; }
    ZELheldmessage& ReceivedMessage() override { return receivedMessage; }
    const ZELstring& ScriptPath() override { return state.path; }
    int32_t InstructionStart() override { return state.programCounter - 4; }
    bool Rewound(int32_t instruction) override { return state.programCounter == instruction; }
    void Halt(bool pause) override;
    void PauseOn(int32_t instruction) override;
    bool TopLevelLabel(int32_t codeOffset, ZELstring& name) override;
    uint32_t Random() override { return random_(); }
    int32_t DataOffsetOf(const void* item) override {
        return int32_t(static_cast<const unsigned char*>(item) - state.dataBase);
    }

    // Instruction handlers. Program control:
    void mci_NOP();
    void mci_STOP();
    void mci_QUIT();
    void mci_PAUSE();
    void mci_EOF();
    void mci_EOSUB();
    void mci_RESTART();
    void mci_INCLUDE();
    void mci_RUN();
    void mci_POP();
    void mci_JMPi();
    void mci_JMPd();
    void mci_BRAi();
    void mci_BIFZi();
    void mci_JIFZi();
    void mci_BIFNEi();
    void mci_JSRi();
    void mci_JSRd();
    void mci_JPROCi();
    void mci_RTS();
    void mci_CHECK();
    void mci_RETTRAP();
    void mci_ARGCOUNT();
    void mci_ARGVALUE();
    void mci_TRACELINE();
    // Integer arithmetic, logic and comparison:
    void mci_iADD();
    void mci_iSUB();
    void mci_iMUL();
    void mci_iDIV();
    void mci_iMOD();
    void mci_iAND();
    void mci_iOR();
    void mci_iXOR();
    void mci_iEQ();
    void mci_iNEQ();
    void mci_iGT();
    void mci_iLT();
    void mci_iGTEQ();
    void mci_iLTEQ();
    void mci_XOR();
    void mci_EQ();
    void mci_NEQ();
    void mci_OR();
    void mci_AND();
    // Integer scalars:
    void mci_iPUSHi();
    void mci_iPUSHd();
    void mci_iPOPd();
    void mci_iINCd();
    void mci_iDECd();
    void mci_iCLEARd();
    void mci_iSETd();
    void mci_iPUSHid();
    void mci_iPOPid();
    void mci_iCLEARid();
    void mci_INCid();
    void mci_DECid();
    // String scalars:
    void mci_sPUSHd();
    void mci_sPUSHVALd();
    void mci_sPOPd();
    void mci_sCLEARd();
    void mci_sPUSHid();
    void mci_sPOPid();
    void mci_sCLEARid();
    // Array elements:
    void mci_aiPUSHd();
    void mci_aiPUSHid();
    void mci_aiPOPd();
    void mci_aiPOPid();
    void mci_asPUSHd();
    void mci_asPUSHid();
    void mci_asPOPd();
    void mci_asPOPid();
    // Strings:
    void mci_sADD();
    void mci_sEQ();
    void mci_sNEQ();
    void mci_sGT();
    void mci_sLT();
    void mci_sGTEQ();
    void mci_sLTEQ();
    // Session variables:
    void mci_dsPUSH();
    void mci_dsPOP();
    void mci_dsFLUSHALL();
    void mci_dsVAREXIST();
    void mci_dsFLUSHVAR();
    void mci_GETSESSVARS();
    // Arrays cleared whole, computed jumps:
    void mci_aCLEARd();
    void mci_aCLEARid();
    void mci_DGOTO();
    void mci_DGOSUB();
    // Checks the count word of a keyword that has one, then runs its handler.
    void mci_Counted();

    // The count word a keyword's signature makes the compiler pass: at least
    // the argument words before the optional and repeated ones, at most all
    // of its argument words (no limit when a part repeats). Not counted when
    // the signature has no optional or repeated parts.
    struct CountRule {
        bool counted = false;
        int32_t least = 0;
        int32_t most = INT32_MAX;
    };
    static CountRule CountRuleOf(const char* signature);
    // The rule of an opcode from the keyword table's rows that emit it.
    static const CountRule& CountRuleOfOpcode(int32_t opcode);

private:
    friend class ZELvariable;

    static constexpr int32_t OpcodeMask = 0x1FF;
    static constexpr int32_t TableSize = 512;

    // The handler rows of each instruction group, defined by the group's unit.
    static std::span<const HandlerRow> ControlHandlers();
    static std::span<const HandlerRow> DataHandlers();

    void BuildTable();
    bool CheckImage(const ZELstring& name);
    bool CompileSourceInto(const ZELstring& name);
    // Checks every instruction's operands and static jump targets once and
    // fills state.decoded; false, with the reason reported, for a damaged
    // image (Zelrteng_decode.cpp).
    bool DecodeCode(const ZELstring& name);
    void LoadPending();
    bool PushIncludingState();
    void PopIncludingState();
    void ExecuteLoaded();
    // The fetch loop proper (Zelrteng_execute.cpp).
    void RunInstructions();
    // Deals with a raised error before the next instruction; false when the
    // loop must end.
    bool HandlePendingCheck();
    bool EnterTrap();
    void ReleaseMessages();

    // Operand and target checks; each faults and answers false on a
    // violation. The checks that every instruction makes are inline; the
    // faults they lead to are not.
    bool NextOperand(int32_t& value);
    bool OperandFault(int32_t& value);
    unsigned char* DataFault(int32_t offset, int32_t extent);
    bool JumpTo(int32_t codeOffset);
    bool BranchBy(int32_t operandOffset, int32_t count);
    // The address of `extent` bytes at a data offset, or null (fault).
    unsigned char* DataItem(int32_t offset, int32_t extent);
    // The data offset that the by-reference word at `reference` holds.
    bool Dereference(int32_t reference, int32_t& offset);
    bool DirectOperand(int32_t& offset);
    bool IndirectOperand(int32_t& offset);
    bool ReadInteger(int32_t offset, int32_t& value) override;
    bool WriteInteger(int32_t offset, int32_t value) override;
    bool StoreString(int32_t offset, const ZELstring& value) override;
    bool ReadString(int32_t offset, ZELstring& value) override;
    ZELarray ArrayAt(int32_t head) override;
    void FaultWith(int32_t code, const ZELstring& text) override;
    // A string reference onto the value stack, its item checked first.
    void PushStringReference(int32_t offset);

    bool PushCallFrame(int32_t kind, int32_t target);
    // A call frame: the caller's line, file id, error code, armed trap and
    // return offset, then one word of flags (the call's kind, the error flag,
    // check enabled). PushFrame is false, with nothing pushed, when the
    // return stack is full; PopFrame restores the caller's state from the
    // frame on top (the caller checked that it is there) and answers its
    // return offset.
    bool PushFrame(int32_t kind, int32_t returnOffset);
    int32_t PopFrame();

    // Shared bodies of the direct and the indirect forms.
    void ArrayPushInteger(int32_t head);
    void ArrayPopInteger(int32_t head);
    void ArrayPushString(int32_t head);
    void ArrayPopString(int32_t head);
    void ClearArray(int32_t head);
    // The data offset of the element of the array whose head lies at
    // `head`, addressed by the indices on the value stack (popped): -1 when an
    // index is outside; false (the run ended) when the head is unsound.
    bool ArrayElement(int32_t head, int32_t elementSize, int32_t& offset);
    void AddToInteger(int32_t offset, int32_t amount);
    void PopStringInto(int32_t offset);
    void IncludeOrRun(bool include);
    void CompareStrings(bool (*holds)(int));
    void CompareIntegers(bool (*holds)(int32_t, int32_t));
    void Logical(bool (*holds)(bool, bool));

    void JumpToNamed(char kind, bool call);

    Handler table_[TableSize];
    // The keywords' own handlers behind mci_Counted.
    Handler countedHandlers_[TableSize] = {};
    bool tableValid_ = false;
    bool fastPaths_ = true;
    bool faulted_ = false;
    std::shared_ptr<ZELwatchregistry> watches_;
    // The states of the scripts that include the running one, innermost last.
    std::vector<ZELstateinformation> includes_;
    // RANDOM's generator: one per engine, seeded afresh at every run, so
    // engines on several threads share nothing.
    std::mt19937 random_;
};

inline bool ZELrteng::NextOperand(int32_t& value) {
    const int32_t pc = state.programCounter;
    if (pc < 0 || pc > state.codeSize - 4) [[unlikely]]
        return OperandFault(value);
    value = platform::ReadInt32LE(state.codeBase + pc);
    state.programCounter = pc + 4;
    return true;
}

inline unsigned char* ZELrteng::DataItem(int32_t offset, int32_t extent) {
    if (offset < 0 || extent < 0 || int64_t(offset) + extent > state.dataSize) [[unlikely]]
        return DataFault(offset, extent);
    return state.dataBase + offset;
}

inline bool ZELrteng::ReadInteger(int32_t offset, int32_t& value) {
    const unsigned char* item = DataItem(offset, 4);
    value = item != nullptr ? platform::ReadInt32LE(item) : 0;
    return item != nullptr;
}

inline bool ZELrteng::WriteInteger(int32_t offset, int32_t value) {
    unsigned char* item = DataItem(offset, 4);
    if (item != nullptr) platform::WriteInt32LE(item, value);
    return item != nullptr;
}

inline bool ZELrteng::Dereference(int32_t reference, int32_t& offset) { return ReadInteger(reference, offset); }

inline bool ZELrteng::DirectOperand(int32_t& offset) { return NextOperand(offset); }

inline bool ZELrteng::IndirectOperand(int32_t& offset) {
    int32_t reference;
    return NextOperand(reference) && Dereference(reference, offset);
}

