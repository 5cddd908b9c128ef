/*
 * Keeps a log file behind one lock: Open replaces the current file, Write appends to it and Start
 * does both to put a banner at the head of a session. The two global logs begin closed, so text
 * written before a successful Open or Start is dropped.
 */
#include "zel_debugfile.h"

#include "PathNames.h"
#include "SafeFiles.h"

#include <cinttypes>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

DebugFile DebugThisLog;
DebugFile DebugAllLog;
const ZELstring DebugLogHeader(
    "This log lists the errors that scripts met at run time.\n"
    "If it lists any, please send this file to the qorvane support desk.");

DebugFile::~DebugFile() {
    std::lock_guard guard(lock_);
    CloseLocked();
}

// The caller must hold lock_. Clearing file_ lets a repeated close, such as Open then the
// destructor, do nothing the second time.
void DebugFile::CloseLocked() {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
}

bool DebugFile::Open(const char* fileName, bool deleteFirst) {
    std::lock_guard guard(lock_);
    CloseLocked();
    // A null name thus still closes the current log and leaves none open.
    if (fileName == nullptr) return false;
    std::string path = platform::NormalizeSeparators(fileName);
    if (deleteFirst) ::unlink(path.c_str());
    // The log names the session's scripts and what they met: its owner's only.
    file_ = platform::OpenOwnerOnly(path, "a");
    return file_ != nullptr;
}

bool DebugFile::IsOpen() {
    std::lock_guard guard(lock_);
    return file_ != nullptr;
}

bool DebugFile::Write(const char* text, bool lineEnd) {
    std::lock_guard guard(lock_);
    if (file_ == nullptr || text == nullptr) return false;
    std::fputs(text, file_);
    if (lineEnd) std::fputc('\n', file_);
    // Flushing hands the text to the system at once, so a later crash of the process does not lose
    // it.
    std::fflush(file_);
    return true;
}

void DebugFile::Start(bool deleteFirst, const char* fileName, bool inWorkingDirectory,
                      int32_t sessionNumber, const char* headerText) {
    std::string path = fileName ? fileName : "";
    if (inWorkingDirectory) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    // Open and Write take lock_ again below, which works only because ZELlock is re-entrant.
    std::lock_guard guard(lock_);  // the banner stays in one piece
    Open(path.c_str(), deleteFirst);

    char when[128] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%c", &local);

    std::string started = std::string("Log Started: ") + when;
    if (sessionNumber != 0) {
        // The longest text, with -2147483648, takes 13 + 11 characters and the NUL, 25 of the 32
        // bytes.
        char session[32];
        std::snprintf(session, sizeof session, " Session No: %" PRId32, sessionNumber);
        started += session;
    }
    Write("\n*********************************************", true);
    Write(started.c_str(), true);
    Write("", true);
    if (headerText != nullptr) {
        Write(headerText, true);
        Write("", true);
    }
}
