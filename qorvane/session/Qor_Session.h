// The numbered session (001 to 999) a running main program works in: the
// session folder under the session root, which holds session.lock and the
// logs and becomes the current directory, and the roaming session folder,
// which holds session.ini. The session is held by an flock on session.lock
// for as long as the object lives; the lock ends with the process, so a lock
// file left by a program that has ended marks nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "session/CommandLine.h"

namespace session {

// Codes of SessionError.
constexpr int32_t kSessionBelowMinimum = 3;
constexpr int32_t kSessionNoneFree = 4;     // a folder is missing or no session can be had
constexpr int32_t kSessionNotTheOneAsked = 5;
constexpr int32_t kSessionDeclined = 6;     // the operator would not take another session

constexpr int32_t kFirstSession = 1;
constexpr int32_t kSessionLimit = 1000;  // numbers stay below this

class SessionError : public std::runtime_error {
public:
    SessionError(int32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int32_t GetCode() const { return code_; }
    std::string GetText() const { return what(); }

private:
    int32_t code_;
};

// The boxes a session start may show. Without showError nothing is shown;
// without askUseFirstAvailable the answer is No.
struct SessionPrompts {
    std::function<void(const std::string& text, const std::string& caption)> showError;
    // Yes: take the first free session instead.
    std::function<bool(const std::string& text, const std::string& caption)> askUseFirstAvailable;
};

// The session's three-digit number text ("%03d").
std::string SessionNumberText(int32_t number);

// "Qorvane" and the number text, with the scripting mode when it is not
// automatic: "Qorvane002 (KAVANE6 SCRIPTING MODE)".
std::string SessionCaption(int32_t number, int32_t scriptingMode);

// The folder of the running program (from /proc/self/exe), or the current
// directory when that cannot be told.
std::string ProgramFolder();

class Qor_Session {
public:
    // Takes session `numberAsked` (-1: the first free one), or throws
    // SessionError. When it is in use, the operator is asked whether to take
    // the first free one instead. With anyAllowed false, a session other than
    // the one asked for is an error. Afterwards the current directory is the
    // session folder.
    Qor_Session(const std::string& sessionRoot, const std::string& roamingBase, int32_t numberAsked, bool anyAllowed,
                const CommandLine& options, const SessionPrompts& prompts = {});
    ~Qor_Session();
    Qor_Session(const Qor_Session&) = delete;
    Qor_Session& operator=(const Qor_Session&) = delete;

    const std::string& GetIniFileName() const { return iniFileName_; }
    const std::string& GetSessionFolder() const { return sessionFolder_; }
    const std::string& GetRoamingFolder() const { return roamingFolder_; }
    const std::string& GetCaption() const { return caption_; }
    int32_t GetNumber() const { return number_; }
    const std::string& GetNumberText() const { return numberText_; }
    const std::string& GetDestination() const { return destination_; }
    void SetDestination(const std::string& destination) { destination_ = destination; }
    const std::string& GetVia() const { return via_; }
    void SetVia(const std::string& via) { via_ = via; }
    bool GetTraceLines() const { return traceLines_; }
    void SetTraceLines(bool traceLines) { traceLines_ = traceLines; }
    bool StartedByCom() const { return startedByCom_; }

    // The caption for the present scripting mode (it changes with the mode).
    void BuildCaption(int32_t scriptingMode);

    // Removes what saves killed in the session's last run left behind: the
    // temporary files of session.ini, events.dat and the history file named
    // (in the roaming folder). Only a locked session does so: without the
    // lock another program may be saving them right now.
    void RemoveInterruptedSaves(const std::string& historyFileName) const;

    // Takes the lock of the session whose folders are set; true when held
    // (always true without locking).
    bool Lock();
    void Unlock();

private:
    enum class Attempt { Taken, InUse, Failed };

    void SetFolders(int32_t number);
    // One attempt at the session whose folders are set. A session is only
    // ever taken with its lock held, so two programs that find the same
    // free number at once never both take it.
    Attempt TryTake();
    [[noreturn]] void Fail(int32_t code, const std::string& text, const char* caption);

    const std::string sessionRoot_;
    const std::string roamingBase_;
    const bool noLock_;
    const bool startedByCom_;
    const SessionPrompts prompts_;

    int32_t number_ = 0;
    std::string numberText_;
    std::string iniFileName_;
    std::string caption_;
    std::string destination_;
    std::string via_;
    bool traceLines_ = false;
    std::string roamingFolder_;
    std::string sessionFolder_;
    int lockFd_ = -1;
};

}  // namespace session
