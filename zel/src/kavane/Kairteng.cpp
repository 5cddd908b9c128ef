// The Kavane engine: its state, the loader, the run and execute loops and the
// debugger's slots.
#include "Kairteng.h"

#include "LittleEndian.h"
#include "Zelcomon_imagefile.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>
#include <vector>

namespace {

// Every load takes the next id; ids are never reused within the process.
std::atomic<int32_t> fileIdCounter{0};

constexpr int32_t ImageQuantum = 1024;

}  // namespace

// ---------------------------------------------------------------- FOR records

ForNextRecordSet::ForNextRecordSet(int32_t capacity)
    : records_(new ForNextRecord[size_t(capacity)]), capacity_(capacity) {}

ForNextRecordSet::~ForNextRecordSet() { delete[] records_; }

bool ForNextRecordSet::Add(const ForNextRecord& record) {
    if (count_ >= capacity_) return false;
    records_[count_++] = record;
    return true;
}

ForNextRecord* ForNextRecordSet::Find(const ZELstring& name) {
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (records_[i].name == name) return &records_[i];
    return nullptr;
}

bool ForNextRecordSet::Remove(const ZELstring& name) {
    if (count_ == 0) return false;
    int32_t i = count_ - 1;
    if (!name.IsEmpty()) {
        while (i >= 0 && records_[i].name != name) --i;
        if (i < 0) return false;
    }
    for (; i + 1 < count_; ++i) records_[i] = records_[i + 1];
    --count_;
    return true;
}

// ---------------------------------------------------------------- state

KAIrteng::KAIrteng(ZELenginehost* owner)
    : RTeng(owner),
      includeStack_(std::make_unique<bytestack>(int32_t(IncludeDepth * sizeof(KAIstateinformation)))) {
    checkDefault = checkEnabled = host->CheckDefault;
    upperCaseInput = true;
    ClearState(state);
}

KAIrteng::~KAIrteng() {
    stopRequested = true;
    Reset();
}

void KAIrteng::ClearState(KAIstateinformation& s) {
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.files = ZELfiletable();
    s.lines = ZELlinetable();
    s.severity = KAIseverity::None;
    s.currentFileName.Clear();
    for (ZELstring& argument : s.arguments) argument.Clear();
    s.frame.returnPosition = -1;
}

void KAIrteng::NewGosubFrame(KAIgosubframe& frame) {
    frame.returnPosition = -1;
    frame.ifResults = new bytestack(100);
    frame.forLoops = new ForNextRecordSet(100);
}

void KAIrteng::FreeGosubFrame(KAIgosubframe& frame) {
    frame.returnPosition = -1;
    delete frame.ifResults;
    delete frame.forLoops;
    frame.ifResults = nullptr;
    frame.forLoops = nullptr;
}

int32_t KAIrteng::CodeOffset() const {
    return state.image != nullptr ? state.header.Offset(ZELimagepart::Code) : 0;
}

int32_t KAIrteng::ReadPosition() const { return state.image != nullptr ? state.image->position() : 0; }

void KAIrteng::SetReadPosition(int32_t position) {
    if (state.image != nullptr) state.image->seek(position, 0);
}

// ---------------------------------------------------------------- loader

// Header, the one file record, the line table (a record for line 1 and for
// every line feed followed by more text; a NUL ends the scan), then the text.
void KAIrteng::BuildImage(memblock& file, int32_t fileId, const ZELstring& name) {
    memblock& image = *state.image;
    ZELfileheader header;
    header.Init();
    unsigned char headerBytes[ZELfileheader::StoredSize];
    header.Encode(headerBytes);
    image.write(headerBytes, ZELfileheader::StoredSize);

    header.SetOffset(ZELimagepart::FileTable, image.size());
    AppendTableCount(image, 1);
    ZELfilerecord record{};
    record.fileId = fileId;
    record.path = name;
    record.libraryName.Clear();
    AppendRow(image, record);

    header.SetOffset(ZELimagepart::LineTable, image.size());
    std::vector<ZELlinerow> rows;
    const unsigned char* text = file.data();
    const int32_t size = file.size();
    rows.push_back({{fileId, 1}, 0});
    for (int32_t i = 0; i < size && text[i] != 0; ++i)
        if (text[i] == '\n' && i + 1 < size && text[i + 1] != 0)
            rows.push_back({{fileId, int32_t(rows.size()) + 1}, i + 1});
    AppendTable(image, rows);

    header.SetOffset(ZELimagepart::Code, image.size());
    if (size > 0) image.write(text, size);
    header.Encode(headerBytes);
    image.seek(0, 0);
    image.put(headerBytes, ZELfileheader::StoredSize);
}

