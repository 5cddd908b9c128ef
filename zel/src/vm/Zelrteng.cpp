#include "Zelrteng.h"

#include "LittleEndian.h"
#include "Zelbuild.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "Zelwatch.h"
#include "Zelenginehost.h"
#include "zel_codes.h"
#include "zel_message.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int32_t ImageGrowStep = 1024;
// The scope of the program's top level, where the labels that events name lie.
constexpr int32_t TopLevelScope = 1;

}  // namespace



RTeng* CreateVirtualMachine(ZELenginehost* host) { return new ZELrteng(host); }

ZELrteng::ZELrteng(ZELenginehost* owner)
    : RTeng(owner), ZELmci(static_cast<RTeng&>(*this)), watches_(std::make_shared<ZELwatchregistry>()) {
    ClearState(state);
    includes_.reserve(MaxIncludes);
    checkEnabled = checkDefault = owner->CheckDefault;
    upperCaseInput = true;
    streams = std::make_unique<ZELstreams>(this);
    skipNextCheck = false;
    BuildTable();
}

ZELrteng::~ZELrteng() {
    sessionVariables.clear();
    ReleaseMessages();
    Reset();
    // Whatever a stop did not unload (a paused script and the scripts that
    // include it) goes now: the engine owns every image it holds.
    while (!includes_.empty()) {
        Unload();
        PopIncludingState();
    }
    Unload();
    streams.reset();
    watches_->InvalidateAll();
}

void ZELrteng::ClearState(ZELstateinformation& s) {
    s = ZELstateinformation{};
    s.header = ZELfileheader{};
    s.armedTrap = NoTrap;
    s.path.Clear();
    for (ZELstring& argument : s.arguments) argument.Clear();
}

// Every opcode starts on NOP; each group stores its handlers; the opcodes of
// groups this program does not carry get the handler that says so. The table
// is valid when every instruction of the set got exactly one handler.
void ZELrteng::BuildTable() {
    const Handler nop = &Instruction<&ZELrteng::mci_NOP>;
    for (Handler& entry : table_) entry = nop;
    bool clash = false;
    auto store = [&](int32_t opcode, Handler handler) {
        if (opcode <= 0 || opcode >= TableSize || ZELmnemonic(opcode) == nullptr ||
            table_[opcode] != nop) {
            clash = true;
            return;
        }
        table_[opcode] = handler;
    };
    for (const HandlerRow& row : ControlHandlers()) store(row.opcode, row.handler);
    for (const HandlerRow& row : DataHandlers()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::SystemKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::StringKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::FileKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::StreamKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::UiKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::MessageKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::HostKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::ConsoleKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::DatabaseKeywords()) store(row.opcode, row.handler);
    for (const HandlerRow& row : zelmci::FtpXmlKeywords()) store(row.opcode, row.handler);

    int32_t instructions = 1;  // NOP itself
    for (const Handler& entry : table_)
        if (entry != nop) ++instructions;
    tableValid_ = !clash && instructions == ZELinstructionCount;
    // Keywords with a count word pass through its check first.
    for (int32_t opcode = 0; opcode < TableSize; ++opcode) {
        Handler& entry = table_[opcode];
        if (!CountRuleOfOpcode(opcode).counted || entry == nop) continue;
        countedHandlers_[opcode] = entry;
        entry = &Instruction<&ZELrteng::mci_Counted>;
    }
    if (!tableValid_)
        std::snprintf(textBuffer, sizeof textBuffer,
                      "ZELrteng::ZELrteng - Internal Error - Mismatch between %d instructions, and %d "
                      "mnemonics",
                      int(instructions), int(ZELinstructionCount));
}

void ZELrteng::FaultWith(int32_t code, const ZELstring& fault) {
    ZELstring text = fault;
    char where[96];
    std::snprintf(where, sizeof where, " (file %" PRId32 ", line %" PRId32 ") - run stopped",
                  state.fileId, state.line);
    text.Append(where);
    host->Debug(0, text, true);
    SetError(code);
    faulted_ = true;
    stopRequested = true;
    running = false;
}

