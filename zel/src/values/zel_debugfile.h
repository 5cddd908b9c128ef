// DebugFile: an append-only text log that several threads may write. Each Write
// is printed and flushed under the log's lock, so one call's text is never
// interleaved with another thread's. A log that is not open swallows writes.
#pragma once

#include "Zelcomon_string.h"
#include "zel_lock.h"

#include <cstdint>
#include <cstdio>

class DebugFile {
public:
    DebugFile() = default;
    ~DebugFile();
    DebugFile(const DebugFile&) = delete;
    DebugFile& operator=(const DebugFile&) = delete;

    // Closes the open file, deletes the named one when asked, opens it for appending.
    bool Open(const char* fileName, bool deleteFirst);
    // "%s\n" with a line end, "%s" without; false when no file is open or text is null.
    bool Write(const char* text, bool lineEnd);
    bool Write(const ZELstring& text, bool lineEnd) { return Write(text.c_str(), lineEnd); }
    // Opens the log and writes the start banner (an empty line, 45 asterisks,
    // "Log Started: " with the local date and time and the session number when
    // it is not 0, an empty line, then the header text and an empty line).
    void Start(bool deleteFirst, const char* fileName, bool inWorkingDirectory,
               int32_t sessionNumber, const char* headerText);
    bool IsOpen();

private:
    void CloseLocked();

    ZELlock lock_;
    std::FILE* file_ = nullptr;
};

// The script system's process-wide logs; the application opens them at start-up.
extern DebugFile DebugThisLog;
extern DebugFile DebugAllLog;
// The notice written under the banner of both logs.
extern const ZELstring DebugLogHeader;
