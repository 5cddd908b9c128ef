/*
 * Connects a host to its script engine: a process-wide registry maps engine kinds to creator
 * functions, the constructor looks one up and owns what it builds, and the driving calls are
 * passed on to that engine. In the other direction the engine reaches back through the virtual
 * operations, whose versions here write text to two streams or do little or nothing. A creator has
 * to be registered before the host that needs it is built, because the constructor looks only
 * once; a later change of engine goes through SetEngine. The registry has its own lock, which is
 * released before a creator runs.
 */
#include "zel.h"
#include "zel_codes.h"

#include "Zeltoks_keywords.h"

#include "Rteng.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <mutex>
#include <string>

namespace {

struct EngineRegistry {
    std::mutex mutex;
    std::map<int32_t, ZEL::EngineCreator> creators;
};

EngineRegistry& Engines() {
    // Built on the first call, so a registration made during another file's static initialisation
    // still finds a live registry; the language makes that first construction safe between
    // threads.
    static EngineRegistry registry;
    return registry;
}

RTeng* CreateZelEngine(ZEL* host) { return CreateVirtualMachine(host); }

// A registered engine first; otherwise the virtual machine, which is built
// in, serves every kind but the Kavane interpreter's.
ZEL::EngineCreator FindCreator(int32_t kind) {
    EngineRegistry& registry = Engines();
    std::lock_guard guard(registry.mutex);
    auto found = registry.creators.find(kind);
    // With nothing registered, kind 7 misses, is looked up again as EngineZel, misses again and
    // ends at CreateZelEngine. Once a creator is registered under EngineZel, kind 7 gets that one
    // instead. Kind 2 skips the second lookup and yields null until it is registered.
    if (found == registry.creators.end() && kind != ZEL::EngineKavane)
        found = registry.creators.find(ZEL::EngineZel);
    if (found != registry.creators.end()) return found->second;
    return kind != ZEL::EngineKavane ? &CreateZelEngine : nullptr;
}

std::unique_ptr<RTeng> CreateEngine(ZEL* host, int32_t kind) {
    ZEL::EngineCreator creator = FindCreator(kind);
    if (creator == nullptr) {
        const char* what = kind == ZEL::EngineKavane ? "the Kavane interpreter"
                                                     : "the Zel virtual machine";
        char text[160];
        std::snprintf(text, sizeof text,
                      "ZEL: no script engine of kind %" PRId32 " (%s) is built into this program",
                      kind, what);
        throw ZELengineUnavailable(text);
    }
    return std::unique_ptr<RTeng>(creator(host));
}

}  // namespace

bool ZEL::RegisterEngine(int32_t kind, EngineCreator creator) {
    if (creator == nullptr) return false;
    EngineRegistry& registry = Engines();
    std::lock_guard guard(registry.mutex);
    // An existing entry is left untouched, so the first creator registered for a kind stays and a
    // second call answers false.
    return registry.creators.emplace(kind, creator).second;
}

bool ZEL::HasEngine(int32_t kind) { return FindCreator(kind) != nullptr; }

RTeng* ZEL::NewEngine(int32_t kind, ZEL* host) {
    EngineCreator creator = FindCreator(kind);
    return creator != nullptr ? creator(host) : nullptr;
}

// The base gets at least MinRegisters registers: a request for 3 gives 10, one for 25 stays 25.
// The engine receives a host still under construction, so a virtual call made from here would
// reach this class's version, not a derived host's override.
ZEL::ZEL(int32_t registerCount, int32_t engineKind)
    : ZELenginehost(std::max(registerCount, MinRegisters)) {
    engine_ = CreateEngine(this, engineKind);
    ZELkeywords::SelfTest(*this);
}

// The engine goes before the message table and the log, which it may still use.
ZEL::~ZEL() {
    Registers.clear();
    engine_.reset();
    Messages.reset();
}

void ZEL::SetConsole(std::FILE* out, std::FILE* err) {
    out_ = out;
    err_ = err;
}

void ZEL::Write(std::FILE* stream, const ZELstring& text) {
    // Writes by length rather than up to a terminator, so a zero byte inside the text does not cut
    // the output short.
    std::fwrite(text.Data(), 1, size_t(text.Length()), stream);
}

void ZEL::Print(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}

void ZEL::CompileStarted(int32_t file, const ZELstring& name) {
    Print(err_, "Compiling file %" PRId32 " : '%s'\n", file, name.c_str());
}

