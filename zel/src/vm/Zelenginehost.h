// ZELenginehost: the script host as its engines see it, and all they may
// reach of it: the compiler's reports and options, the registers that carry
// keyword arguments and results, the host requests, output and debug lines,
// streams, the message table, the run-state flags the application and the
// engine share, and the notices of loads, traced lines and run-time errors.
// ZEL implements it; an engine holds its host only as this.
#pragma once

#include "Zelcomon_string.h"
#include "Zelcompilereports.h"
#include "zel_debugsink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ZELbasestream;
class ZELmessagequeue;

class ZELenginehost : public ZELcompilereports, public ZELcompileoptions, public ZELdebugsink {
public:
    static constexpr int32_t HostStringCount = 8;

    ZELenginehost(const ZELenginehost&) = delete;
    ZELenginehost& operator=(const ZELenginehost&) = delete;

    // target: 0 the current output window, 1 the terminal only.
    virtual void Output(const ZELstring& text, bool lineEnd, int32_t target) = 0;
    // A keyword's request to the host: false when it is not served.
    virtual bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) = 0;
    // The caller owns the stream and deletes it through its virtual destructor.
    virtual ZELbasestream* CreateStream(const ZELstring& type, const ZELstring& destination,
                                        const ZELstring& options, const ZELstring& further) = 0;
    virtual void FileLoaded(int32_t fileId, const ZELstring& name, bool first) = 0;
    virtual void FileUnloaded(int32_t fileId, const ZELstring& name, bool last) = 0;
    virtual void TraceLine(int32_t fileId, int32_t line, bool& stop) = 0;
    virtual void RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed,
                              bool& stop) = 0;
    virtual void SetPatternLevel(int32_t level, bool caseFlag) = 0;
    // A message box for the operator that the engine does not wait for.
    virtual void ShowBox(const ZELstring& caption, const ZELstring& text) = 0;
    // Adds a text to the message table, or replaces the one of its code.
    virtual bool AddMessage(int32_t code, const char* text) = 0;

    int32_t Verbosity = 0;
    bool CompileSource = true;
    bool VerifyCrc = true;
    // Set by the window thread (the menu's trace toggle) while the script
    // thread runs.
    std::atomic<bool> Trace = false;
    bool Breakpoints = false;
    bool DebugMode = false;
    // The application's hosts set it after construction; a host built
    // without them reports checked errors.
    bool CheckDefault = true;
    std::array<ZELstring, HostStringCount> HostStrings;
    // The database client library the SQL keywords load by name, and the
    // embedded client (on SQLite files) they use when that one is missing. A
    // bare name is looked for beside the program, then where the system
    // loader looks.
    std::string DatabaseClient = "libclntsh.so";
    std::string DatabaseEmbedded = "libzelsqlite.so";
    // The most characters LOADXML lets a document's text and attribute
    // values come to, entities expanded; a larger document is refused.
    int32_t XmlSizeLimit = 4 << 20;
    const int32_t RegisterCount;
    std::vector<ZELstring> Registers;
    ZELmessagequeue* MessageQueue = nullptr;
    // Set by the script thread as it loads and unloads; the window thread
    // reads and clears it.
    std::atomic<bool> ScriptLoaded = false;
    bool QuitRequested = false;
    int32_t ExitStatus = 0;
    int32_t LastError = 0;

protected:
    // Every register starts empty: it reads as the integer 0, never as
    // leftover bytes.
    explicit ZELenginehost(int32_t registerCount);
    ~ZELenginehost() = default;
};