// ---------------------------------------------------------------- loading

bool ZELrteng::CheckImage(const ZELstring& name) {
    ZELimage view;
    const ZELimageerror error = view.Open(*state.image, host->VerifyCrc);
    if (error == ZELimageerror::None) return true;
    if (error == ZELimageerror::WrongVersion) {
        // A refused view keeps no header: the version word is read in place.
        char text[400];
        std::snprintf(text, sizeof text,
                      "Precompiled file %s has incorrect ZEL Version (%" PRId32 " instead of %" PRId32 ")",
                      name.c_str(), platform::ReadInt32LE(state.image->data() + 4), ZELimageVersion);
        host->Debug(0, ZELstring(text), true);
        return false;
    }
    Debug0("Precompiled file %s has been corrupted or is not a precompiled ZEL file", name.c_str());
    // A damaged layout (the CRC was not checked or happened to match) says
    // what is wrong with it.
    if (error != ZELimageerror::BadCrc) Debug0("%s: %s", name.c_str(), view.ErrorText().c_str());
    return false;
}

// A source is compiled into the image buffer in memory; the compiler
// reports through the host. What it laid out is checked like any image.
bool ZELrteng::CompileSourceInto(const ZELstring& name) {
    if (!host->CompileSource) {
        Debug0("%s is not a precompiled ZEL file", name.c_str());
        return false;
    }
    state.image->clear();
    bool compiled;
    {
        ZELc compiler(*host, *host);
        compiled = compiler.Compile(state.image.get(), name, ZELstring());
    }
    return compiled && CheckImage(name);
}

bool ZELrteng::LoadScript(ZELstring name) {
    if (state.image != nullptr) Unload();
    ClearState(state);
    state.returnStack = std::make_unique<longstack>();
    state.image = std::make_unique<memblock>(ImageGrowStep);

    if (!LoadScriptFile(*state.image, name)) {
        Unload();
        return false;
    }
    if (host->Verbosity >= 100) {
        char text[400];
        std::snprintf(text, sizeof text, "Read %" PRId32 " bytes from %s", state.image->size(),
                      name.c_str());
        host->Debug(100, ZELstring(text), true);
    }
    const bool ok = ZELimage::IsImage(*state.image) ? CheckImage(name) : CompileSourceInto(name);
    if (!ok) {
        Unload();
        return false;
    }
    // Keyword code copies whole ZELstring values out of the data section; room
    // for one behind the image keeps such a copy inside the buffer even for a
    // string stored at the very end. This holds for an image read from a file
    // and for one the compiler has just laid out in the buffer.
    if (state.image->capacity() - state.image->size() < int32_t(sizeof(ZELstring)) &&
        !state.image->grow(int32_t(sizeof(ZELstring)))) {
        Debug0("Couldn't load %s", name.c_str());
        Unload();
        return false;
    }
    Start();
    if (!DecodeCode(name)) {
        Unload();
        return false;
    }
    state.path = name;
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        const ZELfilerecord row = state.files.Row(i);
        host->FileLoaded(row.fileId, row.path, i == 0);
    }
    return true;
}

void ZELrteng::Start() {
    ZELimage view;
    if (view.Open(*state.image, false) != ZELimageerror::None) return;
    state.header = view.Header();
    state.imageBase = state.image->data();
    state.files = view.Files();
    state.scopes = view.Scopes();
    state.labels = view.Labels();
    state.lines = view.Lines();
    state.variables = view.Variables();
    state.codeBase = view.Code();
    state.codeSize = view.CodeSize();
    state.dataBase = view.Data();
    state.dataSize = view.DataSize();
    state.programCounter = 0;
    state.line = 0;
    state.fileId = 0;
    if (host->Verbosity >= 100) {
        char text[64];
        std::snprintf(text, sizeof text, "Code  offset = %" PRId32, state.header.Offset(ZELimagepart::Code));
        host->Debug(100, ZELstring(text), true);
        std::snprintf(text, sizeof text, "Data  offset = %" PRId32, state.header.Offset(ZELimagepart::Data));
        host->Debug(100, ZELstring(text), true);
    }
}