bool KAIrteng::LoadScript(ZELstring name) {
    if (state.image != nullptr) Unload();
    ClearState(state);
    state.image = new memblock(ImageQuantum);
    state.gosubStack = new bytestack(int32_t(KAIstateinformation::GosubDepth * sizeof(KAIgosubframe)));
    state.breakpoints = new KAIbreakpoints;
    state.labels = new KAIlabelcache;
    state.errorTexts = new ZELstack(host, KAIstateinformation::ErrorTexts);
    NewGosubFrame(state.frame);

    memblock file(ImageQuantum);
    if (!LoadScriptFile(file, name)) {
        Unload();
        return false;
    }
    if (host->Verbosity >= 100)
        host->Debug(100, ZELstring(Format("Read %" PRId32 " bytes from %s", file.size(), name.c_str())),
                    true);
    const int32_t fileId = ++fileIdCounter;
    host->CompileStarted(fileId, name);
    BuildImage(file, fileId, name);
    Start();
    state.currentFileId = fileId;
    state.currentFileName = name;
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        ZELfilerecord record = state.files.Row(i);
        host->FileLoaded(record.fileId, record.path, i == 0);
    }
    return state.image->size() > 0;
}

void KAIrteng::Start() {
    memblock& image = *state.image;
    state.header = ZELfileheader::Decode(image.data());
    const int32_t filesAt = state.header.Offset(ZELimagepart::FileTable);
    const int32_t linesAt = state.header.Offset(ZELimagepart::LineTable);
    state.files = ZELfiletable(image.data() + filesAt + 4, platform::ReadInt32LE(image.data() + filesAt));
    state.lines = ZELlinetable(image.data() + linesAt + 4, platform::ReadInt32LE(image.data() + linesAt));
    state.currentLine = 1;
    state.currentFileId = fileIdCounter;
    if (host->Verbosity >= 100)
        host->Debug(100, ZELstring(Format("Code offset = %" PRId32, CodeOffset())), true);
    image.seek(CodeOffset(), 0);
}

// A file takes at most its twenty argument strings, however many registers
// the host passes.
void KAIrteng::TakeArguments() {
    pendingArgumentCount =
        std::min({pendingArgumentCount, host->RegisterCount, KAIstateinformation::ArgumentCount});
    for (int32_t i = 0; i < KAIstateinformation::ArgumentCount; ++i) {
        if (i < pendingArgumentCount)
            state.arguments[i] = host->Registers[size_t(i)];
        else
            state.arguments[i].Clear();
    }
    state.argumentCount = pendingArgumentCount;
    pendingArgumentCount = 0;
}

void KAIrteng::Unload() {
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        ZELfilerecord record = state.files.Row(i);
        host->FileUnloaded(record.fileId, record.path, i == 0 && includeStack_->count() == 0);
    }
    FreeGosubFrame(state.frame);
    if (state.gosubStack != nullptr) {
        KAIgosubframe saved;
        while (state.gosubStack->pop(&saved, sizeof saved)) FreeGosubFrame(saved);
    }
    delete state.gosubStack;
    delete state.image;
    delete state.breakpoints;
    delete state.labels;
    delete state.errorTexts;
    ClearState(state);
    if (includeStack_->count() == 0) variables_.Flush();
}

void KAIrteng::PushIncludingState() {
    if (!includeStack_->push(&state, sizeof state)) {
        host->ShowBox("INCLUDE stack overflow error",
                      ZELstring(Format("More than %d nested @INCLUDEs:\nClose the script file, and\nnotify the "
                                       "author of the scripts\nyou are using about this problem",
                                       IncludeDepth)));
        host->CompileError(state.currentFileId, state.currentLine, "Too many nested @INCLUDEs");
        // The includer is given up for good: release it now.
        Unload();
        return;
    }
    ClearState(state);
}

void KAIrteng::PopIncludingState() { includeStack_->pop(&state, sizeof state); }

void KAIrteng::Reset() {
    if (!stopRequested) return;
    while (includeStack_->count() > 0) {
        Unload();
        PopIncludingState();
    }
    Unload();
    dataFiles.CloseAll();
    openReadName.Clear();
    valueStack->reset();
    checkDefault = checkEnabled = host->CheckDefault;
    upperCaseInput = true;
    errorFlag = false;
    checkPending = false;
}

// ---------------------------------------------------------------- running