void ZEL::CompileError(int32_t file, int32_t line, const ZELstring& text) {
    Print(err_, "File %" PRId32 " : Line %05" PRId32 " : ERROR   : %s\n", file, line, text.c_str());
}

void ZEL::CompileWarning(int32_t file, int32_t line, const ZELstring& text) {
    Print(err_, "File %" PRId32 " : Line %05" PRId32 " : WARNING : %s\n", file, line, text.c_str());
}

void ZEL::CompileFinished(int32_t file, const ZELstring& name, int32_t errors, int32_t warnings) {
    Print(err_,
          "File %" PRId32 " : %s : Syntax Check & Compile Finished : %" PRId32 " Errors %" PRId32
          " Warnings\n",
          file, name.c_str(), errors, warnings);
}

void ZEL::Output(const ZELstring& text, bool lineEnd, int32_t /*target*/) {
    Write(out_, text);
    if (lineEnd) std::fputc('\n', out_);
    std::fflush(out_);
}

void ZEL::Debug(int32_t level, const ZELstring& text, bool lineEnd) {
    // A line whose level equals Verbosity is still written; with Verbosity 1, levels 0 and 1
    // appear and level 2 is dropped.
    if (level > Verbosity) return;
    Write(err_, text);
    if (lineEnd) std::fputc('\n', err_);
    std::fflush(err_);
}

ZELbasestream* ZEL::CreateStream(const ZELstring&, const ZELstring&, const ZELstring&,
                                 const ZELstring&) {
    return nullptr;
}

void ZEL::FileLoaded(int32_t, const ZELstring&, bool) {}

void ZEL::FileUnloaded(int32_t, const ZELstring&, bool) {}

void ZEL::TraceLine(int32_t, int32_t, bool& stop) { stop = false; }

// The engine presets stop; the console leaves it, so a checked error pauses.
void ZEL::RuntimeError(int32_t, int32_t, bool, bool, bool&) {}

void ZEL::SetPatternLevel(int32_t, bool) {}

void ZEL::ShowBox(const ZELstring& caption, const ZELstring& text) {
    ZELstring line = caption;
    line.Append(": ");
    line.Append(text);
    Debug(0, line, true);
}

// The base host serves no requests; the application's hosts and the console
// program's override this.
bool ZEL::HostRequest(int32_t, const ZELstring&, int32_t) { return false; }

bool ZEL::Load(const ZELstring& fileName) { return engine_->LoadScript(fileName); }

int32_t ZEL::Run(int32_t count) { return engine_->Run(count) ? 1 : 0; }

bool ZEL::Stop() { return engine_->Stop(); }

bool ZEL::Pause() { return engine_->Pause(); }

bool ZEL::Resume() { return engine_->Resume(); }

// Pauses the engine and raises its error flags, keeping the stored code;
// the engine's own break request makes the halt final even when a later
// answer resumes it.
bool ZEL::Break() {
    // The answer is only whether the pause succeeded; the error flag and the break request are
    // applied even when it did not.
    bool paused = engine_->Pause();
    engine_->SetError(ZELerror::General);
    engine_->RequestBreak();
    return paused;
}

bool ZEL::SetBreakpoint(int32_t fileId, int32_t line, bool on) {
    return engine_->SetBreakpoint(fileId, line, on);
}

bool ZEL::GotoLabel(const ZELstring& label, int32_t fileId, int32_t line) {
    return engine_->GotoLabel(label, fileId, line);
}

ZELvariable* ZEL::GetVariable(int32_t index) { return engine_->GetWatchVariable(index); }

bool ZEL::GetCurrentFile(int32_t& fileId, int32_t& line, ZELstring& path) {
    return engine_->GetPosition(fileId, line, path);
}

bool ZEL::IsScriptFile(const ZELstring& fileName) {
    ZELstring firstPath;
    return engine_->IsFileInScript(fileName, firstPath);
}

RTeng* ZEL::SetEngine(RTeng* engine) {
    if (engine == nullptr) return nullptr;
    // Released rather than reset, because reset alone would delete the old engine that the caller
    // is about to receive.
    RTeng* previous = engine_.release();
    engine_.reset(engine);
    return previous;
}

ZELstring ZEL::KeywordHelp(const ZELstring& keyword) {
    if (ZELkeywords::Find(keyword.c_str()) == nullptr) return ZELstring();
    return ZELkeywords::Help(keyword.c_str());
}

int32_t ZEL::ListKeywords(const ZELstring& filter, int32_t max, ZELstring out[]) {
    return ZELkeywords::List(filter.c_str(), max, out, KeywordGroups);
}
