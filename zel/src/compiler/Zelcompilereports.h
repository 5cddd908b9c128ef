// What the compiler needs of whoever drives it, and nothing more: where its
// reports go, the texts of its message numbers, and the options that steer
// it. The script host provides both; a tool or a test can provide them
// without a host or an engine.
#pragma once

#include "Zelcomon_string.h"

#include <array>
#include <climits>
#include <cstdint>

// Receives the compiler's reports as they happen. Each text is one line of
// at most 255 characters.
class ZELcompilereports {
public:
    // A source or library starts being read.
    virtual void CompileStarted(int32_t file, const ZELstring& name) = 0;
    virtual void CompileError(int32_t file, int32_t line, const ZELstring& text) = 0;
    virtual void CompileWarning(int32_t file, int32_t line, const ZELstring& text) = 0;
    // The main source is done, with what was counted.
    virtual void CompileFinished(int32_t file, const ZELstring& name, int32_t errors,
                                 int32_t warnings) = 0;
    // The text of a message number, from the table the application may extend.
    virtual ZELstring GetMessageText(int32_t code) = 0;

protected:
    ~ZELcompilereports() = default;
};

// The options that steer a compilation. The compiler reads them as it goes,
// so a change before a compilation takes effect in it.
struct ZELcompileoptions {
    static constexpr int32_t SearchPathCount = 11;

    // Errors reported before a compilation gives up.
    int32_t MaxErrors = 25;
    // Line records and line-trace instructions, and the names of variables
    // for the watch windows.
    bool DebugInfo = true;
    // A line the lexer reads as an implicit host command: a warning, an
    // error, or neither.
    bool WarnImplicitHostCommands = true;
    bool ErrorImplicitHostCommands = false;
    bool FoldConstants = true;
    // A keyword outside KeywordGroups is a warning rather than an error
    // where its group allows that.
    bool WarnHiddenKeywords = false;
    // The keyword groups a script may use (ZELgroup bits).
    int32_t KeywordGroups = 1;
    // The largest script file read, in KB: a source or library compiled, an
    // image or a Kavane command file loaded. A larger file is refused before
    // it is read, so no script file can exhaust the memory.
    int32_t MaxScriptFileKb = 4096;
    // The same limit in bytes (at least 1 KB).
    int32_t MaxScriptFileBytes() const {
        constexpr int32_t Kilobyte = 1024;
        const int64_t kb = MaxScriptFileKb < 1 ? 1 : MaxScriptFileKb;
        return int32_t(kb > INT32_MAX / Kilobyte ? INT32_MAX : kb * Kilobyte);
    }
    // Folders searched, in order, for a library not found under its own name.
    std::array<ZELstring, SearchPathCount> SearchPaths;
};