void ZELrteng::TakeArguments() {
    if (pendingArgumentCount > host->RegisterCount) pendingArgumentCount = host->RegisterCount;
    for (int32_t i = 0; i < MaxArguments; ++i) {
        if (i < pendingArgumentCount)
            state.arguments[i] = host->Registers[size_t(i)];
        else
            state.arguments[i].Clear();
    }
    // Only 20 arguments are kept: the count says how many can be read back.
    state.argumentCount = pendingArgumentCount < MaxArguments ? pendingArgumentCount : MaxArguments;
    pendingArgumentCount = 0;
}

void ZELrteng::Unload() {
    const bool last = includes_.empty();
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        const ZELfilerecord row = state.files.Row(i);
        host->FileUnloaded(row.fileId, row.path, i == 0 && last);
    }
    if (state.image != nullptr) watches_->Invalidate(state.image.get());
    ClearState(state);
}

// ---------------------------------------------------------------- running

bool ZELrteng::Run(int32_t count) {
    if (!tableValid_) {
        host->Debug(0, ZELstring(textBuffer), true);
        return false;
    }
    if (count < 1 || !ClaimRun()) return false;
    if (state.image == nullptr) {
        runInProgress = false;
        return false;
    }

    host->QuitRequested = false;
    host->ScriptLoaded = false;
    host->ExitStatus = 0;
    pendingArgumentCount = count;
    random_.seed(std::random_device{}());
    patternLevel = 0;
    pauseRequested = false;
    stopRequested = false;
    faulted_ = false;

    bool ran = false;
    while (pendingArgumentCount > 0 && !stopRequested && !pauseRequested) {
        if (includePending || runPending)
            LoadPending();
        else
            TakeArguments();
        if (state.image != nullptr) {
            ExecuteLoaded();
            ran = true;
        } else {
            SetError(ZELerror::NothingToExecute);
        }
        while (!includes_.empty() && !stopRequested && !pauseRequested && !includePending &&
               !runPending) {
            Unload();
            PopIncludingState();
            ExecuteLoaded();
        }
    }
    Reset();
    runInProgress = false;
    host->ScriptLoaded = state.image != nullptr;
    return ran;
}

// INCLUDE keeps the running script on the include stack, RUN drops it; then
// the named script is loaded in its place and started at the start label.
void ZELrteng::LoadPending() {
    if (runPending) Unload();
    if (includePending && !PushIncludingState()) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "More than %d nested @INCLUDEs:\nNotify the author of the scripts\nyou are "
                      "using about this problem",
                      int(MaxIncludes));
        host->Debug(0, ZELstring("INCLUDE stack overflow error"), true);
        host->Debug(0, ZELstring(text), true);
        host->CompileError(state.fileId, state.line, ZELstring("Too many nested @INCLUDEs"));
        Unload();
    }
    includePending = runPending = false;
    // The image and return stack now belong to the include stack (or are gone).
    ClearState(state);
    LoadScript(host->Registers[0]);
    TakeArguments();
    if (state.image != nullptr) GotoLabel(startLabel, 0, 0);
    startLabel.Clear();
}

bool ZELrteng::PushIncludingState() {
    if (int32_t(includes_.size()) >= MaxIncludes) return false;
    includes_.push_back(std::move(state));
    return true;
}

void ZELrteng::PopIncludingState() {
    if (includes_.empty()) {
        ClearState(state);
        return;
    }
    state = std::move(includes_.back());
    includes_.pop_back();
}

void ZELrteng::ExecuteLoaded() {
    valueStack->setdatabase(reinterpret_cast<char*>(state.dataBase), state.dataSize);
    Execute();
}

bool ZELrteng::HandlePendingCheck() {
    if (valueStack->failed()) {
        Fault(ZELerror::FatalInternal, "ZELrteng - value stack overflow or underflow");
        return false;
    }
    checkPending = false;
    bool stop = false;
    if (checkEnabled && !skipNextCheck) {
        stop = true;
        host->RuntimeError(state.fileId, state.line, checkEnabled, state.armedTrap != NoTrap, stop);
    }
    skipNextCheck = false;
    if (stop) {
        pauseRequested = true;
        running = false;
        return false;
    }
    if (state.armedTrap != NoTrap) return EnterTrap();
    return true;
}

