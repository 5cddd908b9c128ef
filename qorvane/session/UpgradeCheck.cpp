/*
 * Decides whether installed files lag behind the upgrade share and runs the upgrade program when
 * asked. The decision reads the host and folder from the machine's own list, compares that list
 * with the share's, then walks the share's list until one entry is out of date. Running is a
 * separate step: the program's path is checked first, the marker is made next, and only then is
 * the program started. The marker file is the one signal between the two programs, and its
 * disappearance means the work is finished.
 */
#include "session/UpgradeCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AppFolders.h"
#include "PathNames.h"
#include "Process.h"
#include "TVelmundIniFile.h"

using platform::AppFolder;
using platform::AppFolders;

namespace session {
namespace {

// How long a finished upgrade program is given to end so that it is reaped.
constexpr int32_t kReapMs = 1000;

// Packs the local day so that plain integer comparison follows the calendar: tm_year 101, tm_mon 2
// and tm_mday 9 give 2001 * 10000 + 3 * 100 + 9 = 20010309.
int32_t DayOf(std::time_t time) {
    std::tm local {};
    localtime_r(&time, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

bool Readable(const std::string& path, struct stat& info) {
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Every trailing blank, control character and byte above 127 goes.
std::string CutLineEnd(std::string line) {
    while (!line.empty()) {
        const auto c = static_cast<unsigned char>(line.back());
        // Bytes 33 to 127 end the cut. A carriage return that getline leaves before the line feed
        // goes, so the section headers still compare equal.
        if (c > ' ' && c <= 127) break;
        line.pop_back();
    }
    return line;
}

std::string ShareOf(const std::string& host, const std::string& folder) {
    return platform::NormalizeSeparators(host) + "/" + platform::NormalizeSeparators(folder);
}

bool IsFolderKey(const std::string& text, AppFolder& folder) {
    const auto named = AppFolders::FromName(text);
    if (!named) return false;
    folder = *named;
    return true;
}

// Why a file or folder on the way to the upgrade program could be changed by
// another user, or empty.
std::string Unsafe(const std::string& path, const struct stat& info, bool stickyAllowed) {
    const uid_t user = ::geteuid();
    if (info.st_uid != user && info.st_uid != 0) return path + " belongs to another user";
    // Mode 0775 is refused for its group write bit. Mode 1777 passes only with stickyAllowed,
    // because the sticky bit keeps users from renaming or deleting entries that others own.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(stickyAllowed && (info.st_mode & S_ISVTX) != 0)) {
        return path + " can be written by other users";
    }
    return {};
}

}  // namespace

int32_t UpgradeToday() { return DayOf(std::time(nullptr)); }

int32_t UpgradeDue(int32_t last, int32_t today) { return last < today ? 1 : last == today ? 0 : -1; }

// A last check of 0 counts as due. One dated later than today gives -1 and holds the check back
// until today has passed it.
bool UpgradeCheckDue(int32_t sessionNumber, bool enabled, int32_t lastCheck, int32_t today) {
    return sessionNumber == 1 && enabled && UpgradeDue(lastCheck, today) == 1;
}

std::string UpgradeFolder() { return AppFolders::QorvanePath(AppFolder::MachineDataDirectory) + "/qorupgde"; }
std::string UpgradeProgram() { return UpgradeFolder() + "/qorupgde"; }
std::string UpgradeMarker() { return AppFolders::QorvanePath(AppFolder::UserNonRoamingDirectory) + "/upgrade.lok"; }

bool UpgradeFileOutOfDate(const std::string& source, const std::string& destination, bool compareDates) {
    struct stat sourceInfo {}, destinationInfo {};
    // The source is tested first, so a file the share cannot supply never counts as out of date,
    // even when the local one is missing.
    if (!Readable(source, sourceInfo)) return false;
    if (!Readable(destination, destinationInfo)) return true;
    // Whole days are compared, so two changes on the same local day count as equal whatever their
    // times.
    return compareDates && DayOf(destinationInfo.st_mtime) < DayOf(sourceInfo.st_mtime);
}

// Splits at the first '=' and ends the share path at a second one, if there is one. The text
// before the first backslash picks the folder when it is a folder key, else it stays part of the
// path: with "docs" no key, "docs\guide.txt=a" compares
// MachineDataDirectory/Qorvane/docs/guide.txt with "a" on the share.
bool UpgradeLineOutOfDate(const std::string& share, const std::string& line, bool compareDates) {
    const size_t equals = line.find('=');
    const std::string left = line.substr(0, equals);
    std::string sharePath;
    if (equals != std::string::npos) sharePath = line.substr(equals + 1, line.find('=', equals + 1) - equals - 1);
    const size_t backslash = left.find('\\');
    const std::string first = backslash == std::string::npos ? std::string() : left.substr(0, backslash);
    const std::string localPath = backslash == std::string::npos ? left : left.substr(backslash + 1);

    AppFolder folder;
    const std::string local = IsFolderKey(first, folder)
                                  ? AppFolders::QorvanePath(folder) + "/" + localPath
                                  : AppFolders::QorvanePath(AppFolder::MachineDataDirectory) + "/" + first + "/" + localPath;
    const std::string source = share + "/" + sharePath;
    return UpgradeFileOutOfDate(platform::ResolvePath(source), platform::ResolvePath(local), compareDates);
}

bool UpgradeNeeded() {
    const std::string machineList = UpgradeFolder() + "/upgrade.ini";
    const platform::TVelmundIniFile config(machineList);
    const std::string host = config.ReadString("Config", "upGradeHost", "");
    if (host.empty()) return false;
    const std::string share = ShareOf(host, config.ReadString("Config", "upgradeDir", ""));
    const std::string shareList = share + "/qorupgde/upgrade.ini";
    // A newer list is reason enough on its own, so the entries are read only when the machine's
    // list is current.
    if (UpgradeFileOutOfDate(shareList, machineList, true)) return true;

    std::ifstream list(shareList, std::ios::binary);
    if (!list) return false;
    // The state only moves forward. The share's list must keep its sections in this order, since a
    // header met out of turn does not change the section.
    enum { Before, CopyAlways, CopyIfNewer, CopyIfNotExist } section = Before;
    for (std::string text; std::getline(list, text);) {
        const std::string line = CutLineEnd(text);
        switch (section) {
            case Before:
                if (line == "[CopyAlways]") section = CopyAlways;
                break;
            case CopyAlways:
                if (line == "[CopyIfNewer]") {
                    section = CopyIfNewer;
                } else if (!line.empty() && UpgradeLineOutOfDate(share, line, true)) {
                    return true;
                }
                break;
            case CopyIfNewer:
                if (line == "[CopyIfNotExist]") {
                    section = CopyIfNotExist;
                } else if (!line.empty() && line[0] != '[' && UpgradeLineOutOfDate(share, line, true)) {
                    return true;
                }
                break;
            case CopyIfNotExist:
                // Dates are ignored here, so only a file that is missing or unreadable on the
                // machine counts.
                if (!line.empty() && line[0] != '[' && UpgradeLineOutOfDate(share, line, false)) return true;
                break;
        }
    }
    return false;
}

std::string UpgradeProgramRefusal(const std::string& program) {
    char real[PATH_MAX];
    // Links are resolved first, so the owners and modes looked at below belong to the real file
    // and its real folders.
    if (::realpath(program.c_str(), real) == nullptr) return program + " cannot be found: " + std::strerror(errno);
    std::filesystem::path path(real);
    struct stat info {};
    if (::stat(real, &info) != 0 || !S_ISREG(info.st_mode)) return path.string() + " is not a program file";
    if (std::string reason = Unsafe(path.string(), info, false); !reason.empty()) return reason;
    // Only the folder holding the program is denied the sticky-bit allowance; the flag drops after
    // the first round.
    bool ownFolder = true;
    for (path = path.parent_path();; path = path.parent_path()) {
        if (::stat(path.c_str(), &info) != 0) return path.string() + " cannot be examined";
        if (std::string reason = Unsafe(path.string(), info, !ownFolder); !reason.empty()) return reason;
        ownFolder = false;
        // The root is examined before the loop ends. Its parent path is itself, so without this
        // test the loop would not stop.
        if (path == path.root_path()) break;
    }
    return {};
}

UpgradeOutcome UpgradeRunner::Run() const {
    auto report = [this](const std::string& line) {
        if (log) log(line);
    };
    if (const std::string refusal = UpgradeProgramRefusal(program); !refusal.empty()) {
        report("Upgrade program not run: " + refusal);
        return UpgradeOutcome::Refused;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(marker).parent_path(), error);
    // There is no O_EXCL, so a marker left by a run that timed out is used again. The marker must
    // exist before the start, or the wait below would end at once.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        report("Upgrade program not run: the marker " + marker + " cannot be made: " + std::strerror(errno));
        return UpgradeOutcome::NoMarker;
    }
    ::close(fd);

    // The program starts in the machine's data folder; our own directory is
    // put back at once.
    const std::string folder =
        workingFolder.empty() ? AppFolders::QorvanePath(AppFolder::MachineDataDirectory) : workingFolder;
    const std::filesystem::path remembered = std::filesystem::current_path(error);
    platform::StartedProcess started;
    // The working directory belongs to the whole process, so other threads see the change until it
    // is put back.
    if (!error && ::chdir(folder.c_str()) == 0) {
        started = platform::StartProcess({program, "silent", marker});
        std::filesystem::current_path(remembered, error);
    } else {
        started.error = errno;
    }
    if (!started.Started()) {
        report("Upgrade program " + program + " could not be started: " + std::strerror(started.error));
        ::unlink(marker.c_str());
        return UpgradeOutcome::LaunchFailed;
    }

    // 1800 slices of 100 ms make 180 seconds; the message below names three minutes, so change
    // them together. The loop watches the marker and not the process.
    for (int32_t slice = 0; slice < kWaitSlices && std::filesystem::exists(marker, error); ++slice) {
        if (sleep) {
            sleep(kWaitSliceMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
        }
    }
    platform::WaitForProcess(started.pid, kReapMs);
    // Looks again because the marker may have gone during the reap wait; that still counts as
    // finished. After a time-out the marker stays where it is.
    if (std::filesystem::exists(marker, error)) {
        report("Upgrade program " + program + " did not finish within three minutes");
        return UpgradeOutcome::TimedOut;
    }
    return UpgradeOutcome::Finished;
}

}  // namespace session
