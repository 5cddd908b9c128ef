/*
 * Claims one numbered session for the life of a Qor_Session object and makes its folder the
 * working folder. The constructor checks both base folders, then tries numbers in turn: SetFolders
 * builds the paths, TryTake makes the folders and Lock takes an flock on session.lock. Once a
 * number is held, the settings path and caption are built and the process changes into the session
 * folder. lockFd_ carries the ownership: it is -1 whenever no lock is held, and the destructor
 * releases it through Unlock.
 */
#include "session/Qor_Session.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "AppFolders.h"
#include "PathNames.h"
#include "SafeFiles.h"

namespace session {
namespace {

// stat follows symbolic links, so a link to a folder counts as one; any stat error reads as no
// folder.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder exists afterwards (made with its parents when missing, never
// writable by other users).
bool EnsureFolder(const std::string& path) { return platform::MakeFolders(path); }

// A path of "/" alone keeps its slash. Elsewhere the slashes go, so that SetFolders can join parts
// with exactly one.
std::string WithoutTrailingSlash(std::string path) {
    path = platform::NormalizeSeparators(path);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Longer text is cut to 1023 characters; snprintf still ends it with a null.
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

// The width is a minimum: 7 gives "007", while 1000 would give "1000".
std::string SessionNumberText(int32_t number) { return Format("%03d", static_cast<int>(number)); }

std::string SessionCaption(int32_t number, int32_t scriptingMode) {
    std::string caption = "Qorvane" + SessionNumberText(number);
    if (scriptingMode == kModeZelOnly) caption += " (QORVANE SCRIPTING MODE)";
    if (scriptingMode == kModeKavane6) caption += " (KAVANE6 SCRIPTING MODE)";
    return caption;
}

std::string ProgramFolder() {
    std::string folder = platform::AppFolders::Path(platform::AppFolder::ProgramDirectory);
    if (!folder.empty()) return folder;
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

Qor_Session::Qor_Session(const std::string& sessionRoot, const std::string& roamingBase, int32_t numberAsked,
                         bool anyAllowed, const CommandLine& options, const SessionPrompts& prompts)
    : sessionRoot_(WithoutTrailingSlash(sessionRoot)),
      roamingBase_(WithoutTrailingSlash(roamingBase)),
      noLock_(options.noLock),
      startedByCom_(options.startedByCom),
      prompts_(prompts) {
    if (!IsFolder(sessionRoot_)) {
        Fail(kSessionNoneFree, Format("Directory %s does not exist", sessionRoot_.c_str()), "Session root directory error");
    }
    if (!IsFolder(roamingBase_)) {
        Fail(kSessionNoneFree, Format("Directory %s does not exist", roamingBase_.c_str()),
             "Session roaming directory error");
    }
    // ask stays true while the operator may still be asked about the requested number. After a Yes
    // it is false, and sessions in use are passed over silently.
    bool ask = numberAsked != -1;
    int32_t number = ask ? numberAsked : kFirstSession;
    if (number < kFirstSession) {
        throw SessionError(kSessionBelowMinimum, Format("Minimum session violation. Session Id = %d. Min sessions = %d",
                                                        static_cast<int>(numberAsked), static_cast<int>(kFirstSession)));
    }
    for (;;) {
        if (number >= kSessionLimit) {
            Fail(kSessionNoneFree, Format("Session root %s not found.", sessionRoot_.c_str()), "Session error");
        }
        SetFolders(number);
        // A Failed attempt asks nothing and moves on to the next number, so a request for 5 can
        // end up holding 6; the anyAllowed check after the loop deals with that.
        const Attempt attempt = TryTake();
        if (attempt == Attempt::Taken) break;
        if (attempt == Attempt::InUse && ask) {
            const std::string question =
                "Session " + SessionNumberText(numberAsked) +
                " already being used. Click Yes to use first available or No to abort";
            if (!prompts_.askUseFirstAvailable || !prompts_.askUseFirstAvailable(question, "Session In Use")) {
                throw SessionError(kSessionDeclined, "Session " + SessionNumberText(numberAsked) + " already being used.");
            }
            ask = false;
            // The search starts again from 1, not from the number after the one asked for, so
            // lower free sessions are found too.
            number = kFirstSession;
            continue;
        }
        ++number;
    }
    if (!anyAllowed && number != numberAsked) {
        // The destructor does not run when a constructor throws, so the lock has to be released by
        // hand before each throw that follows the loop.
        Unlock();
        throw SessionError(kSessionNotTheOneAsked, "Unable to use specified session folder.");
    }
    number_ = number;
    traceLines_ = false;
    iniFileName_ = roamingFolder_ + "/session.ini";
    // BuildCaption reads number_, so it must come after number_ is set.
    BuildCaption(options.scriptingMode);
    if (::chdir(sessionFolder_.c_str()) != 0) {
        Unlock();
        Fail(kSessionNoneFree, Format("Directory %s does not exist", sessionFolder_.c_str()), "Session error");
    }
}

Qor_Session::~Qor_Session() { Unlock(); }

void Qor_Session::Fail(int32_t code, const std::string& text, const char* caption) {
    if (prompts_.showError) prompts_.showError(text, caption);
    throw SessionError(code, text);
}

// For number 7 the session folder is sessionRoot_ + "/007". The roaming folder has the same number
// below the application's subfolder of roamingBase_.
void Qor_Session::SetFolders(int32_t number) {
    numberText_ = SessionNumberText(number);
    sessionFolder_ = sessionRoot_ + "/" + numberText_;
    roamingFolder_ = roamingBase_ + "/" + platform::AppFolders::kSubfolder + "/" + numberText_;
}

Qor_Session::Attempt Qor_Session::TryTake() {
    // The folders come before the lock because session.lock lies in the session folder: without it
    // the open would fail and look like a session in use.
    if (!EnsureFolder(roamingFolder_) || !EnsureFolder(sessionFolder_)) return Attempt::Failed;
    return Lock() ? Attempt::Taken : Attempt::InUse;
}

void Qor_Session::BuildCaption(int32_t scriptingMode) { caption_ = SessionCaption(number_, scriptingMode); }

// Any failure to hold the lock file (another process holds it, or it cannot
// be made) means the session is in use. The descriptor is closed on exec, so
// a program we start never keeps our session locked.
bool Qor_Session::Lock() {
    // lockFd_ stays -1 here, so RemoveInterruptedSaves does nothing when locking is off.
    if (noLock_) return true;
    // A second open of the file would conflict with a lock this object already holds, even within
    // one process, so the old descriptor is closed first.
    Unlock();
    const std::string lockFile = sessionFolder_ + "/session.lock";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // LOCK_NB makes a held lock fail at once instead of waiting for its holder to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The lock file is made anew for each holder; only the flock counts.
    [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
    lockFd_ = fd;
    return true;
}

void Qor_Session::RemoveInterruptedSaves(const std::string& historyFileName) const {
    if (lockFd_ < 0) return;
    for (const std::string& file :
         {iniFileName_, roamingFolder_ + "/events.dat", roamingFolder_ + "/" + historyFileName})
        platform::RemoveLeftoverTemporary(file);
    // The name an earlier version of the events file's writer used.
    ::unlink((roamingFolder_ + "/events.dat.tmp").c_str());
}

void Qor_Session::Unlock() {
    if (noLock_ || lockFd_ < 0) return;
    ::close(lockFd_);
    // Resetting the descriptor makes a repeated call harmless, such as the destructor's after an
    // explicit Unlock. session.lock itself stays on disk.
    lockFd_ = -1;
}

}  // namespace session