bool ZELrteng::EnterTrap() {
    const int32_t trap = state.armedTrap;
    const int32_t returnOffset = state.programCounter;
    if (!state.returnStack->hasroom(TrapFrameSize)) {
        Fault(ZELerror::BadLabel, "ZELrteng - return stack overflow entering the trap at %" PRId32, trap);
        return false;
    }
    if (!JumpTo(trap)) return false;
    state.returnStack->push(trap);
    state.returnStack->push(returnOffset);
    state.armedTrap = NoTrap;
    return true;
}

void ZELrteng::Halt(bool pause) {
    if (pause)
        pauseRequested = true;
    else
        stopRequested = true;
    running = false;
}

void ZELrteng::PauseOn(int32_t instruction) {
    state.programCounter = instruction;
    Halt(true);
}

bool ZELrteng::TopLevelLabel(int32_t codeOffset, ZELstring& name) {
    name.Clear();
    const auto record = ZELimage::FindLabelName(state.labels, codeOffset);
    if (!record) {
        SetError(ZELerror::NotALabel);
        return false;
    }
    if (record->scopeOrLine != TopLevelScope) {
        SetError(ZELerror::BadLabel);
        return false;
    }
    name = record->Name();
    return true;
}

void ZELrteng::Reset() {
    if (!stopRequested) return;
    while (!includes_.empty()) {
        Unload();
        PopIncludingState();
    }
    Unload();
    patterns.Clear();
    dataFiles.CloseAll();
    openReadName.Clear();
    ReleaseMessages();
    streams->CloseAll();
    valueStack->reset();
    checkEnabled = checkDefault = host->CheckDefault;
    upperCaseInput = true;
    errorFlag = false;
    checkPending = false;
}

void ZELrteng::ReleaseMessages() {
    currentMessage.Release();
    receivedMessage.Release();
}

// ---------------------------------------------------------------- debugger

bool ZELrteng::SetBreakpoint(int32_t fileId, int32_t line, bool on) {
    if (state.image == nullptr) return false;
    const int32_t offset = ZELimage::FindLine(state.lines, fileId, line);
    // The loader made sure every line row names a line marker.
    if (offset < 0 || offset > state.codeSize - 4 || state.breakpoints == nullptr) return false;
    state.breakpoints[size_t(offset / 4)].store(on ? 1 : 0, std::memory_order_relaxed);
    return true;
}

bool ZELrteng::GotoLabel(ZELstring label, int32_t fileId, int32_t line) {
    if (state.image == nullptr) return false;
    int32_t offset;
    if (!label.IsEmpty()) {
        label.Truncate(StartLabelLength);
        offset = ZELimage::FindSymbol(state.labels, state.scopes, 1, label, 'L');
    } else {
        offset = ZELimage::FindLine(state.lines, fileId, line);
    }
    if (offset < 0 || offset > state.codeSize - 4) return false;
    state.programCounter = offset;
    return true;
}

bool ZELrteng::GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) {
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        const ZELfilerecord row = state.files.Row(i);
        if (row.fileId != state.fileId) continue;
        fileId = state.fileId;
        line = state.line;
        path = row.path;
        return true;
    }
    fileId = 0;
    line = 0;
    path.Clear();
    return false;
}

bool ZELrteng::IsFileInScript(ZELstring name, ZELstring& firstPath) {
    firstPath.Clear();
    if (state.image == nullptr || state.files.Count() == 0) return false;
    firstPath = state.files.Row(0).path;
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        const ZELfilerecord row = state.files.Row(i);
        if (row.path == name && !row.libraryName.IsEmpty()) return true;
    }
    return false;
}

ZELvariable* ZELrteng::GetWatchVariable(int32_t index) {
    if (state.image == nullptr) return nullptr;
    const auto row = ZELimage::GetVariableRecord(state.variables, index);
    if (!row) return nullptr;
    return ZELvariable::Create(watches_, state.image.get(), *row, state.dataBase, state.dataSize);
}

