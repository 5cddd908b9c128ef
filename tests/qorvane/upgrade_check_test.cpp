/*
 * Runs the upgrade check and the upgrade launch against real files in a temporary folder that
 * stands in for the application folders. The date tests need no files. One fixture lays out a
 * machine list and a share and then varies file ages, because the decision rests on which side is
 * newer or missing. The other fixture writes small shell scripts as the upgrade program and
 * follows the marker file, whose removal ends the runner's wait. Both redirect the application
 * root before asking for a path and reset it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppFolders.h"
#include "TempFolder.h"
#include "session/UpgradeCheck.h"

using platform::AppFolder;
using platform::AppFolders;
using session::UpgradeOutcome;

namespace {

// Sets the file's change time to the given number of days ago.
void AgeDays(const std::string& path, int days) {
    // Ages count in steps of 24 hours back from now, so 10 days is 864000 seconds. A failed
    // assertion below leaves only this helper; the calling test goes on.
    const std::time_t when = std::time(nullptr) - days * 24 * 3600;
    struct utimbuf times {when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Days are whole numbers in year, month, day order, so plain comparison sorts them across a year's
// end: 20261217 is below 20270101. A recorded day later than today gives -1, not 1, and the check
// is then not due either.
TEST(UpgradeDates, DueOnlyForAnEarlierDayInSessionOne) {
    EXPECT_EQ(session::UpgradeDue(20261216, 20261217), 1);
    EXPECT_EQ(session::UpgradeDue(0, 20261217), 1);
    EXPECT_EQ(session::UpgradeDue(20261217, 20261217), 0);
    EXPECT_EQ(session::UpgradeDue(20270101, 20261217), -1);
    EXPECT_TRUE(session::UpgradeCheckDue(1, true, 20261216, 20261217));
    EXPECT_FALSE(session::UpgradeCheckDue(2, true, 20261216, 20261217));
    EXPECT_FALSE(session::UpgradeCheckDue(1, false, 20261216, 20261217));
    EXPECT_FALSE(session::UpgradeCheckDue(1, true, 20261217, 20261217));
    EXPECT_FALSE(session::UpgradeCheckDue(1, true, 20261218, 20261217));
    const int32_t today = session::UpgradeToday();
    EXPECT_GT(today, 20200101);
    EXPECT_EQ(session::UpgradeDue(today), 0);
}

// The application folders and an upgrade share in a temporary folder.
class UpgradeShare : public ::testing::Test {
protected:
    void SetUp() override {
        AppFolders::OverrideRootForTests(temp.Path());
        // The share is a plain folder inside the same temporary tree: host and directory together
        // give its "share" subfolder. The list is aged one day so that a share list of age 0 is
        // newer and one of age 1 is not.
        machineList = temp.WriteFile("MachineDataDirectory/Qorvane/qorupgde/upgrade.ini",
                                     "[Config]\nupGradeHost=" + temp.Path() + "\nupgradeDir=share\n");
        AgeDays(machineList, 1);
    }
    // The root is set by a static call and would otherwise outlast this fixture's folder.
    void TearDown() override { AppFolders::OverrideRootForTests(""); }

    // The share's list: written now, so newer than the machine copy unless aged.
    void ShareList(const std::string& sections, int ageDays = 1) {
        // The given text follows a [Config] block, so file lines put ahead of its first bracket
        // line still belong to [Config].
        const std::string list = temp.WriteFile("share/qorupgde/upgrade.ini", "[Config]\nupGradeHost=x\n" + sections);
        AgeDays(list, ageDays);
    }
    std::string Installed(const std::string& relative, int ageDays) {
        const std::string path = temp.WriteFile(relative, "installed");
        AgeDays(path, ageDays);
        return path;
    }
    std::string OnShare(const std::string& relative, int ageDays) {
        const std::string path = temp.WriteFile("share/" + relative, "new");
        AgeDays(path, ageDays);
        return path;
    }

    TempFolder temp;
    std::string machineList;
};

TEST_F(UpgradeShare, NoShareConfiguredOrUnreachableMeansNoUpgrade) {
    temp.WriteFile("MachineDataDirectory/Qorvane/qorupgde/upgrade.ini", "[Config]\nupGradeHost=\n");
    EXPECT_FALSE(session::UpgradeNeeded());
    temp.WriteFile("MachineDataDirectory/Qorvane/qorupgde/upgrade.ini", "[Config]\nupGradeHost=/nowhere\nupgradeDir=x\n");
    EXPECT_FALSE(session::UpgradeNeeded());
}

// The listed file exists on neither side, and such a line alone asks for no upgrade, so the true
// result can only come from the list's own age: 0 days against 1.
TEST_F(UpgradeShare, NewerShareListTriggersWithoutReadingLines) {
    ShareList("[CopyAlways]\nProgramDirectory\\never.bin=never.bin\n", 0);
    EXPECT_TRUE(session::UpgradeNeeded());
}

// Each case writes only a new share list; the files stay the same. With both lists one day old,
// the list itself triggers nothing and its lines decide.
TEST_F(UpgradeShare, CopyRulesPerSection) {
    struct Case {
        const char* name;
        std::string sections;
        bool needed;
    } cases[] = {
        {"up to date", "[CopyAlways]\nProgramDirectory\\bin\\q.bin=files\\q.bin\n", false},
        {"newer on share", "[CopyAlways]\nProgramDirectory\\bin\\old.bin=files\\old.bin\n", true},
        {"missing locally", "[CopyAlways]\n[CopyIfNewer]\n[CopyIfNotExist]\nUserRoamingDirectory\\none.txt=files\\q.bin\n", true},
        {"exists, however old", "[CopyAlways]\n[CopyIfNewer]\n[CopyIfNotExist]\nProgramDirectory\\bin\\old.bin=files\\old.bin\n",
         false},
        {"share side unreadable", "[CopyAlways]\n[CopyIfNewer]\nProgramDirectory\\bin\\none.bin=files\\none.bin\n", false},
        {"other first part is a machine subfolder", "[CopyAlways]\n[CopyIfNewer]\nforms\\f.frm=files\\old.bin\n", true},
        {"folder keys compare with case", "[CopyAlways]\n[CopyIfNewer]\nprogramdirectory\\bin\\q.bin=files\\q.bin\n", true},
        {"lines before the first section are skipped", "ProgramDirectory\\bin\\old.bin=files\\old.bin\n[CopyAlways]\n", false},
        {"trailing blanks and control bytes cut",
         "[CopyAlways]\nProgramDirectory\\bin\\q.bin=files\\q.bin \t\r\n[CopyIfNewer]\xa0\r\nProgramDirectory\\bin\\old.bin=files\\old.bin\n",
         true},
        {"bracket lines are no file lines",
         "[CopyAlways]\n[CopyIfNewer]\n[Other]\n[CopyIfNotExist]\n[UserRoamingDirectory\\none.txt=files\\q.bin\n", false},
    };
    // q.bin is newer here than on the share (0 days against 3), old.bin is older (10 against 2).
    // The lower-case folder key therefore shows up: taken as ProgramDirectory, q.bin would be up
    // to date, but as a machine subfolder it is missing, so an upgrade is needed.
    Installed("ProgramDirectory/Qorvane/bin/q.bin", 0);
    Installed("ProgramDirectory/Qorvane/bin/old.bin", 10);
    Installed("MachineDataDirectory/Qorvane/forms/f.frm", 10);
    OnShare("files/q.bin", 3);
    OnShare("files/old.bin", 2);
    for (const Case& c : cases) {
        ShareList(c.sections);
        EXPECT_EQ(session::UpgradeNeeded(), c.needed) << c.name;
    }
}

TEST_F(UpgradeShare, SameDayChangeIsNotOutOfDate) {
    const std::string source = OnShare("files/s.bin", 0);
    const std::string local = Installed("local.bin", 0);
    // With true the ages count; with false only a missing local file does. A source that is absent
    // never makes the local file out of date here.
    EXPECT_FALSE(session::UpgradeFileOutOfDate(source, local, true));
    AgeDays(local, 1);
    EXPECT_TRUE(session::UpgradeFileOutOfDate(source, local, true));
    EXPECT_FALSE(session::UpgradeFileOutOfDate(source, local, false));
    EXPECT_TRUE(session::UpgradeFileOutOfDate(source, temp / "absent", false));
    EXPECT_FALSE(session::UpgradeFileOutOfDate(temp / "absent", local, true));
}

// A real upgrade program started from a folder of the user's own.
class UpgradeRun : public ::testing::Test {
protected:
    void SetUp() override {
        AppFolders::OverrideRootForTests(temp.Path());
        std::filesystem::create_directories(AppFolders::QorvanePath(AppFolder::MachineDataDirectory));
        ::chmod(temp.Path().c_str(), 0755);
    }
    void TearDown() override { AppFolders::OverrideRootForTests(""); }

    // Writes the script anew and sets its mode explicitly. The returned runner's callbacks hold a
    // pointer to the fixture, so it must not outlive the test.
    session::UpgradeRunner Runner(const std::string& script, mode_t mode = 0755) {
        program = temp.WriteFile("MachineDataDirectory/Qorvane/qorupgde/qorupgde", script);
        ::chmod(program.c_str(), mode);
        session::UpgradeRunner runner;
        runner.program = program;
        runner.marker = session::UpgradeMarker();
        runner.log = [this](const std::string& line) { log.push_back(line); };
        // Slices last as long as asked: the program gets the whole wait to
        // remove its marker, however busy the machine.
        runner.sleep = [this](int32_t ms) {
            ++slices;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        return runner;
    }

    TempFolder temp;
    std::string program;
    std::vector<std::string> log;
    int slices = 0;
};

TEST_F(UpgradeRun, ProgramRemovesTheMarkerInTheUsersOwnFolder) {
    const std::string seen = temp / "arguments";
    // The script records its arguments and working folder before it removes the marker, so the
    // record is complete once Run returns. The working folder is the machine data folder, one
    // level above the program's own.
    session::UpgradeRunner runner =
        Runner("#!/bin/sh\nprintf '%s|%s|%s' \"$1\" \"$2\" \"$(pwd)\" > '" + seen + "'\nrm -f \"$2\"\n");
    EXPECT_EQ(runner.Run(), UpgradeOutcome::Finished);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(runner.marker, AppFolders::QorvanePath(AppFolder::UserNonRoamingDirectory) + "/upgrade.lok");
    std::ifstream in(seen);
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "silent|" + runner.marker + "|" + AppFolders::QorvanePath(AppFolder::MachineDataDirectory));
    EXPECT_FALSE(std::filesystem::exists(runner.marker));
}

TEST_F(UpgradeRun, MarkerLeftBehindEndsTheWaitAfterThreeMinutesOfSlices) {
    session::UpgradeRunner runner = Runner("#!/bin/sh\nexit 0\n");
    // Replaces the real sleep, so the full wait of 1800 slices of 100 ms, 180 seconds, passes at
    // once. The script's successful exit does not count as finished while the marker is still
    // there.
    runner.sleep = [this](int32_t ms) {
        EXPECT_EQ(ms, 100);
        ++slices;
    };
    EXPECT_EQ(runner.Run(), UpgradeOutcome::TimedOut);
    EXPECT_EQ(slices, 1800);
    EXPECT_TRUE(std::filesystem::exists(runner.marker));
    ASSERT_EQ(log.size(), 1u);
}

TEST_F(UpgradeRun, LaunchFailureIsReportedAndNotWaitedFor) {
    // The script file exists with an acceptable mode, so it passes the permission check and fails
    // only when started, for want of its interpreter.
    session::UpgradeRunner runner = Runner("#!/nonexistent/interpreter\n");
    EXPECT_EQ(runner.Run(), UpgradeOutcome::LaunchFailed);
    EXPECT_EQ(slices, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("could not be started"), std::string::npos) << log[0];
    EXPECT_FALSE(std::filesystem::exists(runner.marker));
}

TEST_F(UpgradeRun, ProgramOthersCouldChangeIsRefused) {
    // The script would create this file, so its absence shows that nothing was started.
    const std::string ran = temp / "ran";
    const std::string script = "#!/bin/sh\ntouch '" + ran + "'\nrm -f \"$2\"\n";
    struct {
        const char* name;
        mode_t programMode;
        mode_t folderMode;
    } cases[] = {
        {"program writable by the group", 0775, 0755},
        {"program writable by anyone", 0757, 0755},
        {"folder writable by anyone", 0755, 0777},
        {"folder writable by anyone, even sticky", 0755, 01777},
    };
    for (const auto& c : cases) {
        // The log belongs to the fixture and gathers lines from every runner, so it is emptied for
        // the count of one below to hold per case.
        log.clear();
        session::UpgradeRunner runner = Runner(script, c.programMode);
        ::chmod(std::filesystem::path(program).parent_path().c_str(), c.folderMode);
        EXPECT_EQ(runner.Run(), UpgradeOutcome::Refused) << c.name;
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_NE(log[0].find("written by other users"), std::string::npos) << log[0];
        EXPECT_FALSE(std::filesystem::exists(ran)) << c.name;
        ::chmod(std::filesystem::path(program).parent_path().c_str(), 0755);
    }
    // The refusal function returns the reason as text, and an empty text means the program may
    // run. The last check relies on the loop having put the folder back to 0755.
    const std::string missing = session::UpgradeProgramRefusal(temp / "absent");
    EXPECT_NE(missing.find("cannot be found"), std::string::npos) << missing;
    EXPECT_EQ(session::UpgradeProgramRefusal(Runner(script).program), "");
}

}  // namespace