bool KAIrteng::Run(int32_t count) {
    if (count < 1 || !ClaimRun()) return false;
    if (state.image == nullptr) {
        runInProgress = false;
        return false;
    }
    host->QuitRequested = false;
    host->ScriptLoaded = false;
    pendingArgumentCount = count;
    pauseRequested = false;
    stopRequested = false;

    bool ran = false;
    while (pendingArgumentCount > 0 && !stopRequested && !pauseRequested) {
        if (includePending) {
            PushIncludingState();
            includePending = false;
            const ZELstring included = host->Registers[0];
            const bool loaded = LoadScript(included);
            TakeArguments();
            if (loaded) GotoLabel(startLabel, 0, 0);
            startLabel.Clear();
        } else {
            TakeArguments();
        }
        if (state.image != nullptr) {
            valueStack->reset();
            Execute();
            ran = true;
        } else {
            SetError(ZELerror::NothingToExecute);
        }
        while (includeStack_->count() > 0 && !stopRequested && !pauseRequested && !includePending) {
            Unload();
            PopIncludingState();
            valueStack->reset();
            Execute();
        }
    }
    Reset();
    runInProgress = false;
    host->ScriptLoaded = state.image != nullptr;
    return ran;
}

void KAIrteng::SendErrorTexts() {
    if (state.errorTexts == nullptr) return;
    for (int32_t i = state.errorTexts->depth() - 1; i >= 0; --i)
        host->CompileError(state.currentFileId, state.currentLine, *state.errorTexts->peekptr(i));
}

// Decides at a line boundary what a raised error means: the host is asked
// when @CHECK is on; a line that failed gravely halts unless the host says
// otherwise; anything milder is reported and the script goes on.
void KAIrteng::CheckLineErrors() {
    valueStack->reset();
    checkPending = false;
    SendErrorTexts();
    // Sent once: a halt decided here must not send them again after the loop.
    if (state.errorTexts != nullptr) state.errorTexts->reset();
    const bool ask = checkEnabled && !suppressCheckOnce;
    suppressCheckOnce = false;
    if (ask) {
        state.severity = KAIseverity::Minor;
        haltDecision = true;
        host->RuntimeError(state.currentFileId, state.currentLine, true, false, haltDecision);
    } else if (state.severity >= KAIseverity::Fatal) {
        haltDecision = true;
        host->RuntimeError(state.currentFileId, state.currentLine, false, false, haltDecision);
    } else {
        haltDecision = false;
    }
    if (breakRequest) haltDecision = true;
    if (haltDecision) {
        pauseRequested = true;
        running = false;
    }
    state.severity = KAIseverity::None;
}

void KAIrteng::Execute() {
    host->QuitRequested = false;
    breakRequest = false;
    inExecuteLoop = true;
    running = true;
    // A pause or stop asked for from another thread before the loop began
    // must not be lost by setting running above.
    if (pauseRequested || stopRequested) running = false;
    state.severity = KAIseverity::None;
    while (running && state.image != nullptr) {
        if (checkPending) {
            CheckLineErrors();
            if (!running) break;
        }
        if (breakRequest) {
            pauseRequested = true;
            running = false;
            break;
        }
        if (state.errorTexts != nullptr) state.errorTexts->reset();
        InterpretLine(nullptr, 0, 0);
    }
    if (checkPending || breakRequest) SendErrorTexts();
    inExecuteLoop = false;
    running = false;
}

// ---------------------------------------------------------------- debugger

bool KAIrteng::GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) {
    fileId = 0;
    line = 0;
    path.Clear();
    if (state.image == nullptr) return false;
    for (int32_t i = 0; i < state.files.Count(); ++i) {
        ZELfilerecord record = state.files.Row(i);
        if (record.fileId != state.currentFileId) continue;
        fileId = state.currentFileId;
        line = state.currentLine;
        path = record.path;
        return true;
    }
    return false;
}

bool KAIrteng::SetBreakpoint(int32_t fileId, int32_t line, bool on) {
    if (state.image == nullptr) return false;
    const int32_t offset = ZELimage::FindLine(state.lines, fileId, line);
    if (offset < 0) return false;
    auto found = state.breakpoints->find(offset);
    if (!on && found == state.breakpoints->end()) return true;
    (*state.breakpoints)[offset] = on;
    return true;
}

bool KAIrteng::GotoLabel(ZELstring label, int32_t fileId, int32_t line) {
    if (state.image == nullptr) return false;
    label.Trim();
    if (!label.IsEmpty()) return FindLabel(label.Upper());
    const int32_t offset = ZELimage::FindLine(state.lines, fileId, line);
    if (offset < 0) return false;
    SetReadPosition(CodeOffset() + offset);
    return true;
}

ZELvariable* KAIrteng::GetWatchVariable(int32_t index) {
    ZEL_svariable* variable = variables_.At(index);
    return variable != nullptr ? new ZEL_svariable(*variable) : nullptr;
}

// Back to the start of the line being run, so that it runs again when the
// script goes on.
bool KAIrteng::RewindLine() {
    if (state.image != nullptr) {
        const int32_t offset = ZELimage::FindLine(state.lines, state.currentFileId, state.currentLine);
        if (offset >= 0) SetReadPosition(CodeOffset() + offset);
        if (state.currentLine > 1) --state.currentLine;
    }
    pauseRequested = true;
    running = false;
    return true;
}