bool ZELrteng::RewindLine() {
    if (state.image == nullptr) return false;
    if (state.programCounter >= 4) state.programCounter -= 4;
    pauseRequested = true;
    running = false;
    return true;
}

// ---------------------------------------------------------------- operands

bool ZELrteng::OperandFault(int32_t& value) {
    value = 0;
    Fault(ZELerror::BadLabel, "ZELrteng - operand at %" PRId32 " beyond the %" PRId32 " bytes of code",
          state.programCounter, state.codeSize);
    return false;
}

bool ZELrteng::JumpTo(int32_t codeOffset) {
    if (codeOffset < 0 || codeOffset > state.codeSize - 4) {
        Fault(ZELerror::BadLabel, "ZELrteng - jump to %" PRId32 " outside the %" PRId32 " bytes of code", codeOffset,
              state.codeSize);
        return false;
    }
    state.programCounter = codeOffset;
    return true;
}

// The target is the operand's address plus ((count + 4) / 4) * 4: the word
// after the operand plus count for the multiples of 4 the compiler writes.
bool ZELrteng::BranchBy(int32_t operandOffset, int32_t count) {
    const int64_t target = int64_t(operandOffset) + (int64_t(count) + 4) / 4 * 4;
    if (target < 0 || target > state.codeSize - 4) {
        Fault(ZELerror::BadLabel, "ZELrteng - branch by %" PRId32 " from %" PRId32 " leaves the %" PRId32 " bytes of code",
              count, operandOffset, state.codeSize);
        return false;
    }
    state.programCounter = int32_t(target);
    return true;
}

// The array whose head lies at a data offset; everything from the head to
// the end of the data section may belong to it, and ZELarray checks the head
// against that room. An offset outside the data ends the run.
ZELarray ZELrteng::ArrayAt(int32_t head) {
    unsigned char* bytes = DataItem(head, ZELarray::HeadSize);
    if (bytes == nullptr) return ZELarray(nullptr, 0);
    return ZELarray(bytes, size_t(state.dataSize - head));
}

unsigned char* ZELrteng::DataFault(int32_t offset, int32_t extent) {
    Fault(ZELerror::FatalInternal, "ZELrteng - data offset %" PRId32 " (%" PRId32 " bytes) outside the %" PRId32 " bytes of data",
          offset, extent, state.dataSize);
    return nullptr;
}

// A string in the data section is its length word, the characters and a NUL;
// only those bytes are read or written, as a literal may be stored no longer.
bool ZELrteng::ReadString(int32_t offset, ZELstring& value) {
    value.Clear();
    int32_t length;
    if (!ReadInteger(offset, length)) return false;
    if (length < 0 || length > ZELstring::MaxLength) {
        Fault(ZELerror::FatalInternal, "ZELrteng - string at data offset %" PRId32 " has the length %" PRId32, offset, length);
        return false;
    }
    const unsigned char* item = DataItem(offset, 4 + length + 1);
    if (item == nullptr) return false;
    value.SetBytes(item + 4, length);
    return true;
}

bool ZELrteng::StoreString(int32_t offset, const ZELstring& value) {
    unsigned char* item = DataItem(offset, 4 + value.Length() + 1);
    if (item == nullptr) return false;
    platform::WriteInt32LE(item, value.Length());
    std::memcpy(item + 4, value.Data(), size_t(value.Length()));
    item[4 + value.Length()] = '\0';
    return true;
}

// The stack reads a referenced string in place as a ZELstring: the item must
// hold a sound length and lie on a ZELstring's alignment.
void ZELrteng::PushStringReference(int32_t offset) {
    ZELstring probe;
    if (!ReadString(offset, probe)) return;
    if (reinterpret_cast<uintptr_t>(state.dataBase + offset) % alignof(ZELstring) != 0) {
        Fault(ZELerror::FatalInternal, "ZELrteng - string at data offset %" PRId32 " is not aligned", offset);
        return;
    }
    valueStack->pushoffset(offset);
}


