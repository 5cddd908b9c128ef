// The daily upgrade check. The machine's installed files are kept up to
// date from an upgrade share (a mounted folder named by upgrade.ini): the
// first start of session 1 on a day compares the share's upgrade list with
// the machine's copy and with the installed files, and when anything is out
// of date runs the upgrade program and waits until it removes its marker
// file.
//
// The upgrade program runs with the user's rights, so it is started only
// when neither it nor its folder (nor a folder above) can be changed by
// another user, and the marker lies in a folder of the user's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace session {

// Today's local date as yyyymmdd.
int32_t UpgradeToday();
// 1 when last lies before today, 0 when it is today, -1 when it is later.
int32_t UpgradeDue(int32_t last, int32_t today = UpgradeToday());
// The first start of session 1 on a day checks, when the check is enabled.
bool UpgradeCheckDue(int32_t sessionNumber, bool enabled, int32_t lastCheck, int32_t today = UpgradeToday());

// MachineDataDirectory/Qorvane/qorupgde: upgrade.ini and the upgrade program.
std::string UpgradeFolder();
// The upgrade program: qorupgde in the upgrade folder.
std::string UpgradeProgram();
// The marker the upgrade program removes when it has finished:
// UserNonRoamingDirectory/Qorvane/upgrade.lok.
std::string UpgradeMarker();

// False when the source cannot be read; true when the destination cannot;
// otherwise, with compareDates, true when the destination was last changed
// on an earlier day than the source, and false without.
bool UpgradeFileOutOfDate(const std::string& source, const std::string& destination, bool compareDates);

// One file line "FolderKey\local\path=share\path" of the share's list.
bool UpgradeLineOutOfDate(const std::string& share, const std::string& line, bool compareDates);

// Whether anything listed on the share is newer than, or missing from, the
// machine (the list itself included). False when no share is configured or
// the share cannot be read.
bool UpgradeNeeded();

enum class UpgradeOutcome {
    Finished,      // the marker went away
    TimedOut,      // the marker was still there after the longest wait
    Refused,       // the program or its folder could be changed by another user
    LaunchFailed,  // the program could not be started
    NoMarker,      // the marker file could not be made
};

struct UpgradeRunner {
    static constexpr int32_t kWaitSliceMs = 100;
    static constexpr int32_t kWaitSlices = 1800;  // three minutes

    std::string program = UpgradeProgram();
    std::string workingFolder;  // empty: MachineDataDirectory/Qorvane
    std::string marker = UpgradeMarker();
    // Sleeps one slice of the wait for the marker.
    std::function<void(int32_t milliseconds)> sleep;
    // Refusals and failures, with their reason.
    std::function<void(const std::string& line)> log;

    // Makes the marker, starts the program with the arguments "silent" and
    // the marker's path, and waits while the marker exists. A program that
    // is refused or cannot be started is reported and not waited for.
    UpgradeOutcome Run() const;
};

// Why the program must not be run, or empty when it may: the program must be
// a regular file owned by the user or by root and writable by nobody else,
// and every folder from the root down to it must be owned by the user or by
// root and writable by nobody else (a root-owned folder with the sticky bit,
// such as /tmp, is allowed above the program's own folder).
std::string UpgradeProgramRefusal(const std::string& program);

}  // namespace session
