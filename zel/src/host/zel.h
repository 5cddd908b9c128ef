// ZEL: the script host. The one object through which the application compiles,
// loads and runs scripts, and the only way by which an engine reaches its
// surroundings, which the engine sees only as a ZELenginehost: the compiler's
// options and the receiver of its reports (the compiler itself sees only
// those), options for the engine, the registers that carry keyword arguments
// and results, search paths, host strings, the message table and fifteen
// virtual operations that the application overrides. The
// base class writes reports, output and debug lines to its two streams and
// serves no host requests: terminal drawing belongs to the hosts that have a
// terminal (the console program's, the application's).
#pragma once

#include "Zelcomon_string.h"
#include "Zelenginehost.h"
#include "zel_debugfile.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

class RTeng;
class ZELvariable;

// Thrown by ZEL::ZEL when no engine of the asked kind is built into the program.
class ZELengineUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZEL : public ZELenginehost {
public:
    // Engine kinds: 2 is the Kavane interpreter, every other kind the Zel
    // virtual machine unless an engine registered itself under that kind.
    static constexpr int32_t EngineZel = 1;
    static constexpr int32_t EngineKavane = 2;
    static constexpr int32_t MinRegisters = 10;

    // Builds an engine for its host. The host is still being constructed when
    // it is called: an engine must not call the host's virtual operations from
    // its constructor.
    using EngineCreator = RTeng* (*)(ZEL* host);
    // An engine other than the built-in virtual machine is registered for its
    // kind by an explicit call before the first host of that kind is built;
    // false when the kind is already taken.
    static bool RegisterEngine(int32_t kind, EngineCreator creator);
    // Whether ZEL::ZEL can build an engine of the kind.
    static bool HasEngine(int32_t kind);
    // A new engine of the kind for the host (the caller owns it, usually
    // handing it to SetEngine); null when none of the kind is built in.
    static RTeng* NewEngine(int32_t kind, ZEL* host);

    // Throws ZELengineUnavailable when no engine of the kind is built in.
    ZEL(int32_t registerCount, int32_t engineKind);
    virtual ~ZEL();
    ZEL(const ZEL&) = delete;
    ZEL& operator=(const ZEL&) = delete;

    // The application's hooks.
    void CompileStarted(int32_t file, const ZELstring& name) override;
    void CompileError(int32_t file, int32_t line, const ZELstring& text) override;
    void CompileWarning(int32_t file, int32_t line, const ZELstring& text) override;
    void CompileFinished(int32_t file, const ZELstring& name, int32_t errors,
                         int32_t warnings) override;
    // target: 0 the current output window, 1 the terminal only.
    void Output(const ZELstring& text, bool lineEnd, int32_t target) override;
    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override;
    // A keyword's request to the host: false when it is not served.
    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override;
    // The caller owns the stream and deletes it through its virtual destructor.
    ZELbasestream* CreateStream(const ZELstring& type, const ZELstring& destination,
                                const ZELstring& options, const ZELstring& further) override;
    void FileLoaded(int32_t fileId, const ZELstring& name, bool first) override;
    void FileUnloaded(int32_t fileId, const ZELstring& name, bool last) override;
    void TraceLine(int32_t fileId, int32_t line, bool& stop) override;
    void RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed,
                      bool& stop) override;
    void SetPatternLevel(int32_t level, bool caseFlag) override;
    // A message box for the operator that the engine does not wait for. The
    // base host writes the caption and the text as a debug line of level 0.
    void ShowBox(const ZELstring& caption, const ZELstring& text) override;

    // Driving the engine.
    bool Load(const ZELstring& fileName);
    // 1 when the engine ran the script (to its end or a pause), else 0.
    int32_t Run(int32_t count);
    bool Stop();
    bool Pause();
    bool Resume();
    bool Break();
    bool SetBreakpoint(int32_t fileId, int32_t line, bool on);
    bool GotoLabel(const ZELstring& label, int32_t fileId, int32_t line);
    // A new watch object; the caller owns it.
    ZELvariable* GetVariable(int32_t index);
    bool GetCurrentFile(int32_t& fileId, int32_t& line, ZELstring& path);
    bool IsScriptFile(const ZELstring& fileName);
    RTeng* GetEngine() const { return engine_.get(); }
    // The host owns the engine it is given from now on and hands the one it
    // held back to the caller, who owns it again. A null engine is refused
    // (the answer is null), so the host always holds one.
    RTeng* SetEngine(RTeng* engine);

    // The message table.
    ZELstring GetMessageText(int32_t code) override;
    bool AddMessage(int32_t code, const char* text) override;
    // The help text of a keyword, or empty when the word is no keyword (so an
    // editor shows hints for keywords only).
    ZELstring KeywordHelp(const ZELstring& keyword);
    // At most max names of the keywords of this host's groups that contain the
    // filter; returns their count.
    int32_t ListKeywords(const ZELstring& filter, int32_t max, ZELstring out[]);

    // Where the base host's output, debug lines and compile reports go.
    void SetConsole(std::FILE* out, std::FILE* err);

    DebugFile Log;
    std::unique_ptr<std::map<int32_t, ZELstring>> Messages;

private:
    // Called with messagesLock_ held.
    void BuildMessages();
    // The script thread reads message texts while the GUI thread adds the
    // application's texts.
    std::mutex messagesLock_;
    void Write(std::FILE* stream, const ZELstring& text);
    void Print(std::FILE* stream, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    std::unique_ptr<RTeng> engine_;
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
};

