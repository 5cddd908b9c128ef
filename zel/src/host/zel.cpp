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
    static EngineRegistry registry;
    return registry;
}

// A registered engine first; otherwise the virtual machine, which is built
// in, serves every kind but the Kavane interpreter's.
ZEL::EngineCreator FindCreator(int32_t kind) {
    EngineRegistry& registry = Engines();
    std::lock_guard guard(registry.mutex);
    auto found = registry.creators.find(kind);
    if (found == registry.creators.end() && kind != ZEL::EngineKavane)
        found = registry.creators.find(ZEL::EngineZel);
    if (found != registry.creators.end()) return found->second;
    return kind != ZEL::EngineKavane ? &CreateVirtualMachine : nullptr;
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
    return registry.creators.emplace(kind, creator).second;
}

bool ZEL::HasEngine(int32_t kind) { return FindCreator(kind) != nullptr; }

RTeng* ZEL::NewEngine(int32_t kind, ZEL* host) {
    EngineCreator creator = FindCreator(kind);
    return creator != nullptr ? creator(host) : nullptr;
}

ZEL::ZEL(int32_t registerCount, int32_t engineKind)
    : RegisterCount(std::max(registerCount, MinRegisters)), Registers(size_t(RegisterCount)) {
    // An empty register reads as the integer 0, never as leftover bytes.
    for (ZELstring& reg : Registers) reg.Clear();
    engine_ = CreateEngine(this, engineKind);
    ZELkeywords::SelfTest(*this);
}

// The engine goes before the message table and the log, which it may still use.
ZEL::~ZEL() {
    Registers.clear();
    engine_.reset();
    Messages.reset();
}

void ZEL::SetConsole(std::FILE* out, std::FILE* err, std::FILE* in) {
    out_ = out;
    err_ = err;
    in_ = in;
}

void ZEL::Write(std::FILE* stream, const ZELstring& text) {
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

// The console host serves the terminal keywords of group 1 on its streams.
bool ZEL::HostRequest(int32_t group, const ZELstring& keyword, int32_t /*count*/) {
    struct ConsoleRequest {
        const char* keyword;
        bool (ZEL::*serve)();
    };
    static const ConsoleRequest requests[] = {
        {ZELrequest::ClrScr, &ZEL::ClearScreen}, {ZELrequest::Input, &ZEL::Input},
        {ZELrequest::InKey, &ZEL::InputKey},     {ZELrequest::Prompt, &ZEL::InputKey},
        {ZELrequest::Draw, &ZEL::Draw},
    };
    if (group != ZELgroup::Console) return false;
    for (const ConsoleRequest& request : requests)
        if (keyword.Equals(request.keyword)) return (this->*request.serve)();
    return false;
}

bool ZEL::ClearScreen() {
    std::fputs("\033[2J", out_);
    std::fflush(out_);
    return true;
}

// Reads a line into register 0; the end of input ends it as a line feed does.
// The console has no cancel: every line read is confirmed (register 1 = 1).
bool ZEL::Input() {
    ZELstring& text = Registers[0];
    Write(out_, text);
    std::fflush(out_);
    text.Clear();
    while (text.Length() < ZELstring::MaxLength) {
        int c = std::fgetc(in_);
        if (c == EOF || c == '\n') break;
        text.AppendChar(char(c));
    }
    Registers[1].SetIntegerBytes(1);
    return true;
}

// One character, upper-cased, into register 0; none at the end of input.
bool ZEL::InputKey() {
    ZELstring& text = Registers[0];
    Write(out_, text);
    std::fflush(out_);
    text.Clear();
    int c = std::fgetc(in_);
    if (c == EOF) return false;
    text.AppendChar(char(c));
    text.ToUpper();
    return true;
}

bool ZEL::Draw() {
    static const struct {
        const char* mode;
        const char* sequence;
    } attributes[] = {{ZELrequest::DrawHigh, "\033[1m"},
                      {ZELrequest::DrawLow, "\033[0m"},
                      {ZELrequest::DrawInverse, "\033[7m"}};
    const ZELstring& mode = Registers[0];
    for (const auto& attribute : attributes) {
        if (!mode.Equals(attribute.mode)) continue;
        std::fputs(attribute.sequence, out_);
        std::fflush(out_);
        return true;
    }
    if (mode.Equals(ZELrequest::DrawCursor)) {
        Print(out_, "\033[%" PRId32 ";%" PRId32 "H", Registers[2].IntegerBytes(),
              Registers[1].IntegerBytes());
        std::fflush(out_);
        return true;
    }
    if (mode.Equals(ZELrequest::DrawBox)) return DrawBox();
    return false;
}

// A frame of '#' between the corners in registers 1 (left), 2 (top), 3 (right)
// and 4 (bottom), drawn with the cursor saved and restored around it.
bool ZEL::DrawBox() {
    constexpr int64_t MinSide = 3, MaxWidth = 132, MaxHeight = 60;
    const int32_t left = Registers[1].IntegerBytes();
    const int32_t top = Registers[2].IntegerBytes();
    const int64_t width = int64_t(Registers[3].IntegerBytes()) - left + 1;
    const int64_t height = int64_t(Registers[4].IntegerBytes()) - top + 1;
    if (width < MinSide || width > MaxWidth || height < MinSide || height > MaxHeight)
        return false;

    const std::string edge(size_t(width), '#');
    const std::string side = "#" + std::string(size_t(width - 2), ' ') + "#";
    std::fputs("\033[s", out_);
    for (int64_t row = 0; row < height; ++row) {
        const bool border = row == 0 || row == height - 1;
        Print(out_, "\033[%" PRId64 ";%" PRId32 "H%s", top + row, left,
              (border ? edge : side).c_str());
    }
    std::fputs("\033[u", out_);
    std::fflush(out_);
    return true;
}

bool ZEL::Load(const ZELstring& fileName) { return engine_->LoadScript(fileName); }

int32_t ZEL::Run(int32_t count) { return engine_->Run(count) ? 1 : 0; }

bool ZEL::Stop() { return engine_->Stop(); }

bool ZEL::Pause() { return engine_->Pause(); }

bool ZEL::Resume() { return engine_->Resume(); }

// Pauses the engine and raises its error flags, keeping the stored code.
bool ZEL::Break() {
    bool paused = engine_->Pause();
    engine_->SetError(ZELerror::General);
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
